// Texts the host keeps in UTF-8 (a text result of the host's database): which bytes are kept
// so, their UTF-16 units read block by block as the plug-in reads them, and such a text handed
// on through the plug-in's result, all reading exactly as the same text widened at once.
#include <memory>
#include <string>
#include <vector>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"
#include "db/Text.h"
#include "sdk/HostEngine.h"

using namespace ryxhost;

namespace {

// "a", "ü" (2 bytes), "€" (3 bytes), "😀" (4 bytes, a pair of units), line feed, a 0 byte.
const std::string kMixed = std::string("a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\n") + '\0' +
                           "z\xF0\x9F\x98\x80";

TEST(UTF8TextTest, OnlyWellFormedUTF8IsKept) {
  struct Case {
    const char* label;
    std::string bytes;
    bool kept;
    std::size_t units;
    bool ascii;
  };
  const Case cases[] = {
      {"empty", "", true, 0, true},
      {"ASCII", "Person number 1,Boston,1.25\r", true, 28, true},
      {"mixed", kMixed, true, 10, false},
      {"overlong", "a\xC0\x80", false, 0, false},
      {"surrogate", "\xED\xA0\x80", false, 0, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0, false},
      {"cut short", "ab\xE2\x82", false, 0, false},
      {"stray continuation", "\x80", false, 0, false},
      {"not a lead byte", "\xF8\x88\x80\x80\x80", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = c.bytes;
    const std::shared_ptr<const UTF8Text> kept = keptUTF8(std::move(bytes));
    ASSERT_EQ(kept != nullptr, c.kept);
    if (!kept) {
      EXPECT_EQ(bytes, c.bytes) << "left as they were";
      continue;
    }
    EXPECT_EQ(kept->bytes, c.bytes);
    EXPECT_EQ(kept->units, c.units);
    EXPECT_EQ(kept->units, utf16FromUTF8(c.bytes).size());
    EXPECT_EQ(kept->ascii, c.ascii);
    EXPECT_EQ(utf8FromUTF16(utf16FromUTF8(c.bytes)), c.bytes) << "kept bytes survive the round";
  }
}

// UTF-8 is read strictly wherever the host reads it: a sequence that is no character's shortest
// form (an overlong quote or digit), a surrogate, a value past U+10FFFF, a sequence cut short
// and a byte that starts none each read as U+FFFD, the longest start of a character at a time,
// never as the character it would spell. The SDK's text and the database's characters agree.
TEST(UTF8TextTest, IllFormedUTF8ReadsAsReplacementCharacters) {
  const std::u16string r = u"\uFFFD";
  struct Case {
    const char* label;
    std::string bytes;
    std::u16string read;
  };
  const Case cases[] = {
      {"an overlong quote", "\xC0\xA7", r + r},
      {"an overlong double quote inside text", "a\xC0\xA2z", u"a" + r + r + u"z"},
      {"overlong digits", "\xC0\xB7\xC0\xB5", r + r + r + r},
      {"an overlong quote in three bytes", "\xE0\x80\xA7", r + r + r},
      {"an overlong quote in four bytes", "\xF0\x80\x80\xA7", r + r + r + r},
      {"the first surrogate", "\xED\xA0\x80", r + r + r},
      {"a surrogate pair written as two", "\xED\xA0\xBD\xED\xB8\x80", r + r + r + r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"no lead byte", "\xF8\x88\x80\x80\x80", r + r + r + r + r},
      {"cut short at the end", "ab\xE2\x82", u"ab" + r},
      {"cut short before a quote", "\xE2\x82'", r + u"'"},
      {"a lone continuation byte", "\x80", r},
      {"the replacement character itself", "\xEF\xBF\xBD", r},
      {"the last character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"the last before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"the first two-byte character", "\xC2\x80", u"\u0080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(utf16FromUTF8(c.bytes), c.read);
    std::u16string decoded;
    for (char32_t ch : hostdb::detail::decodeUtf8(c.bytes)) {
      if (ch >= 0x10000) {
        decoded += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
        decoded += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
      } else {
        decoded += static_cast<char16_t>(ch);
      }
    }
    EXPECT_EQ(decoded, c.read) << "the database reads the same characters";
  }
}

// Every way of reading the units in blocks gives the units of the text widened at once: in
// order, and from anywhere (a pair's second unit included), with one cursor throughout.
TEST(UTF8TextTest, BlocksOfUnitsAreTheWidenedTextsUnits) {
  for (const std::string& bytes : {kMixed, std::string("plain ASCII text")}) {
    const std::u16string widened = utf16FromUTF8(bytes);
    const std::shared_ptr<const UTF8Text> text = keptUTF8(std::string(bytes));
    ASSERT_TRUE(text);
    for (std::size_t block = 1; block <= widened.size(); ++block) {
      SCOPED_TRACE(block);
      UTF8Cursor cursor;
      std::u16string read;
      for (std::size_t position = 0; position < widened.size(); position += block) {
        const std::size_t count = std::min(block, widened.size() - position);
        std::u16string units(count, u'?');
        copyUTF16Units(*text, position, count, units.data(), &cursor);
        read += units;
      }
      EXPECT_EQ(read, widened);
    }
    UTF8Cursor cursor;
    for (std::size_t position = widened.size(); position-- > 0;) {
      for (std::size_t count = 1; position + count <= widened.size(); ++count) {
        std::u16string units(count, u'?');
        copyUTF16Units(*text, position, count, units.data(), &cursor);
        EXPECT_EQ(units, widened.substr(position, count)) << position << "+" << count;
      }
    }
  }
}

// The database's answer, in UTF-8 when the request takes it so.
class UTF8Engine final : public HostEngine {
 public:
  explicit UTF8Engine(std::string text) : text_(std::move(text)) {}
  SQLAnswer executeSQL(const SQLRequest& request) override {
    SQLAnswer answer;
    if (request.utf8TextResult)
      answer.textUTF8 = text_;
    else
      answer.text = utf16FromUTF8(text_);
    return answer;
  }
  EvalAnswer evaluate(const EvalRequest&) override { return EvalAnswer{0, HostValue::fromText(u"")}; }

 private:
  std::string text_;
};

class UTF8ValuesTest : public HostTest {
 protected:
  void TearDown() override {
    setHostEngine(nullptr);
    HostTest::TearDown();
  }
  // The text result of one statement, as the plug-in receives it.
  static Owned<fmx::Data> textResult(const std::string& bytes) {
    setHostEngine(std::make_shared<UTF8Engine>(bytes));
    auto environment = newEnvironment(1);
    auto statement = newText(u"SELECT");
    auto file = newText();
    auto parameters = newDataVect();
    auto result = newData();
    EXPECT_EQ(environment->ExecuteFileSQLTextResult(*statement, *file, *parameters, *result, ',',
                                                    '\r'),
              0);
    return result;
  }
};

TEST_F(UTF8ValuesTest, ATextResultReadsAsItsWidenedText) {
  const std::string broken = "ab\xC0\x80 \xFF";
  for (const std::string& bytes : {kMixed, std::string("ASCII"), std::string(), broken}) {
    SCOPED_TRACE(bytes);
    const std::u16string widened = utf16FromUTF8(bytes);
    const auto result = textResult(bytes);
    EXPECT_EQ(result->GetNativeType(), fmx::Data::kText);
    EXPECT_EQ(result->IsEmpty(), widened.empty());
    const fmx::Text& text = result->GetAsText();
    ASSERT_EQ(text.GetSize(), widened.size());
    std::u16string read;
    for (fmx::uint32 position = 0; position < text.GetSize(); position += 3) {
      fmx::unichar16 block[3] = {};
      const fmx::uint32 count = std::min<fmx::uint32>(3, text.GetSize() - position);
      text.GetUnicode(block, position, count);
      read.append(reinterpret_cast<const char16_t*>(block), count);
    }
    EXPECT_EQ(read, widened);
    EXPECT_EQ(textOf(text), widened);
    EXPECT_EQ(valueOf(*result), HostValue::fromText(widened));
  }
}

TEST_F(UTF8ValuesTest, ATextHandedOnIsTheSameTextAndItsOtherFormsAsBefore) {
  const auto result = textResult(kMixed);
  auto copy = newData();
  fmx::LocaleAutoPtr locale;
  copy->SetAsText(result->GetAsText(), *locale, fmx::Data::kText);
  EXPECT_EQ(valueOf(*copy), HostValue::fromText(utf16FromUTF8(kMixed)));
  EXPECT_EQ(writesOf(*copy).lastCall, "FM_Data_SetAsText");

  const auto number = textResult("12.5 apples");
  EXPECT_EQ(number->GetAsNumber().AsFloat(), 12.5);
  auto converted = textResult("3");
  converted->ConvertData(fmx::Data::kNumber);
  EXPECT_EQ(valueOf(*converted), HostValue::fromNumber(3));

  // A view handed out before the value changed keeps showing the text it was given.
  auto changing = textResult("first");
  const fmx::Text& shown = changing->GetAsText();
  auto other = newText(u"second");
  changing->SetAsText(*other, *locale, fmx::Data::kText);
  EXPECT_EQ(textOf(shown), u"first");
  EXPECT_EQ(valueOf(*changing), HostValue::fromText(u"second"));

  // Pushed into a vector, it is the same text there.
  auto values = newDataVect();
  values->PushBack(*result);
  EXPECT_EQ(valuesOf(*values), std::vector<HostValue>{HostValue::fromText(utf16FromUTF8(kMixed))});
}

}  // namespace

/*
 * Checks how RyxStream reads and writes lines, moves its position and answers when its byte
 * operations are not overridden. Most tests use MemoryStream, which supplies reading, peeking and
 * writing over a string, while readLine and writeLine come from the base class. Position and size
 * are kept by the base, so the overrides must update them along with the bytes. Results are judged
 * by the returned count together with the warning and error strings, because a count of 0 alone is
 * ambiguous. The last tests use a plain RyxStream.
 */
#include "core/files/RyxStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A stream over bytes in memory; a write can be made to fail once, on its n-th call.
class MemoryStream : public RyxStream {
 public:
  // The size is taken from _bytes because the parameter has already been moved from.
  explicit MemoryStream(std::string bytes = {}) : _bytes(std::move(bytes)) {
    setSize(static_cast<long>(_bytes.size()));
  }

  int readBytes(void* out, int count) override {
    // Peeking does the clearing, clipping and copying, so reading only adds the move of the
    // position.
    const int n = peekBytes(out, count);
    setPosition(position() + n);
    return n;
  }
  int peekBytes(void* out, int count) override {
    clearMessages();
    // Clips the request to what is left: with 5 bytes and position 3, a request for 64 copies 2.
    // At the end it copies nothing and returns 0 without setting an error.
    const int n = static_cast<int>(std::min<long>(count, size() - position()));
    std::memcpy(out, _bytes.data() + position(), n);
    return n;
  }
  int writeBytes(const void* in, int count) override {
    clearMessages();
    // Calls are counted from 1, so the default 0 makes none fail. The failing call leaves bytes
    // and position alone, and later calls work again because the count has moved on.
    if (++_writes == _failingWrite) {
      mutableErrorString() = u"disk full"_uc;
      return 0;
    }
    // Overwrites what is there and appends the rest, since replace() clips the removed range at
    // the end: "xy" written at position 2 of "abc" gives "abxy". A position past the end would
    // make it throw.
    _bytes.replace(position(), count, static_cast<const char*>(in), count);
    setPosition(position() + count);
    setSize(static_cast<long>(_bytes.size()));
    return count;
  }

  // n counts from the creation of the stream, not from this call.
  void failWrite(int n) { _failingWrite = n; }
  const std::string& bytes() const { return _bytes; }

 private:
  std::string _bytes;
  int _writes = 0;
  int _failingWrite = 0;
};

std::vector<std::string> readAll8(const std::string& bytes, StringLineEndingType ending, bool strip) {
  MemoryStream stream(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (true) {
    stream.readLine(&line, ending, strip);
    // The returned count cannot end the loop, as an empty line also gives 0. The read that finds
    // no line leaves a warning, and its empty text is not added. An error ends the loop too.
    if (!stream.warningString().empty() || !stream.errorString().empty()) break;
    lines.push_back(line);
  }
  return lines;
}

struct LineCase {
  const char* bytes;
  StringLineEndingType ending;
  bool strip;
  std::vector<std::string> lines;
};

TEST(RyxStreamTest, ReadsEightBitLinesPerLineEnding) {
  // With None, CR, LF and CR LF each end a line. With a named ending the others are ordinary text,
  // so "a\nb" stays one line for CR. For CRLF a lone CR does not end the line, but stripping still
  // removes it: "a\rb" becomes "ab". An ending at the very end starts no further line.
  const LineCase cases[] = {
      {"a\r\nb", StringLineEndingTypeNone, true, {"a", "b"}},
      {"a\r\nb", StringLineEndingTypeNone, false, {"a\r\n", "b"}},
      {"a\rb", StringLineEndingTypeNone, true, {"a", "b"}},
      {"a\nb\n", StringLineEndingTypeNone, true, {"a", "b"}},
      {"a\rb", StringLineEndingTypeCRLF, false, {"a\rb"}},
      {"a\rb", StringLineEndingTypeCRLF, true, {"ab"}},
      {"a\r\nb", StringLineEndingTypeCRLF, true, {"a", "b"}},
      {"a\nb", StringLineEndingTypeCR, true, {"a\nb"}},
      {"a\rb\r", StringLineEndingTypeCR, false, {"a\r", "b\r"}},
      {"a\rb\nc", StringLineEndingTypeLF, true, {"a\rb", "c"}},
      {"\n\nx", StringLineEndingTypeNone, true, {"", "", "x"}},
      {"a\r", StringLineEndingTypeNone, false, {"a\r"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(readAll8(c.bytes, c.ending, c.strip), c.lines) << c.bytes << " ending " << c.ending;
  }
}

TEST(RyxStreamTest, ReadLineResultsAndTexts) {
  MemoryStream stream("a\r\n\nb");
  std::string line = "old";
  // A kept ending is part of the count: one letter, CR and LF make 3.
  EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, false), 3);
  EXPECT_EQ(line, "a\r\n");
  EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, true), 0);  // an empty line
  EXPECT_EQ(line, "");
  EXPECT_TRUE(stream.errorString().empty());
  EXPECT_TRUE(stream.warningString().empty());
  EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, true), 1);
  // "b" was ended by the end of the stream, which still counts as a successful read; the warning
  // comes with the next call.
  EXPECT_FALSE(stream.streamEndedWithLineEnding());
  EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, true), 0);
  // Both this call and the empty line above return 0, and only the warning tells them apart.
  EXPECT_EQ(stream.warningString(), u"No lines left to read"_uc);
  EXPECT_TRUE(stream.errorString().empty());
  EXPECT_EQ(line, "");

  // A null output is an error, whereas running out of lines is just a warning.
  EXPECT_EQ(stream.readLine(static_cast<std::string*>(nullptr), StringLineEndingTypeNone, true), 0);
  EXPECT_EQ(stream.errorString(), u"Output Line is NULL."_uc);
}

TEST(RyxStreamTest, LongLinesComeBackWhole) {
  // The lengths lie just below, at and above one and two pieces of 64 bytes, and 1000 spans many
  // pieces.
  for (std::size_t length : {63u, 64u, 65u, 128u, 129u, 1000u}) {
    const std::string text(length, 'x');
    for (const char* ending : {"", "\n"}) {
      MemoryStream stream(text + ending);
      std::string line;
      EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, true), static_cast<int>(length));
      EXPECT_EQ(line, text);
      // Tells a line closed by its ending from one cut off by the end of the stream, although
      // count and text are equal.
      EXPECT_EQ(stream.streamEndedWithLineEnding(), *ending != 0) << length;
    }
  }
}

TEST(RyxStreamTest, KeptEndingsAtTheEdgeOfAPiece) {
  // Moves the ending across the 64-byte edge. With 62 letters CR LF fills bytes 62 and 63, with 63
  // the edge falls between CR and LF, and with 64 both are in the next piece.
  for (std::size_t length : {62u, 63u, 64u}) {
    const std::string text = std::string(length, 'x') + "\r\n";
    EXPECT_EQ(readAll8(text + "y", StringLineEndingTypeCRLF, false),
              (std::vector<std::string>{text, "y"}));
  }
}

TEST(RyxStreamTest, Utf8SequencesSplitByAPieceDecodeWhole) {
  // A two-, three- or four-byte sequence starting at every offset around the 64-byte edge.
  const std::string sequences[] = {"\xC3\x84", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const std::string& sequence : sequences) {
    for (std::size_t prefix = 55; prefix <= 66; ++prefix) {
      // The second sequence crosses the edge for shorter prefixes: with 58 letters and four bytes,
      // the first takes 58 to 61, z is 62 and the second takes 63 to 66.
      const std::string text = std::string(prefix, 'a') + sequence + "z" + sequence;
      MemoryStream stream(text + "\n");
      ucstring line;
      // For UTF-8 the count is in bytes, not units. A prefix of 62 with the three-byte sequence
      // returns 62 + 3 + 1 + 3 = 69, while the line has 65 units.
      EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, RyxStreamCharacterSetUTF8, false, true),
                static_cast<int>(text.size()));
      EXPECT_EQ(line, ucstringFromUTF8String(text)) << prefix << " " << sequence.size();
    }
  }
}

TEST(RyxStreamTest, Utf8BadBytesBecomeQuestionMarks) {
  // The literal is split because the hex escape would otherwise take the b as another digit.
  MemoryStream stream("a\xFF" "b\n");
  ucstring line;
  stream.readLine(&line, StringLineEndingTypeNone, RyxStreamCharacterSetUTF8, false, true);
  EXPECT_EQ(line, u"a?b"_uc);
}

TEST(RyxStreamTest, ReadsUtf16InBothByteOrders) {
  // Explicit lengths keep the zero bytes, at which a plain literal would be cut.
  const std::string bigEndian("\0A\0\r\0\n", 6), littleEndian("A\0\r\0\n\0", 6);
  for (const auto& [bytes, little] : {std::pair{bigEndian, false}, std::pair{littleEndian, true}}) {
    MemoryStream stream(bytes + "\x01");  // the trailing odd byte is ignored
    ucstring line;
    // For UTF-16 the count is in units: the two bytes of "A" give 1.
    EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, RyxStreamCharacterSetUTF16, little, true), 1);
    EXPECT_EQ(line, u"A"_uc);
    EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, RyxStreamCharacterSetUTF16, little, true), 0);
    EXPECT_EQ(line, u""_uc);
  }
}

TEST(RyxStreamTest, Utf16LongLineAndKeptEnding) {
  // 70 units are 140 bytes, so the line spans several pieces. With the kept CR LF the count is 72.
  ucstring text(70, u'\x4E2D');
  std::string bytes;
  for (unichar u : text + u"\r\n"_uc) {
    // Upper byte first, to match the false passed for little-endian below.
    bytes.push_back(static_cast<char>(u >> 8));
    bytes.push_back(static_cast<char>(u & 0xFF));
  }
  MemoryStream stream(bytes);
  ucstring line;
  EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeCRLF, RyxStreamCharacterSetUTF16, false, false), 72);
  EXPECT_EQ(line, text + u"\r\n"_uc);
  EXPECT_TRUE(stream.streamEndedWithLineEnding());
}

TEST(RyxStreamTest, UnsupportedCharacterSet) {
  MemoryStream stream("abc");
  ucstring line;
  EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, 2, false, true), 0);
  EXPECT_EQ(stream.errorString(), u"Unsupported Character Set."_uc);
  EXPECT_EQ(stream.writeLine(u"x"_uc, StringLineEndingTypeLF, 7), 0);
  EXPECT_EQ(stream.errorString(), u"Unsupported Character Set."_uc);
  // The write was refused as a whole; not even the line ending reached the stream.
  EXPECT_EQ(stream.bytes(), "abc");
}

TEST(RyxStreamTest, WritesLinesByteExact) {
  struct Case {
    ucstring text;
    StringLineEndingType ending;
    short characterSet;
    std::string bytes;
  };
  // Text and ending are both encoded in the character set, UTF-16 with the upper byte first and no
  // byte order mark. The returned count is in bytes, also for UTF-16, where reading counts units:
  // "A" with LF returns 4.
  const Case cases[] = {
      {u"A"_uc, StringLineEndingTypeLF, RyxStreamCharacterSetUTF16, std::string("\0A\0\n", 4)},
      {u"\u00C4"_uc, StringLineEndingTypeCRLF, RyxStreamCharacterSetUTF8, "\xC3\x84\r\n"},
      {u""_uc, StringLineEndingTypeCRLF, RyxStreamCharacterSetUTF16, std::string("\0\r\0\n", 4)},
      {u""_uc, StringLineEndingTypeNone, RyxStreamCharacterSetUTF8, ""},
      {u"\U0001F600"_uc, StringLineEndingTypeCR, RyxStreamCharacterSetUTF8, "\xF0\x9F\x98\x80\r"},
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    EXPECT_EQ(stream.writeLine(c.text, c.ending, c.characterSet), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(stream.bytes(), c.bytes);
    EXPECT_TRUE(stream.errorString().empty());
  }

  MemoryStream stream;
  // With no text and no ending there is nothing to write, so 0 is not a failure here.
  EXPECT_EQ(stream.writeLine(std::string(), StringLineEndingTypeNone), 0);
  EXPECT_EQ(stream.writeLine(std::string("ab"), StringLineEndingTypeCRLF), 4);
  EXPECT_EQ(stream.bytes(), "ab\r\n");
}

TEST(RyxStreamTest, FailedTextWriteStaysReportedAfterTheEnding) {
  MemoryStream eightBit;
  // Text and ending go out in separate writes, and each writeBytes() clears the messages first.
  // The error of the text must therefore outlast the successful write of the ending.
  eightBit.failWrite(1);
  eightBit.writeLine(std::string("text"), StringLineEndingTypeLF);
  EXPECT_EQ(eightBit.errorString(), u"disk full"_uc);

  MemoryStream wide;
  wide.failWrite(1);
  wide.writeLine(u"text"_uc, StringLineEndingTypeLF, RyxStreamCharacterSetUTF8);
  EXPECT_EQ(wide.errorString(), u"disk full"_uc);

  MemoryStream ending;
  // The second write is the ending, so this covers a failure after the text has been written.
  ending.failWrite(2);
  ending.writeLine(u"text"_uc, StringLineEndingTypeLF, RyxStreamCharacterSetUTF8);
  EXPECT_EQ(ending.errorString(), u"disk full"_uc);
}

TEST(RyxStreamTest, ReadsBackWhatItWrites) {
  // Includes an empty line between others and a line of 200 letters, which takes 400 bytes in
  // either character set and so spans several pieces.
  const ucstring lines[] = {u"plain"_uc, u""_uc, u"\u00E9t\u00E9 \u20AC \U0001F600"_uc, ucstring(200, u'\x00E9')};
  for (short characterSet : {RyxStreamCharacterSetUTF8, RyxStreamCharacterSetUTF16}) {
    MemoryStream stream;
    for (const ucstring& line : lines) stream.writeLine(line, StringLineEndingTypeCRLF, characterSet);
    // Writing left the position at the end, where reading would find no lines.
    stream.reposition(0, RyxStreamDirectionFromStart);
    for (const ucstring& expected : lines) {
      ucstring line;
      stream.readLine(&line, StringLineEndingTypeCRLF, characterSet, false, true);
      EXPECT_EQ(line, expected);
    }
  }
}

TEST(RyxStreamTest, BaseRepositionStaysWithinTheStream) {
  struct Case {
    long offset;
    RyxStreamDirection direction;
    long position;
  };
  // All rows start at position 4 of 10. From the end, the sign of the offset does not matter: 3
  // and -3 both give 7. Results outside the stream are clipped, so 4 + 8 gives 10 and 4 - 6 gives
  // 0. LONG_MIN cannot be negated and LONG_MAX + 4 overflows, yet both must end at a limit. An
  // unknown direction leaves the position at 4.
  const Case cases[] = {
      {20, RyxStreamDirectionFromStart, 10},  {-3, RyxStreamDirectionFromStart, 0},
      {3, RyxStreamDirectionFromEnd, 7},      {-3, RyxStreamDirectionFromEnd, 7},
      {12, RyxStreamDirectionFromEnd, 0},     {-6, RyxStreamDirectionFromCurrent, 0},
      {3, RyxStreamDirectionFromCurrent, 7},  {8, RyxStreamDirectionFromCurrent, 10},
      {LONG_MIN, RyxStreamDirectionFromEnd, 0}, {LONG_MAX, RyxStreamDirectionFromCurrent, 10},
      {1, static_cast<RyxStreamDirection>(9), 4},
  };
  for (const Case& c : cases) {
    RyxStream stream;
    stream.setSize(10);
    stream.setPosition(4);
    // Clipping and an unknown direction still count as success.
    EXPECT_TRUE(stream.reposition(c.offset, c.direction));
    EXPECT_EQ(stream.position(), c.position) << c.offset << " " << c.direction;
  }
}

TEST(RyxStreamTest, BaseResizeAndByteOperations) {
  RyxStream stream;
  stream.setSize(10);
  stream.setPosition(8);
  // Shrinking below the position pulls it back to the new end, from 8 to 5.
  EXPECT_TRUE(stream.resize(5, RyxStreamDirectionFromStart));
  EXPECT_EQ(stream.size(), 5);
  EXPECT_EQ(stream.position(), 5);
  EXPECT_TRUE(stream.resize(5, RyxStreamDirectionFromStart));
  EXPECT_EQ(stream.position(), 5);

  char byte;
  // Each base operation moves no bytes, returns 0 and replaces the previous error with one that
  // names itself.
  EXPECT_EQ(stream.readBytes(&byte, 1), 0);
  EXPECT_EQ(stream.errorString(), u"readBytes() Base Function is not overridden"_uc);
  EXPECT_EQ(stream.peekBytes(&byte, 1), 0);
  EXPECT_EQ(stream.errorString(), u"peekBytes() Base Function is not overridden"_uc);
  EXPECT_EQ(stream.writeBytes(&byte, 1), 0);
  EXPECT_EQ(stream.errorString(), u"writeBytes() Base Function is not overridden"_uc);
  EXPECT_EQ(stream.readFromStream(nullptr, 1), 0);
  EXPECT_EQ(stream.errorString(), u"readFromStream() Base Function is not overridden"_uc);
  EXPECT_EQ(stream.writeToStream(nullptr, 1), 0);
  EXPECT_EQ(stream.errorString(), u"writeToStream() Base Function is not overridden"_uc);

  // Reading lines through the base operations reports their failure.
  stream.setPosition(0);
  // The position is now 0 of 5, so the failure below comes from reading and not from the end of
  // the stream.
  std::string line;
  EXPECT_EQ(stream.readLine(&line, StringLineEndingTypeNone, true), 0);
  EXPECT_EQ(stream.errorString(), u"readBytes() Base Function is not overridden"_uc);
}

}  // namespace

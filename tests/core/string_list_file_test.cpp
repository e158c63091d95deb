/*
 * Saves and loads lists of text as files and compares them with raw bytes on the host. The fixture
 * reads and writes those bytes without the code under test, so the byte tables check writer and
 * reader separately. Failures come from a missing file, a folder, null pointers, an injected write
 * error and a stream that runs dry. When a test ends, the fixture checks that no fork was left
 * open.
 */
#include "core/files/StringListFile.h"

#include <fstream>
#include <sstream>

#include "core/files/RyxFileStream.h"
#include "fileref_fixture.h"
#include "mac/Forks.h"

namespace {

class StringListFileTest : public FileRefMachine {
 protected:
  // Injected failures are cleared first, so none reaches the next test; the count then shows
  // whether a load or save, even a failed one, kept its fork open.
  void TearDown() override {
    clearForkFailuresForTesting();
    EXPECT_EQ(openForkCountForTesting(), 0);
    FileRefMachine::TearDown();
  }

  std::string content() const {
    std::ifstream in(host("/Users/user/list.txt"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void write(const std::string& bytes) const { makeFile("/Users/user/list.txt", bytes); }

  // The list starts with a stale item, so a load that appended instead of replacing would fail the
  // comparison, also for an empty file.
  ucstringlist load(short characterSet) {
    ucstringlist list{u"stale"_uc};
    const ucstring error = stringlistLoadFromFile(&list, file_, characterSet);
    EXPECT_TRUE(error.empty()) << u8(error);
    return list;
  }

  RyxFileRef file_ = refOf({"~", "list.txt"});
};

const ucstringlist kAB{u"a"_uc, u"b"_uc};

TEST_F(StringListFileTest, SavesByteExact) {
  struct Case {
    ucstringlist list;
    StringLineEndingType ending;
    short characterSet;
    bool mark;
    std::string bytes;
  };
  // Character set 1 writes UTF-8 and 0 big-endian UTF-16. The ending stands between items, not
  // after the last. An empty list writes nothing, not even the mark, while a list of one empty
  // item writes the mark alone. Literals with NUL bytes need an explicit length, or the string
  // would stop at the first one.
  const Case cases[] = {
      {kAB, StringLineEndingTypeCR, 1, true, "\xEF\xBB\xBF" "a\rb"},
      {kAB, StringLineEndingTypeCR, 1, false, "a\rb"},
      {kAB, StringLineEndingTypeCR, 0, true, std::string("\xFE\xFF\0a\0\r\0b", 8)},
      {kAB, StringLineEndingTypeCR, 0, false, std::string("\0a\0\r\0b", 6)},
      {kAB, StringLineEndingTypeCRLF, 0, false, std::string("\0a\0\r\0\n\0b", 8)},
      {kAB, StringLineEndingTypeLF, 1, false, "a\nb"},
      {kAB, StringLineEndingTypeNone, 1, false, "ab"},
      {{u"a"_uc, u""_uc}, StringLineEndingTypeLF, 1, false, "a\n"},
      {{u""_uc}, StringLineEndingTypeLF, 1, true, "\xEF\xBB\xBF"},
      {{}, StringLineEndingTypeLF, 1, true, ""},
      {{u"\u00E9\U0001F600"_uc}, StringLineEndingTypeCR, 1, false, "\xC3\xA9\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    // Longer than every expected result, so a save that did not shorten the file would leave a
    // tail.
    write("old content that must go");
    EXPECT_EQ(u8(stringlistSaveToFile(c.list, file_, c.ending, c.characterSet, c.mark)), "");
    EXPECT_EQ(content(), c.bytes);
  }

  EXPECT_EQ(u8(stringlistSaveToFile(std::vector<std::string>{"a", "b"}, file_, StringLineEndingTypeCRLF)), "");
  EXPECT_EQ(content(), "a\r\nb");
}

TEST_F(StringListFileTest, LoadsEveryEncodingAndEnding) {
  struct Case {
    std::string bytes;
    short characterSet;
    ucstringlist list;
  };
  // The character set passed in counts only when the bytes do not tell: a UTF-8 mark wins over 0,
  // and UTF-16 without a mark is recognised against 1. Line endings may be mixed, and one at the
  // very end adds no empty item.
  const Case cases[] = {
      {"\xEF\xBB\xBF" "a\rb", 1, kAB},
      {"\xEF\xBB\xBF" "a\rb", 0, kAB},
      {std::string("\xFF\xFE" "a\0\r\0b\0", 8), 1, kAB},
      {std::string("a\0\r\0b\0", 6), 1, kAB},
      {std::string("\0a\0\r\0b", 6), 1, kAB},
      {std::string("\xFE\xFF\0a\0\r\0b", 8), 1, kAB},
      {std::string("\0a\0\r\0b", 6), 0, kAB},
      {"a\r\nb\rc\nd", 1, {u"a"_uc, u"b"_uc, u"c"_uc, u"d"_uc}},
      {"a\rb\r", 1, kAB},
      {"a\n\nb", 1, {u"a"_uc, u""_uc, u"b"_uc}},
      {"", 1, {}},
      {"\xC3\xA9\xF0\x9F\x98\x80", 1, {u"\u00E9\U0001F600"_uc}},
  };
  for (const Case& c : cases) {
    write(c.bytes);
    EXPECT_EQ(load(c.characterSet), c.list) << c.bytes;
  }
}

TEST_F(StringListFileTest, RoundTripsLongItemsAndLargeFiles) {
  ucstringlist list;
  for (int i = 0; i < 2000; ++i) {
    ucstring item(10 + i % 150, static_cast<unichar>(u'A' + i % 26));
    item += u"\u00E9\U0001F600"_uc;
    list.push_back(item);
  }
  for (short characterSet : {0, 1}) {
    ASSERT_EQ(u8(stringlistSaveToFile(list, file_, StringLineEndingTypeCRLF, characterSet, true)), "");
    EXPECT_GT(content().size(), 16384u);
    // The set passed here is the opposite of the one saved, so the mark has to lead to the right
    // decoding.
    EXPECT_EQ(load(1 - characterSet), list);
  }
}

TEST_F(StringListFileTest, EightBitLoadKeepsTheMark) {
  write("\xEF\xBB\xBF" "a\r\nb\n");
  std::vector<std::string> list;
  EXPECT_EQ(u8(stringlistLoadFromFile(&list, file_)), "");
  EXPECT_EQ(list, (std::vector<std::string>{"\xEF\xBB\xBF" "a", "b"}));
}

TEST_F(StringListFileTest, FailureTexts) {
  ucstringlist list{u"x"_uc};
  EXPECT_EQ(u8(stringlistLoadFromFile(&list, file_, 1)),
            "Could not Open File for Reading: /Users/user/list.txt; File does not exist.");
  // A failed open still empties the list.
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(u8(stringlistLoadFromFile(static_cast<ucstringlist*>(nullptr), file_, 1)), "Output is NULL.");
  EXPECT_EQ(u8(stringlistLoadFromStream(&list, nullptr, false, false, 1)), "Input is NULL.");
  EXPECT_EQ(u8(stringlistSaveToStream(kAB, nullptr, StringLineEndingTypeCR, 1, false)), "Output is NULL.");

  makeFolder("/Users/user/folder");
  RyxFileRef folder = refOf({"~", "folder"});
  EXPECT_EQ(u8(stringlistSaveToFile(kAB, folder, StringLineEndingTypeCR, 1, false)),
            "Error Saving to /Users/user/folder; The Path references a Folder instead of a File.");

  RyxFileRef invalid = refOf({"~", "missing", "list.txt"});
  EXPECT_EQ(u8(stringlistSaveToFile(kAB, invalid, StringLineEndingTypeCR, 1, false)),
            "Error Saving to /Users/user/missing/list.txt; The Path is Invalid.");
  // Saving must not create the missing parent folder.
  EXPECT_FALSE(exists("/Users/user/missing"));
}

TEST_F(StringListFileTest, SaveReportsAFailedFinalWrite) {
  injectForkFailureForTesting(ForkCall::WriteFork, ENOSPC);
  const std::string error = u8(stringlistSaveToFile(kAB, file_, StringLineEndingTypeCR, 1, true));
  // rfind at position 0 tests for a prefix. -34 is the Mac's disk-full error, which ENOSPC has to
  // become.
  EXPECT_EQ(error.rfind("Could not write to file; MacError: -34", 0), 0u) << error;
}

// A stream whose data ends before its size says, as a file that shrank while it was read.
class ShrunkStream : public RyxStream {
 public:
  ShrunkStream() { setSize(100); }
  // Hands out one byte per call whatever the count: a, LF, a, then 0 from position 3 on, although
  // the size says 100.
  int readBytes(void* out, int count) override {
    clearMessages();
    if (position() >= 3 || count <= 0) return 0;
    static_cast<char*>(out)[0] = position() == 1 ? '\n' : 'a';
    setPosition(position() + 1);
    return 1;
  }
  int peekBytes(void*, int) override {
    clearMessages();
    return 0;
  }
};

TEST_F(StringListFileTest, LoadStopsWhenAReadMakesNoProgress) {
  ShrunkStream stream;
  std::vector<std::string> list;
  // The loader must stop at the zero read, since the position never reaches the size. What it had
  // read stays in the list, the unfinished last line included.
  EXPECT_EQ(u8(stringlistLoadFromStream(&list, &stream)), "Error Reading From Stream.");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "a"}));
}

}  // namespace

/*
 * Runs RyxFileStream against files in the fixture's temporary machine and compares what the stream
 * reports with the bytes that reached the disk. A test lays out a file, attaches a stream in Read
 * or Write mode and checks return values together with the error and warning strings. Small
 * buffers such as 7 or 16 bytes put window edges inside short data, and size 0 gives a stream
 * without a buffer. Writing streams often live in an inner scope, because their queued bytes reach
 * the file when they are destroyed. Planted fork failures are shared state outside the stream, so
 * they are cleared before another case or test runs.
 */
#include "core/files/RyxFileStream.h"

#include <fstream>
#include <sstream>

#include "fileref_fixture.h"
#include "mac/Forks.h"

namespace {

class FileStreamTest : public FileRefMachine {
 protected:
  // Streams are locals of the test bodies, so they are gone by now and a fork still counted as
  // open was leaked. The count is taken before the base class removes the folder.
  void TearDown() override {
    clearForkFailuresForTesting();
    EXPECT_EQ(openForkCountForTesting(), 0);
    FileRefMachine::TearDown();
  }

  // Reads through the host path, past the stream, so bytes still queued in a stream don't show. A
  // missing file also gives "", so this alone can't tell missing from empty.
  std::string content(const std::string& path) const {
    std::ifstream in(host(path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Letters whose order shifts by one every 26 bytes: index 0 gives 'a', 1 gives 'h', 26 gives
  // 'b'. The text repeats only after 676 bytes, which divides none of the buffer sizes used here,
  // so a window that is skipped or read twice changes the result.
  static std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
  }

  // Only a list of names, so it can be built before SetUp has made the folder it points into.
  RyxFileRef file_ = refOf({"~", "data.bin"});
};

TEST_F(FileStreamTest, AttachingForReadingNeedsTheFile) {
  RyxFileStream stream(16384);
  EXPECT_FALSE(stream.attachToFile(file_, RyxFileStreamModeRead, nullptr));
  EXPECT_EQ(stream.errorString(), u"File does not exist."_uc);
  EXPECT_FALSE(stream.attached());
  EXPECT_EQ(stream.forkRefNum(), -1);

  // After the failed attach the stream is still usable as an object: a read gives 0 bytes and
  // replaces the earlier message with its own.
  char byte;
  EXPECT_EQ(stream.readBytes(&byte, 1), 0);
  EXPECT_EQ(stream.errorString(), u"Not attached to any file."_uc);
}

TEST_F(FileStreamTest, AttachingForWritingCreatesAnEmptyFile) {
  RyxFileStream stream(16384);
  ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeWrite, nullptr)) << u8(stream.errorString());
  EXPECT_EQ(stream.size(), 0);
  EXPECT_EQ(stream.position(), 0);
  EXPECT_TRUE(exists("/Users/user/data.bin"));
  EXPECT_EQ(u8(stream.path().pathAsString(RyxFileRefPathStyleInternal, true)),
            u8(file_.pathAsString(RyxFileRefPathStyleInternal, true)));
}

// Write mode neither empties the file nor starts at its end. Two bytes over "0123456789" leave the
// other eight, appending needs a move to the end first, and emptying needs resize(0). Each scope
// closes its stream before the content is compared.
TEST_F(FileStreamTest, WritingKeepsExistingContentUntilOverwrittenOrCut) {
  makeFile("/Users/user/data.bin", "0123456789");
  {
    RyxFileStream stream(16384);
    ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeWrite, nullptr));
    EXPECT_EQ(stream.size(), 10);
    EXPECT_EQ(stream.position(), 0);
    EXPECT_EQ(stream.writeBytes("ab", 2), 2);
  }
  EXPECT_EQ(content("/Users/user/data.bin"), "ab23456789");
  {
    RyxFileStream stream(16384);
    ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeWrite, nullptr));
    EXPECT_TRUE(stream.reposition(0, RyxStreamDirectionFromEnd));
    EXPECT_EQ(stream.position(), 10);
    EXPECT_EQ(stream.writeBytes("!", 1), 1);
  }
  EXPECT_EQ(content("/Users/user/data.bin"), "ab23456789!");
  {
    RyxFileStream stream(16384);
    ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeWrite, nullptr));
    EXPECT_TRUE(stream.resize(0, RyxStreamDirectionFromStart));
    EXPECT_EQ(stream.size(), 0);
  }
  EXPECT_EQ(content("/Users/user/data.bin"), "");
}

// Position and size count queued bytes at once, while the file stays empty until something forces
// them out. The "!" lands at offset 4, right after "xy", which shows that a flush leaves the
// position where it was.
TEST_F(FileStreamTest, QueuedBytesReachTheFileAtFlushRepositionOrDetach) {
  RyxFileStream stream(16384);
  ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeWrite, nullptr));
  EXPECT_EQ(stream.writeBytes("0123456789", 10), 10);
  EXPECT_EQ(stream.position(), 10);
  EXPECT_EQ(stream.size(), 10);
  EXPECT_EQ(content("/Users/user/data.bin"), "");
  EXPECT_TRUE(stream.reposition(2, RyxStreamDirectionFromStart));
  EXPECT_EQ(content("/Users/user/data.bin"), "0123456789");
  EXPECT_EQ(stream.writeBytes("xy", 2), 2);
  stream.flushWriteBuffer();
  EXPECT_EQ(content("/Users/user/data.bin"), "01xy456789");
  stream.writeBytes("!", 1);
  stream.detachFromFile();
  EXPECT_EQ(content("/Users/user/data.bin"), "01xy!56789");
}

TEST_F(FileStreamTest, LargeWritesGoStraightToTheFile) {
  const std::string big = pattern(50000);
  {
    RyxFileStream stream(16384);
    ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeWrite, nullptr));
    // 100 bytes fit the buffer, 40000 don't, and 9900 fit again. The queued 100 must be written
    // before the large block, or the file would hold the pieces in the wrong order.
    EXPECT_EQ(stream.writeBytes(big.data(), 100), 100);
    EXPECT_EQ(stream.writeBytes(big.data() + 100, 40000), 40000);
    EXPECT_EQ(stream.writeBytes(big.data() + 40100, 9900), 9900);
    EXPECT_EQ(stream.size(), 50000);
  }
  EXPECT_EQ(content("/Users/user/data.bin"), big);
}

TEST_F(FileStreamTest, ReadsEveryByteOnceAcrossWindows) {
  const std::string data = pattern(40000);
  makeFile("/Users/user/data.bin", data);
  // 40000 is a multiple of neither 16384 nor 7, so the last window is a partial one: 7232 bytes
  // and 2 bytes. Size 0 reads without a window.
  for (int bufferSize : {0, 16384, 7}) {
    RyxFileStream stream(bufferSize);
    ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeRead, nullptr));
    std::string read;
    char byte;
    while (stream.readBytes(&byte, 1) == 1) read.push_back(byte);
    EXPECT_EQ(read, data) << bufferSize;
  }
}

TEST_F(FileStreamTest, LargeReadFromTheMiddle) {
  const std::string data = pattern(60000);
  makeFile("/Users/user/data.bin", data);
  RyxFileStream stream(16384);
  ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeRead, nullptr));
  ASSERT_TRUE(stream.reposition(100, RyxStreamDirectionFromStart));
  std::string out(40000, '\0');
  EXPECT_EQ(stream.readBytes(out.data(), 40000), 40000);
  EXPECT_EQ(out, data.substr(100, 40000));
  EXPECT_EQ(stream.position(), 40100);
  // A small read after the large one shows that the buffer follows the new position, 40100, and
  // doesn't serve bytes from an older window.
  char next[5];
  EXPECT_EQ(stream.readBytes(next, 5), 5);
  EXPECT_EQ(std::string(next, 5), data.substr(40100, 5));
}

TEST_F(FileStreamTest, ReadingPastTheEnd) {
  makeFile("/Users/user/data.bin", "abcd");
  char out[10];
  RyxFileStream buffered(16384);
  ASSERT_TRUE(buffered.attachToFile(file_, RyxFileStreamModeRead, nullptr));
  // A short read still returns the bytes there are, 4 of 10, and reports the shortfall as a
  // warning. Without a buffer the end is met with a different text, checked here after the second
  // read.
  EXPECT_EQ(buffered.readBytes(out, 10), 4);
  EXPECT_EQ(buffered.warningString(), u"No bytes left to read."_uc);
  EXPECT_EQ(buffered.readBytes(out, 10), 0);

  RyxFileStream direct(0);
  ASSERT_TRUE(direct.attachToFile(file_, RyxFileStreamModeRead, nullptr));
  EXPECT_EQ(direct.readBytes(out, 10), 4);
  EXPECT_EQ(direct.readBytes(out, 10), 0);
  EXPECT_EQ(direct.warningString(), u"Already at end of file."_uc);
}

TEST_F(FileStreamTest, PeekAcrossAWindowMatchesTheNextRead) {
  const std::string data = pattern(100);
  makeFile("/Users/user/data.bin", data);
  RyxFileStream stream(16);
  ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeRead, nullptr));
  // With 14 of the window's 16 bytes used, a peek of 6 needs 2 from the window and 4 from beyond
  // it. It must leave the stream at 14 and the file at 16, so that the next read gives the same
  // bytes 14 to 19.
  char skip[14];
  stream.readBytes(skip, 14);
  char peeked[6], read[6];
  EXPECT_EQ(stream.peekBytes(peeked, 6), 6);
  EXPECT_EQ(stream.position(), 14);
  EXPECT_EQ(stream.bufferPosition(), 14);
  EXPECT_EQ(stream.filePosition(), 16);
  EXPECT_EQ(stream.readBytes(read, 6), 6);
  EXPECT_EQ(std::string(peeked, 6), std::string(read, 6));
  EXPECT_EQ(std::string(read, 6), data.substr(14, 6));
}

TEST_F(FileStreamTest, RepositionStaysWithinTheFile) {
  makeFile("/Users/user/data.bin", pattern(100));
  RyxFileStream stream(16);
  ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeRead, nullptr));
  // Targets outside the file are pulled to its nearest end and still count as success: 500 becomes
  // 100, and 500 back from there becomes 0.
  EXPECT_TRUE(stream.reposition(500, RyxStreamDirectionFromStart));
  EXPECT_EQ(stream.position(), 100);
  EXPECT_TRUE(stream.reposition(-500, RyxStreamDirectionFromCurrent));
  EXPECT_EQ(stream.position(), 0);
  EXPECT_TRUE(stream.reposition(-10, RyxStreamDirectionFromEnd));
  EXPECT_EQ(stream.position(), 90);

  // The end of a file whose size is a multiple of the buffer: a window without bytes.
  makeFile("/Users/user/even.bin", pattern(32));
  RyxFileStream even(16);
  ASSERT_TRUE(even.attachToFile(refOf({"~", "even.bin"}), RyxFileStreamModeRead, nullptr));
  // 32 is two full windows of 16, so the window at the end holds nothing. That is a warning, and
  // the move itself succeeds.
  EXPECT_TRUE(even.reposition(0, RyxStreamDirectionFromEnd));
  EXPECT_EQ(even.warningString(), u"Already at end of file."_uc);
}

// Both streams are attached to the same file at the same time. A refused call returns 0 or false
// and leaves its reason in the error string, and a mode error doesn't stop the later argument
// check from giving its own text.
TEST_F(FileStreamTest, ModeAndArgumentErrors) {
  makeFile("/Users/user/data.bin", "abc");
  RyxFileStream reader(16);
  ASSERT_TRUE(reader.attachToFile(file_, RyxFileStreamModeRead, nullptr));
  EXPECT_EQ(reader.writeBytes("x", 1), 0);
  EXPECT_EQ(reader.errorString(), u"File is not in Write or Read/Write Mode."_uc);
  EXPECT_FALSE(reader.resize(0, RyxStreamDirectionFromStart));
  EXPECT_EQ(reader.errorString(), u"Can only set the File size in Write or Read/Write Mode."_uc);
  EXPECT_EQ(reader.readBytes(nullptr, 1), 0);
  EXPECT_EQ(reader.errorString(), u"Output Buffer is NULL."_uc);

  RyxFileStream writer(16);
  ASSERT_TRUE(writer.attachToFile(file_, RyxFileStreamModeWrite, nullptr));
  char byte;
  EXPECT_EQ(writer.readBytes(&byte, 1), 0);
  EXPECT_EQ(writer.errorString(), u"File is not in Read or Read/Write Mode."_uc);
  EXPECT_EQ(writer.writeBytes(nullptr, 1), 0);
  EXPECT_EQ(writer.errorString(), u"Input Buffer is NULL."_uc);
  EXPECT_TRUE(writer.resize(3, RyxStreamDirectionFromStart));  // already that size
}

// Detaching a stream that was never attached is silent, and the buffer size reads 0 afterwards
// although the stream was built with 16384.
TEST_F(FileStreamTest, DetachingADetachedStream) {
  RyxFileStream stream(16384);
  stream.detachFromFile();
  EXPECT_EQ(stream.bufferSize(), 0);
  EXPECT_TRUE(stream.errorString().empty());
  EXPECT_TRUE(stream.warningString().empty());
}

TEST_F(FileStreamTest, NamedForks) {
  makeFile("/Users/user/data.bin", "data");
  const ucstring longName(300, u'n');
  FSRef ref;
  ASSERT_TRUE(file_.pathAsFSRef(&ref, true));
  // The fork is created with the first 255 units of the name, while the stream is later given all
  // 300. Reading "fork" back through the long name shows that the stream accepts it.
  ASSERT_EQ(FSCreateFork(&ref, 255, longName.data()), noErr);

  RyxFileStream missing(0);
  const ucstring resource(RyxFileStream::kResourceFork, RyxFileStream::kResourceFork + 25);
  // Reading doesn't create a fork that isn't there; the attach fails. The last check of the test
  // makes sure that writing to a named fork left the data fork alone.
  EXPECT_FALSE(missing.attachToFile(file_, RyxFileStreamModeRead, &resource));
  EXPECT_EQ(missing.errorString(), u"Could not open file; MacError: -1409"_uc);

  {
    RyxFileStream named(16);
    ASSERT_TRUE(named.attachToFile(file_, RyxFileStreamModeWrite, &longName)) << u8(named.errorString());
    named.writeBytes("fork", 4);
  }
  RyxFileStream named(16);
  ASSERT_TRUE(named.attachToFile(file_, RyxFileStreamModeRead, &longName));
  char out[8];
  EXPECT_EQ(named.readBytes(out, 8), 4);
  EXPECT_EQ(std::string(out, 4), "fork");
  EXPECT_EQ(content("/Users/user/data.bin"), "data");
}

TEST_F(FileStreamTest, InjectedFailures) {
  makeFile("/Users/user/data.bin", "abc");
  struct Case {
    ForkCall call;
    RyxFileStreamMode mode;
    const char16_t* error;
  };
  const Case cases[] = {
      {ForkCall::OpenFork, RyxFileStreamModeRead, u"Could not open file; MacError: -54"},
      {ForkCall::GetForkSize, RyxFileStreamModeRead, u"Could not get File Size; MacError: -54"},
  };
  // Both failures strike inside attachToFile, the second once the fork is open, and the stream
  // must end up unattached either way. Only the start of the message is compared, since more text
  // may follow the number.
  for (const Case& c : cases) {
    injectForkFailureForTesting(c.call, EACCES);
    RyxFileStream stream(16);
    EXPECT_FALSE(stream.attachToFile(file_, c.mode, nullptr));
    const std::string expected = u8(ucstring(reinterpret_cast<const unichar*>(c.error)));
    EXPECT_EQ(u8(stream.errorString()).rfind(expected, 0), 0u) << u8(stream.errorString());
    EXPECT_FALSE(stream.attached());
    clearForkFailuresForTesting();
  }

  // A full disk at the final write of a buffered stream is reported by an explicit flush.
  RyxFileStream stream(16);
  ASSERT_TRUE(stream.attachToFile(file_, RyxFileStreamModeWrite, nullptr));
  // Three bytes fit the 16-byte buffer, so writeBytes reports success before the disk is touched.
  // The failure is planted after that and can only show at the flush.
  EXPECT_EQ(stream.writeBytes("xyz", 3), 3);
  injectForkFailureForTesting(ForkCall::WriteFork, ENOSPC);
  stream.flushWriteBuffer();
  EXPECT_EQ(u8(stream.errorString()).rfind("Could not write to file; MacError: -34", 0), 0u)
      << u8(stream.errorString());
}

}  // namespace

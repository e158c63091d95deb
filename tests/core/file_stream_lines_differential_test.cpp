// The file stream's line reader takes runs of text straight from its buffer; every line it reads
// must be what the byte-at-a-time reader of the same file gives: the same text, count, messages,
// end-of-stream flag and position, for every line ending, buffer size, character set and strip
// setting, also when a read of the file fails part-way.
#include <cerrno>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/files/RyxFileStream.h"
#include "fileref_fixture.h"
#include "mac/Forks.h"

namespace {

// A stream that hands every byte through the file stream's readBytes and peekBytes one call at
// a time, as a stream without a buffer of its own does: the line reader's plain road.
class ByteAtATimeStream : public RyxStream {
 public:
  explicit ByteAtATimeStream(RyxFileStream* inner) : inner_(inner) { sync(); }

  int readBytes(void* bytes, int count) override {
    const int got = inner_->readBytes(bytes, count);
    sync();
    return got;
  }
  int peekBytes(void* bytes, int count) override {
    const int got = inner_->peekBytes(bytes, count);
    sync();
    return got;
  }

 private:
  void sync() {
    setSize(inner_->size());
    setPosition(inner_->position());
    mutableErrorString() = inner_->errorString();
    mutableWarningString() = inner_->warningString();
  }

  RyxFileStream* inner_;
};

// Text with every kind of line break, lone CRs and LFs, runs longer than a 64-byte piece and
// than small buffers, multi-byte UTF-8 sequences (also cut by the end of the file) and bytes
// that are no UTF-8 at all.
std::string randomText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "a", "Bc", "x y z", "\r", "\n", "\r\n", "\n\r", "\r\r\n", "\xC3\xA9", "\xE4\xB8\xAD",
      "\xF0\x9F\x98\x80", "\xC3", "\xE4\xB8", "\xFF", "\x80", std::string(70, 'q'),
      std::string(130, 'w'), "\t;=\"", std::string(1, '\0')};
  std::uniform_int_distribution<std::size_t> count(0, 60);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string text;
  for (std::size_t n = count(random); n > 0; --n) text += pieces[pick(random)];
  return text;
}

struct Reading {
  std::vector<std::string> lines;  // each line as bytes: 8-bit text, or UTF-16 units widened
  std::vector<int> counts;
  std::vector<std::string> messages;
  std::vector<bool> ended;
  std::vector<long> positions;

  bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& reading, std::ostream* out) {
  for (std::size_t i = 0; i < reading.lines.size(); ++i)
    *out << "\n  [" << reading.lines[i].size() << " bytes] count " << reading.counts[i] << " '"
         << reading.messages[i] << "' ended " << reading.ended[i] << " at "
         << reading.positions[i];
}

std::string describeUnits(const ucstring& line) {
  std::string bytes;
  for (unichar unit : line) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

struct Settings {
  StringLineEndingType ending;
  bool strip;
  bool utf16Lines;  // UTF-8 into ucstring, or 8-bit into std::string
};

Reading readAll(RyxStream& stream, const Settings& settings) {
  Reading reading;
  for (int guard = 0; guard < 10000 && stream.position() < stream.size(); ++guard) {
    int count = 0;
    if (settings.utf16Lines) {
      ucstring line;
      count = stream.readLine(&line, settings.ending, RyxStreamCharacterSetUTF8, false,
                              settings.strip);
      reading.lines.push_back(describeUnits(line));
    } else {
      std::string line;
      count = stream.readLine(&line, settings.ending, settings.strip);
      reading.lines.push_back(line);
    }
    reading.counts.push_back(count);
    reading.messages.push_back(u8(stream.errorString()) + "|" + u8(stream.warningString()));
    reading.ended.push_back(stream.streamEndedWithLineEnding());
    reading.positions.push_back(stream.position());
    if (!stream.errorString().empty()) break;
  }
  return reading;
}

class LineReaderDifferentialTest : public FileRefMachine {
 protected:
  void TearDown() override {
    clearForkFailuresForTesting();
    FileRefMachine::TearDown();
  }

  // Reads the file with `settings` through the buffer's runs and byte by byte; a failing
  // read of the file after `readsBeforeFailure` reads when that is not negative.
  std::pair<Reading, Reading> readBothWays(int bufferSize, const Settings& settings,
                                           int readsBeforeFailure) {
    const auto plant = [readsBeforeFailure] {
      clearForkFailuresForTesting();
      if (readsBeforeFailure >= 0)
        injectForkFailureForTesting(ForkCall::ReadFork, EIO,
                                    static_cast<unsigned>(readsBeforeFailure));
    };
    Reading fast;
    Reading plain;
    {
      RyxFileStream stream(bufferSize);
      EXPECT_TRUE(stream.attachToFile(file_, RyxFileStreamModeRead, nullptr));
      plant();
      fast = readAll(stream, settings);
    }
    clearForkFailuresForTesting();
    {
      RyxFileStream inner(bufferSize);
      EXPECT_TRUE(inner.attachToFile(file_, RyxFileStreamModeRead, nullptr));
      ByteAtATimeStream stream(&inner);
      plant();
      plain = readAll(stream, settings);
    }
    clearForkFailuresForTesting();
    return {fast, plain};
  }

  RyxFileRef file_ = refOf({"~", "lines.txt"});
};

TEST_F(LineReaderDifferentialTest, EveryLineIsWhatTheByteAtATimeReaderGives) {
  std::mt19937 random(20261212);
  const StringLineEndingType endings[] = {StringLineEndingTypeNone, StringLineEndingTypeCR,
                                          StringLineEndingTypeLF, StringLineEndingTypeCRLF};
  const int bufferSizes[] = {1, 2, 7, 64, 65, 300, 16384};
  int compared = 0;
  for (int file = 0; file < 60; ++file) {
    const std::string text = randomText(random);
    makeFile("/Users/user/lines.txt", text);
    for (StringLineEndingType ending : endings) {
      for (int bufferSize : bufferSizes) {
        for (int variant = 0; variant < 4; ++variant) {
          const Settings settings{ending, (variant & 1) != 0, (variant & 2) != 0};
          SCOPED_TRACE("file " + std::to_string(file) + ", ending " + std::to_string(ending) +
                       ", buffer " + std::to_string(bufferSize) + ", variant " +
                       std::to_string(variant));
          const auto [fast, plain] = readBothWays(bufferSize, settings, -1);
          ASSERT_EQ(fast, plain);
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
}

TEST_F(LineReaderDifferentialTest, AFailedReadPartWayLeavesTheSameLinesAndMessages) {
  std::mt19937 random(42);
  int failedReadings = 0;
  for (int file = 0; file < 20; ++file) {
    std::string text = randomText(random) + std::string(200, 'z') + "\r\n" + randomText(random);
    makeFile("/Users/user/lines.txt", text);
    for (int bufferSize : {7, 64, 300}) {
      for (int failAfter : {0, 1, 2, 5}) {
        for (int variant = 0; variant < 4; ++variant) {
          const Settings settings{StringLineEndingTypeNone, (variant & 1) != 0,
                                  (variant & 2) != 0};
          SCOPED_TRACE("file " + std::to_string(file) + ", buffer " + std::to_string(bufferSize) +
                       ", failing after " + std::to_string(failAfter) + " reads, variant " +
                       std::to_string(variant));
          const auto [fast, plain] = readBothWays(bufferSize, settings, failAfter);
          ASSERT_EQ(fast, plain);
          if (!fast.messages.empty() && fast.messages.back().front() != '|') ++failedReadings;
        }
      }
    }
  }
  EXPECT_GT(failedReadings, 100);  // most readings did meet the failure
}

}  // namespace

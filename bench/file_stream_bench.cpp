// Reading and writing a 50 MB UTF-8 text file line by line through RyxFileStream, beside a
// plain std::ifstream / std::getline loop over the same file (turning each line into UTF-16
// where the stream does too).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/RyxFileStream.h"
#include "temporary_folder.h"

namespace {

constexpr std::size_t kFileBytes = 50u << 20;

const std::string& benchFolder() {
  static const TemporaryFolder folder;
  return folder.path();
}

RyxFileRef fileRef(const std::string& path) {
  RyxFileRef ref;
  if (!ref.parsePath(ucstringFromUTF8String(path))) std::abort();
  return ref;
}

// Lines of 20 to 120 units, mostly ASCII with some Latin and CJK text.
const ucstringlist& lines() {
  static const ucstringlist all = [] {
    ucstringlist out;
    std::size_t bytes = 0;
    for (unsigned i = 0; bytes < kFileBytes; ++i) {
      ucstring line;
      for (unsigned j = 0; j < 20 + i % 100; ++j) {
        const unsigned k = (i * 31 + j * 7) % 64;
        line.push_back(k < 52 ? static_cast<unichar>(u'a' + k % 26) : k < 60 ? u'\u00E9' : u'\u4E2D');
      }
      bytes += ucstringToUTF8String(line).size() + 1;
      out.push_back(std::move(line));
    }
    return out;
  }();
  return all;
}

const std::string& textFile() {
  static const std::string path = [] {
    const std::string p = benchFolder() + "/lines.txt";
    RyxFileStream stream(16384);
    if (!stream.attachToFile(fileRef(p), RyxFileStreamModeWrite, nullptr)) std::abort();
    for (const ucstring& line : lines()) stream.writeLine(line, StringLineEndingTypeLF, RyxStreamCharacterSetUTF8);
    return p;
  }();
  return path;
}

// One pass over the file with RyxFileStream's line reader, UTF-8 (`utf16`) or 8-bit lines.
std::size_t readWithStream(const RyxFileRef& ref, bool utf16) {
  RyxFileStream stream(16384);
  stream.attachToFile(ref, RyxFileStreamModeRead, nullptr);
  ucstring line;
  std::string bytes;
  std::size_t count = 0;
  while (stream.position() < stream.size()) {
    if (utf16)
      count += stream.readLine(&line, StringLineEndingTypeNone, RyxStreamCharacterSetUTF8, false, true);
    else
      count += stream.readLine(&bytes, StringLineEndingTypeNone, true);
  }
  return count;
}

// The same pass with std::getline, each line turned into UTF-16 as well where `utf16`.
std::size_t readWithGetline(bool utf16) {
  std::ifstream in(textFile(), std::ios::binary);
  std::string line;
  ucstring units;
  std::size_t count = 0;
  while (std::getline(in, line)) {
    if (utf16) {
      units.clear();
      ucstringAppendUTF8(&units, line.data(), line.size(), false);
      count += units.size();
    } else {
      count += line.size();
    }
  }
  return count;
}

// Both readers in turn in one run; the counters give each one's speed and their ratio.
void readLinesBesideGetline(benchmark::State& state, bool utf16) {
  const RyxFileRef ref = fileRef(textFile());
  using Clock = std::chrono::steady_clock;
  Clock::duration mine{};
  Clock::duration baseline{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(readWithStream(ref, utf16));
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(readWithGetline(utf16));
    baseline += Clock::now() - middle;
    mine += middle - start;
  }
  const double megabytes =
      static_cast<double>(state.iterations()) * std::filesystem::file_size(textFile()) / 1e6;
  const double mineSeconds = std::chrono::duration<double>(mine).count();
  const double baselineSeconds = std::chrono::duration<double>(baseline).count();
  state.counters["stream_MBps"] = megabytes / mineSeconds;
  state.counters["getline_MBps"] = megabytes / baselineSeconds;
  state.counters["ratio"] = mineSeconds / baselineSeconds;
}

void BM_ReadLinesUTF8VersusGetlineToUTF16(benchmark::State& state) {
  readLinesBesideGetline(state, true);
}
BENCHMARK(BM_ReadLinesUTF8VersusGetlineToUTF16)->Unit(benchmark::kMillisecond);

void BM_ReadLines8BitVersusGetline(benchmark::State& state) { readLinesBesideGetline(state, false); }
BENCHMARK(BM_ReadLines8BitVersusGetline)->Unit(benchmark::kMillisecond);

void BM_RyxFileStreamWriteLines(benchmark::State& state) {
  const std::string path = benchFolder() + "/written.txt";
  const RyxFileRef ref = fileRef(path);
  for (auto _ : state) {
    RyxFileStream stream(16384);
    stream.attachToFile(ref, RyxFileStreamModeWrite, nullptr);
    stream.resize(0, RyxStreamDirectionFromStart);
    for (const ucstring& line : lines()) stream.writeLine(line, StringLineEndingTypeLF, RyxStreamCharacterSetUTF8);
  }
  state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_RyxFileStreamWriteLines)->Unit(benchmark::kMillisecond);

void BM_OfstreamWriteLines(benchmark::State& state) {
  const std::string path = benchFolder() + "/written-std.txt";
  for (auto _ : state) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const ucstring& line : lines()) out << ucstringToUTF8String(line) << '\n';
  }
  state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_OfstreamWriteLines)->Unit(benchmark::kMillisecond);

}  // namespace

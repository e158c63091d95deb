// The name=value text syntax at the size of a large preferences file or parameter list: a
// 10,000-line text parsed with the preferences reader's settings and written back. Bytes are
// those of the text as a UTF-8 file, one LF per line. The reader is measured beside the
// reference copy of the reader it replaced (the differential test's reference).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/variables/RyxVariable.h"
#include "variable_text_reference.h"

namespace {

constexpr int kLines = 10000;

ucstring utf16(const std::string& text) { return ucstringFromUTF8String(text, false); }

// A mix of what such files hold: quoted strings (some with escapes and line breaks), integers,
// floats, lists, arrays and bare strings.
ucstringlist makeLines() {
  ucstringlist lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    const std::string name = "Setting" + std::to_string(i);
    std::string line;
    switch (i % 6) {
      case 0:
        line = name + "=\"C:\\\\Users\\\\someone\\\\Documents\\; backup \\\"" + std::to_string(i) +
               "\\\"\"";
        break;
      case 1:
        line = name + "=" + std::to_string(i * 7919L);
        break;
      case 2:
        line = name + "=" + std::to_string(i) + ".25";
        break;
      case 3:
        line = name + "=\"first line<CR>second line<CR>third line\"";
        break;
      case 4:
        line = name + "={Left=10; Top=20; Title=\"Window " + std::to_string(i) + "\"}";
        break;
      default:
        line = name + "=On";
        break;
    }
    lines.push_back(utf16(line));
  }
  return lines;
}

std::int64_t fileBytes(const ucstringlist& lines) {
  std::int64_t bytes = 0;
  for (const ucstring& line : lines) bytes += ucstringToUTF8String(line).size() + 1;
  return bytes;
}

void BM_ParseVariables(benchmark::State& state) {
  const ucstringlist lines = makeLines();
  for (auto _ : state) {
    RyxVariableArray array;
    ucstring error = array.parseVariables(lines, true, false, true);
    if (!error.empty()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(array);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes(lines));
}
BENCHMARK(BM_ParseVariables)->Unit(benchmark::kMillisecond);

// Both readers in turn in one run; the counters give each one's speed and their ratio.
void BM_ParseVariablesBesideReference(benchmark::State& state) {
  const ucstringlist lines = makeLines();
  using Clock = std::chrono::steady_clock;
  Clock::duration mine{};
  Clock::duration reference{};
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      RyxVariableArray array;
      if (!array.parseVariables(lines, true, false, true).empty())
        state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(array);
    }
    const auto middle = Clock::now();
    {
      RyxVariableArray array;
      if (!variable_text_reference::Ref(array).parseVariables(lines, true, false, true).empty())
        state.SkipWithError("reference parse failed");
      benchmark::DoNotOptimize(array);
    }
    reference += Clock::now() - middle;
    mine += middle - start;
  }
  const double megabytes = static_cast<double>(state.iterations()) * fileBytes(lines) / 1e6;
  const double mineSeconds = std::chrono::duration<double>(mine).count();
  const double referenceSeconds = std::chrono::duration<double>(reference).count();
  state.counters["reader_MBps"] = megabytes / mineSeconds;
  state.counters["reference_MBps"] = megabytes / referenceSeconds;
  state.counters["ratio"] = mineSeconds / referenceSeconds;
}
BENCHMARK(BM_ParseVariablesBesideReference)->Unit(benchmark::kMillisecond);

void BM_CopyVariablesToList(benchmark::State& state) {
  const ucstringlist lines = makeLines();
  RyxVariableArray array;
  array.parseVariables(lines, true, false, true);
  ucstringlist written;
  for (auto _ : state) {
    array.copyVariablesToList(&written, true, false);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes(written));
}
BENCHMARK(BM_CopyVariablesToList)->Unit(benchmark::kMillisecond);

void BM_ParseAndWriteBack(benchmark::State& state) {
  const ucstringlist lines = makeLines();
  for (auto _ : state) {
    RyxVariableArray array;
    ucstring error = array.parseVariables(lines, true, false, true);
    if (!error.empty()) state.SkipWithError("parse failed");
    ucstringlist written;
    array.copyVariablesToList(&written, true, false);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes(lines));
}
BENCHMARK(BM_ParseAndWriteBack)->Unit(benchmark::kMillisecond);

}  // namespace

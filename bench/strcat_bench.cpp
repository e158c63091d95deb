// StrCat of eight pieces beside the same text built with repeated operator+, in both
// flavours. The pieces are those of a typical message: fixed texts, names and a number.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/StringConcatenator.h"
#include "core/text/ucstring.h"

namespace {

struct Pieces {
  ucstring prefix = u"Couldn't open "_uc;
  ucstring name = u"Invoices and Payments 2024.fmp12"_uc;
  ucstring middle = u" in folder "_uc;
  ucstring folder = u"/Users/shared/Documents/Accounting"_uc;
  ucstring error = u"; MacError: "_uc;
  ucstring code = u"-43"_uc;
  ucstring text = u" (File not found)"_uc;
};

const Pieces& pieces() {
  static const Pieces p;
  return p;
}

struct NarrowPieces {
  std::string prefix, name, middle, folder, error, code, text;
};

const NarrowPieces& narrowPieces() {
  static const NarrowPieces p{
      ucstringToUTF8String(pieces().prefix), ucstringToUTF8String(pieces().name),
      ucstringToUTF8String(pieces().middle), ucstringToUTF8String(pieces().folder),
      ucstringToUTF8String(pieces().error),  ucstringToUTF8String(pieces().code),
      ucstringToUTF8String(pieces().text)};
  return p;
}

void StrCat8_ucstring(benchmark::State& state) {
  const Pieces& p = pieces();
  for (auto _ : state) {
    ucstring message =
        StrCat(p.prefix) + p.name + p.middle + p.folder + p.error + p.code + p.text + '.';
    benchmark::DoNotOptimize(message.data());
  }
}

void OperatorPlus8_ucstring(benchmark::State& state) {
  const Pieces& p = pieces();
  for (auto _ : state) {
    ucstring message =
        p.prefix + p.name + p.middle + p.folder + p.error + p.code + p.text + unichar('.');
    benchmark::DoNotOptimize(message.data());
  }
}

void StrCat8_string(benchmark::State& state) {
  const NarrowPieces& p = narrowPieces();
  for (auto _ : state) {
    std::string message =
        StrCat(p.prefix) + p.name + p.middle + p.folder + p.error + p.code + p.text + '.';
    benchmark::DoNotOptimize(message.data());
  }
}

void OperatorPlus8_string(benchmark::State& state) {
  const NarrowPieces& p = narrowPieces();
  for (auto _ : state) {
    std::string message = p.prefix + p.name + p.middle + p.folder + p.error + p.code + p.text + '.';
    benchmark::DoNotOptimize(message.data());
  }
}

}  // namespace

BENCHMARK(StrCat8_ucstring);
BENCHMARK(OperatorPlus8_ucstring);
BENCHMARK(StrCat8_string);
BENCHMARK(OperatorPlus8_string);

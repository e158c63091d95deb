// UTF-16 <-> UTF-8 conversion speed beside ICU's own converters on the same text.
//
// Every figure counts the UTF-8 bytes of the text, in both directions, so the rows compare
// directly. Each converter produces a string of its own, as the system's callers need: ICU is
// given a buffer of the worst-case size and the result is cut to length, as ours does. The
// "IntoBuffer" rows show ICU writing into a buffer kept from one call to the next, which no
// caller of ours can do, as a floor.
//
// Texts: 0 mixed (ASCII, Latin, CJK and emoji sentences in turn), 1 ASCII, 2 Latin, 3 CJK,
// 4 emoji; each about 1 MiB of UTF-8.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "core/text/ucstring.h"

namespace {

constexpr std::size_t kTextBytes = 1 << 20;

const char* const kASCII = "The quick brown fox jumps over the lazy dog, 0123456789 times. ";
const char* const kLatin = "Ça coûte très cher à Zürich; Grüße aus Köln, señor Núñez. ";
const char* const kCJK = "東京都の天気は晴れです。我们明天去北京吧。한국어 문장입니다。";
const char* const kEmoji = "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89\xF0\x9F\x91\x8D\xF0\x9F\x9A\x80 ";

std::string repeatTo(std::vector<const char*> sentences) {
  std::string text;
  while (text.size() < kTextBytes)
    for (const char* sentence : sentences) text += sentence;
  return text;
}

const std::string& utf8Text(int which) {
  static const std::vector<std::string> texts = {
      repeatTo({kASCII, kLatin, kASCII, kCJK, kASCII, kEmoji}),
      repeatTo({kASCII}),
      repeatTo({kLatin}),
      repeatTo({kCJK}),
      repeatTo({kEmoji}),
  };
  return texts.at(static_cast<std::size_t>(which));
}

const ucstring& utf16Text(int which) {
  static const std::vector<ucstring> texts = [] {
    std::vector<ucstring> all;
    for (int i = 0; i < 5; ++i) all.push_back(ucstringFromUTF8String(utf8Text(i)));
    return all;
  }();
  return texts.at(static_cast<std::size_t>(which));
}

void countBytes(benchmark::State& state, int which) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(utf8Text(which).size()));
}

void ToUTF8_Ryx(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const ucstring& text = utf16Text(which);
  for (auto _ : state) {
    std::string utf8 = ucstringToUTF8String(text);
    benchmark::DoNotOptimize(utf8.data());
  }
  countBytes(state, which);
}

void ToUTF8_ICU(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const ucstring& text = utf16Text(which);
  for (auto _ : state) {
    std::string utf8(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &length,
                reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                &status);
    utf8.resize(static_cast<std::size_t>(length));
    benchmark::DoNotOptimize(utf8.data());
  }
  countBytes(state, which);
}

void ToUTF8_ICU_IntoBuffer(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const ucstring& text = utf16Text(which);
  std::string buffer(text.size() * 3, '\0');
  for (auto _ : state) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(buffer.data(), static_cast<int32_t>(buffer.size()), &length,
                reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                &status);
    benchmark::DoNotOptimize(buffer.data());
  }
  countBytes(state, which);
}

void FromUTF8_Ryx(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string& utf8 = utf8Text(which);
  for (auto _ : state) {
    ucstring text = ucstringFromUTF8String(utf8);
    benchmark::DoNotOptimize(text.data());
  }
  countBytes(state, which);
}

void FromUTF8_ICU(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string& utf8 = utf8Text(which);
  for (auto _ : state) {
    ucstring text(utf8.size(), 0);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), &length,
                  utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    text.resize(static_cast<std::size_t>(length));
    benchmark::DoNotOptimize(text.data());
  }
  countBytes(state, which);
}

void FromUTF8_ICU_IntoBuffer(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string& utf8 = utf8Text(which);
  ucstring buffer(utf8.size(), 0);
  for (auto _ : state) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(buffer.data()), static_cast<int32_t>(buffer.size()),
                  &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    benchmark::DoNotOptimize(buffer.data());
  }
  countBytes(state, which);
}

}  // namespace

BENCHMARK(ToUTF8_Ryx)->DenseRange(0, 4);
BENCHMARK(ToUTF8_ICU)->DenseRange(0, 4);
BENCHMARK(ToUTF8_ICU_IntoBuffer)->DenseRange(0, 4);
BENCHMARK(FromUTF8_Ryx)->DenseRange(0, 4);
BENCHMARK(FromUTF8_ICU)->DenseRange(0, 4);
BENCHMARK(FromUTF8_ICU_IntoBuffer)->DenseRange(0, 4);

#include "core/text/ucstring.h"

#include <bit>
#include <cstring>
#include <ostream>
#include <stdexcept>

int ucmemcmp(const unichar* a, const unichar* b, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

std::size_t uclen(const unichar* s) noexcept {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

namespace {

// Room the encoder needs: three bytes per unit (a pair takes four for its two units).
constexpr std::size_t kMaxUTF8BytesPerUnit = 3;

// Any bit above the ASCII range in four units, or in eight bytes, read as one word.
constexpr std::uint64_t kNonASCIIUnits = 0xFF80FF80FF80FF80ull;
constexpr std::uint64_t kNonASCIIBytes = 0x8080808080808080ull;

std::uint64_t loadWord(const void* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

void storeWord(void* p, std::uint64_t word) { std::memcpy(p, &word, sizeof word); }

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Eight ASCII units, read as two words, written as eight bytes.
void narrowEight(std::uint64_t first, std::uint64_t second, const unichar* in,
                 unsigned char* out) {
  if constexpr (kLittleEndian) {
    auto pack = [](std::uint64_t w) {  // the low byte of each of four units
      w = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
      return (w | (w >> 16)) & 0x00000000FFFFFFFFull;
    };
    storeWord(out, pack(first) | (pack(second) << 32));
  } else {
    for (int k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>(in[k]);
  }
}

// Eight ASCII bytes, read as one word, written as eight units.
void widenEight(std::uint64_t word, const unsigned char* in, unichar* out) {
  if constexpr (kLittleEndian) {
    auto spread = [](std::uint64_t w) {  // four bytes, each into a unit of its own
      w = (w | (w << 16)) & 0x0000FFFF0000FFFFull;
      return (w | (w << 8)) & 0x00FF00FF00FF00FFull;
    };
    storeWord(out, spread(word & 0xFFFFFFFFull));
    storeWord(out + 4, spread(word >> 32));
  } else {
    for (int k = 0; k < 8; ++k) out[k] = in[k];
  }
}

// Writes the UTF-8 of `count` units at `out`, which has room for three bytes per unit, and
// returns the end of what it wrote.
unsigned char* encodeUTF8(const unichar* in, std::size_t count, unsigned char* out) {
  const unichar* const end = in + count;
  while (in < end) {
    const unichar u = *in;
    if (u < 0x80) {
      // Text is mostly ASCII runs: eight units a step while they last.
      while (end - in >= 8) {
        const std::uint64_t first = loadWord(in), second = loadWord(in + 4);
        if ((first | second) & kNonASCIIUnits) break;
        narrowEight(first, second, in, out);
        in += 8;
        out += 8;
      }
      while (in < end && *in < 0x80) *out++ = static_cast<unsigned char>(*in++);
      continue;
    }
    if (u < 0x800) {
      out[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
      out[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      out += 2;
      ++in;
      continue;
    }
    if ((u & 0xFC00) == 0xD800 && end - in >= 2 && (in[1] & 0xFC00) == 0xDC00) {
      const std::uint32_t c = 0x10000 + ((std::uint32_t(u) - 0xD800) << 10) + (in[1] - 0xDC00);
      out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
      out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      out += 4;
      in += 2;
      continue;
    }
    // Unpaired surrogates too, so that every text of units survives the round trip.
    out[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    out += 3;
    ++in;
  }
  return out;
}

// Writes the units of `count` bytes of UTF-8 at `out`, which has room for one unit per byte,
// and returns the end of what it wrote.
unichar* decodeUTF8(const unsigned char* in, std::size_t count, unichar* out, bool keepBadBytes) {
  const unsigned char* const end = in + count;
  while (in < end) {
    const unsigned a = *in;
    if (a < 0x80) {
      while (end - in >= 8) {
        const std::uint64_t word = loadWord(in);
        if (word & kNonASCIIBytes) break;
        widenEight(word, in, out);
        in += 8;
        out += 8;
      }
      while (in < end && *in < 0x80) *out++ = *in++;
      continue;
    }
    // A following byte b is taken as b ^ 0x80, which is below 0x40 exactly for a continuation
    // byte and then holds its six bits; one comparison tests several bytes at once.
    const std::ptrdiff_t left = end - in;
    if (a < 0xE0) {
      if (a >= 0xC2 && left >= 2) {
        const unsigned b = in[1] ^ 0x80u;
        if (b < 0x40) {
          *out++ = static_cast<unichar>(((a & 0x1F) << 6) | b);
          in += 2;
          continue;
        }
      }
    } else if (a < 0xF0) {
      // E0 must not be over-long; ED A0..BF is accepted so that surrogate halves written one
      // by one read back as those units.
      if (left >= 3) {
        const unsigned b = in[1] ^ 0x80u, c = in[2] ^ 0x80u;
        if ((b | c) < 0x40 && b >= (a == 0xE0 ? 0x20u : 0u)) {
          *out++ = static_cast<unichar>(((a & 0x0F) << 12) | (b << 6) | c);
          in += 3;
          continue;
        }
      }
    } else if (a <= 0xF4 && left >= 4) {
      // Neither over-long (F0 80..8F) nor above U+10FFFF (F4 90..BF).
      const unsigned b = in[1] ^ 0x80u, c = in[2] ^ 0x80u, d = in[3] ^ 0x80u;
      if ((b | c | d) < 0x40 && b >= (a == 0xF0 ? 0x10u : 0u) &&
          b <= (a == 0xF4 ? 0x0Fu : 0x3Fu)) {
        const unsigned code = (((a & 0x07) << 18) | (b << 12) | (c << 6) | d) - 0x10000;
        out[0] = static_cast<unichar>(0xD800 + (code >> 10));
        out[1] = static_cast<unichar>(0xDC00 + (code & 0x3FF));
        out += 2;
        in += 4;
        continue;
      }
    }
    *out++ = keepBadBytes ? static_cast<unichar>(a) : unichar('?');
    ++in;
  }
  return out;
}

}  // namespace

void ucstringToUTF8String(const ucstring& text, std::string* out) {
  if (!out || text.empty()) return;
  const std::size_t start = out->size();
  if (text.size() > (out->max_size() - start) / kMaxUTF8BytesPerUnit)
    throw std::length_error("ucstringToUTF8String");
  out->resize(start + text.size() * kMaxUTF8BytesPerUnit);
  auto* begin = reinterpret_cast<unsigned char*>(out->data());
  const unsigned char* end = encodeUTF8(text.data(), text.size(), begin + start);
  out->resize(static_cast<std::size_t>(end - begin));
}

std::string ucstringToUTF8String(const ucstring& text) {
  std::string result;
  ucstringToUTF8String(text, &result);
  return result;
}

void ucstringAppendUTF8(ucstring* out, const char* bytes, std::size_t count, bool keepBadBytes) {
  if (!out || !count) return;
  const std::size_t start = out->size();
  out->resize(start + count);
  const unichar* end = decodeUTF8(reinterpret_cast<const unsigned char*>(bytes), count,
                                  out->data() + start, keepBadBytes);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

std::size_t ucstringDecodeUTF8(const char* bytes, std::size_t count, unichar* units,
                               bool keepBadBytes) {
  return static_cast<std::size_t>(
      decodeUTF8(reinterpret_cast<const unsigned char*>(bytes), count, units, keepBadBytes) -
      units);
}

ucstring _ucstringFromUTF8String(const char* bytes, std::size_t count, bool keepBadBytes) {
  ucstring result;
  ucstringAppendUTF8(&result, bytes, count, keepBadBytes);
  return result;
}

ucstring ucstringFromUTF8String(const std::string& text, bool keepBadBytes) {
  return _ucstringFromUTF8String(text.data(), text.size(), keepBadBytes);
}

ucstring ucstringFromUTF8CStr(const char* text, bool keepBadBytes) {
  if (!text) return ucstring();
  return _ucstringFromUTF8String(text, std::strlen(text), keepBadBytes);
}

std::ostream& operator<<(std::ostream& out, const ucstring& text) {
  return out << ucstringToUTF8String(text);
}

void PrintTo(const ucstring& text, std::ostream* out) { *out << '"' << text << '"'; }

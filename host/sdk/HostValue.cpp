// The stand-in host's typed values: text forms, number forms and conversions.
#include "sdk/HostValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "db/Decimal.h"
#include "db/Text.h"
#include "db/Value.h"

namespace ryxhost {
namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

HostDateTime civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  HostDateTime result;
  result.year = static_cast<int>(yoe + era * 400 + (m <= 2));
  result.month = static_cast<int>(m);
  result.day = static_cast<int>(d);
  return result;
}

const std::int64_t kDayOne = daysFromCivil(1, 1, 1);

std::u16string ascii(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

std::u16string dateText(const HostDateTime& v) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%d/%d/%04d", v.month, v.day, v.year);
  return ascii(buffer);
}

std::u16string timeText(const HostDateTime& v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", v.hour, v.minute, v.second);
  std::u16string out = ascii(buffer);
  if (v.microsecond != 0) {
    std::snprintf(buffer, sizeof buffer, ".%06d", v.microsecond);
    std::u16string fraction = ascii(buffer);
    while (fraction.back() == u'0') fraction.pop_back();
    out += fraction;
  }
  return out;
}

double secondsOfDay(const HostDateTime& v) {
  return v.hour * 3600.0 + v.minute * 60.0 + v.second + v.microsecond / 1e6;
}

HostDateTime timeFromSeconds(double seconds) {
  const double whole = std::floor(seconds);
  const auto micro = static_cast<std::int64_t>(std::llround((seconds - whole) * 1e6));
  return normalizedTime(0, 0, static_cast<std::int64_t>(whole), micro);
}

// Plain ASCII, the bulk of large texts such as query results, is converted a block at a time
// (16 units at once where the processor has SSE2) and appended, so the result's memory is
// written once, never cleared first. Each answers how many units it took: the rest, from the
// first unit that is not ASCII, is left to the full converter.
constexpr std::size_t kBlockUnits = 4096;
// A short text, such as most cells of a query's rows, goes through a block of its own size:
// for a few units the way through the large block costs more than the units.
constexpr std::size_t kShortUnits = 32;

[[gnu::noinline]] std::size_t widenASCIIBlocks(const char* bytes, std::size_t size, std::u16string* out) {
  char16_t block[kBlockUnits];
  std::size_t done = 0;
  while (done < size) {
    const char* in = bytes + done;
    const std::size_t count = std::min(size - done, kBlockUnits);
    std::size_t n = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; n + 16 <= count; n += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n));
      if (_mm_movemask_epi8(v) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block + n), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block + n + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; n < count && static_cast<unsigned char>(in[n]) < 0x80; ++n)
      block[n] = static_cast<char16_t>(in[n]);
    out->append(block, n);
    done += n;
    if (n < count) break;
  }
  return done;
}

std::size_t widenASCII(const char* bytes, std::size_t size, std::u16string* out) {
  if (size > kShortUnits) return widenASCIIBlocks(bytes, size, out);
  char16_t units[kShortUnits];
  std::size_t n = 0;
  for (; n < size && static_cast<unsigned char>(bytes[n]) < 0x80; ++n)
    units[n] = static_cast<char16_t>(bytes[n]);
  out->append(units, n);
  return n;
}

std::size_t narrowASCII(const char16_t* units, std::size_t size, std::string* out) {
  char block[kBlockUnits];
  std::size_t done = 0;
  while (done < size) {
    const char16_t* in = units + done;
    const std::size_t count = std::min(size - done, kBlockUnits);
    std::size_t n = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i notASCII = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; n + 16 <= count; n += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n + 8));
      const __m128i high = _mm_and_si128(_mm_or_si128(a, b), notASCII);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero)) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block + n), _mm_packus_epi16(a, b));
    }
#endif
    for (; n < count && in[n] < 0x80; ++n) block[n] = static_cast<char>(in[n]);
    out->append(block, n);
    done += n;
    if (n < count) break;
  }
  return done;
}

}  // namespace

std::int64_t dayNumber(int year, int month, int day) {
  return daysFromCivil(year, month, day) - kDayOne + 1;
}

HostDateTime dateFromDayNumber(std::int64_t number) { return civilFromDays(number - 1 + kDayOne); }

HostDateTime normalizedDate(int month, int day, int year) {
  std::int64_t y = year;
  const std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
  y += floorDiv(m0, 12);
  const std::int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;
  return civilFromDays(daysFromCivil(y, m, 1) + (static_cast<std::int64_t>(day) - 1));
}

HostDateTime normalizedTime(std::int64_t hour, std::int64_t minute, std::int64_t second,
                            std::int64_t microsecond) {
  const std::int64_t total = ((hour * 60 + minute) * 60 + second) * 1000000 + microsecond;
  HostDateTime result;
  const std::int64_t hours = floorDiv(total, 3600000000LL);
  std::int64_t rest = total - hours * 3600000000LL;
  result.hour = static_cast<int>(hours);
  result.minute = static_cast<int>(rest / 60000000);
  rest %= 60000000;
  result.second = static_cast<int>(rest / 1000000);
  result.microsecond = static_cast<int>(rest % 1000000);
  return result;
}

bool numberFromText(const std::u16string& text, double* number) {
  std::string digits;
  if (!digitsFromText(text, &digits)) {
    if (number) *number = 0;
    return false;
  }
  if (number) *number = std::strtod(digits.c_str(), nullptr);
  return true;
}

bool digitsFromText(const std::u16string& text, std::string* out) {
  std::string digits;
  bool negative = false;
  bool point = false;
  bool anyDigit = false;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      digits.push_back(static_cast<char>(c));
      anyDigit = true;
    } else if (c == u'.' && !point) {
      digits.push_back('.');
      point = true;
    } else if (c == u'-' && !anyDigit) {
      negative = true;
    }
  }
  if (!anyDigit) {
    if (out) {
      out->clear();
      out->push_back('0');
    }
    return false;
  }
  if (out) {
    if (negative) digits.insert(digits.begin(), '-');
    *out = hostdb::detail::canonicalNumber(digits).value_or("0");
  }
  return true;
}

std::u16string textFromNumber(double number) { return ascii(hostdb::formatNumber(number).c_str()); }

std::u16string utf16FromUTF8(const std::string& text) {
  std::u16string out;
  appendUTF16FromUTF8(text, &out);
  return out;
}

namespace {
// Below kLargeTextUnits a text's memory goes back to the allocator as usual; above this limit
// it is not kept either, so that one huge result does not stay with a thread for good.
constexpr std::size_t kKeptTextUnits = std::size_t{1} << 24;

std::u16string& keptText() {
  thread_local std::u16string kept;
  return kept;
}
}  // namespace

void detail::keepTextBuffer(std::u16string&& text) {
  const std::size_t capacity = text.capacity();
  if (capacity > kKeptTextUnits) return;
  if (capacity <= keptText().capacity()) return;
  keptText() = std::move(text);
}

std::u16string takeLargeText(std::size_t units) {
  if (units < kLargeTextUnits) return std::u16string();
  std::u16string text = std::move(keptText());
  keptText() = std::u16string();
  text.clear();
  return text;
}

void appendUTF16FromUTF8(std::string_view text, std::u16string* target) {
  std::u16string& out = *target;
  out.reserve(out.size() + text.size());
  std::size_t i = widenASCII(text.data(), text.size(), &out);
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    std::uint32_t cp = hostdb::detail::nextUtf8CharacterOrReplacement(text, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

std::string utf8FromUTF16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t ascii = narrowASCII(text.data(), text.size(), &out);
  for (std::size_t i = ascii; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

// One code point of well-formed UTF-8 at `in`: its value and its length in bytes.
std::uint32_t decodeWellFormed(const unsigned char* in, std::size_t* length) {
  const unsigned char b = in[0];
  if (b < 0x80) {
    *length = 1;
    return b;
  }
  if ((b & 0xE0) == 0xC0) {
    *length = 2;
    return ((b & 0x1Fu) << 6) | (in[1] & 0x3Fu);
  }
  if ((b & 0xF0) == 0xE0) {
    *length = 3;
    return ((b & 0x0Fu) << 12) | ((in[1] & 0x3Fu) << 6) | (in[2] & 0x3Fu);
  }
  *length = 4;
  return ((b & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) | ((in[2] & 0x3Fu) << 6) |
         (in[3] & 0x3Fu);
}

}  // namespace

std::shared_ptr<const UTF8Text> keptUTF8(std::string&& bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t units = 0;
  bool ascii = true;
  std::size_t i = 0;
  while (i < size) {
#if defined(__SSE2__)
    while (i + 16 <= size &&
           _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))) == 0) {
      i += 16;
      units += 16;
    }
    if (i == size) break;
#endif
    const unsigned char b = in[i];
    if (b < 0x80) {
      ++i;
      ++units;
      continue;
    }
    ascii = false;
    const std::uint32_t cp = hostdb::detail::nextUtf8Character(bytes, i);
    if (cp == hostdb::detail::kIllFormedUtf8) return nullptr;
    units += cp >= 0x10000 ? 2 : 1;
  }
  auto text = std::make_shared<UTF8Text>();
  text->bytes = std::move(bytes);
  text->units = units;
  text->ascii = ascii;
  return text;
}

void copyUTF16Units(const UTF8Text& text, std::size_t position, std::size_t count,
                    char16_t* buffer, UTF8Cursor* cursor) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.bytes.data());
  if (text.ascii) {
    for (std::size_t k = 0; k < count; ++k) buffer[k] = in[position + k];
    *cursor = UTF8Cursor{position + count, position + count};
    return;
  }
  UTF8Cursor at = cursor->unit <= position ? *cursor : UTF8Cursor{};
  std::size_t length = 0;
  // To the code point that holds unit `position` (a pair's second unit included).
  while (at.unit < position) {
    const std::uint32_t cp = decodeWellFormed(in + at.byte, &length);
    const std::size_t units = cp >= 0x10000 ? 2 : 1;
    if (at.unit + units > position) break;
    at.unit += units;
    at.byte += length;
  }
  std::size_t written = 0;
  while (written < count) {
    if (in[at.byte] < 0x80) {
      buffer[written++] = in[at.byte++];
      ++at.unit;
      continue;
    }
    const std::uint32_t cp = decodeWellFormed(in + at.byte, &length);
    if (cp < 0x10000) {
      buffer[written++] = static_cast<char16_t>(cp);
      ++at.unit;
      at.byte += length;
      continue;
    }
    const std::uint32_t v = cp - 0x10000;
    const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (v >> 10)),
                              static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
    std::size_t half = position > at.unit ? position - at.unit : 0;
    for (; half < 2 && written < count; ++half) buffer[written++] = pair[half];
    // A copy that ends between the pair's units leaves the cursor at the pair.
    if (half < 2) break;
    at.unit += 2;
    at.byte += length;
  }
  *cursor = at;
}

HostValue HostValue::invalid() { return HostValue{}; }

HostValue HostValue::fromText(std::u16string text, fmx::int32 locale) {
  HostValue v;
  v.type = fmx::Data::kText;
  v.empty = text.empty();
  v.text = std::move(text);
  v.locale = locale;
  return v;
}

HostValue HostValue::fromNumber(double number) {
  HostValue v;
  v.type = fmx::Data::kNumber;
  v.empty = false;
  v.number = number;
  if (std::isfinite(number)) v.digits = hostdb::formatNumber(number);
  return v;
}

HostValue HostValue::fromDigits(std::string_view decimal) {
  auto canonical = hostdb::detail::canonicalNumber(decimal);
  if (!canonical) return emptyOf(fmx::Data::kNumber);
  HostValue v;
  v.type = fmx::Data::kNumber;
  v.empty = false;
  v.number = std::strtod(canonical->c_str(), nullptr);
  v.digits = std::move(*canonical);
  return v;
}

HostValue HostValue::fromBoolean(bool value) {
  HostValue v;
  v.type = fmx::Data::kBoolean;
  v.empty = false;
  v.number = value ? 1 : 0;
  return v;
}

HostValue HostValue::fromDate(int year, int month, int day) {
  HostValue v;
  v.type = fmx::Data::kDate;
  v.empty = false;
  v.dateTime.year = year;
  v.dateTime.month = month;
  v.dateTime.day = day;
  return v;
}

HostValue HostValue::fromTime(int hour, int minute, int second, int microsecond) {
  HostValue v;
  v.type = fmx::Data::kTime;
  v.empty = false;
  v.dateTime.hour = hour;
  v.dateTime.minute = minute;
  v.dateTime.second = second;
  v.dateTime.microsecond = microsecond;
  return v;
}

HostValue HostValue::fromTimestamp(int year, int month, int day, int hour, int minute, int second,
                                   int microsecond) {
  HostValue v;
  v.type = fmx::Data::kTimestamp;
  v.empty = false;
  v.dateTime = HostDateTime{year, month, day, hour, minute, second, microsecond};
  return v;
}

HostValue HostValue::fromContainer(const std::u16string& fileName,
                                   std::vector<std::uint8_t> bytes) {
  HostValue v;
  v.type = fmx::Data::kContainer;
  if (!fileName.empty()) {
    std::string name = utf8FromUTF16(fileName);
    v.binary.push_back(BinaryStream{"FNAM", std::vector<std::uint8_t>(name.begin(), name.end())});
  }
  if (!bytes.empty()) v.binary.push_back(BinaryStream{"FILE", std::move(bytes)});
  v.empty = v.binary.empty();
  return v;
}

HostValue HostValue::emptyOf(fmx::int32 type) {
  HostValue v;
  if (type >= fmx::Data::kText && type <= fmx::Data::kBoolean) v.type = type;
  return v;
}

std::u16string HostValue::asText() const {
  switch (type) {
    case fmx::Data::kText:
      return text;
    case fmx::Data::kNumber:
      return empty ? u"" : digits.empty() ? textFromNumber(number) : ascii(digits.c_str());
    case fmx::Data::kBoolean:
      return empty ? u"" : (number != 0 ? u"1" : u"0");
    case fmx::Data::kDate:
      return empty ? u"" : dateText(dateTime);
    case fmx::Data::kTime:
      return empty ? u"" : timeText(dateTime);
    case fmx::Data::kTimestamp:
      return empty ? u"" : dateText(dateTime) + u" " + timeText(dateTime);
    case fmx::Data::kContainer:
      for (const BinaryStream& stream : binary)
        if (stream.type == "FNAM")
          return utf16FromUTF8(std::string(stream.bytes.begin(), stream.bytes.end()));
      return u"";
    default:
      return u"";
  }
}

double HostValue::asNumber() const {
  double result = 0;
  switch (type) {
    case fmx::Data::kText:
      numberFromText(text, &result);
      return result;
    case fmx::Data::kNumber:
    case fmx::Data::kBoolean:
      return number;
    case fmx::Data::kDate:
      return empty ? 0
                   : static_cast<double>(dayNumber(dateTime.year, dateTime.month, dateTime.day));
    case fmx::Data::kTime:
      return empty ? 0 : secondsOfDay(dateTime);
    case fmx::Data::kTimestamp:
      return empty ? 0
                   : (dayNumber(dateTime.year, dateTime.month, dateTime.day) - 1) * 86400.0 +
                         secondsOfDay(dateTime);
    case fmx::Data::kContainer:
      numberFromText(asText(), &result);
      return result;
    default:
      return 0;
  }
}

std::string HostValue::numberDigits() const {
  std::string out;
  switch (type) {
    case fmx::Data::kText:
    case fmx::Data::kContainer:
      digitsFromText(asText(), &out);
      return out;
    case fmx::Data::kNumber:
      if (!empty && !digits.empty()) return digits;
      break;
    default:
      break;
  }
  out = hostdb::formatNumber(asNumber());
  return out == "?" ? "0" : out;
}

namespace {

// The host's dates run from 1/1/0001 (day 1) to 12/31/4000 (day 1460970), and a time here holds
// at most 999999 hours. A number past them has no date, time or timestamp; checked before any
// integer holds it, so that no count (1e300 among them) is cut to fit.
constexpr double kLastDay = 1460970;
bool isHostDayNumber(double days) { return days >= 1 && days < kLastDay + 1; }
bool isHostTimestampSeconds(double seconds) { return seconds >= 0 && seconds < kLastDay * 86400; }
bool isHostTimeSeconds(double seconds) { return std::fabs(seconds) < 999999.0 * 3600 + 3600; }

}  // namespace

HostValue HostValue::convertedTo(fmx::int32 target) const {
  if (target == type || target < fmx::Data::kText || target > fmx::Data::kBoolean) {
    if (target == type) return *this;
    return invalid();
  }
  const bool numeric = type == fmx::Data::kNumber || type == fmx::Data::kBoolean;
  switch (target) {
    case fmx::Data::kText:
      return fromText(asText(), locale);
    case fmx::Data::kNumber:
    case fmx::Data::kBoolean: {
      bool hasNumber = !empty && type != fmx::Data::kInvalid;
      if (type == fmx::Data::kText || type == fmx::Data::kContainer)
        hasNumber = numberFromText(asText(), nullptr);
      if (!hasNumber) return emptyOf(target);
      if (target == fmx::Data::kBoolean) return fromBoolean(asNumber() != 0);
      return fromDigits(numberDigits());
    }
    case fmx::Data::kDate:
      if (empty) return emptyOf(target);
      if (type == fmx::Data::kTimestamp)
        return fromDate(dateTime.year, dateTime.month, dateTime.day);
      if (numeric && isHostDayNumber(number)) {
        HostDateTime d = dateFromDayNumber(static_cast<std::int64_t>(std::floor(number)));
        return fromDate(d.year, d.month, d.day);
      }
      return emptyOf(target);
    case fmx::Data::kTime:
      if (empty) return emptyOf(target);
      if (type == fmx::Data::kTimestamp)
        return fromTime(dateTime.hour, dateTime.minute, dateTime.second, dateTime.microsecond);
      if (numeric && isHostTimeSeconds(number)) {
        HostDateTime t = timeFromSeconds(number);
        return fromTime(t.hour, t.minute, t.second, t.microsecond);
      }
      return emptyOf(target);
    case fmx::Data::kTimestamp:
      if (empty) return emptyOf(target);
      if (type == fmx::Data::kDate)
        return fromTimestamp(dateTime.year, dateTime.month, dateTime.day, 0, 0, 0);
      if (numeric && isHostTimestampSeconds(number)) {
        const double days = std::floor(number / 86400.0);
        HostDateTime d = dateFromDayNumber(static_cast<std::int64_t>(days) + 1);
        HostDateTime t = timeFromSeconds(number - days * 86400.0);
        return fromTimestamp(d.year, d.month, d.day, t.hour, t.minute, t.second, t.microsecond);
      }
      return emptyOf(target);
    case fmx::Data::kContainer:
    default:
      return emptyOf(target);
  }
}

}  // namespace ryxhost

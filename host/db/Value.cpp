// The host's data value and the text forms of numbers, dates and times.
#include "db/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "db/Decimal.h"

namespace hostdb {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must already be 1 to 12, since it indexes the table; makeDate tests the month before it
  // calls this.
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Reads 1 to maxDigits digits at pos; nothing when there is no digit.
std::optional<int> readNumber(std::string_view text, size_t& pos, size_t maxDigits) {
  size_t start = pos;
  int value = 0;
  // The digit cap also keeps `value` from overflowing, as callers ask for six digits at most.
  // Digits beyond the cap stay unread for the caller's next check: in 2024-011-05 the month reads
  // as 01 and the expected '-' then meets a 1.
  while (pos < text.size() && isDigit(text[pos]) && pos - start < maxDigits) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

// Moves `pos` only on a match, so a caller can try one separator and then another at the same
// place.
bool expect(std::string_view text, size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

std::optional<Date> makeDate(int y, int m, int d) {
  if (y < 1 || y > 4000 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
  return Date{y, m, d};
}

// Reads YYYY-MM-DD or M/D/YYYY, told apart by the length of the first number and the separator
// after it. It works on a copy of `pos`, which moves only once a real date has been read, and
// leaves whatever follows the date to the caller.
std::optional<Date> parseDateAt(std::string_view text, size_t& pos) {
  size_t p = pos;
  auto first = readNumber(text, p, 4);
  if (!first) return std::nullopt;
  std::optional<Date> result;
  if (p - pos == 4 && expect(text, p, '-')) {
    auto month = readNumber(text, p, 2);
    if (!month || !expect(text, p, '-')) return std::nullopt;
    auto day = readNumber(text, p, 2);
    if (!day) return std::nullopt;
    result = makeDate(*first, *month, *day);
  } else if (p - pos <= 2 && expect(text, p, '/')) {
    auto day = readNumber(text, p, 2);
    if (!day || !expect(text, p, '/')) return std::nullopt;
    size_t yearStart = p;
    auto year = readNumber(text, p, 4);
    // A short year is refused, not completed: 3/7/24 is no date, 3/7/2024 is.
    if (!year || p - yearStart != 4) return std::nullopt;
    result = makeDate(*year, *first, *day);
  }
  if (result) pos = p;
  return result;
}

// Seconds and their fraction are optional, but hour and minute are not. The hour may run to six
// digits, so 100:30 is a valid time here; parseTimestamp sets its own limit of 23.
std::optional<Time> parseTimeAt(std::string_view text, size_t& pos) {
  size_t p = pos;
  auto hour = readNumber(text, p, 6);
  if (!hour || !expect(text, p, ':')) return std::nullopt;
  auto minute = readNumber(text, p, 2);
  if (!minute || *minute > 59) return std::nullopt;
  Time t{*hour, *minute, 0, 0};
  if (expect(text, p, ':')) {
    auto second = readNumber(text, p, 2);
    if (!second || *second > 59) return std::nullopt;
    t.second = *second;
    if (expect(text, p, '.')) {
      int scale = 100000;
      size_t digits = 0;
      while (p < text.size() && isDigit(text[p])) {
        // Each digit is worth a tenth of the one before: .25 gives 200000 + 50000 = 250000. After
        // six digits `scale` is 0, so further digits are read but dropped, without rounding.
        if (scale > 0) t.microsecond += (text[p] - '0') * scale;
        scale /= 10;
        ++p;
        ++digits;
      }
      if (digits == 0) return std::nullopt;
    }
  }
  pos = p;
  return t;
}

}  // namespace

std::string formatNumber(double d) {
  if (!std::isfinite(d)) return "?";
  if (d == 0) return "0";
  // Below 1e15 a whole double is exact and fits the 64-bit integer, so the cast loses nothing.
  if (std::trunc(d) == d && std::fabs(d) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(d));
  }
  // The shortest digits that read back as the double, written without an exponent: a double
  // only carries a decimal, whose own digits are what the host prints (1e23 is
  // 100000000000000000000000, not the binary value's 99999999999999991611392).
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  if (ec != std::errc()) return "?";
  return detail::canonicalNumber(std::string_view(buffer, static_cast<size_t>(end - buffer)))
      .value_or("?");
}

std::string formatDate(const Date& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

std::string formatTime(const Time& t) {
  char buffer[48];
  int n = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  std::string text(buffer, static_cast<size_t>(n));
  // The fraction appears only when it is not zero, which also guarantees a digit at which the
  // trimming of zeros stops: 250000 becomes .250000 and then .25.
  if (t.microsecond > 0) {
    std::snprintf(buffer, sizeof buffer, ".%06d", t.microsecond);
    std::string fraction(buffer);
    while (fraction.back() == '0') fraction.pop_back();
    text += fraction;
  }
  return text;
}

std::string formatTimestamp(const Timestamp& ts) { return formatDate(ts.date) + " " + formatTime(ts.time); }

std::optional<Date> parseDate(std::string_view text) {
  size_t pos = 0;
  auto d = parseDateAt(text, pos);
  // The date must be the whole text; even a trailing blank makes it fail.
  if (!d || pos != text.size()) return std::nullopt;
  return d;
}

std::optional<Time> parseTime(std::string_view text) {
  size_t pos = 0;
  auto t = parseTimeAt(text, pos);
  if (!t || pos != text.size()) return std::nullopt;
  return t;
}

std::optional<Timestamp> parseTimestamp(std::string_view text) {
  size_t pos = 0;
  auto d = parseDateAt(text, pos);
  if (!d) return std::nullopt;
  Timestamp ts{*d, {}};
  // A date alone is a timestamp with the default time.
  if (pos == text.size()) return ts;
  size_t blanks = pos;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // At least one blank must part date and time; several are accepted.
  if (pos == blanks) return std::nullopt;
  auto t = parseTimeAt(text, pos);
  if (!t || pos != text.size() || t->hour > 23) return std::nullopt;
  ts.time = *t;
  return ts;
}

Value Value::text(std::string utf8) {
  Value v;
  v.kind_ = ValueKind::text;
  v.text_ = std::move(utf8);
  return v;
}

Value Value::number(std::int64_t n) {
  Value v;
  v.kind_ = ValueKind::number;
  // Beyond 2^53 the double may be rounded while `text_` keeps every digit: 9007199254740993 is
  // held as 9007199254740992 here.
  v.number_ = static_cast<double>(n);
  v.text_ = std::to_string(n);
  return v;
}

Value Value::number(double d) {
  Value v;
  v.kind_ = ValueKind::number;
  v.number_ = d;
  v.text_ = formatNumber(d);
  return v;
}

std::optional<Value> Value::numberFromText(std::string_view decimal) {
  // The digits themselves are the exact value: keep every one, in the canonical form.
  Value v;
  v.kind_ = ValueKind::number;
  if (detail::isCanonicalNumber(decimal)) {
    v.text_ = decimal;
  } else if (auto canonical = detail::canonicalNumber(decimal)) {
    v.text_ = std::move(*canonical);
  } else {
    return std::nullopt;
  }
  // The double is derived from the canonical text and may be less precise than it.
  v.number_ = std::strtod(v.text_.c_str(), nullptr);
  return v;
}

Value Value::date(Date d) {
  Value v;
  v.kind_ = ValueKind::date;
  // The three date and time kinds share `stamp_`; `kind_` tells which part of it counts.
  v.stamp_.date = d;
  return v;
}

Value Value::time(Time t) {
  Value v;
  v.kind_ = ValueKind::time;
  v.stamp_.time = t;
  return v;
}

Value Value::timestamp(Timestamp ts) {
  Value v;
  v.kind_ = ValueKind::timestamp;
  v.stamp_ = ts;
  return v;
}

Value Value::binary(std::string name, std::string bytes) {
  Value v;
  v.kind_ = ValueKind::binary;
  // The name shares `text_` with texts and numbers, so asText answers a binary value with its
  // name, not its bytes.
  v.text_ = std::move(name);
  v.bytes_ = std::move(bytes);
  return v;
}

std::string Value::asText() const {
  switch (kind_) {
    case ValueKind::empty: return {};
    case ValueKind::text:
    case ValueKind::number:
    // A number returns its stored digits instead of being formatted from the double, which would
    // lose those the double cannot hold.
    case ValueKind::binary: return text_;
    case ValueKind::date: return formatDate(stamp_.date);
    case ValueKind::time: return formatTime(stamp_.time);
    case ValueKind::timestamp: return formatTimestamp(stamp_);
  }
  return {};
}

}  // namespace hostdb

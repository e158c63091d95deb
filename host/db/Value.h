// The stand-in host's data value: what a field holds, what a "?" parameter binds, what a typed
// SQL result row and a calculation return.
//
// A value has one of the host's kinds: empty, text, number, date, time, timestamp or binary
// (container data). Text is UTF-8. A number keeps its exact decimal text (every digit, in the
// canonical form of db/Decimal.h) beside the nearest double, so that 0.1 stays "0.1" and a
// 41-digit key keeps its 41 digits however it travels. Dates, times and timestamps have the SQL text form
// of the host's SQL results: "2014-03-05", "09:07:03" (with the fraction of a second only when
// there is one, as "09:07:03.25") and "2014-03-05 09:07:03". A container has a name (its file
// name, the text form the host shows for it) and its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostdb {

enum class ValueKind { empty, text, number, date, time, timestamp, binary };

struct Date {
  int year = 1;
  int month = 1;
  int day = 1;
  bool operator==(const Date&) const = default;
};

// A time of day or a duration: hours may exceed 23, as in the host's time fields.
struct Time {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  bool operator==(const Time&) const = default;
};

struct Timestamp {
  Date date;
  Time time;
  bool operator==(const Timestamp&) const = default;
};

class Value {
 public:
  Value() = default;

  static Value text(std::string utf8);
  static Value number(std::int64_t n);
  static Value number(double d);
  // A number from its decimal text ("-12.50", "3e2"); nothing when the text is not a number.
  static std::optional<Value> numberFromText(std::string_view decimal);
  static Value date(Date d);
  static Value time(Time t);
  static Value timestamp(Timestamp ts);
  static Value binary(std::string name, std::string bytes);

  ValueKind kind() const { return kind_; }
  bool isEmpty() const { return kind_ == ValueKind::empty; }

  // The host's text form of the value (empty for an empty value).
  std::string asText() const;
  // The nearest double of the number, or 0 for any other kind; textPart() is the exact one.
  double asDouble() const { return kind_ == ValueKind::number ? number_ : 0.0; }
  // Date part of a date or timestamp, time part of a time or timestamp; defaults otherwise.
  Date asDate() const { return stamp_.date; }
  Time asTime() const { return stamp_.time; }
  Timestamp asTimestamp() const { return stamp_; }
  // Text of a text value, decimal text of a number, name of a container.
  const std::string& textPart() const { return text_; }
  const std::string& bytes() const { return bytes_; }

  bool operator==(const Value&) const = default;

 private:
  ValueKind kind_ = ValueKind::empty;
  std::string text_;
  double number_ = 0.0;
  Timestamp stamp_{};
  std::string bytes_;
};

// Text forms and parsers of dates and times, shared by SQL literals, casts and results.
std::string formatDate(const Date& d);
std::string formatTime(const Time& t);
std::string formatTimestamp(const Timestamp& ts);
std::string formatNumber(double d);
// "YYYY-MM-DD" or the host's default "M/D/YYYY"; years 1 to 4000.
std::optional<Date> parseDate(std::string_view text);
// "H:MM", "H:MM:SS" or "H:MM:SS.fraction" (up to six digits count).
std::optional<Time> parseTime(std::string_view text);
// A date, optionally followed by blanks and a time.
std::optional<Timestamp> parseTimestamp(std::string_view text);

}  // namespace hostdb

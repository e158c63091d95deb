// HostValue: one typed value of the stand-in host, as its fmx::Data objects hold it and as its
// engine (SQL and calculations) exchanges values with the plug-in.
//
// The native types are those of fmx::Data (1 text ... 7 boolean, 0 invalid). Every type can be
// empty; the text, number and date forms the host shows for a value are its own (text of a
// number: every digit it has, without an exponent; dates: M/D/YYYY; times: H:MM:SS with a
// fraction when there is one). A number keeps its exact decimal digits beside the nearest
// double, so that a 41-digit key crosses the interface whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fmx/FMWrapper.h"

namespace ryxhost {

// A date and a time of day; a value uses the parts its native type has.
struct HostDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  bool operator==(const HostDateTime&) const = default;
};

// One typed stream of a container ("FILE" for the bytes, "FNAM" for the UTF-8 file name).
struct BinaryStream {
  std::string type;
  std::vector<std::uint8_t> bytes;
  bool operator==(const BinaryStream&) const = default;
};

struct HostValue {
  fmx::int32 type = fmx::Data::kInvalid;
  bool empty = true;
  std::u16string text;               // text
  double number = 0;                 // number, boolean (0 or 1)
  std::string digits;                // number: its exact canonical decimal text ("-12.5")
  HostDateTime dateTime;             // date, time, timestamp
  std::vector<BinaryStream> binary;  // container
  fmx::int32 locale = fmx::Locale::kType_System;

  bool operator==(const HostValue&) const = default;

  static HostValue invalid();
  static HostValue fromText(std::u16string text, fmx::int32 locale = fmx::Locale::kType_System);
  static HostValue fromNumber(double number);
  // A number from its exact decimal text ("-12.50", "1e3"); the empty number when the text is
  // none.
  static HostValue fromDigits(std::string_view decimal);
  static HostValue fromBoolean(bool value);
  static HostValue fromDate(int year, int month, int day);
  static HostValue fromTime(int hour, int minute, int second, int microsecond = 0);
  static HostValue fromTimestamp(int year, int month, int day, int hour, int minute, int second,
                                 int microsecond = 0);
  // A container holding a file: its name and its bytes.
  static HostValue fromContainer(const std::u16string& fileName, std::vector<std::uint8_t> bytes);
  // An empty value of the native type (0 gives the invalid value).
  static HostValue emptyOf(fmx::int32 type);

  // The host's text form: the text itself, a number in decimal, "1" or "0" for a boolean, a
  // date, time or timestamp in the host's display form, a container's file name.
  std::u16string asText() const;
  // The number the host's calculations see: text read by its digits, a date as its day number
  // (1 January of year 1 is 1), a time as seconds, a timestamp as seconds since year 1.
  double asNumber() const;
  // The exact canonical decimal text of the number asNumber() reads ("0" when there is none).
  std::string numberDigits() const;
  // The value converted to `type` as the host's calculations convert it.
  HostValue convertedTo(fmx::int32 type) const;
};

// Dates as day numbers: 1 January of year 1 is day 1.
std::int64_t dayNumber(int year, int month, int day);
HostDateTime dateFromDayNumber(std::int64_t dayNumber);

// A date from a month and day that may lie outside their ranges (month 13 is January of the
// next year, day 0 the last day of the month before).
HostDateTime normalizedDate(int month, int day, int year);
// A time of day from parts that may lie outside their ranges; hours do not wrap into days.
HostDateTime normalizedTime(std::int64_t hour, std::int64_t minute, std::int64_t second,
                            std::int64_t microsecond);

// The host's reading of a text as a number: its digits, the first decimal point, and a minus
// sign before the first digit; false when it has no digit.
bool numberFromText(const std::u16string& text, double* number);
// The same reading as the number's exact canonical decimal text.
bool digitsFromText(const std::u16string& text, std::string* digits);
std::u16string textFromNumber(double number);

std::u16string utf16FromUTF8(const std::string& text);
std::string utf8FromUTF16(std::u16string_view text);
// utf16FromUTF8 appending to `out`.
void appendUTF16FromUTF8(std::string_view text, std::u16string* out);

// A text kept in UTF-8, as the host's database gives it, with what reading it as UTF-16 needs:
// a text that passes from the database through a plug-in and back is not widened and narrowed
// whole on the way (HostInternal.h). Only well-formed UTF-8 is kept so, whose UTF-16 form turns
// back into the very same bytes.
struct UTF8Text {
  std::string bytes;
  std::size_t units = 0;  // its length in UTF-16 units
  bool ascii = true;      // every byte below 0x80: unit i is byte i
};
// The text kept in UTF-8, or null (with `bytes` left as they were) when they are not
// well-formed UTF-8: an overlong form, a surrogate, a code point past U+10FFFF or a broken
// sequence.
std::shared_ptr<const UTF8Text> keptUTF8(std::string&& bytes);
// The UTF-16 units [position, position + count) of a kept text into `buffer` (the caller keeps
// both inside the text). `cursor` (a unit and the byte it starts at, {0, 0} at first) is where
// the search starts when it lies at or before `position`, and is left where the copy ended, so
// that reading a text from start to end block by block reads each byte once.
struct UTF8Cursor {
  std::size_t unit = 0;
  std::size_t byte = 0;
};
void copyUTF16Units(const UTF8Text& text, std::size_t position, std::size_t count,
                    char16_t* buffer, UTF8Cursor* cursor);

// The memory of large texts (a query's text result), kept by the thread that lets go of one for
// the next one it makes: memory written once is not handed back to the system and faulted in
// again on every call. keepLargeText keeps the text's buffer when it is large (room for
// kLargeTextUnits or more); takeLargeText gives an empty text with the kept buffer when `units`
// are about to be written and make a large text, else a plain empty text.
constexpr std::size_t kLargeTextUnits = std::size_t{1} << 19;
namespace detail {
void keepTextBuffer(std::u16string&& text);  // keepLargeText for a large text
}  // namespace detail
inline void keepLargeText(std::u16string&& text) {
  // Checked here: most texts let go of are small, and cost no call.
  if (text.capacity() >= kLargeTextUnits) detail::keepTextBuffer(std::move(text));
}
std::u16string takeLargeText(std::size_t units);

}  // namespace ryxhost

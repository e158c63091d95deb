// The host's SQL functions and operators, installed on every SQLite connection of a file.
//
// SQLite lacks a few behaviours of the host's SQL: "+" joins texts as well as adding numbers,
// arithmetic is exact in decimals and "/" divides truly, dates and times move by days and
// seconds, cast() understands the host's date and time texts, upper() and lower() change every
// letter (not only a-z), LIKE tells upper from lower case, ROUND takes negative places, and the
// host has functions of its own (LEFT, STRVAL, YEAR, DAYNAME, CURDATE, DEG, ...). The translator
// writes calls of the functions named here; upper, lower, like, sum, avg and round replace
// SQLite's own. Texts keep SQLite's BINARY order (see SqlTranslator.h).
//
// Choices the host's documents leave open, made here:
// - Results of arithmetic are rounded to 16 places after the point and handed to SQLite as an
//   integer when whole, else as the double nearest to that decimal (which prints as it).
// - Division by zero and arithmetic on a text that is no number answer NULL.
// - DAYNAME and MONTHNAME answer English names ("Monday", "January"); DAYOFWEEK counts from
//   Sunday (1); USERNAME and USER answer "Admin", the account of a new file.
// - A value's date, time or timestamp kind travels between these functions as an SQLite
//   subtype, so that "Issued" + 30 moves a date while 'text' + 30 joins texts.
// - "Character operators": "-" with a text on either side joins the texts and moves the trailing
//   blanks of the first to the end, keeping every blank ('ROBERT ' - 'JONES ' is 'ROBERTJONES'
//   and two blanks; the reference's page shows its example with the blanks run together).
// - "Numeric operators": "^" and "**" are exact for whole exponents from -1000 to 1000; 0 to a
//   negative power, a negative number to a fractional one and a result past 10^30 answer NULL.
// - "Functions that return numbers": DEG and DEGREES compute in binary floating point, so
//   DEG(PI()) is 180.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "db/Model.h"
#include "db/Value.h"

namespace hostdb::detail {

inline constexpr std::string_view kAddFunction = "ryx_add";
inline constexpr std::string_view kSubtractFunction = "ryx_sub";
inline constexpr std::string_view kMultiplyFunction = "ryx_mul";
inline constexpr std::string_view kDivideFunction = "ryx_div";
inline constexpr std::string_view kPowerFunction = "ryx_pow";
inline constexpr std::string_view kPercentRowsFunction = "ryx_percent_rows";
inline constexpr std::string_view kRowCountFunction = "ryx_row_count";

// The conversion function of cast(... AS <type>) and of values stored in fields of the type.
std::string_view castFunction(FieldType type);

// Installs the functions on a connection; false when SQLite refuses one.
bool installSqlFunctions(sqlite3* db);
// The same, with the clock that CURRENT_DATE and its kin read (null: the machine's clock in
// its local time zone); the clock must outlive the connection.
bool installSqlFunctions(sqlite3* db, const std::function<Timestamp()>* clock);

// A container's name and bytes as one SQLite blob, and back. A blob that was not written this
// way reads as unnamed data.
std::string encodeContainer(std::string_view name, std::string_view bytes);
Value decodeContainer(const void* blob, int size);
// The name alone, which is the container's text form.
std::string_view containerName(const void* blob, int size);

}  // namespace hostdb::detail

// The host's SQL functions and operators, installed on every SQLite connection of a file.
//
// SQLite lacks a few behaviours of the host's SQL: "+" joins texts as well as adding numbers,
// arithmetic is exact in decimals and "/" divides truly, dates and times move by days and
// seconds, cast() understands the host's date and time texts, upper() and lower() change every
// letter (not only a-z), LIKE tells upper from lower case, ROUND takes negative places, and the
// host has functions of its own (LEFT, STRVAL, YEAR, DAYNAME, CURDATE, DEG, ...). The translator
// writes calls of the functions named here; upper, lower, like, sum, avg, round and radians
// replace SQLite's own. Texts keep SQLite's BINARY order (see SqlTranslator.h).
//
// Choices the host's documents leave open, made here:
// - Results of arithmetic are rounded to 16 places after the point and handed to SQLite as an
//   integer when whole and within 64 bits, as the double nearest to that decimal when it has at
//   most 15 significant digits (which SQLite prints and compares as the decimal), else as the
//   decimal's text marked as a number (a subtype), so that no digit is lost.
// - Number fields hold their values as canonical decimal texts (db/Decimal.h) under the
//   collation of number order: every digit stays, and comparisons, finds, indexes and sorts
//   see the numbers' values. A text that is no number sorts after every number, by its bytes.
//   The translator reads a number field's value as a number where it meets arithmetic or is
//   handed on, as its canonical text where a text is wanted or it meets a text
//   (db/SqlTranslator.h), and writes every value stored in a number field in the canonical
//   form. An empty text written into a number field is stored as NULL: the host has no empty
//   value apart from no value.
// - Division by zero, arithmetic on a text that is no number and a number function of one
//   answer NULL. A number past the host's numbers (10^400 or more in size) fails its statement
//   with kNumberOutOfRangeMessage wherever it shows: written, bound to "?" (an infinity), met by
//   arithmetic or a number function, written into a field, or as what they answer.
// - DAYNAME and MONTHNAME answer English names ("Monday", "January"); DAYOFWEEK counts from
//   Sunday (1); USERNAME and USER answer "Admin", the account of a new file.
// - A value's date, time or timestamp kind travels between these functions as an SQLite
//   subtype, so that "Issued" + 30 moves a date while 'text' + 30 joins texts. A subtype is lost
//   where SQLite keeps a row (a compound query, DISTINCT), so a long number that must stay apart
//   from the text of its digits there travels as a marked blob, which every function here, and
//   the file's reading of results, reads as the number.
// - "Character operators": "-" with a text on either side joins the texts and moves the trailing
//   blanks of the first to the end, keeping every blank ('ROBERT ' - 'JONES ' is 'ROBERTJONES'
//   and two blanks; the reference's page shows its example with the blanks run together).
// - "Numeric operators": "^" and "**" are exact for whole exponents from -1000 to 1000; 0 to a
//   negative power and a negative number to a fractional one answer NULL.
// - "Functions that return numbers": ABS, CEIL, CEILING, FLOOR, INT, MOD, NUMVAL, ROUND, SIGN
//   and SQRT, and SQLite's TRUNC, work on the number as written, every digit of it: NUMVAL keeps
//   them all, SQRT rounds to 16 places, MOD's quotient is cut toward zero as SQLite's MOD cuts it.
//   EXP, LN, LOG (the common logarithm; LOG ( base, x ) too), SQLite's LOG10, LOG2, POWER and
//   POW, and "^" with a fractional exponent are rounded to 16 places from a 60-digit result
//   (400 digits past 10^30), so that LOG(1000) is 3 and EXP(1) 2.7182818284590452; no answer
//   where there is no real one. The scalar MAX and MIN
//   compare numbers by their exact value, the long ones marked as numbers too; with a NULL
//   among their values they answer NULL, as SQLite's do.
// - "Functions that return numbers": DEG, DEGREES, RADIANS and the trigonometric functions
//   compute in binary floating point, so DEG(PI()) is 180; DEG and RADIANS of an angle past a
//   double's range multiply its decimal by the double's factor.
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
// A chain of the host's operators in one call: kChainFunction('+-*', a, b, c, d) is
// ((a + b) - c) * d, each step as kAddFunction, kSubtractFunction, kMultiplyFunction,
// kDivideFunction or kPowerFunction ("^") answers it.
inline constexpr std::string_view kChainFunction = "ryx_chain";
inline constexpr std::string_view kPercentRowsFunction = "ryx_percent_rows";
// A count of OFFSET or FETCH FIRST bound to "?": kRowCountFunction(value, RowCount, message)
// answers it as LIMIT and OFFSET take it, or fails with the message when its clause does not
// take it, as a written count fails.
inline constexpr std::string_view kRowCountFunction = "ryx_row_count";
// The collation of number order, of every number field's column.
inline constexpr std::string_view kNumberCollation = "ryx_number";
// A number field's value as a number for arithmetic; a value written into a number field in
// its canonical form; a bound parameter as its value, as that value written would be (a number
// too long for SQLite's own kinds travels bound as a marked blob, and a number whose double
// SQLite writes in another form than its canonical text, such as "1.0e+20", comes out as that
// text marked as a number).
inline constexpr std::string_view kNumberOfFunction = "ryx_number_of";
inline constexpr std::string_view kStoreNumberFunction = "ryx_store_number";
inline constexpr std::string_view kArgumentFunction = "ryx_arg";
// A number's canonical text (any other value as it is): where a number is wanted as text, and
// on both sides where a number meets a text, so that equal numbers are equal texts under any
// plan (a hash or an index of SQLite's own compares bytes) and kNumberCollation orders them.
inline constexpr std::string_view kNumberTextFunction = "ryx_number_text";
// A number in a column of a query joined by UNION, EXCEPT or INTERSECT where numbers meet texts:
// the number, a long one as a marked blob, which no text equals. Every function here reads
// such a blob as the number, as it reads a marked text.
inline constexpr std::string_view kNumberApartFunction = "ryx_number_apart";
// A value of a CASE of number type that may answer texts too (an arm answers numbers and
// texts): a long number as kNumberApartFunction keeps it, any other value as it is (a text
// stays a text).
inline constexpr std::string_view kNumberKeptFunction = "ryx_number_kept";
// The order of two canonical texts as kNumberCollation orders them (-1, 0 or 1; NULL where
// either is NULL): where two computed values are compared by size, so that no COLLATE in a
// comparison reaches the expression round it (SQLite hands an explicit collation outwards).
inline constexpr std::string_view kNumberOrderFunction = "ryx_number_order";
// x BETWEEN lo AND hi of three canonical texts, each bound compared as kNumberOrderFunction
// compares, x read once (1, 0 or NULL as SQL's three values give it).
inline constexpr std::string_view kNumberBetweenFunction = "ryx_number_between";
// Where a truth value (the integer 1 or 0) meets a canonical text by number order: the number
// that stands to 0 and 1 as the text stands to "0" and "1" (truthPlace), NULL for NULL.
inline constexpr std::string_view kTruthPlaceFunction = "ryx_truth_place";
// That number, from how the text compares with "0" and with "1" (below 0, 0 or above 0 each):
// -1, 0, 0.5, 1 or 2.
inline double truthPlace(int orderToZero, int orderToOne) {
  if (orderToZero < 0) return -1;
  if (orderToZero == 0) return 0;
  if (orderToOne < 0) return 0.5;
  return orderToOne == 0 ? 1 : 2;
}
// The declared type of a number field's column: text affinity (SQLite keeps the digits as they
// are written) under number order. Files written before it hold NUMERIC columns, read as ever.
inline constexpr std::string_view kNumberColumnType = "DECIMAL_TEXT";
inline constexpr std::string_view kNumberColumnDefinition = "DECIMAL_TEXT COLLATE ryx_number";

// What the count of OFFSET and FETCH FIRST is: a whole number, at least 0 for OFFSET and at
// least 1 for FETCH FIRST n ROWS, or a positive number for FETCH FIRST n PERCENT.
enum class RowCount { offset, rows, percent };
// Whether a number's canonical text is a count that its clause takes.
bool isRowCount(std::string_view canonical, RowCount kind);

// The failure of a statement that meets a number past the host's numbers (10^400 or more in
// size), written, bound or computed: no value the host can hold stands in for it.
inline constexpr std::string_view kNumberOutOfRangeMessage = "The number is out of the host's range.";

// A failure of a form the host refuses that shows only as the statement runs (a count bound to
// "?" that its clause does not take): its message follows this mark, which the file reports as
// the syntax error it is.
inline constexpr std::string_view kRefusedFormMark = "ryx refused: ";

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
// A number's canonical text as the blob bound for a "?", which the translator's kArgumentFunction
// turns back into the number.
std::string encodeNumberArgument(std::string_view canonical);
// The canonical text that kNumberTextFunction makes of a text that writes a number (blanks
// round it aside); none for a text that writes none.
std::optional<std::string> numberTextOf(std::string_view text);
// Whether a result is a long number marked as a number by these functions (its text, or its
// digits in a marked blob), and its digits.
bool isNumberResult(sqlite3_value* v);
std::string_view numberResultText(sqlite3_value* v);
// The order of number fields' texts (kNumberCollation): numbers by value, then other texts.
int compareNumberTexts(std::string_view a, std::string_view b);

}  // namespace hostdb::detail

// Exact decimal numbers of the host's calculations and SQL: sums of prices stay 593.55, not
// the nearest binary fraction.
//
// Numbers are computed with 400 significant digits, as many as the host's number fields keep,
// and shown with at most 16 digits after the decimal point, the host's default precision (its
// documents give 16 to 400 places; a calculation here cannot ask for more). A result is rounded
// half away from zero at the 16th place and shown without trailing zeros and without an
// exponent.
//
// A number's canonical text is that form: an optional "-", the digits of the whole part
// without leading zeros ("0" when there are none), and a "." with the fraction's digits only
// when there is a fraction ("-12.5", "0.25", "10047366521384092155398427106498721362163"). The
// canonical texts below work on the digits alone, so that no digit is lost on the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/multiprecision/cpp_dec_float.hpp>

namespace hostdb::detail {

using Decimal = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<400>, boost::multiprecision::et_off>;

inline constexpr int kDecimalPlaces = 16;

// A decimal from "-12.50", "3e2" or ".5"; nothing for any other text.
std::optional<Decimal> parseDecimal(std::string_view text);
// The number's text form, rounded to `places` digits after the point.
std::string formatDecimal(const Decimal& d, int places = kDecimalPlaces);
// The decimal nearest to a double, through the double's shortest text.
Decimal decimalFromDouble(double d);
// Rounded half away from zero to `places` digits after the point (negative: before it).
Decimal roundDecimal(const Decimal& d, int places);
// Whether the number has no fraction and fits 64 bits.
bool isInt64(const Decimal& d, long long& out);

// The host's numbers lie between 10^-400 (itself included) and 10^400 (not included) in size,
// 0 aside; a number field keeps 400 significant digits of a number.
inline constexpr long long kMaxMagnitude = 400;
inline constexpr long long kSignificantDigits = 400;

// The canonical text of a number written as "-12.50", "3e2", "+.5" or "1E-3"; nothing for any
// other text and for a number of 10^400 or more or, other than 0, below 10^-400 in size.
std::optional<std::string> canonicalNumber(std::string_view text);
// Whether the text writes a number in that form (an exponent of any length) of 10^400 or more
// in size: past the host's numbers, which a number below 10^-400 and a text that is no number
// are not.
bool isPastHostNumbers(std::string_view text);
// Whether the text writes a number in that form other than 0 below 10^-400 in size, nearer to 0
// than the host's numbers reach.
bool isBelowHostNumbers(std::string_view text);
// Whether the text is already a number's canonical text.
bool isCanonicalNumber(std::string_view text);
// The canonical number as a number field keeps it: its first 400 significant digits, the rest
// rounded half away from zero (a calculation keeps its 16 places on a number of any size);
// nothing when that rounds it to 10^400, past the host's numbers.
std::optional<std::string> fieldNumber(std::string_view canonical);
// The canonical text's digits from its first non-zero one to its last: 1 for "0.001", 3 for
// "-12.5", 0 for "0".
size_t significantDigits(std::string_view canonical);
// The double that stands for the canonical number as its decimal: one of at most 15
// significant digits within a double's range, which SQLite then prints (formatNumber) and
// compares as that decimal; nothing for any other, which must travel as its digits.
std::optional<double> doubleOfDecimal(std::string_view canonical);
// The order of two numbers' canonical texts: negative, 0 or positive.
int compareCanonicalNumbers(std::string_view a, std::string_view b);
// The canonical text of a + b, a - b, a * b or a / b (operation '+', '-', '*' or '/') from the
// canonical texts of both, rounded half away from zero to `places` digits after the point;
// nothing when b is 0 in a division or the result is past the host's numbers. Computed in whole
// numbers: exact, and much quicker than the decimals' own operations on 400 digits.
std::optional<std::string> combineCanonicalNumbers(char operation, std::string_view a, std::string_view b,
                                                   int places = kDecimalPlaces);
// The canonical text of the remainder of a divided by b, a - b * floor ( a / b ), from the
// canonical texts of both: 0 or of b's sign, computed in whole numbers and so exact (no quotient
// such as 2.1 / 0.7 comes out a hair below 3), then rounded as above; nothing when b is 0.
std::optional<std::string> remainderCanonicalNumbers(std::string_view a, std::string_view b, int places = kDecimalPlaces);
// The canonical text of the remainder of a / b with the quotient cut toward zero, which has
// a's sign (7.5 and 2 give 1.5, -7 and 3 give -1); nothing when b is 0.
std::optional<std::string> remainderOfCanonicalNumbers(std::string_view a, std::string_view b);

enum class Rounding { halfAwayFromZero, towardZero, down, up };
// The canonical number rounded to `places` digits after the point (negative: before it), by
// its digits; nothing when the result is past the host's numbers.
std::optional<std::string> roundCanonicalNumber(std::string_view canonical, long long places, Rounding rounding);
// The canonical text of the square root, rounded half away from zero to `places` digits after
// the point (exact where the root has no more); nothing for a negative number.
std::optional<std::string> squareRootOfCanonicalNumber(std::string_view canonical, int places = kDecimalPlaces);
// The canonical text of x ^ y from the canonical texts of both, rounded half away from zero to
// `places` digits after the point: exact for a whole exponent, with a negative base's sign by the
// exponent's parity; nothing for 0 to a power below 0, a negative number to a fractional power
// and a result past the host's numbers. The result's size is told first, so no exponent is cut
// to fit an integer and a result below half of the last place is 0 at once; a whole power is
// made by squaring whole numbers cut to the digits the result needs.
std::optional<std::string> powerOfCanonicalNumbers(std::string_view x, std::string_view y, int places = kDecimalPlaces);

}  // namespace hostdb::detail

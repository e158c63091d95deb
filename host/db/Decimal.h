// Exact decimal numbers of the host's calculations and SQL: sums of prices stay 593.55, not
// the nearest binary fraction.
//
// Numbers are computed with 40 significant digits and shown with at most 16 digits after the
// decimal point, the host's default precision (its documents give 16 to 400 places; a
// calculation here cannot ask for more). A result is rounded half away from zero at the 16th
// place and shown without trailing zeros and without an exponent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/multiprecision/cpp_dec_float.hpp>

namespace hostdb::detail {

using Decimal = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<40>, boost::multiprecision::et_off>;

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

}  // namespace hostdb::detail

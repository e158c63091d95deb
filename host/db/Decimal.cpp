#include "db/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

namespace hostdb::detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Decimal> parseDecimal(std::string_view text) {
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t digits = 0;
  while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos == start || pos - start > 4) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  std::string plain(text.substr(text.front() == '+' ? 1 : 0));
  if (plain.front() == '.' || (plain.front() == '-' && plain.size() > 1 && plain[1] == '.')) {
    plain.insert(plain.front() == '-' ? 1 : 0, "0");
  }
  return Decimal(plain);
}

namespace {

// 10^n for n from 0 to 40, made once.
const Decimal& powerOfTen(int n) {
  static const std::vector<Decimal> powers = [] {
    std::vector<Decimal> p(41);
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  return powers[static_cast<size_t>(n)];
}

}  // namespace

Decimal roundDecimal(const Decimal& d, int places) {
  if (places > 40) places = 40;
  if (places < -40) places = -40;
  Decimal scaled = places >= 0 ? d * powerOfTen(places) : d / powerOfTen(-places);
  Decimal whole = boost::multiprecision::trunc(scaled);
  if (whole == scaled) return d;
  Decimal half("0.5");
  Decimal rounded = scaled < 0 ? -boost::multiprecision::floor(-scaled + half) : boost::multiprecision::floor(scaled + half);
  return places >= 0 ? rounded / powerOfTen(places) : rounded * powerOfTen(-places);
}

std::string formatDecimal(const Decimal& d, int places) {
  Decimal r = roundDecimal(d, places);
  if (r == 0) return "0";
  long long whole = 0;
  if (isInt64(r, whole)) return std::to_string(whole);
  std::string s = r.str(places, std::ios_base::fixed);
  if (size_t dot = s.find('.'); dot != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

Decimal decimalFromDouble(double d) {
  if (!std::isfinite(d)) return Decimal(0);
  if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0) return Decimal(static_cast<long long>(d));
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  if (ec != std::errc()) return Decimal(d);
  return Decimal(std::string(buffer, end));
}

bool isInt64(const Decimal& d, long long& out) {
  static const Decimal lowest(std::numeric_limits<long long>::min());
  static const Decimal highest(std::numeric_limits<long long>::max());
  if (d > highest || d < lowest || boost::multiprecision::floor(d) != d) return false;
  out = d.convert_to<long long>();
  return true;
}

namespace {

// A number written as "-12.50", "3e2" or "+.5", as its sign, its significant digits (from the
// first non-zero one; none for 0) and the count of digits before the point, which the exponent
// moves and which saturates far past the host's numbers.
struct WrittenNumber {
  bool negative = false;
  std::string digits;
  long long point = 0;
};

std::optional<WrittenNumber> readNumber(std::string_view text) {
  constexpr long long kFarPast = 1000000000;
  WrittenNumber n;
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) n.negative = text[pos++] == '-';
  bool any = false;
  while (pos < text.size() && isDigit(text[pos])) n.digits += text[pos++], ++n.point, any = true;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && isDigit(text[pos])) n.digits += text[pos++], any = true;
  }
  if (!any) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negativeExponent = text[pos++] == '-';
    size_t start = pos;
    long long exponent = 0;
    while (pos < text.size() && isDigit(text[pos])) exponent = std::min(exponent * 10 + (text[pos++] - '0'), kFarPast);
    if (pos == start) return std::nullopt;
    n.point += negativeExponent ? -exponent : exponent;
  }
  if (pos != text.size()) return std::nullopt;
  size_t first = n.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    n.digits.clear();
    n.point = 0;
    return n;
  }
  n.point -= static_cast<long long>(first);
  n.digits.erase(0, first);
  n.digits.erase(n.digits.find_last_not_of('0') + 1);
  return n;
}

}  // namespace

bool isPastHostNumbers(std::string_view text) {
  std::optional<WrittenNumber> n = readNumber(text);
  return n && !n->digits.empty() && n->point > kMaxMagnitude;
}

// A number whose first significant digit stands `point` places before the point (after it,
// when negative) is at least 10^(point - 1): below 10^-400 from -400 on.
bool isBelowHostNumbers(std::string_view text) {
  std::optional<WrittenNumber> n = readNumber(text);
  return n && !n->digits.empty() && n->point <= -kMaxMagnitude;
}

std::optional<std::string> canonicalNumber(std::string_view text) {
  std::optional<WrittenNumber> n = readNumber(text);
  if (!n) return std::nullopt;
  if (n->digits.empty()) return std::string("0");
  if (n->point > kMaxMagnitude || n->point <= -kMaxMagnitude) return std::nullopt;
  const bool negative = n->negative;
  const std::string& digits = n->digits;
  const long long point = n->point;
  std::string out = negative ? "-" : "";
  long long size = static_cast<long long>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (point >= size) {
    out += digits;
    out.append(static_cast<size_t>(point - size), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(point));
    out += '.';
    out.append(digits, static_cast<size_t>(point), std::string::npos);
  }
  return out;
}

bool isCanonicalNumber(std::string_view text) {
  size_t pos = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (pos >= text.size() || !isDigit(text[pos])) return false;
  if (text[pos] == '0') {
    if (pos + 1 == text.size()) return pos == 0;  // "0", never "-0"
    if (text[pos + 1] != '.') return false;
    ++pos;
    // 400 zeros after the point or more is below 10^-400, past the host's numbers.
    size_t zeros = text.find_first_not_of('0', pos + 1);
    if (zeros != std::string_view::npos && zeros - pos - 1 >= static_cast<size_t>(kMaxMagnitude)) return false;
  } else {
    size_t whole = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos - whole > static_cast<size_t>(kMaxMagnitude)) return false;
    if (pos == text.size()) return true;
    if (text[pos] != '.') return false;
  }
  size_t fraction = ++pos;
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  if (pos != text.size() || pos == fraction || text.back() == '0') return false;
  // "-0.000" never comes: its last digit would be a zero.
  return true;
}

size_t significantDigits(std::string_view canonical) {
  size_t first = canonical.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  size_t last = canonical.find_last_of("123456789");
  size_t count = last - first + 1;
  size_t point = canonical.find('.');
  if (point != std::string_view::npos && point > first && point < last) --count;
  return count;
}

std::optional<double> doubleOfDecimal(std::string_view canonical) {
  if (significantDigits(canonical) > 15) return std::nullopt;
  double d = 0;
  const char* last = canonical.data() + canonical.size();
  auto [end, ec] = std::from_chars(canonical.data(), last, d);
  if (ec != std::errc() || end != last || !std::isfinite(d)) return std::nullopt;
  // Past a double's smallest normal numbers the digits read back are not all the decimal's.
  if (d != 0 && std::fabs(d) < std::numeric_limits<double>::min()) return std::nullopt;
  return d;
}

namespace {

// The order of two canonical texts without their signs.
int compareMagnitudes(std::string_view a, std::string_view b) {
  size_t wholeA = std::min(a.find('.'), a.size());
  size_t wholeB = std::min(b.find('.'), b.size());
  if (wholeA != wholeB) return wholeA < wholeB ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

namespace {

// A canonical text as its digits, a whole number, and the count of them after the point.
boost::multiprecision::cpp_int wholeOf(std::string_view canonical, int& fraction) {
  if (!canonical.empty() && canonical[0] == '-') canonical.remove_prefix(1);
  size_t point = canonical.find('.');
  fraction = point == std::string_view::npos ? 0 : static_cast<int>(canonical.size() - point - 1);
  std::string digits(canonical.substr(0, point));
  if (point != std::string_view::npos) digits.append(canonical.substr(point + 1));
  // A leading zero would make the text an octal number.
  size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  return boost::multiprecision::cpp_int(digits.substr(first));
}

}  // namespace

namespace {

// A whole number in units of 10^-scale as its canonical text.
std::optional<std::string> canonicalOfScaled(const boost::multiprecision::cpp_int& units, int scale) {
  bool negative = units < 0;
  const boost::multiprecision::cpp_int magnitude = boost::multiprecision::abs(units);
  std::string digits = magnitude.str();
  if (digits.size() <= static_cast<size_t>(scale)) digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - static_cast<size_t>(scale), ".");
  if (negative) digits.insert(digits.begin(), '-');
  return canonicalNumber(digits);
}

// units / divisor, rounded half away from zero.
boost::multiprecision::cpp_int roundedQuotient(const boost::multiprecision::cpp_int& units, const boost::multiprecision::cpp_int& divisor) {
  using boost::multiprecision::cpp_int;
  const cpp_int magnitude = boost::multiprecision::abs(units);
  const cpp_int by = boost::multiprecision::abs(divisor);
  cpp_int quotient;
  cpp_int remainder;
  boost::multiprecision::divide_qr(magnitude, by, quotient, remainder);
  const cpp_int twice = remainder * 2;
  if (twice >= by) ++quotient;
  if ((units < 0) != (divisor < 0)) quotient = -quotient;
  return quotient;
}

}  // namespace

std::optional<std::string> combineCanonicalNumbers(char operation, std::string_view a, std::string_view b, int places) {
  using boost::multiprecision::cpp_int;
  int fractionA = 0;
  int fractionB = 0;
  cpp_int x = wholeOf(a, fractionA);
  cpp_int y = wholeOf(b, fractionB);
  if (!a.empty() && a[0] == '-') x = cpp_int(-x);
  if (!b.empty() && b[0] == '-') y = cpp_int(-y);
  auto tenTo = [](int n) -> cpp_int {
    const cpp_int ten(10);
    return boost::multiprecision::pow(ten, static_cast<unsigned>(n));
  };
  switch (operation) {
    case '+':
    case '-': {
      int scale = std::max(fractionA, fractionB);
      const cpp_int left = x * tenTo(scale - fractionA);
      const cpp_int right = y * tenTo(scale - fractionB);
      const cpp_int sum = operation == '+' ? cpp_int(left + right) : cpp_int(left - right);
      if (scale <= places) return canonicalOfScaled(sum, scale);
      return canonicalOfScaled(roundedQuotient(sum, tenTo(scale - places)), places);
    }
    case '*': {
      int scale = fractionA + fractionB;
      const cpp_int product = x * y;
      if (scale <= places) return canonicalOfScaled(product, scale);
      return canonicalOfScaled(roundedQuotient(product, tenTo(scale - places)), places);
    }
    case '/':
      if (y == 0) return std::nullopt;
      // a / b = x * 10^(fractionB + places) / (y * 10^fractionA), in units of 10^-places.
      return canonicalOfScaled(roundedQuotient(cpp_int(x * tenTo(fractionB + places)), cpp_int(y * tenTo(fractionA))), places);
    default: return std::nullopt;
  }
}

namespace {

// The remainder of a / b with the quotient cut toward zero, of a's sign, in units of 10^-scale
// where both numbers are whole (so no quotient such as 2.1 / 0.7 comes out a hair below 3);
// nothing when b is 0. `divisor` receives b in the same units, with its sign.
std::optional<boost::multiprecision::cpp_int> scaledRemainder(std::string_view a, std::string_view b, int& scale,
                                                              boost::multiprecision::cpp_int& divisor) {
  using boost::multiprecision::cpp_int;
  int fractionA = 0;
  int fractionB = 0;
  cpp_int x = wholeOf(a, fractionA);
  cpp_int y = wholeOf(b, fractionB);
  if (y == 0) return std::nullopt;
  scale = std::max(fractionA, fractionB);
  const cpp_int ten(10);
  x *= boost::multiprecision::pow(ten, static_cast<unsigned>(scale - fractionA));
  y *= boost::multiprecision::pow(ten, static_cast<unsigned>(scale - fractionB));
  // On magnitudes, then with a's sign.
  cpp_int remainder = x % y;
  if (!a.empty() && a[0] == '-') remainder = cpp_int(-remainder);
  divisor = !b.empty() && b[0] == '-' ? cpp_int(-y) : y;
  return remainder;
}

}  // namespace

std::optional<std::string> remainderCanonicalNumbers(std::string_view a, std::string_view b, int places) {
  using boost::multiprecision::cpp_int;
  int scale = 0;
  cpp_int divisor;
  std::optional<cpp_int> remainder = scaledRemainder(a, b, scale, divisor);
  if (!remainder) return std::nullopt;
  // From the cut quotient's remainder to the floored one's, of b's sign.
  if (*remainder != 0 && (*remainder < 0) != (divisor < 0)) *remainder += divisor;
  if (scale <= places) return canonicalOfScaled(*remainder, scale);
  const cpp_int ten(10);
  return canonicalOfScaled(roundedQuotient(*remainder, boost::multiprecision::pow(ten, static_cast<unsigned>(scale - places))), places);
}

std::optional<std::string> remainderOfCanonicalNumbers(std::string_view a, std::string_view b) {
  using boost::multiprecision::cpp_int;
  int scale = 0;
  cpp_int divisor;
  std::optional<cpp_int> remainder = scaledRemainder(a, b, scale, divisor);
  if (!remainder) return std::nullopt;
  return canonicalOfScaled(*remainder, scale);
}

std::optional<std::string> fieldNumber(std::string_view canonical) {
  if (significantDigits(canonical) <= static_cast<size_t>(kSignificantDigits)) return std::string(canonical);
  // The places after the point that hold the first 400 significant digits: the number's first
  // significant digit stands `before` places before the point (after it, when negative).
  const std::string_view magnitude = canonical.substr(canonical[0] == '-' ? 1 : 0);
  const size_t point = std::min(magnitude.find('.'), magnitude.size());
  const long long before = magnitude[0] != '0' ? static_cast<long long>(point)
                                               : -static_cast<long long>(magnitude.find_first_not_of('0', point + 1) - point - 1);
  return roundCanonicalNumber(canonical, kSignificantDigits - before, Rounding::halfAwayFromZero);
}

std::optional<std::string> roundCanonicalNumber(std::string_view canonical, long long places, Rounding rounding) {
  bool negative = !canonical.empty() && canonical[0] == '-';
  std::string_view magnitude = canonical.substr(negative ? 1 : 0);
  size_t point = magnitude.find('.');
  std::string_view whole = magnitude.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : magnitude.substr(point + 1);
  if (places >= static_cast<long long>(fraction.size())) return std::string(canonical);
  // Past the host's numbers every digit is dropped, as it is one place before them.
  places = std::max(places, -kMaxMagnitude - 1);
  std::string digits(whole);
  digits.append(fraction);
  long long kept = static_cast<long long>(whole.size()) + places;  // below 0: zeros before the first digit go too
  std::string result = kept > 0 ? digits.substr(0, static_cast<size_t>(kept)) : std::string();
  std::string_view dropped = std::string_view(digits).substr(static_cast<size_t>(std::max(kept, 0LL)));
  bool anyDropped = dropped.find_first_not_of('0') != std::string_view::npos;
  bool away = false;
  switch (rounding) {
    case Rounding::halfAwayFromZero: away = kept >= 0 && !dropped.empty() && dropped.front() >= '5'; break;
    case Rounding::towardZero: break;
    case Rounding::down: away = negative && anyDropped; break;
    case Rounding::up: away = !negative && anyDropped; break;
  }
  if (away) {
    size_t k = result.size();
    while (k > 0 && result[k - 1] == '9') result[--k] = '0';
    if (k == 0) {
      result.insert(result.begin(), '1');
    } else {
      ++result[k - 1];
    }
  }
  if (result.empty()) return std::string("0");
  // The last digit kept counts units of 10^-places.
  if (places > 0) {
    if (result.size() <= static_cast<size_t>(places)) result.insert(0, static_cast<size_t>(places) + 1 - result.size(), '0');
    result.insert(result.size() - static_cast<size_t>(places), ".");
  } else {
    result.append(static_cast<size_t>(-places), '0');
  }
  if (negative) result.insert(result.begin(), '-');
  return canonicalNumber(result);
}

std::optional<std::string> squareRootOfCanonicalNumber(std::string_view canonical, int places) {
  using boost::multiprecision::cpp_int;
  if (!canonical.empty() && canonical[0] == '-') return std::nullopt;
  int fraction = 0;
  const cpp_int x = wholeOf(canonical, fraction);
  // sqrt(x / 10^fraction) in units of 10^-m is sqrt(x * 10^(2m - fraction)): its whole part,
  // with a digit or more beyond the places, rounds as the root itself does.
  int m = std::max(places + 1, (fraction + 1) / 2);
  const cpp_int ten(10);
  const cpp_int root = boost::multiprecision::sqrt(cpp_int(x * boost::multiprecision::pow(ten, static_cast<unsigned>(2 * m - fraction))));
  return canonicalOfScaled(roundedQuotient(root, boost::multiprecision::pow(ten, static_cast<unsigned>(m - places))), places);
}

int compareCanonicalNumbers(std::string_view a, std::string_view b) {
  bool negativeA = !a.empty() && a[0] == '-';
  bool negativeB = !b.empty() && b[0] == '-';
  if (negativeA != negativeB) return negativeA ? -1 : 1;
  if (!negativeA) return compareMagnitudes(a, b);
  return -compareMagnitudes(a.substr(1), b.substr(1));
}

namespace {

using boost::multiprecision::cpp_int;

// Digits kept beyond those a result needs, so that the error of the digits cut on the way stays
// below its last place.
constexpr long long kGuardDigits = 10;

cpp_int tenToThe(long long n) { return boost::multiprecision::pow(cpp_int(10), static_cast<unsigned>(n)); }

// A number above 0 as m * 10^e.
struct ScaledNumber {
  cpp_int m;
  long long e = 0;
};

// The number of a canonical text without its sign, its trailing zeros in the exponent.
ScaledNumber scaledOf(std::string_view magnitude) {
  int fraction = 0;
  ScaledNumber n{wholeOf(magnitude, fraction), -fraction};
  while (n.m != 0 && n.m % 10 == 0) {
    n.m /= 10;
    ++n.e;
  }
  return n;
}

// Cuts m to its first `digits` digits or one more, toward zero: exact where the digits cut are
// zeros.
void keepDigits(ScaledNumber& n, long long digits) {
  // msb(m) * log10(2), rounded down, and 1 count at most one digit fewer than m has.
  constexpr double kLog10Of2 = 0.30102999566398119521;
  const long long least = static_cast<long long>(static_cast<double>(boost::multiprecision::msb(n.m)) * kLog10Of2 - 1e-9) + 1;
  if (least <= digits) return;
  n.m /= tenToThe(least - digits);
  n.e += least - digits;
}

// x^n for a whole n above 0 by squaring, to `digits` significant digits at least; exact where the
// power has no more (its intermediate powers have fewer digits than it).
ScaledNumber wholePower(ScaledNumber x, const cpp_int& n, long long digits) {
  keepDigits(x, digits);
  ScaledNumber r = x;
  for (unsigned bit = boost::multiprecision::msb(n); bit-- > 0;) {
    r.m *= r.m;
    r.e *= 2;
    keepDigits(r, digits);
    if (boost::multiprecision::bit_test(n, bit)) {
      r.m *= x.m;
      r.e += x.e;
      keepDigits(r, digits);
    }
  }
  return r;
}

// The decimal logarithm of a canonical number above 0; near 1 from the difference to 1, which
// keeps its digits when the number has many more.
long double logarithmOf(std::string_view magnitude) {
  if (compareCanonicalNumbers(magnitude, "0.5") > 0 && compareCanonicalNumbers(magnitude, "2") < 0) {
    const std::optional<std::string> difference = combineCanonicalNumbers('-', magnitude, "1", std::numeric_limits<int>::max());
    return std::log1p(std::strtold(difference->c_str(), nullptr)) / std::log(10.0L);
  }
  return std::log10(std::strtold(std::string(magnitude).c_str(), nullptr));
}

// x^y for x above 0 and y with a fraction, from the processor's extended precision, when its
// error bound leaves no doubt about the rounding of the last place; nothing otherwise. Most
// results below 10 come out so, at a small part of the cost of the decimals' logarithm.
std::optional<std::string> nearbyFractionalPower(std::string_view x, std::string_view y, int places) {
  static_assert(std::numeric_limits<long double>::digits >= 64, "an extended precision is needed");
  if (places < 0 || places > 18) return std::nullopt;
  const long double base = std::strtold(std::string(x).c_str(), nullptr);
  const long double exponent = std::strtold(std::string(y).c_str(), nullptr);
  // The power in units of the last place; 10^places is exact.
  const long double units = std::pow(base, exponent) * std::pow(10.0L, places);
  if (!(units < 0x1p62L)) return std::nullopt;
  // x and y each read to within half of their last bit (which y ln x carries into the power),
  // the power to within two of its last bits, the units to within half of one: twice that.
  const long double error = 2 * units * (std::fabs(exponent) + std::fabs(exponent * std::log(base)) + 5) * 0x1p-64L;
  const long double whole = std::floor(units);
  const long double fraction = units - whole;
  if (std::fabs(fraction - 0.5L) <= error) return std::nullopt;
  return canonicalOfScaled(cpp_int(static_cast<long long>(fraction > 0.5L ? whole + 1 : whole)), places);
}

// x^y for x above 0 and y with a fraction, as e^(y ln x) with `Digits` significant digits.
template <unsigned Digits>
std::optional<std::string> fractionalPower(std::string_view x, std::string_view y, int places) {
  using Number = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<Digits>, boost::multiprecision::et_off>;
  const Number r = boost::multiprecision::exp(Number(std::string(y)) * boost::multiprecision::log(Number(std::string(x))));
  // Below half of the last place: 0, and no canonical number.
  if (r * boost::multiprecision::pow(Number(10), places) < Number("0.5")) return std::string("0");
  std::optional<std::string> canonical = canonicalNumber(r.str(Digits, std::ios_base::scientific));
  if (!canonical) return std::nullopt;
  return roundCanonicalNumber(*canonical, places, Rounding::halfAwayFromZero);
}

}  // namespace

std::optional<std::string> powerOfCanonicalNumbers(std::string_view x, std::string_view y, int places) {
  const bool negativeX = !x.empty() && x[0] == '-';
  const bool negativeY = !y.empty() && y[0] == '-';
  const std::string_view magnitudeX = x.substr(negativeX ? 1 : 0);
  const std::string_view magnitudeY = y.substr(negativeY ? 1 : 0);
  const bool whole = magnitudeY.find('.') == std::string_view::npos;
  const bool odd = whole && (magnitudeY.back() - '0') % 2 == 1;
  if (magnitudeX == "0") {
    if (negativeY) return std::nullopt;
    return std::string(magnitudeY == "0" ? "1" : "0");
  }
  if (negativeX && !whole) return std::nullopt;
  if (magnitudeY == "0") return std::string("1");
  if (magnitudeX == "1") return std::string(negativeX && odd ? "-1" : "1");
  // The result's size first, so that no exponent is ever cut to fit an integer: past the host's
  // numbers there is no answer, below half of the last place it is 0.
  const long double size = logarithmOf(magnitudeX) * std::strtold(std::string(y).c_str(), nullptr);
  if (size > kMaxMagnitude + 1) return std::nullopt;
  if (size < -(kMaxMagnitude + places + 1)) return std::string("0");
  const long long wholeDigits = static_cast<long long>(std::min(magnitudeY.find('.'), magnitudeY.size()));
  const long long digits = std::max(static_cast<long long>(std::ceil(size)) + places, 0LL) + wholeDigits + kGuardDigits;
  if (!whole) {
    if (std::optional<std::string> nearby = nearbyFractionalPower(magnitudeX, y, places)) return nearby;
    if (digits <= 40) return fractionalPower<40>(magnitudeX, y, places);
    if (digits <= 100) return fractionalPower<100>(magnitudeX, y, places);
    return fractionalPower<450>(magnitudeX, y, places);
  }
  const ScaledNumber power = wholePower(scaledOf(magnitudeX), cpp_int(magnitudeY), digits);
  cpp_int units;
  if (!negativeY) {
    const long long shift = power.e + places;
    units = shift >= 0 ? cpp_int(power.m * tenToThe(shift)) : roundedQuotient(power.m, tenToThe(-shift));
  } else if (const long long shift = places - power.e; shift >= 0) {
    // 1 / (m * 10^e) in units of 10^-places; below 1 of them it rounds to 0.
    units = roundedQuotient(tenToThe(shift), power.m);
  }
  if (negativeX && odd) units = -units;
  return canonicalOfScaled(units, places);
}

}  // namespace hostdb::detail

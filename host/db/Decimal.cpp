#include "db/Decimal.h"

#include <charconv>
#include <cmath>
#include <vector>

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
  if (boost::multiprecision::floor(d) != d) return false;
  if (d > Decimal(9007199254740992LL) || d < Decimal(-9007199254740992LL)) return false;
  out = d.convert_to<long long>();
  return true;
}

}  // namespace hostdb::detail

#include "db/Decimal.h"

#include <charconv>
#include <cmath>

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

Decimal roundDecimal(const Decimal& d, int places) {
  Decimal scale = boost::multiprecision::pow(Decimal(10), places);
  Decimal scaled = d * scale;
  Decimal rounded = scaled < 0 ? -boost::multiprecision::floor(-scaled + Decimal("0.5")) : boost::multiprecision::floor(scaled + Decimal("0.5"));
  return rounded / scale;
}

std::string formatDecimal(const Decimal& d, int places) {
  Decimal r = roundDecimal(d, places);
  if (r == 0) return "0";
  std::string s = r.str(places, std::ios_base::fixed);
  if (size_t dot = s.find('.'); dot != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

Decimal decimalFromDouble(double d) {
  if (!std::isfinite(d)) return Decimal(0);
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

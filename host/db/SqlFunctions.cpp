// The host's SQL functions on SQLite: "+", the casts, upper, lower and a case-sensitive LIKE.
#include "db/SqlFunctions.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "db/DateCounts.h"
#include "db/Decimal.h"
#include "db/Text.h"

namespace hostdb::detail {

namespace {

constexpr char kContainerMagic[4] = {'R', 'Y', 'X', 'C'};
constexpr char kNumberMagic[4] = {'R', 'Y', 'X', 'N'};
// Subtypes that mark a text as a date, time or timestamp between two of these functions.
constexpr unsigned int kDateSubtype = 'D';
constexpr unsigned int kTimeSubtype = 'T';
constexpr unsigned int kTimestampSubtype = 'S';
// The subtype of a number's text: a number too long for SQLite's integers and doubles.
constexpr unsigned int kNumberSubtype = 'N';
constexpr int kFunctionFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

// A value that one of the host's operators answered inside a chain of them (chainFunction),
// held for the next operator, which reads it as it reads a value SQLite hands over.
struct HeldValue {
  int type = SQLITE_NULL;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;  // a text's or a blob's
  unsigned int subtype = 0;
};

// What the functions read of a value, of SQLite's and of a held one alike.
int typeOf(sqlite3_value* v) { return sqlite3_value_type(v); }
int typeOf(const HeldValue* v) { return v->type; }
std::int64_t int64Of(sqlite3_value* v) { return sqlite3_value_int64(v); }
std::int64_t int64Of(const HeldValue* v) { return v->type == SQLITE_INTEGER ? v->integer : static_cast<std::int64_t>(v->real); }
double doubleOf(sqlite3_value* v) { return sqlite3_value_double(v); }
double doubleOf(const HeldValue* v) { return v->type == SQLITE_INTEGER ? static_cast<double>(v->integer) : v->real; }
unsigned int subtypeOf(sqlite3_value* v) { return sqlite3_value_subtype(v); }
unsigned int subtypeOf(const HeldValue* v) { return v->subtype; }
std::string_view blobOf(sqlite3_value* v) {
  const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
  return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}
std::string_view blobOf(const HeldValue* v) { return v->bytes; }
// The characters of a value as SQLite converts it to a text.
std::string_view charactersOf(sqlite3_value* v) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}
std::string_view charactersOf(const HeldValue* v) { return v->bytes; }

// The digits of a number kept apart from texts as a marked blob (a "?" bound to a long number,
// or a long number in a column where numbers meet texts); none for any other value.
template <typename V>
std::optional<std::string_view> markedDigits(V v) {
  if (typeOf(v) != SQLITE_BLOB) return std::nullopt;
  const std::string_view bytes = blobOf(v);
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kNumberMagic, 4) != 0) return std::nullopt;
  return bytes.substr(4);
}

// A text's characters, and a marked number's digits.
template <typename V>
std::string_view valueText(V v) {
  if (std::optional<std::string_view> digits = markedDigits(v)) return *digits;
  return charactersOf(v);
}

// The host's text form of an SQLite value, as "+" and cast(... AS varchar) write it.
template <typename V>
std::string textForm(V v) {
  switch (typeOf(v)) {
    case SQLITE_INTEGER: return std::to_string(int64Of(v));
    case SQLITE_FLOAT: return formatNumber(doubleOf(v));
    case SQLITE_BLOB: {
      if (std::optional<std::string_view> digits = markedDigits(v)) return std::string(*digits);
      const std::string_view bytes = blobOf(v);
      return std::string(containerName(bytes.data(), static_cast<int>(bytes.size())));
    }
    case SQLITE_NULL: return {};
    default: return std::string(valueText(v));
  }
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// What the host's operators answer, into SQLite's result or into a value held for the next
// operator of a chain.
void answerNull(sqlite3_context* ctx) { sqlite3_result_null(ctx); }
void answerNull(HeldValue* out) { *out = HeldValue{}; }
void answerInt64(sqlite3_context* ctx, std::int64_t n) { sqlite3_result_int64(ctx, n); }
void answerInt64(HeldValue* out, std::int64_t n) { *out = HeldValue{SQLITE_INTEGER, n, 0, {}, 0}; }
void answerDouble(sqlite3_context* ctx, double d) { sqlite3_result_double(ctx, d); }
void answerDouble(HeldValue* out, double d) { *out = HeldValue{SQLITE_FLOAT, 0, d, {}, 0}; }
void answerText(sqlite3_context* ctx, std::string_view text, unsigned int subtype = 0) {
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (subtype) sqlite3_result_subtype(ctx, subtype);
}
void answerText(HeldValue* out, std::string_view text, unsigned int subtype = 0) {
  *out = HeldValue{SQLITE_TEXT, 0, 0, std::string(text), subtype};
}
// A failure of an operator inside a chain fails the statement with its message, through the
// guard every function runs in.
struct OperatorFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void answerError(sqlite3_context* ctx, const std::string& message) {
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}
void answerError(HeldValue*, const std::string& message) { throw OperatorFailure(message); }

template <typename Out>
void resultText(Out out, const std::string& text) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    if constexpr (std::is_same_v<Out, sqlite3_context*>) {
      return sqlite3_result_error_toobig(out);
    } else {
      throw OperatorFailure("string or blob too big");
    }
  }
  answerText(out, text);
}

void conversionError(sqlite3_context* ctx, sqlite3_value* v, std::string_view what) {
  std::string shown = sqlite3_value_type(v) == SQLITE_TEXT ? "'" + std::string(valueText(v)) + "'" : textForm(v);
  std::string message = "Cannot convert " + shown + " to " + std::string(what) + ".";
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

// A number past the host's numbers met as a statement runs: thrown where it is met, it fails
// the statement with kNumberOutOfRangeMessage through the guard every function runs in.
struct NumberOutOfRange : std::exception {
  const char* what() const noexcept override { return kNumberOutOfRangeMessage.data(); }
};

// An SQLite double as a number of the host's: an infinity is past them.
template <typename V>
double finiteDouble(V v) {
  const double d = doubleOf(v);
  if (!std::isfinite(d)) throw NumberOutOfRange();
  return d;
}

// --- Exact decimal arithmetic and dates ---------------------------------------------------------

// The number an SQLite value holds; nothing for NULL, a blob or a text that is no number.
template <typename V>
std::optional<Decimal> decimalOf(V v) {
  switch (typeOf(v)) {
    case SQLITE_INTEGER: return Decimal(static_cast<long long>(int64Of(v)));
    case SQLITE_FLOAT: return decimalFromDouble(finiteDouble(v));
    case SQLITE_TEXT: return parseDecimal(trimBlanks(valueText(v)));
    case SQLITE_BLOB: return markedDigits(v) ? parseDecimal(valueText(v)) : std::nullopt;
    default: return std::nullopt;
  }
}

// Whether a value is a long number marked as such: its text with the number's subtype, or its
// digits as a marked blob.
template <typename V>
bool isNumberText(V v) {
  return (typeOf(v) == SQLITE_TEXT && subtypeOf(v) == kNumberSubtype) || markedDigits(v);
}

// Whether a value joins as text in "+" and "-": a text that is not a marked number, or a blob
// that is none.
template <typename V>
bool joinsAsText(V v) {
  int type = typeOf(v);
  return (type == SQLITE_BLOB || type == SQLITE_TEXT) && !isNumberText(v);
}

// Whether SQLite writes the double as the text of its decimal, as the host writes the number:
// one with a fraction and no exponent in SQLite's form, which a double made from a decimal of
// at most 15 significant digits (doubleOfDecimal) is in this range. SQLite writes a whole double
// with ".0" and one past the range with an exponent ("1.0e+20").
bool writtenAsItsDecimal(double d) {
  const double size = std::fabs(d);
  return size >= 1e-4 && size < 1e15 && std::trunc(d) != d;
}

// A number from its canonical text in the most exact of SQLite's kinds: an integer, a double
// that prints and compares as the decimal, or the marked text. With `asWritten` (a "?", which
// stands where the number would be written and may be read as a text by SQLite itself), a
// double only where SQLite also writes it as the decimal's text.
template <typename Out>
void resultNumberText(Out ctx, std::string_view canonical, bool asWritten = false) {
  const char* last = canonical.data() + canonical.size();
  std::int64_t n = 0;
  if (auto [end, ec] = std::from_chars(canonical.data(), last, n); ec == std::errc() && end == last) {
    return answerInt64(ctx, n);
  }
  if (const std::optional<double> d = doubleOfDecimal(canonical); d && (!asWritten || writtenAsItsDecimal(*d))) {
    return answerDouble(ctx, *d);
  }
  answerText(ctx, canonical, kNumberSubtype);
}

template <typename Out>
void resultDecimal(Out ctx, const Decimal& d) {
  static const Decimal limit = boost::multiprecision::pow(Decimal(10), static_cast<int>(kMaxMagnitude));
  if (!boost::multiprecision::isfinite(d) || boost::multiprecision::abs(d) >= limit) throw NumberOutOfRange();
  long long n = 0;
  if (isInt64(d, n)) return answerInt64(ctx, n);
  resultNumberText(ctx, formatDecimal(d));
}

// A date, time or timestamp as its count of days or seconds, by the subtype it travels with.
template <typename V>
std::optional<Decimal> typedCount(V v, unsigned int subtype) {
  std::string_view text = valueText(v);
  if (subtype == kDateSubtype) {
    if (auto d = parseDate(text)) return Decimal(dayNumber(*d));
  } else if (subtype == kTimeSubtype) {
    if (auto t = parseTime(text)) return secondsOf(*t);
  } else if (auto ts = parseTimestamp(text)) {
    return timestampSeconds(*ts);
  }
  return std::nullopt;
}

template <typename V>
unsigned int typedSubtype(V v) {
  if (typeOf(v) != SQLITE_TEXT) return 0;
  unsigned int s = subtypeOf(v);
  return s == kDateSubtype || s == kTimeSubtype || s == kTimestampSubtype ? s : 0;
}

// A date, time or timestamp from its count. A count past the host's dates and times has none,
// and the statement fails: an answer cannot be made of a value the host cannot hold.
template <typename Out>
void resultTyped(Out ctx, const Decimal& count, unsigned int subtype) {
  std::optional<std::string> text;
  const char* kind = "timestamp";
  if (subtype == kDateSubtype) {
    kind = "date";
    if (std::optional<Date> d = dateOfDayNumber(count)) text = formatDate(*d);
  } else if (subtype == kTimeSubtype) {
    kind = "time";
    if (std::optional<Time> t = timeOfSeconds(count)) text = formatTime(*t);
  } else if (std::optional<Timestamp> ts = timestampOfSeconds(count)) {
    text = formatTimestamp(*ts);
  }
  if (!text) {
    return answerError(ctx, std::string("The ") + kind + " is out of the host's range.");
  }
  answerText(ctx, *text, subtype);
}

// date ± days, time ± seconds, timestamp ± seconds; the difference of two of a kind is a number.
// Answers false when neither side is a date, time or timestamp.
template <typename Out, typename L>
bool typedArithmetic(Out ctx, L left, sqlite3_value* right, bool subtract) {
  unsigned int a = typedSubtype(left);
  unsigned int b = typedSubtype(right);
  if (!a && !(b && !subtract)) return false;
  if (typeOf(left) == SQLITE_NULL || typeOf(right) == SQLITE_NULL) {
    answerNull(ctx);
    return true;
  }
  auto x = a ? typedCount(left, a) : decimalOf(left);
  auto y = b ? typedCount(right, b) : decimalOf(right);
  if (!x || !y) {
    answerNull(ctx);
    return true;
  }
  if (a && b) {
    if (subtract) {
      resultDecimal(ctx, *x - *y);
    } else {
      resultDecimal(ctx, *x + *y);
    }
    return true;
  }
  resultTyped(ctx, subtract ? *x - *y : *x + *y, a ? a : b);
  return true;
}

// Numbers with at most 12 places after the point, as whole counts of 10^-12 in 128 bits: exact,
// and much quicker than decimals for the prices and quantities that most data holds.
using Fixed = __int128;
constexpr int kFixedPlaces = 12;
constexpr Fixed kFixedScale = 1000000000000;

// The exact fixed-point form of a number's decimal text ("-12.5", "1e-3"), if it has one.
std::optional<Fixed> fixedOfText(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  Fixed mantissa = 0;
  int digits = 0;
  int fraction = 0;
  bool point = false;
  bool any = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c >= '0' && c <= '9') {
      any = true;
      if (mantissa != 0 || c != '0') ++digits;
      if (digits > 30) return std::nullopt;
      mantissa = mantissa * 10 + (c - '0');
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  int exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negativeExponent = text[pos++] == '-';
    size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 4) exponent = exponent * 10 + (text[pos++] - '0');
    if (pos == start) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (pos != text.size()) return std::nullopt;
  int shift = kFixedPlaces - fraction + exponent;  // the power of ten that scales the mantissa
  if (shift < 0) {
    for (; shift < 0; ++shift) {
      if (mantissa % 10 != 0) return std::nullopt;
      mantissa /= 10;
    }
  } else {
    if (digits + shift > 36) return std::nullopt;
    for (; shift > 0; --shift) mantissa *= 10;
  }
  return negative ? -mantissa : mantissa;
}

template <typename V>
std::optional<Fixed> fixedOf(V v) {
  switch (typeOf(v)) {
    case SQLITE_INTEGER: return static_cast<Fixed>(int64Of(v)) * kFixedScale;
    case SQLITE_FLOAT: {
      double d = finiteDouble(v);
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
      if (ec != std::errc()) return std::nullopt;
      return fixedOfText(std::string_view(buffer, static_cast<size_t>(end - buffer)));
    }
    case SQLITE_TEXT: return fixedOfText(trimBlanks(valueText(v)));
    case SQLITE_BLOB: return markedDigits(v) ? fixedOfText(valueText(v)) : std::nullopt;
    default: return std::nullopt;
  }
}

std::string fixedText(Fixed f) {
  bool negative = f < 0;
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-(f + 1)) + 1 : static_cast<unsigned __int128>(f);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u != 0);
  if (digits.size() <= static_cast<size_t>(kFixedPlaces)) digits.insert(0, static_cast<size_t>(kFixedPlaces) + 1 - digits.size(), '0');
  digits.insert(digits.size() - kFixedPlaces, ".");
  return (negative ? "-" : "") + digits;
}

Decimal decimalOfFixed(Fixed f) { return Decimal(fixedText(f)); }

template <typename Out>
void resultFixed(Out ctx, Fixed f) {
  if (f % kFixedScale == 0) {
    Fixed whole = f / kFixedScale;
    if (whole >= INT64_MIN && whole <= INT64_MAX) return answerInt64(ctx, static_cast<std::int64_t>(whole));
  }
  resultNumberText(ctx, *canonicalNumber(fixedText(f)));
}

// The operation on the fixed forms of both sides, when both have one and the result fits.
template <typename Out, typename L, typename Operation>
bool fixedOperation(Out ctx, L left, sqlite3_value* right, Operation operation) {
  auto x = fixedOf(left);
  if (!x) return false;
  auto y = fixedOf(right);
  if (!y) return false;
  Fixed result = 0;
  if (!operation(*x, *y, result)) return false;
  resultFixed(ctx, result);
  return true;
}

// Adds two numbers; joins the text forms when either side is text (an empty side joins as
// empty text), as the host's "+" does; moves a date, time or timestamp.
template <typename Out, typename L>
void add(Out ctx, L left, sqlite3_value* right) {
  if (typedArithmetic(ctx, left, right, false)) return;
  int a = typeOf(left);
  int b = typeOf(right);
  if (joinsAsText(left) || joinsAsText(right)) {
    resultText(ctx, textForm(left) + textForm(right));
  } else if (a == SQLITE_NULL || b == SQLITE_NULL) {
    answerNull(ctx);
  } else if (a == SQLITE_INTEGER && b == SQLITE_INTEGER) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(int64Of(left), int64Of(right), &sum)) {
      resultDecimal(ctx, *decimalOf(left) + *decimalOf(right));
    } else {
      answerInt64(ctx, sum);
    }
  } else if (!fixedOperation(ctx, left, right, [](Fixed x, Fixed y, Fixed& r) { return !__builtin_add_overflow(x, y, &r); })) {
    resultDecimal(ctx, *decimalOf(left) + *decimalOf(right));
  }
}

void addFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { add(ctx, argv[0], argv[1]); }

template <typename Out, typename L, typename Operation>
void decimalOperation(Out ctx, L left, sqlite3_value* right, Operation operation) {
  auto x = decimalOf(left);
  auto y = decimalOf(right);
  if (!x || !y) return answerNull(ctx);
  operation(*x, *y);
}

// Subtracts numbers; when either side is text, joins the texts with the trailing blanks of the
// first moved to the end ('ROBERT ' - 'JONES ' is 'ROBERTJONES' and the two blanks), as the
// host's "-" does on texts; moves a date, time or timestamp.
template <typename Out, typename L>
void subtract(Out ctx, L left, sqlite3_value* right) {
  if (typedArithmetic(ctx, left, right, true)) return;
  if (joinsAsText(left) || joinsAsText(right)) {
    std::string first = textForm(left);
    size_t kept = first.find_last_not_of(' ') + 1;  // npos + 1 is 0: all blanks
    std::string joined = first.substr(0, kept) + textForm(right);
    joined.append(first.size() - kept, ' ');
    return resultText(ctx, joined);
  }
  if (typeOf(left) == SQLITE_INTEGER && typeOf(right) == SQLITE_INTEGER) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(int64Of(left), int64Of(right), &difference)) return answerInt64(ctx, difference);
  }
  if (fixedOperation(ctx, left, right, [](Fixed x, Fixed y, Fixed& r) { return !__builtin_sub_overflow(x, y, &r); })) return;
  decimalOperation(ctx, left, right, [&](const Decimal& x, const Decimal& y) { resultDecimal(ctx, x - y); });
}

void subtractFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { subtract(ctx, argv[0], argv[1]); }

template <typename Out, typename L>
void multiply(Out ctx, L left, sqlite3_value* right) {
  if (typeOf(left) == SQLITE_INTEGER && typeOf(right) == SQLITE_INTEGER) {
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(int64Of(left), int64Of(right), &product)) return answerInt64(ctx, product);
  }
  // Exact when the product has at most 12 places after the point.
  if (fixedOperation(ctx, left, right, [](Fixed x, Fixed y, Fixed& r) {
        Fixed product = 0;
        if (__builtin_mul_overflow(x, y, &product) || product % kFixedScale != 0) return false;
        r = product / kFixedScale;
        return true;
      })) {
    return;
  }
  decimalOperation(ctx, left, right, [&](const Decimal& x, const Decimal& y) { resultDecimal(ctx, x * y); });
}

void multiplyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { multiply(ctx, argv[0], argv[1]); }

// The canonical text of the number an SQLite value holds; nothing for NULL, a blob or a text
// that is no number.
template <typename V>
std::optional<std::string> canonicalOf(V v) {
  switch (typeOf(v)) {
    case SQLITE_INTEGER: return std::to_string(int64Of(v));
    case SQLITE_FLOAT: return formatNumber(finiteDouble(v));
    case SQLITE_TEXT: return canonicalNumber(trimBlanks(valueText(v)));
    case SQLITE_BLOB: return markedDigits(v) ? std::optional<std::string>(valueText(v)) : std::nullopt;
    default: return std::nullopt;
  }
}

// Divides in whole numbers, far quicker than the decimals' own division of 400 digits.
template <typename Out, typename L>
void divide(Out ctx, L left, sqlite3_value* right) {
  if (auto x = canonicalOf(left)) {
    if (auto y = canonicalOf(right)) {
      if (*y == "0") return answerNull(ctx);
      if (auto q = combineCanonicalNumbers('/', *x, *y)) return resultNumberText(ctx, *q);
    }
  }
  decimalOperation(ctx, left, right, [&](const Decimal& x, const Decimal& y) {
    if (y == 0) return answerNull(ctx);
    resultDecimal(ctx, x / y);
  });
}

void divideFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { divide(ctx, argv[0], argv[1]); }

// SUM and AVG in exact decimals; NULLs and texts that are no number are left out. The sum is
// kept in the fixed form while every number fits it; the first that does not turns it into a
// decimal.
// SQLite's aggregate memory is aligned for 8 bytes, not for the 16 of a 128-bit number: the
// fixed sum is kept as bytes.
struct DecimalAggregate {
  unsigned char fixedBytes[sizeof(Fixed)];
  std::int64_t count;
  bool inDecimal;  // the sum went past what the fixed form holds: `sum` holds it
  Decimal sum;

  Fixed fixed() const {
    Fixed f;
    std::memcpy(&f, fixedBytes, sizeof f);
    return f;
  }
  void setFixed(Fixed f) { std::memcpy(fixedBytes, &f, sizeof f); }
};

void aggregateStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL || (type == SQLITE_BLOB && !isNumberText(argv[0]))) return;
  auto* state = static_cast<DecimalAggregate*>(sqlite3_aggregate_context(ctx, sizeof(DecimalAggregate)));
  if (!state) return sqlite3_result_error_nomem(ctx);
  if (!state->inDecimal) {
    if (auto f = fixedOf(argv[0])) {
      Fixed total = 0;
      if (!__builtin_add_overflow(state->fixed(), *f, &total)) {
        state->setFixed(total);
        ++state->count;
        return;
      }
    } else if (type == SQLITE_TEXT && !parseDecimal(trimBlanks(valueText(argv[0])))) {
      return;
    }
    new (&state->sum) Decimal(decimalOfFixed(state->fixed()));
    state->inDecimal = true;
  }
  auto d = decimalOf(argv[0]);
  if (!d) return;
  state->sum += *d;
  ++state->count;
}

template <bool average>
void aggregateFinal(sqlite3_context* ctx) {
  auto* state = static_cast<DecimalAggregate*>(sqlite3_aggregate_context(ctx, 0));
  if (!state || state->count == 0) {
    if (state && state->inDecimal) state->sum.~Decimal();
    return sqlite3_result_null(ctx);
  }
  if (!state->inDecimal) {
    if (!average && state->fixed() % kFixedScale == 0) {
      Fixed whole = state->fixed() / kFixedScale;
      if (whole >= INT64_MIN && whole <= INT64_MAX) return sqlite3_result_int64(ctx, static_cast<std::int64_t>(whole));
    }
    Decimal sum = decimalOfFixed(state->fixed());
    return resultDecimal(ctx, average ? sum / state->count : sum);
  }
  const Decimal result = average ? Decimal(state->sum / state->count) : state->sum;
  state->sum.~Decimal();
  resultDecimal(ctx, result);
}

bool anyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  }
  return false;
}

// --- The number functions, on exact values --------------------------------------------------

// A whole double as SQLite's integer where it has one.
void resultWholeDouble(sqlite3_context* ctx, double d) {
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return sqlite3_result_int64(ctx, static_cast<std::int64_t>(d));
  sqlite3_result_double(ctx, d);
}

// ROUND ( number [, places] ) half away from zero, negative places rounding before the point;
// CEIL, FLOOR, TRUNC and INT to a whole number. An integer is whole already, and a double
// stands for a decimal of at most 15 digits, whose ceiling, floor and whole part are the
// double's own; any other number is rounded by its digits.
template <Rounding rounding>
void roundingFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  long long places = 0;
  if (argc == 2) {
    auto p = decimalOf(argv[1]);
    if (!p) return sqlite3_result_null(ctx);
    if (*p > kDecimalPlaces) places = kDecimalPlaces;
    else if (*p < -kMaxMagnitude - 1) places = -kMaxMagnitude - 1;
    else places = boost::multiprecision::trunc(*p).convert_to<long long>();
  }
  int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_INTEGER && places >= 0) return sqlite3_result_value(ctx, argv[0]);
  if (type == SQLITE_FLOAT && argc == 1) {
    double d = finiteDouble(argv[0]);
    switch (rounding) {
      case Rounding::up: return resultWholeDouble(ctx, std::ceil(d));
      case Rounding::down: return resultWholeDouble(ctx, std::floor(d));
      case Rounding::towardZero: return resultWholeDouble(ctx, std::trunc(d));
      case Rounding::halfAwayFromZero: break;
    }
  }
  auto x = canonicalOf(argv[0]);
  if (!x) return sqlite3_result_null(ctx);
  auto rounded = roundCanonicalNumber(*x, places, rounding);
  if (!rounded) throw NumberOutOfRange();
  resultNumberText(ctx, *rounded);
}

void absFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: {
      std::int64_t n = sqlite3_value_int64(argv[0]);
      if (n == std::numeric_limits<std::int64_t>::min()) return resultNumberText(ctx, "9223372036854775808");
      return sqlite3_result_int64(ctx, n < 0 ? -n : n);
    }
    case SQLITE_FLOAT: return sqlite3_result_double(ctx, std::fabs(finiteDouble(argv[0])));
    default: break;
  }
  auto x = canonicalOf(argv[0]);
  if (!x) return sqlite3_result_null(ctx);
  resultNumberText(ctx, std::string_view(*x).substr((*x)[0] == '-' ? 1 : 0));
}

// SIGN: -1, 0 or 1.
void signFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: {
      std::int64_t n = sqlite3_value_int64(argv[0]);
      return sqlite3_result_int(ctx, n < 0 ? -1 : n > 0 ? 1 : 0);
    }
    case SQLITE_FLOAT: {
      double d = finiteDouble(argv[0]);
      return sqlite3_result_int(ctx, d < 0 ? -1 : d > 0 ? 1 : 0);
    }
    default: break;
  }
  auto x = canonicalOf(argv[0]);
  if (!x) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, (*x)[0] == '-' ? -1 : *x == "0" ? 0 : 1);
}

// MOD ( a, b ): the remainder of a / b with the quotient cut toward zero, as SQLite's MOD
// takes it, exactly; no answer when b is 0.
void modFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
    std::int64_t x = sqlite3_value_int64(argv[0]);
    std::int64_t y = sqlite3_value_int64(argv[1]);
    if (y == 0) return sqlite3_result_null(ctx);
    return sqlite3_result_int64(ctx, y == -1 ? 0 : x % y);
  }
  if (fixedOperation(ctx, argv[0], argv[1], [](Fixed x, Fixed y, Fixed& r) {
        if (y == 0) return false;
        r = x % y;
        return true;
      })) {
    return;
  }
  auto x = canonicalOf(argv[0]);
  auto y = canonicalOf(argv[1]);
  if (!x || !y) return sqlite3_result_null(ctx);
  auto remainder = remainderOfCanonicalNumbers(*x, *y);
  if (!remainder) return sqlite3_result_null(ctx);
  resultNumberText(ctx, *remainder);
}

void sqrtFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto x = canonicalOf(argv[0]);
  if (!x) return sqlite3_result_null(ctx);
  auto root = squareRootOfCanonicalNumber(*x);
  if (!root) return sqlite3_result_null(ctx);
  resultNumberText(ctx, *root);
}

// Logarithms and powers are irrational but for a few arguments; 60 digits carry a logarithm
// (at most 921 for the host's numbers) and an exponential up to 10^31 to the host's 16 places
// with digits to spare, far quicker than 400.
using ShortDecimal = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<60>, boost::multiprecision::et_off>;
constexpr int kShortDecimalDigits = 55;

// The number rounded to the host's places: an exact result such as LOG(1000) comes out whole.
template <typename Out, typename D>
void resultApproximate(Out ctx, const D& d, int digits) {
  if (!boost::multiprecision::isfinite(d)) throw NumberOutOfRange();
  // Below half of the last place it is 0, and no canonical number.
  if (boost::multiprecision::abs(d) < D("5e-17")) return answerInt64(ctx, 0);
  auto canonical = canonicalNumber(d.str(digits, std::ios_base::scientific));
  if (!canonical) throw NumberOutOfRange();
  auto rounded = roundCanonicalNumber(*canonical, kDecimalPlaces, Rounding::halfAwayFromZero);
  if (!rounded) throw NumberOutOfRange();
  resultNumberText(ctx, *rounded);
}

std::optional<ShortDecimal> shortDecimalOf(sqlite3_value* v) {
  auto x = canonicalOf(v);
  if (!x) return std::nullopt;
  return ShortDecimal(*x);
}

// LN, LOG (base 10, or LOG ( base, x )), LOG10 and LOG2; no answer for a number not above 0.
template <int base>
void logFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto x = shortDecimalOf(argv[argc - 1]);
  if (!x || *x <= 0) return sqlite3_result_null(ctx);
  ShortDecimal ln = boost::multiprecision::log(*x);
  if (argc == 2) {
    auto b = shortDecimalOf(argv[0]);
    if (!b || *b <= 0 || *b == 1) return sqlite3_result_null(ctx);
    return resultApproximate(ctx, ShortDecimal(ln / boost::multiprecision::log(*b)), kShortDecimalDigits);
  }
  if constexpr (base != 0) ln /= boost::multiprecision::log(ShortDecimal(base));
  resultApproximate(ctx, ln, kShortDecimalDigits);
}

// EXP; no answer past the host's numbers.
void expFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto x = canonicalOf(argv[0]);
  if (!x) return sqlite3_result_null(ctx);
  ShortDecimal shortX(*x);
  if (shortX <= 70) return resultApproximate(ctx, ShortDecimal(boost::multiprecision::exp(shortX)), kShortDecimalDigits);
  // e^921.04 is past 10^400.
  if (shortX > 922) throw NumberOutOfRange();
  resultApproximate(ctx, boost::multiprecision::exp(Decimal(*x)), 400);
}

// The larger (MAX) or smaller (MIN) of several values, and NULL when one is NULL, as SQLite's
// own; but numbers, SQLite's and the long ones marked as such, by their exact value. They come
// before texts, and texts before blobs, each by their bytes.
int rankOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return isNumberText(v) ? 1 : 2;
    default: return isNumberText(v) ? 1 : 3;
  }
}

int compareForExtreme(sqlite3_value* a, sqlite3_value* b) {
  int rankA = rankOf(a);
  int rankB = rankOf(b);
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  if (rankA == 1) {
    std::optional<std::string> x;
    std::optional<std::string> y;
    // A long double holds every integer and every double exactly, infinities too.
    if ((isNumberText(a) || isNumberText(b)) && (x = canonicalOf(a)) && (y = canonicalOf(b))) return compareCanonicalNumbers(*x, *y);
    auto wide = [](sqlite3_value* v) {
      return sqlite3_value_type(v) == SQLITE_INTEGER ? static_cast<long double>(sqlite3_value_int64(v))
                                                     : static_cast<long double>(sqlite3_value_double(v));
    };
    long double p = wide(a);
    long double q = wide(b);
    return p < q ? -1 : p > q ? 1 : 0;
  }
  const void* bytesA = rankA == 2 ? static_cast<const void*>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
  const void* bytesB = rankA == 2 ? static_cast<const void*>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
  int sizeA = sqlite3_value_bytes(a);
  int sizeB = sqlite3_value_bytes(b);
  int c = sizeA && sizeB ? std::memcmp(bytesA, bytesB, static_cast<size_t>(std::min(sizeA, sizeB))) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return sizeA < sizeB ? -1 : sizeA > sizeB ? 1 : 0;
}

template <bool largest>
void extremeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_value* best = argv[0];
  for (int i = 1; i < argc; ++i) {
    int c = compareForExtreme(argv[i], best);
    if (largest ? c > 0 : c < 0) best = argv[i];
  }
  bool marked = isNumberText(best);
  sqlite3_result_value(ctx, best);
  if (marked) sqlite3_result_subtype(ctx, kNumberSubtype);
}

void castVarchar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  resultText(ctx, textForm(argv[0]));
}

void castNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_FLOAT: finiteDouble(v); [[fallthrough]];
    case SQLITE_INTEGER: return sqlite3_result_value(ctx, v);
    case SQLITE_BLOB:
      if (isNumberText(v)) return resultNumberText(ctx, valueText(v));
      return conversionError(ctx, v, "a number");
    default: break;
  }
  std::string_view text = trimBlanks(valueText(v));
  if (text.empty()) return sqlite3_result_null(ctx);
  auto number = canonicalNumber(text);
  if (!number) return conversionError(ctx, v, "a number");
  resultNumberText(ctx, *number);
}

}  // namespace

std::optional<std::string> numberTextOf(std::string_view text) { return canonicalNumber(trimBlanks(text)); }

namespace {

// The two forms in which a value that writes a number is answered: the number itself, for
// arithmetic (kNumberOfFunction), or its canonical text, where a text is wanted or a number
// meets a text (kNumberTextFunction).
enum class NumberForm { number, text };

// A value read as the number it writes: SQLite's integer or double, a marked number, or a text
// that writes one, blanks around it aside, as every reading of a number here takes it; answered
// in `form`. A number answered as a number keeps the kind it came in (a marked number stays
// marked, so that no digit is lost), and a text that writes one becomes the most exact of
// SQLite's kinds. Any other value (a text that is no number, which "+" then joins, a date or
// time with its mark, a blob, NULL) is answered as it is.
template <NumberForm form>
void answerNumberValue(sqlite3_context* ctx, sqlite3_value* v) {
  const auto answerCanonical = [&](std::string_view canonical) {
    if constexpr (form == NumberForm::number) {
      resultNumberText(ctx, canonical);
    } else {
      sqlite3_result_text(ctx, canonical.data(), static_cast<int>(canonical.size()), SQLITE_TRANSIENT);
    }
  };
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      if constexpr (form == NumberForm::number) return sqlite3_result_value(ctx, v);
      return resultText(ctx, std::to_string(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: {
      const double d = finiteDouble(v);
      if constexpr (form == NumberForm::number) return sqlite3_result_value(ctx, v);
      return resultText(ctx, formatNumber(d));
    }
    case SQLITE_TEXT: {
      if (typedSubtype(v)) break;
      const std::string_view text = valueText(v);
      if (isNumberText(v)) {
        if constexpr (form == NumberForm::number) {
          sqlite3_result_value(ctx, v);
          return sqlite3_result_subtype(ctx, kNumberSubtype);
        }
        return answerCanonical(text);
      }
      if (isCanonicalNumber(text)) return answerCanonical(text);
      if (std::optional<std::string> number = numberTextOf(text)) return answerCanonical(*number);
      break;
    }
    case SQLITE_BLOB:
      if (isNumberText(v)) return answerCanonical(valueText(v));
      break;
    default: break;
  }
  const unsigned int subtype = typedSubtype(v);
  sqlite3_result_value(ctx, v);
  if (subtype) sqlite3_result_subtype(ctx, subtype);
}

// A number field's value in arithmetic, a number literal kept to its digits, and a value that
// meets a number in a function: the number it writes.
void numberOfFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  answerNumberValue<NumberForm::number>(ctx, argv[0]);
}

// A value where a text is wanted or where a number meets a text: the number's canonical text,
// so that numerically equal values are equal texts.
void numberTextFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  answerNumberValue<NumberForm::text>(ctx, argv[0]);
}

// A long number's canonical text as its digits in a marked blob, which no text equals.
void resultMarkedNumber(sqlite3_context* ctx, std::string_view canonical) {
  const std::string blob = encodeNumberArgument(canonical);
  sqlite3_result_blob(ctx, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
}

// A number in a column where numbers meet texts: as the number it writes, a long one as a
// marked blob, so that DISTINCT and a query joined by UNION, EXCEPT or INTERSECT keep it apart
// from the text of its digits, as they keep SQLite's integers and doubles.
void numberApartFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (markedDigits(v)) return sqlite3_result_value(ctx, v);
  std::optional<std::string> canonical;
  if (sqlite3_value_type(v) == SQLITE_TEXT && !typedSubtype(v)) {
    const std::string_view text = valueText(v);
    canonical = isNumberText(v) || isCanonicalNumber(text) ? std::optional<std::string>(text) : numberTextOf(text);
  }
  if (!canonical) return answerNumberValue<NumberForm::number>(ctx, v);
  const char* last = canonical->data() + canonical->size();
  std::int64_t n = 0;
  if (auto [end, ec] = std::from_chars(canonical->data(), last, n); ec == std::errc() && end == last) return sqlite3_result_int64(ctx, n);
  if (const std::optional<double> d = doubleOfDecimal(*canonical)) return sqlite3_result_double(ctx, *d);
  resultMarkedNumber(ctx, *canonical);
}

// A value of a place that answers numbers and texts alike (a CASE whose arms are of both): a
// long number as its digits in a marked blob, as numberApartFunction keeps it, which SQLite
// keeps wherever it keeps a row (DISTINCT, GROUP BY, a query in FROM) where it drops the marked
// text's subtype; a text, and any other value, as it is.
void numberKeptFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_subtype(v) == kNumberSubtype) return resultMarkedNumber(ctx, valueText(v));
  const unsigned int subtype = typedSubtype(v);
  sqlite3_result_value(ctx, v);
  if (subtype) sqlite3_result_subtype(ctx, subtype);
}

// A value written into a number field: a number as its canonical text (an integer as itself),
// an empty text as no value (the host keeps no empty text apart from it), anything else as it
// is. A text writes its number as the number written would be stored: one past the host's
// numbers fails the statement, and one nearer to 0 than the host's numbers reach is 0, as
// SQLite reads such a written number.
void storeNumberFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  // A number field keeps 400 significant digits (fieldNumber).
  const auto resultField = [ctx](std::string_view canonical) {
    std::optional<std::string> kept = fieldNumber(canonical);
    if (!kept) throw NumberOutOfRange();
    resultText(ctx, *kept);
  };
  switch (sqlite3_value_type(v)) {
    case SQLITE_FLOAT: return resultText(ctx, formatNumber(finiteDouble(v)));
    case SQLITE_TEXT: {
      std::string_view text = valueText(v);
      if (text.empty()) return sqlite3_result_null(ctx);
      if (isCanonicalNumber(text) && significantDigits(text) <= static_cast<size_t>(kSignificantDigits))
        return sqlite3_result_value(ctx, v);
      const std::string_view trimmed = trimBlanks(text);
      if (auto number = canonicalNumber(trimmed)) return resultField(*number);
      if (isPastHostNumbers(trimmed)) throw NumberOutOfRange();
      if (isBelowHostNumbers(trimmed)) return sqlite3_result_text(ctx, "0", 1, SQLITE_STATIC);
      return sqlite3_result_value(ctx, v);
    }
    case SQLITE_BLOB:
      if (isNumberText(v)) return resultField(valueText(v));
      return sqlite3_result_value(ctx, v);
    default: return sqlite3_result_value(ctx, v);
  }
}

// The order of two canonical texts under number order, as a number.
void numberOrderFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, compareNumberTexts(valueText(argv[0]), valueText(argv[1])));
}

// x BETWEEN lo AND hi of three canonical texts under number order, in three values, with x read
// once: false where either bound's comparison is false, unknown where one is unknown.
void numberBetweenFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const std::string_view x = valueText(argv[0]);
  bool unknown = false;
  for (int bound = 1; bound <= 2; ++bound) {
    if (sqlite3_value_type(argv[bound]) == SQLITE_NULL) {
      unknown = true;
      continue;
    }
    const int order = compareNumberTexts(x, valueText(argv[bound]));
    if (bound == 1 ? order < 0 : order > 0) return sqlite3_result_int(ctx, 0);
  }
  if (unknown) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, 1);
}

// Where a truth value meets a canonical text under number order: the number that stands to 0
// and 1 as the text stands to "0" and "1", so that the truth value, 0 or 1, is compared with it
// as it is.
void truthPlaceFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const std::string_view text = valueText(argv[0]);
  sqlite3_result_double(ctx, truthPlace(compareNumberTexts(text, "0"), compareNumberTexts(text, "1")));
}

// A bound parameter, which acts as the value it holds written in the statement: an integer as
// itself; a number bound as a double or as a marked blob (its digits) as that number, which
// where a text is wanted is its canonical text ("100000000000000000000", not SQLite's
// "1.0e+20"). A number without digits (an infinity's "?") is past the host's numbers.
void argumentFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  switch (sqlite3_value_type(v)) {
    case SQLITE_FLOAT: {
      const double d = finiteDouble(v);
      if (writtenAsItsDecimal(d)) return sqlite3_result_value(ctx, v);
      return resultNumberText(ctx, formatNumber(d), true);
    }
    case SQLITE_BLOB: {
      const int size = sqlite3_value_bytes(v);
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
      if (size >= 4 && std::memcmp(bytes, kNumberMagic, 4) == 0) {
        const std::string_view digits(bytes + 4, static_cast<size_t>(size - 4));
        if (!isCanonicalNumber(digits)) throw NumberOutOfRange();
        return resultNumberText(ctx, digits, true);
      }
      break;
    }
    default: break;
  }
  sqlite3_result_value(ctx, v);
}

template <typename Convert>
void castDateTime(sqlite3_context* ctx, sqlite3_value* v, std::string_view what, unsigned int subtype, Convert convert) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(v) != SQLITE_TEXT) return conversionError(ctx, v, what);
  std::string_view text = trimBlanks(valueText(v));
  if (text.empty()) return sqlite3_result_null(ctx);
  std::optional<std::string> converted = convert(text);
  if (!converted) return conversionError(ctx, v, what);
  resultText(ctx, *converted);
  sqlite3_result_subtype(ctx, subtype);
}

void castDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  castDateTime(ctx, argv[0], "a date", kDateSubtype, [](std::string_view text) -> std::optional<std::string> {
    if (auto d = parseDate(text)) return formatDate(*d);
    if (auto ts = parseTimestamp(text)) return formatDate(ts->date);
    return std::nullopt;
  });
}

void castTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
  castDateTime(ctx, argv[0], "a time", kTimeSubtype, [](std::string_view text) -> std::optional<std::string> {
    if (auto t = parseTime(text)) return formatTime(*t);
    if (auto ts = parseTimestamp(text)) return formatTime(ts->time);
    return std::nullopt;
  });
}

void castTimestamp(sqlite3_context* ctx, int, sqlite3_value** argv) {
  castDateTime(ctx, argv[0], "a timestamp", kTimestampSubtype, [](std::string_view text) -> std::optional<std::string> {
    if (auto ts = parseTimestamp(text)) return formatTimestamp(*ts);
    return std::nullopt;
  });
}

// upper() and lower() for every letter. A short ASCII text, as a find compares one in every
// record, changes case in place of a copy on the stack.
void changeCase(sqlite3_context* ctx, sqlite3_value* v, bool upper) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const std::string_view text = valueText(v);
  char shortText[128];
  if (text.size() <= sizeof shortText) {
    const char from = upper ? 'a' : 'A';
    size_t k = 0;
    for (; k < text.size(); ++k) {
      const char c = text[k];
      if (static_cast<unsigned char>(c) >= 0x80) break;
      shortText[k] = c >= from && c <= from + 25 ? static_cast<char>(c ^ 0x20) : c;
    }
    if (k == text.size()) {
      return sqlite3_result_text(ctx, shortText, static_cast<int>(k), SQLITE_TRANSIENT);
    }
  }
  resultText(ctx, detail::changeCase(text, upper));
}

void upperFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { changeCase(ctx, argv[0], true); }
void lowerFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { changeCase(ctx, argv[0], false); }

struct PatternElement {
  enum Kind { one, any, literal } kind;
  char32_t c;
};

bool likeMatch(const std::vector<PatternElement>& pattern, const std::u32string& text) {
  size_t p = 0;
  size_t t = 0;
  size_t starP = std::string::npos;
  size_t starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p].kind == PatternElement::any) {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() &&
               (pattern[p].kind == PatternElement::one || pattern[p].c == text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p].kind == PatternElement::any) ++p;
  return p == pattern.size();
}

// X LIKE Y [ESCAPE Z] arrives as like(Y, X [, Z]); upper and lower case differ, as on the host.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  }
  std::u32string pattern = decodeUtf8(valueText(argv[0]));
  std::u32string text = decodeUtf8(valueText(argv[1]));
  char32_t escape = 0;
  bool hasEscape = false;
  if (argc == 3) {
    std::u32string e = decodeUtf8(valueText(argv[2]));
    if (e.size() != 1) {
      sqlite3_result_error(ctx, "ESCAPE needs a single character.", -1);
      return;
    }
    escape = e[0];
    hasEscape = true;
  }
  std::vector<PatternElement> elements;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char32_t c = pattern[i];
    if (hasEscape && c == escape && i + 1 < pattern.size()) {
      elements.push_back({PatternElement::literal, pattern[++i]});
    } else if (c == U'%') {
      elements.push_back({PatternElement::any, c});
    } else if (c == U'_') {
      elements.push_back({PatternElement::one, c});
    } else {
      elements.push_back({PatternElement::literal, c});
    }
  }
  sqlite3_result_int(ctx, likeMatch(elements, text) ? 1 : 0);
}

// --- The host's own functions -------------------------------------------------------------------

std::u32string textOf(sqlite3_value* v) { return decodeUtf8(textForm(v)); }

// A count argument: whole, at least 0.
size_t countOf(sqlite3_value* v) {
  auto d = decimalOf(v);
  if (!d || *d < 0) return 0;
  if (*d > Decimal(1000000)) return 1000000;
  return boost::multiprecision::trunc(*d).convert_to<size_t>();
}

template <bool fromLeft>
void sideFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::u32string text = textOf(argv[0]);
  size_t n = std::min(countOf(argv[1]), text.size());
  resultText(ctx, encodeUtf8(fromLeft ? std::u32string_view(text).substr(0, n) : std::u32string_view(text).substr(text.size() - n)));
}

void strvalFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return resultText(ctx, {});
  resultText(ctx, textForm(argv[0]));
}

// NUMVAL: a text as the number it writes, every digit kept, as cast() keeps them.
void numvalFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_FLOAT: finiteDouble(argv[0]); [[fallthrough]];
    case SQLITE_INTEGER: return sqlite3_result_value(ctx, argv[0]);
    default: break;
  }
  auto number = canonicalOf(argv[0]);
  if (!number) return conversionError(ctx, argv[0], "a number");
  resultNumberText(ctx, *number);
}

void chrFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = decimalOf(argv[0]);
  if (!d || *d < 1 || *d > 0x10FFFF) return sqlite3_result_null(ctx);
  resultText(ctx, encodeUtf8(std::u32string(1, boost::multiprecision::trunc(*d).convert_to<char32_t>())));
}

void spaceFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  resultText(ctx, std::string(countOf(argv[0]), ' '));
}

void piFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, 3.141592653589793); }

// DEG and DEGREES: an angle in radians in degrees; RADIANS: one in degrees in radians. An angle
// past a double's range is the decimal times the double's factor.
template <bool toDegrees>
void angleFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = decimalOf(argv[0]);
  if (!d) return sqlite3_result_null(ctx);
  constexpr double kFactor = toDegrees ? 180.0 / 3.141592653589793 : 3.141592653589793 / 180.0;
  double angle = d->convert_to<double>() * kFactor;
  if (!std::isfinite(angle)) return resultDecimal(ctx, *d * decimalFromDouble(kFactor));
  resultDecimal(ctx, decimalFromDouble(angle));
}

// x ^ y, x ** y and POWER ( x, y ): exact for whole exponents; no answer for 0 to a negative
// power or a negative number to a fractional one.
template <typename Out, typename L>
void raise(Out ctx, L left, sqlite3_value* right) {
  decimalOperation(ctx, left, right, [&](const Decimal& x, const Decimal& y) {
    long long n = 0;
    if (isInt64(y, n) && n >= -1000 && n <= 1000) {
      if (x == 0 && n < 0) return answerNull(ctx);
      return resultDecimal(ctx, boost::multiprecision::pow(x, static_cast<int>(n)));
    }
    if (x < 0 || (x == 0 && y < 0)) return answerNull(ctx);
    if (x == 0) return answerInt64(ctx, 0);
    auto shortOf = [](const Decimal& d) { return ShortDecimal(d.str(kShortDecimalDigits + 5, std::ios_base::scientific)); };
    // x^y = e^(y ln x): below e^-40 it rounds to 0, past e^921.04 it is past 10^400, and past
    // e^69 (10^30) 60 digits no longer reach the 16th place.
    const ShortDecimal power = shortOf(y) * boost::multiprecision::log(shortOf(x));
    if (power < -40) return answerInt64(ctx, 0);
    if (power > 922) throw NumberOutOfRange();
    if (power > 69) return resultApproximate(ctx, Decimal(boost::multiprecision::exp(y * boost::multiprecision::log(x))), 400);
    resultApproximate(ctx, ShortDecimal(boost::multiprecision::exp(power)), kShortDecimalDigits);
  });
}

void powerFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { raise(ctx, argv[0], argv[1]); }

// One operator of a chain, by its sign, on the value so far and the next operand.
template <typename Out, typename L>
void chainStep(Out out, char sign, L left, sqlite3_value* right) {
  switch (sign) {
    case '+': return add(out, left, right);
    case '-': return subtract(out, left, right);
    case '*': return multiply(out, left, right);
    case '/': return divide(out, left, right);
    default: return raise(out, left, right);
  }
}

// kChainFunction(signs, a, b, c, ...): a chain of the host's operators, ((a op b) op c) ...,
// each op by its sign in `signs` ("+", "-", "*", "/", "^"), each step answered as the
// operator's own function answers it (dates, times and long numbers keep their marks), in one
// call however long the chain.
void chainFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const std::string_view signs = charactersOf(argv[0]);
  if (argc < 3 || signs.size() != static_cast<size_t>(argc - 2)) {
    return answerError(ctx, "The chain of operators does not match its operands.");
  }
  if (signs.size() == 1) return chainStep(ctx, signs[0], argv[1], argv[2]);
  HeldValue value;
  chainStep(&value, signs[0], argv[1], argv[2]);
  for (size_t k = 1; k + 1 < signs.size(); ++k) {
    HeldValue next;
    chainStep(&next, signs[k], static_cast<const HeldValue*>(&value), argv[k + 2]);
    value = std::move(next);
  }
  chainStep(ctx, signs.back(), static_cast<const HeldValue*>(&value), argv[argc - 1]);
}

// STRVAL of a truth value (a comparison, AND, OR, NOT, ...): 'True' or 'False'.
void strvalTruthFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return resultText(ctx, {});
  resultText(ctx, sqlite3_value_int64(argv[0]) != 0 ? "True" : "False");
}

// The rows FETCH FIRST n PERCENT keeps of a result of `count` rows: n percent, rounded up.
void percentRowsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto count = decimalOf(argv[0]);
  auto percent = decimalOf(argv[1]);
  if (!count || !percent || *percent <= 0) return sqlite3_result_int64(ctx, 0);
  Decimal rows = boost::multiprecision::ceil(*count * std::min(*percent, Decimal(100)) / 100);
  sqlite3_result_int64(ctx, rows.convert_to<long long>());
}

// A count of rows of OFFSET or FETCH FIRST bound as "?", in any of SQLite's kinds, with the
// RowCount its clause takes and the message for one it does not. A whole count is the integer
// SQLite's LIMIT and OFFSET take, one past their range the largest (every row kept, or as an
// offset none); a percentage is the number.
void rowCountFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto kind = static_cast<RowCount>(sqlite3_value_int(argv[1]));
  auto n = canonicalOf(argv[0]);
  if (!n || !isRowCount(*n, kind)) {
    std::string message = std::string(kRefusedFormMark) + std::string(valueText(argv[2]));
    return sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
  }
  if (kind == RowCount::percent) return resultNumberText(ctx, *n);
  std::int64_t whole = std::numeric_limits<std::int64_t>::max();
  std::from_chars(n->data(), n->data() + n->size(), whole);  // past 64 bits it stays the largest
  sqlite3_result_int64(ctx, whole);
}

void userFunction(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, "Admin"); }

// The date and time parts a value holds: from a date, time or timestamp text.
struct Parts {
  std::optional<Date> date;
  std::optional<Time> time;
};

Parts partsOf(sqlite3_value* v) {
  Parts parts;
  if (sqlite3_value_type(v) != SQLITE_TEXT) return parts;
  std::string_view text = trimBlanks(valueText(v));
  if (auto ts = parseTimestamp(text)) {
    parts.date = ts->date;
    if (text.find(':') != std::string_view::npos) parts.time = ts->time;
  } else if (auto t = parseTime(text)) {
    parts.time = *t;
  }
  return parts;
}

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

enum class Part { year, month, day, hour, minute, second, dayName, monthName, dayOfWeek };

template <Part part>
void partFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Parts p = partsOf(argv[0]);
  constexpr bool needsDate = part == Part::year || part == Part::month || part == Part::day || part == Part::dayName ||
                             part == Part::monthName || part == Part::dayOfWeek;
  if (needsDate ? !p.date : !p.time) return sqlite3_result_null(ctx);
  switch (part) {
    case Part::year: return sqlite3_result_int(ctx, p.date->year);
    case Part::month: return sqlite3_result_int(ctx, p.date->month);
    case Part::day: return sqlite3_result_int(ctx, p.date->day);
    case Part::hour: return sqlite3_result_int(ctx, p.time->hour);
    case Part::minute: return sqlite3_result_int(ctx, p.time->minute);
    case Part::second:
      if (p.time->microsecond == 0) return sqlite3_result_int(ctx, p.time->second);
      return resultDecimal(ctx, Decimal(p.time->second) + Decimal(p.time->microsecond) / 1000000);
    case Part::dayName: return resultText(ctx, kDayNames[dayOfWeek(*p.date) - 1]);
    case Part::monthName: return resultText(ctx, kMonthNames[p.date->month - 1]);
    case Part::dayOfWeek: return sqlite3_result_int(ctx, dayOfWeek(*p.date));
  }
}

Timestamp clockNow(sqlite3_context* ctx) {
  const auto* clock = static_cast<const std::function<Timestamp()>*>(sqlite3_user_data(ctx));
  if (clock && *clock) return (*clock)();
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, {local.tm_hour, local.tm_min, local.tm_sec, 0}};
}

void currentDate(sqlite3_context* ctx, int, sqlite3_value**) {
  resultText(ctx, formatDate(clockNow(ctx).date));
  sqlite3_result_subtype(ctx, kDateSubtype);
}

// TIMEVAL: the time of day as text, not marked as a time.
void timevalFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  Time t = clockNow(ctx).time;
  t.microsecond = 0;
  resultText(ctx, formatTime(t));
}

void currentTime(sqlite3_context* ctx, int, sqlite3_value**) {
  Time t = clockNow(ctx).time;
  t.microsecond = 0;
  resultText(ctx, formatTime(t));
  sqlite3_result_subtype(ctx, kTimeSubtype);
}

void currentTimestamp(sqlite3_context* ctx, int, sqlite3_value**) {
  Timestamp ts = clockNow(ctx);
  ts.time.microsecond = 0;
  resultText(ctx, formatTimestamp(ts));
  sqlite3_result_subtype(ctx, kTimestampSubtype);
}

struct FunctionEntry {
  const char* name;
  int args;
  void (*function)(sqlite3_context*, int, sqlite3_value**);
};

// Runs a function called by SQLite. No exception may cross SQLite, which would be left in the
// middle of its statement: running out of memory fails the statement with SQLite's own
// out-of-memory error, any other failure with its text.
template <auto function, typename... Arguments>
void guarded(sqlite3_context* ctx, Arguments... arguments) {
  try {
    function(ctx, arguments...);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// The function of the table entry that is the call's user data.
void callEntry(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  static_cast<const FunctionEntry*>(sqlite3_user_data(ctx))->function(ctx, argc, argv);
}

}  // namespace

std::string_view castFunction(FieldType type) {
  switch (type) {
    case FieldType::text: return "ryx_cast_varchar";
    case FieldType::number: return "ryx_cast_numeric";
    case FieldType::date: return "ryx_cast_date";
    case FieldType::time: return "ryx_cast_time";
    case FieldType::timestamp: return "ryx_cast_timestamp";
    case FieldType::container: break;
  }
  return {};
}

bool installSqlFunctions(sqlite3* db) { return installSqlFunctions(db, nullptr); }

bool installSqlFunctions(sqlite3* db, const std::function<Timestamp()>* clock) {
  static const FunctionEntry kFunctions[] = {
      {"ryx_add", 2, addFunction},
      {"ryx_sub", 2, subtractFunction},
      {"ryx_mul", 2, multiplyFunction},
      {"ryx_div", 2, divideFunction},
      {"round", 1, roundingFunction<Rounding::halfAwayFromZero>},
      {"round", 2, roundingFunction<Rounding::halfAwayFromZero>},
      {"ceil", 1, roundingFunction<Rounding::up>},
      {"ceiling", 1, roundingFunction<Rounding::up>},
      {"floor", 1, roundingFunction<Rounding::down>},
      {"trunc", 1, roundingFunction<Rounding::towardZero>},
      {"int", 1, roundingFunction<Rounding::towardZero>},
      {"abs", 1, absFunction},
      {"sign", 1, signFunction},
      {"mod", 2, modFunction},
      {"sqrt", 1, sqrtFunction},
      {"exp", 1, expFunction},
      {"ln", 1, logFunction<0>},
      {"log", 1, logFunction<10>},
      {"log", 2, logFunction<10>},
      {"log10", 1, logFunction<10>},
      {"log2", 1, logFunction<2>},
      {"power", 2, powerFunction},
      {"pow", 2, powerFunction},
      {"ryx_left", 2, sideFunction<true>},
      {"ryx_right", 2, sideFunction<false>},
      {"strval", 1, strvalFunction},
      {"numval", 1, numvalFunction},
      {"dateval", 1, castDate},
      {"timestampval", 1, castTimestamp},
      {"chr", 1, chrFunction},
      {"space", 1, spaceFunction},
      {"year", 1, partFunction<Part::year>},
      {"month", 1, partFunction<Part::month>},
      {"day", 1, partFunction<Part::day>},
      {"hour", 1, partFunction<Part::hour>},
      {"minute", 1, partFunction<Part::minute>},
      {"second", 1, partFunction<Part::second>},
      {"dayname", 1, partFunction<Part::dayName>},
      {"monthname", 1, partFunction<Part::monthName>},
      {"dayofweek", 1, partFunction<Part::dayOfWeek>},
      {"pi", 0, piFunction},
      {"deg", 1, angleFunction<true>},
      {"degrees", 1, angleFunction<true>},
      {"radians", 1, angleFunction<false>},
      {kPowerFunction.data(), 2, powerFunction},
      {kChainFunction.data(), -1, chainFunction},
      {"ryx_strval_truth", 1, strvalTruthFunction},
      {kPercentRowsFunction.data(), 2, percentRowsFunction},
      {kRowCountFunction.data(), 3, rowCountFunction},
      {kNumberOfFunction.data(), 1, numberOfFunction},
      {kStoreNumberFunction.data(), 1, storeNumberFunction},
      {kNumberTextFunction.data(), 1, numberTextFunction},
      {kNumberApartFunction.data(), 1, numberApartFunction},
      {kNumberKeptFunction.data(), 1, numberKeptFunction},
      {kNumberOrderFunction.data(), 2, numberOrderFunction},
      {kNumberBetweenFunction.data(), 3, numberBetweenFunction},
      {kTruthPlaceFunction.data(), 1, truthPlaceFunction},
      {kArgumentFunction.data(), 1, argumentFunction},
      {"ryx_cast_varchar", 1, castVarchar},
      {"ryx_cast_numeric", 1, castNumeric},
      {"ryx_cast_date", 1, castDate},
      {"ryx_cast_time", 1, castTime},
      {"ryx_cast_timestamp", 1, castTimestamp},
      {"upper", 1, upperFunction},
      {"lower", 1, lowerFunction},
      {"like", 2, likeFunction},
      {"like", 3, likeFunction},
  };
  for (const auto& f : kFunctions) {
    if (sqlite3_create_function(db, f.name, f.args, kFunctionFlags, const_cast<FunctionEntry*>(&f), guarded<callEntry>, nullptr,
                                nullptr) != SQLITE_OK) {
      return false;
    }
  }
  // The scalar MAX and MIN take two values or more; with one value SQLite's aggregates answer,
  // which a function of any number of values would hide.
  for (int args = 2; args <= sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, -1); ++args) {
    if (sqlite3_create_function(db, "max", args, kFunctionFlags, nullptr, guarded<extremeFunction<true>>, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(db, "min", args, kFunctionFlags, nullptr, guarded<extremeFunction<false>>, nullptr, nullptr) != SQLITE_OK) {
      return false;
    }
  }
  for (const char* name : {"sum", "avg"}) {
    void (*final)(sqlite3_context*) = guarded<aggregateFinal<false>>;
    if (name[0] == 'a') final = guarded<aggregateFinal<true>>;
    if (sqlite3_create_function(db, name, 1, kFunctionFlags, nullptr, nullptr, guarded<aggregateStep>, final) != SQLITE_OK) {
      return false;
    }
  }
  auto compareNumbers = [](void*, int na, const void* a, int nb, const void* b) {
    const std::string_view x(static_cast<const char*>(a), static_cast<size_t>(na));
    const std::string_view y(static_cast<const char*>(b), static_cast<size_t>(nb));
    // A collation has no way to fail: without the memory to read the numbers, the texts'
    // bytes still give an order.
    try {
      return compareNumberTexts(x, y);
    } catch (const std::bad_alloc&) {
      return x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
    }
  };
  if (sqlite3_create_collation_v2(db, kNumberCollation.data(), SQLITE_UTF8, nullptr, compareNumbers, nullptr) != SQLITE_OK) {
    return false;
  }
  // The clock's functions answer differently from call to call: not deterministic.
  static const FunctionEntry kClockFunctions[] = {
      {"ryx_current_date", 0, guarded<currentDate>},
      {"ryx_current_time", 0, guarded<currentTime>},
      {"ryx_timeval", 0, guarded<timevalFunction>},
      {"ryx_current_timestamp", 0, guarded<currentTimestamp>},
      {"ryx_username", 0, guarded<userFunction>},
  };
  for (const auto& f : kClockFunctions) {
    if (sqlite3_create_function(db, f.name, f.args, SQLITE_UTF8, const_cast<std::function<Timestamp()>*>(clock), f.function,
                                nullptr, nullptr) != SQLITE_OK) {
      return false;
    }
  }
  return true;
}

std::string encodeNumberArgument(std::string_view canonical) {
  std::string blob(kNumberMagic, sizeof kNumberMagic);
  blob += canonical;
  return blob;
}

bool isNumberResult(sqlite3_value* v) { return isNumberText(v); }

std::string_view numberResultText(sqlite3_value* v) { return valueText(v); }

bool isRowCount(std::string_view canonical, RowCount kind) {
  if (canonical[0] == '-' || canonical == "0") return kind == RowCount::offset && canonical == "0";
  return kind == RowCount::percent || canonical.find('.') == std::string_view::npos;
}

int compareNumberTexts(std::string_view a, std::string_view b) {
  if (isCanonicalNumber(a) && isCanonicalNumber(b)) return compareCanonicalNumbers(a, b);
  std::optional<std::string> x = canonicalNumber(trimBlanks(a));
  std::optional<std::string> y = canonicalNumber(trimBlanks(b));
  if (x && y) return compareCanonicalNumbers(*x, *y);
  if (x || y) return x ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string encodeContainer(std::string_view name, std::string_view bytes) {
  std::string blob(kContainerMagic, sizeof kContainerMagic);
  auto length = static_cast<std::uint32_t>(name.size());
  for (int i = 0; i < 4; ++i) blob += static_cast<char>((length >> (8 * i)) & 0xFF);
  blob += name;
  blob += bytes;
  return blob;
}

namespace {

// The length of the name of an encoded container, or nothing for a plain blob.
std::optional<size_t> encodedNameLength(const void* blob, int size) {
  if (!blob || size < 8 || std::memcmp(blob, kContainerMagic, 4) != 0) return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(blob);
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(bytes[4 + i]) << (8 * i);
  if (length > static_cast<std::uint32_t>(size - 8)) return std::nullopt;
  return length;
}

}  // namespace

Value decodeContainer(const void* blob, int size) {
  const auto* bytes = static_cast<const char*>(blob);
  if (auto length = encodedNameLength(blob, size)) {
    return Value::binary(std::string(bytes + 8, *length), std::string(bytes + 8 + *length, static_cast<size_t>(size) - 8 - *length));
  }
  return Value::binary({}, bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string());
}

std::string_view containerName(const void* blob, int size) {
  if (auto length = encodedNameLength(blob, size)) return std::string_view(static_cast<const char*>(blob) + 8, *length);
  return {};
}

}  // namespace hostdb::detail

// The host's SQL functions on SQLite: "+", the casts, upper, lower and a case-sensitive LIKE.
#include "db/SqlFunctions.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace hostdb::detail {

namespace {

constexpr char kContainerMagic[4] = {'R', 'Y', 'X', 'C'};
constexpr int kFunctionFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

std::string_view valueText(sqlite3_value* v) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// The host's text form of an SQLite value, as "+" and cast(... AS varchar) write it.
std::string textForm(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return formatNumber(sqlite3_value_double(v));
    case SQLITE_BLOB: return std::string(containerName(sqlite3_value_blob(v), sqlite3_value_bytes(v)));
    case SQLITE_NULL: return {};
    default: return std::string(valueText(v));
  }
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void resultText(sqlite3_context* ctx, const std::string& text) {
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void conversionError(sqlite3_context* ctx, sqlite3_value* v, std::string_view what) {
  std::string shown = sqlite3_value_type(v) == SQLITE_TEXT ? "'" + std::string(valueText(v)) + "'" : textForm(v);
  std::string message = "Cannot convert " + shown + " to " + std::string(what) + ".";
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

// Adds two numbers; joins the text forms when either side is text (an empty side joins as
// empty text), as the host's "+" does.
void addFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int a = sqlite3_value_type(argv[0]);
  int b = sqlite3_value_type(argv[1]);
  if (a == SQLITE_TEXT || a == SQLITE_BLOB || b == SQLITE_TEXT || b == SQLITE_BLOB) {
    resultText(ctx, textForm(argv[0]) + textForm(argv[1]));
  } else if (a == SQLITE_NULL || b == SQLITE_NULL) {
    sqlite3_result_null(ctx);
  } else if (a == SQLITE_INTEGER && b == SQLITE_INTEGER) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum)) {
      sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
    } else {
      sqlite3_result_int64(ctx, sum);
    }
  } else {
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
  }
}

void castVarchar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  resultText(ctx, textForm(argv[0]));
}

void castNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_result_value(ctx, v);
    case SQLITE_BLOB: return conversionError(ctx, v, "a number");
    default: break;
  }
  std::string_view text = trimBlanks(valueText(v));
  if (text.empty()) return sqlite3_result_null(ctx);
  auto number = Value::numberFromText(text);
  if (!number) return conversionError(ctx, v, "a number");
  const std::string& digits = number->textPart();
  if (digits.find_first_of(".e") == std::string::npos && digits.size() <= 18) {
    sqlite3_result_int64(ctx, std::stoll(digits));
  } else {
    sqlite3_result_double(ctx, number->asDouble());
  }
}

template <typename Convert>
void castDateTime(sqlite3_context* ctx, sqlite3_value* v, std::string_view what, Convert convert) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(v) != SQLITE_TEXT) return conversionError(ctx, v, what);
  std::string_view text = trimBlanks(valueText(v));
  if (text.empty()) return sqlite3_result_null(ctx);
  std::optional<std::string> converted = convert(text);
  if (!converted) return conversionError(ctx, v, what);
  resultText(ctx, *converted);
}

void castDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  castDateTime(ctx, argv[0], "a date", [](std::string_view text) -> std::optional<std::string> {
    if (auto d = parseDate(text)) return formatDate(*d);
    if (auto ts = parseTimestamp(text)) return formatDate(ts->date);
    return std::nullopt;
  });
}

void castTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
  castDateTime(ctx, argv[0], "a time", [](std::string_view text) -> std::optional<std::string> {
    if (auto t = parseTime(text)) return formatTime(*t);
    if (auto ts = parseTimestamp(text)) return formatTime(ts->time);
    return std::nullopt;
  });
}

void castTimestamp(sqlite3_context* ctx, int, sqlite3_value** argv) {
  castDateTime(ctx, argv[0], "a timestamp", [](std::string_view text) -> std::optional<std::string> {
    if (auto ts = parseTimestamp(text)) return formatTimestamp(*ts);
    return std::nullopt;
  });
}

bool isAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// upper() and lower() for every letter, by the root locale's rules (no locale of the machine).
void changeCase(sqlite3_context* ctx, sqlite3_value* v, bool upper) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::string_view text = valueText(v);
  std::string out;
  if (isAscii(text)) {
    out.assign(text);
    for (char& c : out) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (upper) {
      u.toUpper(icu::Locale::getRoot());
    } else {
      u.toLower(icu::Locale::getRoot());
    }
    u.toUTF8String(out);
  }
  resultText(ctx, out);
}

void upperFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { changeCase(ctx, argv[0], true); }
void lowerFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { changeCase(ctx, argv[0], false); }

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= s.size())) {
      out.push_back(c);
      ++i;
      continue;
    }
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (cc & 0x3F);
    }
    if (!valid) {
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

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

struct FunctionEntry {
  const char* name;
  int args;
  void (*function)(sqlite3_context*, int, sqlite3_value**);
};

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

bool installSqlFunctions(sqlite3* db) {
  static const FunctionEntry kFunctions[] = {
      {"ryx_add", 2, addFunction},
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
    if (sqlite3_create_function(db, f.name, f.args, kFunctionFlags, nullptr, f.function, nullptr, nullptr) != SQLITE_OK) {
      return false;
    }
  }
  return true;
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

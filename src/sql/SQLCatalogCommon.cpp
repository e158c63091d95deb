#include <algorithm>
#include <new>
#include <optional>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/EnvEvaluate.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"
#include "sql/SQLExecute.h"
#include "sql/SQLLiterals.h"

bool sqlSameName(const ucstring& a, const ucstring& b) {
  // Names of ASCII alone, the usual ones, are compared in place.
  if (stringIsASCII(a) && stringIsASCII(b)) {
    if (a.size() != b.size()) return false;
    const auto upper = [](unichar unit) {
      return unit >= u'a' && unit <= u'z' ? static_cast<unichar>(unit - 32) : unit;
    };
    for (std::size_t i = 0; i < a.size(); ++i)
      if (upper(a[i]) != upper(b[i])) return false;
    return true;
  }
  return sqlNameKey(a) == sqlNameKey(b);
}

bool sqlListHoldsName(const ucstringlist& names, const ucstring& name) {
  for (const ucstring& item : names)
    if (sqlSameName(item, name)) return true;
  return false;
}

ucstring sqlNameKey(const ucstring& name) { return stringUpperCaseUnicode(name); }

SQLFieldLineNamed::SQLFieldLineNamed(const ucstring& name)
    : folded_(name, u'='), key_(sqlNameKey(name)), ascii_(stringIsASCII(name)) {}

namespace {

// A "Name=Type" line's name: its text before the first "=", if it has one.
std::optional<ucstring_view> lineName(const ucstring& line) {
  const std::size_t at = line.find(u'=');
  if (at == ucstring::npos) return std::nullopt;
  return ucstring_view(line).substr(0, at);
}

}  // namespace

bool SQLFieldLineNamed::operator()(const ucstring& line) const {
  const std::optional<ucstring_view> name = lineName(line);
  return name ? nameMatches(*name) : key_.empty();
}

bool SQLFieldLineNamed::nameWritten(ucstring_view name) const { return folded_.nameMatches(name); }

bool SQLFieldLineNamed::nameMatches(ucstring_view name) const {
  // Equal with a-z folded is equal by the host's upper() too.
  if (folded_.nameMatches(name)) return true;
  const ucstring_view trimmed = stringTrimView(name);
  if (ascii_ && stringIsASCII(trimmed)) return false;
  return sqlNameKey(ucstring(trimmed)) == key_;
}

ucstringlist::const_iterator sqlFieldLine(const ucstringlist& lines, const ucstring& name) {
  return SQLFieldLineNamed(name).firstNamed(lines.begin(), lines.end(), lineName);
}

namespace SQLCatalogInternal {


ucstring sqlNameLiteral(const ucstring& name) { return sqlEscapeString(name); }

ucstring sqlFoldedEquals(const char16_t* column, const ucstring& name, bool spaced) {
  return StrCat(u"upper(\"") + column + (spaced ? u"\") = upper('" : u"\")=upper('") +
         sqlNameLiteral(name) + u"')";
}

ucstring valueForName(const ucstringlist& items, const ucstring& name) {
  const auto item = sqlFieldLine(items, name);
  return item == items.end() ? ucstring() : stringValue(*item, u'=');
}

namespace {

// The answer the open call scope holds for the request, copied out; false when it holds none.
bool answeredBefore(CatalogMemo::Shape shape, const ucstring& file, const ucstring& request,
                    ucstring* error, ucstring* text, ucstringlist* lines) {
  CatalogMemo* memo = openCatalogMemo();
  if (!memo) return false;
  const auto found = memo->answers.find(std::forward_as_tuple(shape, file, request));
  if (found == memo->answers.end()) return false;
  *error = found->second.error;
  if (text) *text = found->second.text;
  if (lines) *lines = found->second.lines;
  return true;
}

// Kept for the rest of the call, when a scope is open.
void remember(CatalogMemo::Shape shape, const ucstring& file, const ucstring& request,
              const ucstring& error, const ucstring* text, const ucstringlist* lines) {
  CatalogMemo* memo = openCatalogMemo();
  if (!memo) return;
  CatalogAnswer& answer = memo->answers[{shape, file, request}];
  answer.error = error;
  if (text) answer.text = *text;
  if (lines) answer.lines = *lines;
}

}  // namespace

const ucstringlist* catalogLinesKnown(const ucstring& fileName, const ucstring& statement) {
  CatalogMemo* memo = openCatalogMemo();
  if (!memo) return nullptr;
  const auto found =
      memo->answers.find(std::forward_as_tuple(CatalogMemo::Shape::Lines, fileName, statement));
  if (found == memo->answers.end() || !found->second.error.empty()) return nullptr;
  return &found->second.lines;
}

std::optional<bool> tableCheckKnown(const ucstring& fileName, const ucstring& table) {
  CatalogMemo* memo = openCatalogMemo();
  if (!memo) return std::nullopt;
  for (const CatalogMemo::TableCheck& check : memo->tableChecks)
    if (check.table == table && check.file == fileName) return check.exists;
  return std::nullopt;
}

void rememberTableCheck(const ucstring& fileName, const ucstring& table, bool exists) {
  if (CatalogMemo* memo = openCatalogMemo())
    memo->tableChecks.push_back({fileName, table, exists});
}

ucstring catalogQuery(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, ucstringlist* rows) {
  ucstring error;
  if (answeredBefore(CatalogMemo::Shape::Lines, fileName, statement, &error, nullptr, rows))
    return error;
  fmx::DataVectAutoPtr noParameters;
  error = sqlExecuteSQL(environment, fileName, statement, *noParameters, rows, u',', u'\r',
                        /*executeNow=*/true, false, nullptr, nullptr);
  remember(CatalogMemo::Shape::Lines, fileName, statement, error, nullptr, rows);
  return error;
}

ucstring catalogQuery(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, ucstring* text) {
  ucstring error;
  if (answeredBefore(CatalogMemo::Shape::Text, fileName, statement, &error, text, nullptr))
    return error;
  fmx::DataVectAutoPtr noParameters;
  error = sqlExecuteSQL(environment, fileName, statement, *noParameters, text, u',', u'\r',
                        /*executeNow=*/true, false, nullptr, nullptr);
  remember(CatalogMemo::Shape::Text, fileName, statement, error, text, nullptr);
  return error;
}

ucstring catalogEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                         ucstringlist* values) {
  ucstring error;
  if (answeredBefore(CatalogMemo::Shape::Evaluation, ucstring(), calculation, &error, nullptr,
                     values))
    return error;
  error = envEvaluate(environment, calculation, values, false, nullptr);
  remember(CatalogMemo::Shape::Evaluation, ucstring(), calculation, error, nullptr, values);
  return error;
}

std::size_t leadingCount(const ucstringlist& values) {
  if (values.empty()) return 0;
  const long count = stringToInteger(values.front(), 10);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void pairNamesWithIDs(const ucstringlist& values, std::size_t count, bool skipQualified,
                      ucstringlist* pairs) {
  // Ids stand at count + 1 and on; once one is missing, every later one is too.
  for (std::size_t i = 1; i <= count && i + count < values.size(); ++i) {
    const ucstring& name = values[i];
    if (skipQualified && name.find(u"::"_ucv) != ucstring::npos) continue;
    pairs->push_back(StrCat(name) + u'=' + values[i + count]);
  }
}

std::uint32_t idFromText(const ucstring& text) {
  return static_cast<std::uint32_t>(stringToInteger(text, 10));
}

}  // namespace SQLCatalogInternal

ucstring envEscapeCalculationText(const ucstring& text) {
  ucstring escaped;
  escaped.reserve(text.size());
  for (const unichar unit : text) {
    if (unit == u'"' || unit == u'\\' || unit == SQLCatalogInternal::kPilcrow)
      escaped.push_back(u'\\');
    escaped.push_back(unit);
  }
  return escaped;
}

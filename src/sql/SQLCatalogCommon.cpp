#include <new>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/EnvEvaluate.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"
#include "sql/SQLExecute.h"
#include "sql/SQLLiterals.h"

namespace SQLCatalogInternal {


ucstring sqlNameLiteral(const ucstring& name) { return sqlEscapeString(name); }

ucstring sqlFoldedEquals(const char16_t* column, const ucstring& name, bool spaced) {
  return StrCat(u"upper(\"") + column + (spaced ? u"\") = upper('" : u"\")=upper('") +
         sqlNameLiteral(name) + u"')";
}

ucstring catalogQuery(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, ucstringlist* rows) {
  fmx::DataVectAutoPtr noParameters;
  return sqlExecuteSQL(environment, fileName, statement, *noParameters, rows, u',', u'\r',
                       /*executeNow=*/true, false, nullptr, nullptr);
}

ucstring catalogQuery(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, ucstring* text) {
  fmx::DataVectAutoPtr noParameters;
  return sqlExecuteSQL(environment, fileName, statement, *noParameters, text, u',', u'\r',
                       /*executeNow=*/true, false, nullptr, nullptr);
}

ucstring catalogEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                         ucstringlist* values) {
  return envEvaluate(environment, calculation, values, false, nullptr);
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

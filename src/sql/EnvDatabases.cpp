// The database files open in the host; the host's SQL names none, so the evaluator tells.
#include "core/text/StringConcatenator.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"
#include "sql/SQLTrace.h"

using namespace SQLCatalogInternal;

ucstring envDatabaseNames(const fmx::ExprEnv& environment, ucstringlist* databaseNames) {
  const SQLTrace trace(__FILE__, __LINE__, "envDatabaseNames");
  if (!databaseNames) return trace.done(__LINE__, u"Output List is NULL."_uc);
  databaseNames->clear();
  const ucstring error = catalogEvaluate(environment, u"DatabaseNames"_uc, databaseNames);
  if (error.empty()) return error;
  databaseNames->clear();
  return trace.done(__LINE__, StrCat(u"Error Getting Database List: ") + error);
}

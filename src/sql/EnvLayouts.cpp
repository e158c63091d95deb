// Layouts of the calling file; the host's SQL knows none, so every question goes through the
// evaluator.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"
#include "sql/SQLTrace.h"

using namespace SQLCatalogInternal;

namespace {

ucstring layoutMissing(const ucstring& layoutName) {
  return StrCat(u"A Layout named \"") + layoutName + u"\" does not exist.";
}

}  // namespace

ucstring envLayoutNames(const fmx::ExprEnv& environment, ucstringlist* layoutNames) {
  const SQLTrace trace(__FILE__, __LINE__, "envLayoutNames");
  if (!layoutNames) return trace.done(__LINE__, u"Output List is NULL."_uc);
  layoutNames->clear();
  const ucstring error =
      catalogEvaluate(environment, u"LayoutNames(Get(FileName))"_uc, layoutNames);
  if (error.empty()) return error;
  return trace.done(__LINE__, StrCat(u"Error Getting Layout List: ") + error);
}

bool envLayoutExists(const fmx::ExprEnv& environment, const ucstring& layoutName) {
  const SQLTrace trace(__FILE__, __LINE__, "envLayoutExists");
  const ucstring name = stringTrim(layoutName);
  bool exists = false;
  if (!name.empty()) {
    trace.line(__LINE__, StrCat(u"Checking for Layout \"") + name + u'"');
    ucstringlist names;
    if (envLayoutNames(environment, &names).empty())
      exists = stringlistIterOfString(names, name, false) != names.end();
  }
  trace.line(__LINE__, exists ? "Yes" : "No");
  return exists;
}

ucstring envLayoutIDs(const fmx::ExprEnv& environment, ucstringlist* layoutIDs) {
  const SQLTrace trace(__FILE__, __LINE__, "envLayoutIDs");
  if (!layoutIDs) return trace.done(__LINE__, u"Output List is NULL."_uc);
  layoutIDs->clear();
  const ucstring calculation = StrCat(u"Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&") +
                               kPilcrow + u"&LN&" + kPilcrow + u"&LayoutIDs(Get(FileName)))";
  ucstringlist values;
  const ucstring error = catalogEvaluate(environment, calculation, &values);
  if (!error.empty())
    return trace.done(__LINE__, StrCat(u"Error Getting Layout ID List: ") + error);
  if (values.empty()) return trace.done(__LINE__, u"Layout IDs Result is Empty."_uc);
  const std::size_t count = leadingCount(values);
  if (count == 0) return trace.done(__LINE__, u"LayoutNames/IDs returned nothing."_uc);
  pairNamesWithIDs(values, count, false, layoutIDs);
  return ucstring();
}

ucstring envLayoutID(const fmx::ExprEnv& environment, const ucstring& layoutName,
                     std::uint32_t* layoutID, bool skipLayoutCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "envLayoutID");
  const ucstring name = stringTrim(layoutName);
  if (name.empty()) return trace.done(__LINE__, u"You must specify a Layout Name."_uc);
  if (!layoutID) return trace.done(__LINE__, u"Output is NULL."_uc);
  if (!skipLayoutCheck && !envLayoutExists(environment, name))
    return trace.done(__LINE__, layoutMissing(layoutName));
  ucstringlist ids;
  const ucstring error = envLayoutIDs(environment, &ids);
  if (!error.empty()) return trace.done(__LINE__, error);
  *layoutID = idFromText(stringlistValueForName(ids, name, u'=', false));
  return ucstring();
}

ucstring envLayoutFieldNames(const fmx::ExprEnv& environment, const ucstring& layoutName,
                             ucstringlist* fieldNames, bool skipLayoutCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "envLayoutFieldNames");
  const ucstring name = stringTrim(layoutName);
  if (name.empty()) return trace.done(__LINE__, u"You must specify a Layout Name."_uc);
  if (!fieldNames) return trace.done(__LINE__, u"Output List is NULL."_uc);
  fieldNames->clear();
  if (!skipLayoutCheck && !envLayoutExists(environment, name))
    return trace.done(__LINE__, layoutMissing(name));
  const ucstring calculation =
      StrCat(u"FieldNames(Get(FileName);\"") + envEscapeCalculationText(name) + u"\")";
  const ucstring error = catalogEvaluate(environment, calculation, fieldNames);
  if (error.empty()) return error;
  return trace.done(__LINE__, StrCat(u"Error Getting Field List: ") + error);
}

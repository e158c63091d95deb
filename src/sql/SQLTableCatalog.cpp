// The table half of the catalog: table occurrences, their ids and their base tables.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/PluginConfig.h"
#include "frame/EnvEvaluate.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"
#include "sql/SQLTrace.h"

using namespace SQLCatalogInternal;

namespace {

ucstring noTableName() { return u"You must specify a Table Name."_uc; }
ucstring noListOut() { return u"Output List is NULL."_uc; }
ucstring noOut() { return u"Output is NULL."_uc; }
ucstring noBaseTables() {
  return u"This function is not available with this version of FileMaker."_uc;
}

ucstring tableMissing(const ucstring& tableName) {
  return StrCat(u"A Table named \"") + tableName + u"\" does not exist.";
}

// Gates the queries that read TableID or BaseTableName. Below 52 the table IDs come from a
// calculation instead, while the base table functions refuse with noBaseTables().
bool hasCatalogIDs() { return constFMAPIVersion() >= 52; }

// sqlTableNames runs this statement and sqlTableExists looks up an earlier list by the same text,
// so both must take it from here: a differently spelled copy would not be found. The static lives
// until the program ends, which makes returning a reference sound.
const ucstring& tableNamesStatement() {
  static const ucstring statement = u"SELECT \"TableName\" FROM \"FileMaker_Tables\""_uc;
  return statement;
}

}  // namespace

// False means either that the table is not listed or that the list could not be read; only
// `catalogError` tells them apart. It is written on failure alone and never cleared here, so the
// caller passes it in empty. A name that is blank after trimming gives false without asking the
// host and sets no error.
bool sqlTableExists(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, ucstring* catalogError) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlTableExists");
  const ucstring file = stringTrim(fileName);
  const ucstring name = stringTrim(tableName);
  bool exists = false;
  if (!name.empty()) {
    if (trace) trace.line(__LINE__, StrCat(u"Checking for Table \"") + name + u'"');
    // A check this call has made already is answered as it was, and a table list the call has
    // read through the catalog answers the check in place (the host answered it so, so it is
    // the host that runs the catalog's SQL); both come from the host's one answer.
    if (const std::optional<bool> checked = tableCheckKnown(file, name)) {
      exists = *checked;
    } else if (const ucstringlist* known = catalogLinesKnown(file, tableNamesStatement())) {
      exists = sqlListHoldsName(*known, name);
      // Stored under file and name, so that the next check of the same pair ends in the first
      // branch without searching the list again.
      rememberTableCheck(file, name, exists);
    } else {
      ucstringlist names;
      ucstring error = sqlTableNames(environment, file, &names);
      if (error.empty()) {
        exists = sqlListHoldsName(names, name);
        // Only an answer from a list that was read is remembered. After a failure nothing is
        // stored, so a later check asks the host again instead of repeating a false "No".
        rememberTableCheck(file, name, exists);
      } else if (catalogError) {
        *catalogError = std::move(error);
      }
    }
  }
  trace.line(__LINE__, exists ? "Yes" : "No");
  return exists;
}

// The list is emptied before the request and again after a failure, so a caller never sees old or
// partial names beside an error text.
ucstring sqlTableNames(const fmx::ExprEnv& environment, const ucstring& fileName,
                       ucstringlist* tableNames) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlTableNames");
  const ucstring file = stringTrim(fileName);
  if (!tableNames) return trace.done(__LINE__, noListOut());
  tableNames->clear();
  ucstring error;
  // The calculation for older hosts takes its file from Get(FileName); only the SQL query is given
  // `file`.
  if (hostIsFM_8_5_Plus())
    error = catalogQuery(environment, file, tableNamesStatement(), tableNames);
  else
    error = catalogEvaluate(environment, u"TableNames(Get(FileName))"_uc, tableNames);
  if (error.empty()) return error;
  tableNames->clear();
  return trace.done(__LINE__, StrCat(u"Error Getting Table List: ") + error);
}

// Fills the list with one line per table occurrence that joins its name and its ID, which
// sqlTableID later searches by name.
ucstring sqlTableIDs(const fmx::ExprEnv& environment, const ucstring& fileName,
                     ucstringlist* tableIDs) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlTableIDs");
  const ucstring file = stringTrim(fileName);
  if (!tableIDs) return trace.done(__LINE__, noListOut());
  tableIDs->clear();
  if (hasCatalogIDs()) {
    // The ID is cast to varchar because `+` joins text here: a table People with ID 129 comes back
    // as "People=129".
    const ucstring error = catalogQuery(
        environment, file,
        u"SELECT \"TableName\" + '=' +    cast(\"TableID\" AS varchar) FROM \"FileMaker_Tables\""_uc,
        tableIDs);
    if (error.empty()) return error;
    tableIDs->clear();
    return trace.done(__LINE__, StrCat(u"Error Getting Table ID List: ") + error);
  }

  // One evaluation returns the count, the names and the IDs as a single value list, so all three
  // describe the same moment. Two tables A and B with IDs 7 and 8 give 2, A, B, 7, 8; the leading
  // 2 tells where the names end and the IDs begin.
  const ucstring calculation = StrCat(u"Let(TN=TableNames(Get(FileName));ValueCount(TN)&") +
                               kPilcrow + u"&TN&" + kPilcrow + u"&TableIDs(Get(FileName)))";
  ucstringlist values;
  const ucstring error = catalogEvaluate(environment, calculation, &values);
  // `tableIDs` was emptied above and is filled only by the pairing at the end, so each early
  // return from here on leaves it empty.
  if (!error.empty())
    return trace.done(__LINE__, StrCat(u"Error Getting Table ID List: ") + error);
  if (values.empty()) return trace.done(__LINE__, u"Table IDs Result is Empty."_uc);
  const std::size_t count = leadingCount(values);
  if (count == 0) return trace.done(__LINE__, u"TableNames/IDs returned nothing."_uc);
  pairNamesWithIDs(values, count, false, tableIDs);
  return ucstring();
}

// `tableID` is written only on success; after an error it keeps the value the caller had in it.
ucstring sqlTableID(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, std::uint32_t* tableID, bool skipTableCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlTableID");
  const ucstring file = stringTrim(fileName);
  const ucstring name = stringTrim(tableName);
  if (name.empty()) return trace.done(__LINE__, noTableName());
  if (!tableID) return trace.done(__LINE__, noOut());
  // No `catalogError` is passed, so a catalog that cannot be read is answered as a missing table
  // too. The message quotes the name as the caller gave it, untrimmed.
  if (!skipTableCheck && !sqlTableExists(environment, file, name))
    return trace.done(__LINE__, tableMissing(tableName));

  if (hasCatalogIDs()) {
    const ucstring statement =
        StrCat(u"SELECT \"TableID\" FROM \"FileMaker_Tables\" WHERE ") +
        sqlFoldedEquals(u"TableName", name, false);
    ucstring text;
    const ucstring error = catalogQuery(environment, file, statement, &text);
    if (!error.empty()) return trace.done(__LINE__, StrCat(u"Error Getting Table ID: ") + error);
    *tableID = idFromText(text);
    return ucstring();
  }

  // Without the ID column the whole name and ID list is built and the one entry picked from it.
  ucstringlist ids;
  const ucstring error = sqlTableIDs(environment, file, &ids);
  // Passed on unchanged, since sqlTableIDs has already put its own "Error Getting Table ID List: "
  // in front.
  if (!error.empty()) return trace.done(__LINE__, error);
  *tableID = idFromText(valueForName(ids, name));
  return ucstring();
}

// Each line is "occurrence=base table" with nothing escaped, and either name may hold "=" itself:
// "A=B=C" may be A over B=C or A=B over C. A reader has to test the possible splits against a name
// it knows, not cut at the first sign.
ucstring sqlBaseTableNames(const fmx::ExprEnv& environment, const ucstring& fileName,
                           ucstringlist* baseTableNames) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlBaseTableNames");
  const ucstring file = stringTrim(fileName);
  if (!baseTableNames) return trace.done(__LINE__, noListOut());
  baseTableNames->clear();
  if (!hasCatalogIDs()) return trace.done(__LINE__, noBaseTables());
  const ucstring error = catalogQuery(
      environment, file,
      u"SELECT \"TableName\" + '=' + \"BaseTableName\" FROM \"FileMaker_Tables\""_uc,
      baseTableNames);
  if (error.empty()) return error;
  baseTableNames->clear();
  return trace.done(__LINE__, StrCat(u"Error Getting Base Table List: ") + error);
}

// Unlike sqlTableID, this empties its output before the version and table checks, so those
// refusals leave it empty; a blank table name returns earlier and leaves it untouched.
ucstring sqlBaseTableName(const fmx::ExprEnv& environment, const ucstring& fileName,
                          const ucstring& tableName, ucstring* baseTableName,
                          bool skipTableCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlBaseTableName");
  const ucstring file = stringTrim(fileName);
  const ucstring name = stringTrim(tableName);
  if (name.empty()) return trace.done(__LINE__, noTableName());
  if (!baseTableName) return trace.done(__LINE__, noOut());
  baseTableName->clear();
  if (!hasCatalogIDs()) return trace.done(__LINE__, noBaseTables());
  if (!skipTableCheck && !sqlTableExists(environment, file, name))
    return trace.done(__LINE__, tableMissing(tableName));

  const ucstring statement = StrCat(u"SELECT \"BaseTableName\" FROM \"FileMaker_Tables\" WHERE ") +
                             sqlFoldedEquals(u"TableName", name, false);
  const ucstring error = catalogQuery(environment, file, statement, baseTableName);
  if (error.empty()) return error;
  // Drops whatever the failed query may have left, so that text in the output always belongs to a
  // success.
  baseTableName->clear();
  return trace.done(__LINE__, StrCat(u"Error Getting Base Table Name: ") + error);
}

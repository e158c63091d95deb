// The field half of the catalog: the fields of one table occurrence and their ids.
#include <optional>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/PluginConfig.h"
#include "frame/EnvEvaluate.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"
#include "sql/SQLTrace.h"

using namespace SQLCatalogInternal;

namespace {

// Answers whether a table occurrence has a field, lists its field names, pairs names with ids and
// looks up one field's id. The entry points trim their names and check the arguments and, unless
// told not to, the table. They then query the FileMaker_Fields catalog where the host's version
// allows it, and otherwise evaluate a calculation or probe with a query. sqlFieldID builds on the
// others: sqlFieldExists for its check and, on older versions, sqlFieldIDs for the id. Functions
// returning a string answer empty for success and an error text otherwise; missing-table messages
// quote the name untrimmed, as the caller gave it.
ucstring tableMissing(const ucstring& tableName) {
  return StrCat(u"A Table named \"") + tableName + u"\" does not exist.";
}

// Expects a name already trimmed and ignores letter case, so "RowId" passes and "ROWIDS" does not.
// The length test comes first and spares upper-casing names of any other length.
bool isRowID(const ucstring& trimmedFieldName) {
  return trimmedFieldName.size() == 5 && stringUpperCase(trimmedFieldName) == u"ROWID"_uc;
}

// A name as a quoted SQL identifier's content: a double quote doubled.
ucstring sqlIdentifier(const ucstring& name) {
  return stringReplaceAll(name, u"\""_uc, u"\"\""_uc, false);
}

// `FieldNames(Get(FileName);"…")` for a table occurrence, the name a calculation text literal.
ucstring fieldNamesCall(const char16_t* function, const ucstring& tableName) {
  return StrCat(function) + u"(Get(FileName);\"" + envEscapeCalculationText(tableName) + u"\")";
}

// The checks that sqlFieldNames and sqlFieldIDs share; the list is emptied once the arguments
// pass.
ucstring checkTableAndList(const fmx::ExprEnv& environment, const ucstring& file,
                           const ucstring& name, const ucstring& tableName, ucstringlist* out,
                           bool skipTableCheck) {
  if (name.empty()) return u"You must specify a Table Name."_uc;
  if (!out) return u"Output List is NULL."_uc;
  out->clear();
  // The list is already empty here, so a missing table does not leave a previous call's entries
  // behind. The check uses the trimmed name, the message the caller's own.
  if (!skipTableCheck && !sqlTableExists(environment, file, name)) return tableMissing(tableName);
  return ucstring();
}

// Whether the table occurrence has the field, told from the fields the call has read of it (read
// now when the call reads whole tables); empty when the answer must come from the host.
std::optional<bool> fieldKnown(const SQLTrace& trace, const fmx::ExprEnv& environment,
                               const ucstring& file, const ucstring& table,
                               const ucstring& field) {
  if (!hostIsFM_8_5_Plus()) return std::nullopt;
  // Null means that the fields are not at hand or could not be read, so the caller has to query
  // the host itself.
  const CatalogFields* known = catalogFieldsForQuestion(trace, environment, file, table);
  if (!known) return std::nullopt;
  const std::optional<std::size_t> at = firstFieldNamed(known->fields, field);
  if (!at) return std::nullopt;
  // firstFieldNamed gives an index, and an index equal to the number of fields means that none
  // matched. With 3 fields, 1 answers true and 3 answers false; no index at all leaves the
  // question open.
  return *at < known->fields.size();
}

}  // namespace

// An empty table or field name answers false without asking the host. False can also mean that a
// query failed: a caller who must tell the two apart passes catalogError and empties it
// beforehand, because nothing here clears it.
bool sqlFieldExists(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, const ucstring& fieldName, bool skipTableCheck,
                    ucstring* catalogError) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlFieldExists");
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  const ucstring field = stringTrim(fieldName);
  bool exists = false;
  if (!table.empty() && !field.empty() &&
      (skipTableCheck || sqlTableExists(environment, file, table, catalogError))) {
    // The test keeps the message from being put together when tracing is off.
    if (trace)
      trace.line(__LINE__, StrCat(u"Checking for Field \"") + table + u"::" + field + u'"');
    // The record id is answered before any lookup of fields, because it is accepted as a field
    // without a catalog row being sought for it. The table must still have passed its check.
    if (isRowID(field)) {
      exists = true;
    } else if (const std::optional<bool> known = fieldKnown(trace, environment, file, table, field)) {
      exists = *known;
    } else if (hostIsFM_8_5_Plus()) {
      const ucstring statement = StrCat(u"SELECT * FROM \"FileMaker_Fields\" WHERE ") +
                                 sqlFoldedEquals(u"TableName", table, true) + u" AND " +
                                 sqlFoldedEquals(u"FieldName", field, true);
      ucstring rows;
      ucstring error = catalogQuery(environment, file, statement, &rows);
      // Both conditions are needed: a failed query proves nothing, and a successful one without
      // rows means that the field is not there.
      exists = error.empty() && !rows.empty();
      if (!error.empty() && catalogError) *catalogError = std::move(error);
    } else {
      // Older hosts have no catalog: a query of the field tells whether it is there.
      const ucstring statement = StrCat(u"SELECT \"") + sqlIdentifier(field) + u"\" FROM \"" +
                                 sqlIdentifier(table) + u"\" WHERE rowid=1";
      ucstring rows;
      // Only the error counts, not the rows. A table without a record 1 gives no row, yet the
      // statement succeeds and so proves that the field exists.
      exists = catalogQuery(environment, ucstring(), statement, &rows).empty();
    }
  }
  trace.line(__LINE__, exists ? "Yes" : "No");
  return exists;
}

ucstring sqlFieldNames(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& tableName, ucstringlist* fieldNames, bool skipTableCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlFieldNames");
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  // From here on the list pointer is known not to be null, which both branches below rely on when
  // they fill and filter it.
  ucstring error =
      checkTableAndList(environment, file, table, tableName, fieldNames, skipTableCheck);
  if (!error.empty()) return trace.done(__LINE__, error);

  if (envIsFM_8_5_Plus()) {
    const ucstring statement = StrCat(u"SELECT \"FieldName\" FROM \"FileMaker_Fields\" WHERE ") +
                               sqlFoldedEquals(u"TableName", table, false);
    error = catalogQuery(environment, file, statement, fieldNames);
  } else {
    error = catalogEvaluate(environment, fieldNamesCall(u"FieldNames", table), fieldNames);
    // The calculation also lists related fields as "Occurrence::Field".
    std::erase_if(*fieldNames,
                  [](const ucstring& name) { return name.find(u"::"_ucv) != ucstring::npos; });
  }
  if (error.empty()) return error;
  // A query or calculation that fails may have left something in the list; emptying it keeps an
  // error from arriving together with partial names.
  fieldNames->clear();
  return trace.done(__LINE__, StrCat(u"Error Getting Field List: ") + error);
}

ucstring sqlFieldIDs(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, ucstringlist* fieldIDs, bool skipTableCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlFieldIDs");
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  ucstring error = checkTableAndList(environment, file, table, tableName, fieldIDs, skipTableCheck);
  if (!error.empty()) return trace.done(__LINE__, error);

  // The host joins name and id, so each row is already a finished line: a field Name with id 3
  // arrives as "Name=3".
  if (constFMAPIVersion() >= 52) {
    const ucstring statement =
        StrCat(u"SELECT \"FieldName\" + '=' + cast(\"FieldID\" AS varchar) FROM "
               u"\"FileMaker_Fields\" WHERE ") +
        sqlFoldedEquals(u"TableName", table, false);
    error = catalogQuery(environment, file, statement, fieldIDs);
    if (error.empty()) return error;
    fieldIDs->clear();
    return trace.done(__LINE__, StrCat(u"Error Getting Field ID List: ") + error);
  }

  const ucstring calculation = StrCat(u"Let(FN=") + fieldNamesCall(u"FieldNames", table) +
                               u";ValueCount(FN)&" + kPilcrow + u"&FN&" + kPilcrow + u'&' +
                               fieldNamesCall(u"FieldIDs", table) + u')';
  ucstringlist values;
  error = catalogEvaluate(environment, calculation, &values);
  if (!error.empty())
    return trace.done(__LINE__, StrCat(u"Error Getting Field ID List: ") + error);
  if (values.empty()) return trace.done(__LINE__, u"Field IDs Result is Empty."_uc);
  // The count tells where the names end and the ids begin, since both are plain lines in one list.
  // With 2 in front, A and B are the names and the two lines after them the ids.
  const std::size_t count = leadingCount(values);
  if (count == 0) return trace.done(__LINE__, u"FieldNames/IDs returned nothing."_uc);
  pairNamesWithIDs(values, count, true, fieldIDs);
  return ucstring();
}

// fieldID is written only on the way to success; after an error it still holds what the caller had
// in it, so the returned text must be checked first.
ucstring sqlFieldID(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, const ucstring& fieldName, std::uint32_t* fieldID,
                    bool skipTableCheck, bool skipFieldCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlFieldID");
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  const ucstring field = stringTrim(fieldName);
  if (table.empty()) return trace.done(__LINE__, u"You must specify a Table Name."_uc);
  if (field.empty()) return trace.done(__LINE__, u"You must specify a Field Name."_uc);
  if (!fieldID) return trace.done(__LINE__, u"Output is NULL."_uc);
  if (!skipTableCheck && !sqlTableExists(environment, file, table))
    return trace.done(__LINE__, tableMissing(tableName));
  // The table has been checked just above, or the caller waived that check, so the field check is
  // told to skip it and does not ask the host again.
  if (!skipFieldCheck && !sqlFieldExists(environment, file, table, field, true))
    return trace.done(__LINE__, StrCat(u"A Field named \"") + fieldName +
                                    u"\" does not exist in the Table named \"" + tableName +
                                    u"\".");

  if (constFMAPIVersion() >= 52) {
    const ucstring statement = StrCat(u"SELECT \"FieldID\" FROM \"FileMaker_Fields\" WHERE ") +
                               sqlFoldedEquals(u"TableName", table, false) + u" AND " +
                               sqlFoldedEquals(u"FieldName", field, false);
    ucstring text;
    const ucstring error = catalogQuery(environment, file, statement, &text);
    if (!error.empty()) return trace.done(__LINE__, StrCat(u"Error Getting Field ID: ") + error);
    *fieldID = idFromText(text);
    return ucstring();
  }

  // Without the catalog query the ids of the whole table are fetched and the one wanted is picked
  // out by name. The table check is skipped for the same reason as in the field check.
  ucstringlist ids;
  const ucstring error = sqlFieldIDs(environment, file, table, &ids, true);
  if (!error.empty()) return trace.done(__LINE__, error);
  *fieldID = idFromText(valueForName(ids, field));
  return ucstring();
}

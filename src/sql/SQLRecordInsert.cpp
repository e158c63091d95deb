/*
 * Builds one INSERT statement from named variables and hands it to the host, or forces it into the
 * queue while the newest queue item is pending. The table and field checks come first, so a
 * refused insert sends no statement. Each value becomes a literal shaped by the type of its target
 * field, which is why the field types are fetched before the statement is put together. Success is
 * an empty text; anything else is the error to show.
 */
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLLiterals.h"
#include "sql/SQLQueue.h"
#include "sql/SQLRecords.h"
#include "sql/SQLRecordsInternal.h"
#include "sql/SQLTrace.h"

using namespace SQLRecordsInternal;

namespace {

// Plain, case-sensitive substring test, so the type text must be normalized first. "TIMESTAMP"
// also holds "TIME": callers have to test the longer word before the shorter one.
bool holds(const ucstring& typeText, const char16_t* word) {
  return typeText.find(ucStrCat() + word) != ucstring::npos;
}

bool isDateTime(RyxVariableType type) {
  return type == RyxVariableTypeDate || type == RyxVariableTypeTime ||
         type == RyxVariableTypeTimestamp;
}

ucstring addRecord(const fmx::ExprEnv& environment, const ucstring& fileName,
                   const ucstring& tableName, const RyxVariableArray& fieldValues,
                   bool skipTableCheck, bool skipFieldChecks, const ucstringlist* givenTypes) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  if (table.empty()) return u"You must specify the Name of the Table to Add the Record to."_uc;
  if (!skipTableCheck && !sqlTableExists(environment, file, table)) return tableMissing(tableName);

  ucstringlist fieldTypes;
  // Fetched even when the field checks are skipped, because the literals below depend on the
  // types.
  ucstring error = fieldTypesFor(environment, file, table, givenTypes, &fieldTypes);
  if (!error.empty()) return error;
  // The record id passes the field check.
  static const ucstring kRowidType = u"rowid=rowid"_uc;
  fieldTypes.push_back(kRowidType);

  ucstring columns;
  ucstring values;
  for (const RyxVariable& value : fieldValues.variableArray()) {
    const ucstring& name = value.name();
    // A value without a name has no column to go to and is passed over without an error.
    if (name.empty()) continue;
    if (!skipFieldChecks && !hasField(fieldTypes, name)) return fieldMissing(name, tableName);
    if (!columns.empty()) {
      columns += u", "_uc;
      values += u", "_uc;
    }
    columns += quotedName(name);
    values += sqlValueLiteral(value, fieldTypeText(fieldTypes, name));
  }
  const ucstring statement =
      StrCat(u"INSERT INTO ") + quotedName(table) + u" (" + columns + u") VALUES (" + values + u")";

  // Behind a pending schema change, the insert waits its turn in the queue.
  const bool forceQueue = sqlQueueNeedsProcessing();
  ucstring ignored;
  error = runForText(environment, file, statement, forceQueue, &ignored);
  if (!error.empty()) return StrCat(u"Error Adding Record: ") + error;
  return ucstring();
}

}  // namespace

ucstring sqlValueLiteral(const RyxVariable& value, const ucstring& fieldTypeText) {
  // Normalizing is idempotent, so the catalog's "Calculation (Number)" and a caller's already
  // normalized CALCULATION (NUMBER) read alike.
  const ucstring fieldType = stringNormalize(fieldTypeText);
  if (isDateTime(value.type())) {
    // Stays in force when the field type names no date or time, as with a date variable written to
    // a text field.
    SQLDateTimeFormat format = SQLDateTimeFormatTimestamp;
    // The field decides the format, not the variable: a timestamp going into a DATE field is
    // written as a date.
    if (holds(fieldType, u"DATE"))
      format = SQLDateTimeFormatDate;
    else if (holds(fieldType, u"TIMESTAMP"))
      format = SQLDateTimeFormatTimestamp;
    else if (holds(fieldType, u"TIME"))
      format = SQLDateTimeFormatTime;
    return sqlDateTimeString(value.timestampValue(), format, true);
  }

  // A number the name=value reader inferred keeps the text the user typed (01234 stays 01234,
  // 1234567.5 is not rounded); a float from no text gets every digit it needs.
  const ucstring text = sqlEscapeString(value.variableAsSourceText());
  const char16_t* cast = nullptr;
  // For the text 01234, a NUMBER field gives cast('01234' as numeric), while a field matching none
  // of these words gives '01234'.
  if (holds(fieldType, u"NUMBER"))
    cast = u"numeric";
  else if (holds(fieldType, u"DATE"))
    cast = u"date";
  else if (holds(fieldType, u"TIMESTAMP"))
    cast = u"timestamp";
  else if (holds(fieldType, u"TIME"))
    cast = u"time";
  if (!cast) return StrCat(u"'") + text + u'\'';
  return StrCat(u"cast('") + text + u"' as " + cast + u')';
}

ucstring sqlAddRecord(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& tableName, const RyxVariableArray& fieldValues,
                      bool skipTableCheck, bool skipFieldChecks, const ucstringlist* fieldTypes) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlAddRecord");
  return trace.done(__LINE__, addRecord(environment, fileName, tableName, fieldValues,
                                        skipTableCheck, skipFieldChecks, fieldTypes));
}

#include "sql/SQLSchemaChanges.h"

#include <memory>
#include <new>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/EnvEvaluate.h"
#include "sql/HostSDK.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLExecute.h"
#include "sql/SQLLiterals.h"
#include "sql/SQLTrace.h"

namespace {

ucstring identifier(const ucstring& name) {
  return StrCat(u"\"") + sqlEscapeIdentifier(name) + u'"';
}

ucstring tableMissing(const ucstring& tableName) {
  return StrCat(u"A Table named \"") + tableName + u"\" does not exist.";
}

ucstring fieldMissing(const ucstring& fieldName, const ucstring& tableName) {
  return StrCat(u"A Field named \"") + fieldName + u"\" does not exist in \"" + tableName +
         u"\".";
}

// Below extension API 52 no SQL reaches the host, at once or at idle: the executor refuses
// every statement with host error 1225. A change put into the queue there could only fail at
// idle, after success had been answered, so it runs at once and the refusal is the answer.
bool hostRunsSQL() { return envIsFM_11_0_Plus(); }

// Runs the DDL statement; the executor queues it on hosts from 8.5 on unless `executeNow`.
ucstring runStatement(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, bool executeNow) {
  fmx::DataVectAutoPtr noParameters;
  ucstring ignored;
  return sqlExecuteSQL(environment, fileName, statement, *noParameters, &ignored, ',', '\r',
                       executeNow || !hostRunsSQL(), false, nullptr, nullptr);
}

// A queued statement is trusted; one that ran is confirmed in the catalog.
bool wasQueued(bool executeNow) { return !executeNow && hostRunsSQL() && envIsFM_8_5_Plus(); }

// When a catalog request for a file the caller named has failed (`catalogError`), that file may
// not be open at all, which the host's list of open files tells (its names are a-z folded,
// without extensions, as the host's SQL takes them). Empty when the request did not fail, the
// file is the calling one, is open, or the list cannot be had (the catalog's failure then
// counts as before).
ucstring fileNotOpen(const fmx::ExprEnv& environment, const ucstring& catalogError,
                     const ucstring& file, const ucstring& fileName) {
  if (catalogError.empty() || file.empty()) return ucstring();
  ucstringlist open;
  if (!envDatabaseNames(environment, &open).empty()) return ucstring();
  if (stringlistIterOfString(open, file, false) != open.end()) return ucstring();
  return StrCat(u"A File named \"") + fileName + u"\" is not open.";
}

// The statement of a new table: one column for each definition whose value is not empty.
ucstring createTableStatement(const ucstring& table, const RyxVariableArray& columnDefinitions) {
  ucstring columns;
  for (const RyxVariable& column : columnDefinitions.variableArray()) {
    if (column.empty()) continue;
    if (!columns.empty()) columns += u", "_uc;
    columns += StrCat(identifier(column.name())) + u' ' + column.variableAsSourceText();
  }
  return StrCat(u"CREATE TABLE ") + identifier(table) + u" (" + columns + u')';
}

bool isKnownTypeWord(const ucstring& typeText) {
  const std::size_t blank = typeText.find(u' ');
  const ucstring word =
      stringLowerCase(blank == ucstring::npos ? typeText : typeText.substr(0, blank));
  for (const ucstring& known : {u"varchar"_uc, u"numeric"_uc, u"date"_uc, u"time"_uc,
                                u"timestamp"_uc, u"longvarbinary"_uc}) {
    if (word == known) return true;
  }
  return false;
}

ucstring addTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                  const ucstring& tableName, const RyxVariableArray& columnDefinitions,
                  bool executeNow) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  if (table.empty()) return u"You must specify a Name for the new Table."_uc;
  const ucstring statement = createTableStatement(table, columnDefinitions);
  // Nothing to check where nothing can be made: the host's refusal is the answer.
  if (!hostRunsSQL())
    return StrCat(u"Error Adding Table: ") + runStatement(environment, file, statement, true);
  ucstring catalogError;
  if (sqlTableExists(environment, file, table, &catalogError))
    return StrCat(u"A Table named \"") + tableName + u"\" already exists.";
  if (const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
      !closed.empty())
    return closed;

  const ucstring error = runStatement(environment, file, statement, executeNow);
  if (!error.empty()) return StrCat(u"Error Adding Table: ") + error;
  if (wasQueued(executeNow) || sqlTableExists(environment, file, table)) return ucstring();
  return u"Error Adding Table: Unknown Error"_uc;
}

ucstring removeTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, bool executeNow) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  if (table.empty()) return u"You must specify the Name of the Table to Remove."_uc;
  if (!sqlTableExists(environment, file, table)) return tableMissing(tableName);

  const ucstring statement = StrCat(u"DROP TABLE ") + identifier(table);
  const ucstring error = runStatement(environment, file, statement, executeNow);
  if (!error.empty()) return StrCat(u"Error Removing Table: ") + error;
  if (wasQueued(executeNow) || !sqlTableExists(environment, file, table)) return ucstring();
  return u"Error Removing Table: Unknown Error"_uc;
}

ucstring addField(const fmx::ExprEnv& environment, const ucstring& fileName,
                  const ucstring& tableName, const ucstring& fieldName,
                  const ucstring& fieldType, bool skipTableCheck, bool executeNow) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  const ucstring field = stringTrim(fieldName);
  const ucstring type = stringTrim(fieldType);
  if (table.empty()) return u"You must specify the Name of the Table to Add the Field to."_uc;
  const ucstring statement =
      StrCat(u"ALTER TABLE ") + identifier(table) + u" ADD " + identifier(field) + u' ' + type;
  // Nothing to check where nothing can be made: the host's refusal is the answer.
  if (!hostRunsSQL())
    return StrCat(u"Error Adding Field: ") + runStatement(environment, file, statement, true);
  ucstring catalogError;
  if (!skipTableCheck && !sqlTableExists(environment, file, table, &catalogError)) {
    const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
    return closed.empty() ? tableMissing(tableName) : closed;
  }
  if (field.empty()) return u"You must specify the Name of the Field to Add."_uc;
  if (sqlFieldExists(environment, file, table, field, true, &catalogError))
    return StrCat(u"A Field named \"") + fieldName + u"\" already exists in \"" + tableName +
           u"\".";
  if (skipTableCheck) {
    if (const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
        !closed.empty())
      return closed;
  }
  if (!isKnownTypeWord(type)) return u"Unknown Field Type."_uc;

  const ucstring error = runStatement(environment, file, statement, executeNow);
  if (!error.empty()) return StrCat(u"Error Adding Field: ") + error;
  if (wasQueued(executeNow) || sqlFieldExists(environment, file, table, field, true))
    return ucstring();
  return u"Error Adding Field: Unknown Error"_uc;
}

ucstring removeField(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const ucstring& fieldName, bool skipTableCheck,
                     bool skipFieldCheck, bool executeNow) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  const ucstring field = stringTrim(fieldName);
  if (table.empty()) return u"You must specify the Name of the Table to Remove the Field from."_uc;
  if (!skipTableCheck && !sqlTableExists(environment, file, table))
    return tableMissing(tableName);
  if (field.empty()) return u"You must specify the Name of the Field to Remove."_uc;
  if (!skipFieldCheck && !sqlFieldExists(environment, file, table, field, true))
    return fieldMissing(fieldName, tableName);

  const ucstring statement =
      StrCat(u"ALTER TABLE ") + identifier(table) + u" DROP " + identifier(field);
  const ucstring error = runStatement(environment, file, statement, executeNow);
  if (!error.empty()) return StrCat(u"Error Removing Field: ") + error;
  if (wasQueued(executeNow) || !sqlFieldExists(environment, file, table, field, true))
    return ucstring();
  return u"Error Removing Field: Unknown Error"_uc;
}

}  // namespace

ucstring sqlAddTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const RyxVariableArray& columnDefinitions,
                     bool executeNow) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlAddTable");
  return scope.done(__LINE__,
                addTable(environment, fileName, tableName, columnDefinitions, executeNow));
}

ucstring sqlRemoveTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, bool executeNow) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlRemoveTable");
  return scope.done(__LINE__, removeTable(environment, fileName, tableName, executeNow));
}

ucstring sqlAddField(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const ucstring& fieldName,
                     const ucstring& fieldType, bool skipTableCheck, bool executeNow) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlAddField");
  return scope.done(__LINE__,
                addField(environment, fileName, tableName, fieldName, fieldType, skipTableCheck,
                         executeNow));
}

ucstring sqlRemoveField(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, const ucstring& fieldName,
                        bool skipTableCheck, bool skipFieldCheck, bool executeNow) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlRemoveField");
  return scope.done(__LINE__,
                removeField(environment, fileName, tableName, fieldName, skipTableCheck,
                            skipFieldCheck, executeNow));
}

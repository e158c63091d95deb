/*
 * Changes records that already exist in a table: one record named by its id, or those a find
 * returns. Each public function opens a trace and hands the worker's result to it. The find path
 * splits at its end: for a single match it goes back through the public by-id function, and for
 * all matches it composes one statement over the found rows. Both workers return at the first
 * non-empty error text, so the UPDATE runs only after the steps before it have succeeded.
 */
#include <optional>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLRecords.h"
#include "sql/SQLRecordsInternal.h"
#include "sql/SQLTrace.h"

using namespace SQLRecordsInternal;

namespace {

constexpr char16_t kNoTableName[] =
    u"You must specify the Name of the Table to Update a Record in.";
// Answered from two places: by findRecords when no row holds an id, and below when no statement
// can be made from the rows.
constexpr char16_t kNothingFound[] = u"No Records Found to Update";

ucstring runUpdate(const fmx::ExprEnv& environment, const ucstring& file,
                   const RecordStatement& statement, bool forceQueue) {
  // The executor needs somewhere to put its answer text. For an UPDATE only the returned error
  // decides the outcome, so the answer is dropped.
  ucstring ignored;
  const ucstring error = runForText(environment, file, statement.text(), forceQueue, &ignored);
  if (!error.empty()) return StrCat(u"Error Updating Record: ") + error;
  return ucstring();
}

ucstring updateByID(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, unsigned recordID,
                    const RyxVariableArray& fieldValues, bool skipTableCheck,
                    bool skipRecordIDCheck, bool skipFieldChecks, bool forceQueue) {
  // Trimmed before the test below, so that a table name of blanks alone counts as empty.
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  if (table.empty()) return ucStrCat() + kNoTableName;
  if (!skipTableCheck && !sqlTableExists(environment, file, table)) return tableMissing(tableName);
  // The check runs at once even when the update itself is to wait in the queue.
  if (!skipRecordIDCheck) {
    ucstring error = checkRecordExists(environment, file, table, recordID);
    if (!error.empty()) return error;
  }

  ucstringlist fieldTypes;
  // The types are read even when the field checks are skipped, because assignmentList also chooses
  // the form of each literal by them.
  ucstring error = fieldTypesFor(environment, file, table, nullptr, &fieldTypes);
  if (!error.empty()) return error;
  ucstring assignments;
  error = assignmentList(fieldValues, fieldTypes, table, skipFieldChecks, &assignments);
  if (!error.empty()) return error;
  // For table Contacts, record 7 and a text field value Name=Ann, the statement reads UPDATE
  // "Contacts" SET "Name" = 'Ann' WHERE rowid=7.
  return runUpdate(environment, file,
                   RecordStatement::ofRecordID(updateWords(table, assignments), recordID),
                   forceQueue);
}

ucstring updateByFind(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& tableName, const RyxVariableArray& findCriteria,
                      const RyxVariableArray& fieldValues, bool updateAllMatches,
                      bool skipTableCheck, bool skipFieldChecks, bool caseSensitive,
                      const ucstringlist* givenTypes) {
  // Owns the answer text that its rows look into, so it has to stay in place until the statement
  // has been composed.
  FoundRecords found;
  ucstring error = findRecords(
      environment,
      {.fileName = fileName,
       .tableName = tableName,
       .criteria = findCriteria,
       .fieldTypes = givenTypes,
       .options = {.firstOnly = !updateAllMatches,
                   .skipTableCheck = skipTableCheck,
                   .skipFieldChecks = skipFieldChecks,
                   .caseSensitive = caseSensitive},
       .noTableName = kNoTableName,
       .nothingFound = kNothingFound},
      &found);
  if (!error.empty()) return error;
  // The find has just run against this table and returned this row, so the table and record checks
  // are skipped; the field checks still follow the caller's wish. The given types are not passed
  // on, so the by-id path reads them from the host.
  if (!updateAllMatches)
    return sqlUpdateRecordByID(environment, found.file, found.table, found.first, fieldValues,
                               true, true, skipFieldChecks, false);

  ucstringlist fieldTypes;
  error = fieldTypesFor(environment, found.file, found.table, givenTypes, &fieldTypes);
  if (!error.empty()) return error;
  ucstring assignments;
  error = assignmentList(fieldValues, fieldTypes, tableName, skipFieldChecks, &assignments);
  if (!error.empty()) return error;
  // The rows are tested again while the condition is built, and a failure gives no statement
  // instead of one without a condition. Rows 12 and 40 end the statement with WHERE rowid=12 or
  // rowid=40.
  const std::optional<RecordStatement> statement =
      RecordStatement::ofFoundRows(updateWords(found.table, assignments), found.rows.rows());
  if (!statement) return ucStrCat() + kNothingFound;
  // The statement names every found record: the rows are not needed again.
  found.rows.release();
  return runUpdate(environment, found.file, *statement, false);
}

}  // namespace

ucstring sqlUpdateRecordByID(const fmx::ExprEnv& environment, const ucstring& fileName,
                             const ucstring& tableName, unsigned recordID,
                             const RyxVariableArray& fieldValues, bool skipTableCheck,
                             bool skipRecordIDCheck, bool skipFieldChecks, bool forceQueue) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlUpdateRecordByID");
  return trace.done(
      __LINE__, updateByID(environment, fileName, tableName, recordID, fieldValues, skipTableCheck,
                           skipRecordIDCheck, skipFieldChecks, forceQueue));
}

ucstring sqlUpdateRecordByFind(const fmx::ExprEnv& environment, const ucstring& fileName,
                               const ucstring& tableName, const RyxVariableArray& findCriteria,
                               const RyxVariableArray& fieldValues, bool updateAllMatches,
                               bool skipTableCheck, bool skipFieldChecks, bool caseSensitive,
                               const ucstringlist* fieldTypes) {
  // When only the first match is to change, the by-id function opens its own trace while this one
  // is still open.
  const SQLTrace trace(__FILE__, __LINE__, "sqlUpdateRecordByFind");
  return trace.done(__LINE__, updateByFind(environment, fileName, tableName, findCriteria,
                                           fieldValues, updateAllMatches, skipTableCheck,
                                           skipFieldChecks, caseSensitive, fieldTypes));
}

/*
 * Deletes records by id or by find criteria and, unless told otherwise, selects the same records
 * again to confirm that they are gone. Both ways build one statement whose leading words are
 * switched from DELETE to SELECT, so the confirmation looks at the records the removal named. A
 * find limited to one record ends in the removal by id. Success is an empty text; a failed removal
 * and a failed confirmation have different error prefixes.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLRecords.h"
#include "sql/SQLRecordsInternal.h"
#include "sql/SQLTrace.h"

using namespace SQLRecordsInternal;

namespace {

constexpr char16_t kNoTableName[] =
    u"You must specify the Name of the Table to Remove a Record from.";
constexpr char16_t kNothingFound[] = u"No Records Found to Remove";
constexpr char16_t kNotConfirmed[] = u"Error Confirming Record Removal: ";

ucstring notRemoved(const ucstring& record) {
  return StrCat(kNotConfirmed) + u"Record ID " + record + u" not Removed";
}

// Each skip flag saves one host query: the table look-up, the record look-up or the final SELECT.
// Without the record check, an id that does not exist is noticed only if the DELETE itself reports
// an error.
ucstring removeByID(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, unsigned recordID, bool skipTableCheck,
                    bool skipRecordIDCheck, bool skipConfirmRemoval) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  if (table.empty()) return ucStrCat() + kNoTableName;
  if (!skipTableCheck && !sqlTableExists(environment, file, table)) return tableMissing(tableName);
  if (!skipRecordIDCheck) {
    ucstring error = checkRecordExists(environment, file, table, recordID);
    if (!error.empty()) return error;
  }

  RecordStatement statement = RecordStatement::ofRecordID(deleteWords(table), recordID);
  ucstring answer;
  // The false leaves out the forced queueing that addRecord asks for behind a pending schema
  // change.
  ucstring error = runForText(environment, file, statement.text(), false, &answer);
  if (!error.empty()) return StrCat(u"Error Removing Record: ") + error;
  if (skipConfirmRemoval) return ucstring();

  statement.setWords(recordSelectWords(table));
  error = runForText(environment, file, statement.text(), false, &answer);
  // By now the DELETE has run without an error, so this text means that the outcome is unknown,
  // not that the record is still there.
  if (!error.empty()) return StrCat(kNotConfirmed) + error;
  if (answerNamesRecord(answer, recordID))
    return notRemoved(ucStrCat() + stringFromInteger(long{recordID}).c_str());
  return ucstring();
}

// The record ids that the rows left name, sorted.
std::vector<std::uint32_t> sortedIDs(const std::vector<ucstring_view>& rows) {
  std::vector<std::uint32_t> ids;
  ids.reserve(rows.size());
  // Rows that do not read as a record id are dropped, so the result can be shorter than the input.
  for (const ucstring_view row : rows)
    if (const std::optional<std::uint32_t> id = recordIDOfText(row)) ids.push_back(*id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Suppose the find gives records 5, 9 and 12. Without removeAllMatches only found.first is
// deleted, by id. With it, one DELETE names all three, and if the SELECT still returns 9 the
// answer is "Error Confirming Record Removal: Record ID 9 not Removed".
ucstring removeByFind(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& tableName, const RyxVariableArray& findCriteria,
                      bool removeAllMatches, bool skipTableCheck, bool skipFieldChecks,
                      bool skipConfirmRemoval, bool caseSensitive, const ucstringlist* fieldTypes) {
  FoundRecords found;
  ucstring error = findRecords(
      environment,
      {.fileName = fileName,
       .tableName = tableName,
       .criteria = findCriteria,
       .fieldTypes = fieldTypes,
       .options = {.firstOnly = !removeAllMatches,
                   .skipTableCheck = skipTableCheck,
                   .skipFieldChecks = skipFieldChecks,
                   .caseSensitive = caseSensitive},
       .noTableName = kNoTableName,
       .nothingFound = kNothingFound},
      &found);
  if (!error.empty()) return error;
  // The find has already checked the table and produced the id, so both checks are skipped.
  // found.first is used as it is, which relies on findRecords returning an error when nothing
  // matches.
  if (!removeAllMatches)
    return sqlRemoveRecordByID(environment, found.file, found.table, found.first, true, true,
                               skipConfirmRemoval);

  // The confirming SELECT takes the DELETE's text in turn, so room is made for its words.
  const ucstring selectWords = recordSelectWords(found.table);
  std::optional<RecordStatement> statement =
      RecordStatement::ofFoundRows(deleteWords(found.table), found.rows.rows(), selectWords.size());
  // No statement could be made from the rows, which is answered like an empty find; nothing has
  // been deleted.
  if (!statement) return ucStrCat() + kNothingFound;
  // The statement names every found record in the find's order: the rows are not needed again.
  // The confirmation reads the ids back from it rather than keeping them as numbers too, which
  // at 4 bytes a record (half a megabyte for 131,072) takes a large removal past its memory
  // bound.
  found.rows.release();
  ucstring answer;
  error = runForText(environment, found.file, statement->text(), false, &answer);
  if (!error.empty()) return StrCat(u"Error Removing Records: ") + error;
  if (skipConfirmRemoval) return ucstring();

  // Has to follow the DELETE, since the statement's text is changed in place.
  statement->setWords(selectWords);
  FoundRows left;
  error = runForFoundRows(environment, found.file, statement->text(), &left);
  if (!error.empty()) return StrCat(kNotConfirmed) + error;
  // No row came back, so every named record is gone and the ids need not be compared.
  if (left.rows().empty()) return ucstring();
  // Names a single record even when several are left.
  const ucstring_view record = statement->firstRecordAmong(sortedIDs(left.rows()));
  if (!record.empty()) return notRemoved(ucstring(record));
  // Rows came back, but none matched a record of the statement, which counts as success.
  return ucstring();
}

}  // namespace

ucstring sqlRemoveRecordByID(const fmx::ExprEnv& environment, const ucstring& fileName,
                             const ucstring& tableName, unsigned recordID, bool skipTableCheck,
                             bool skipRecordIDCheck, bool skipConfirmRemoval) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlRemoveRecordByID");
  return trace.done(__LINE__, removeByID(environment, fileName, tableName, recordID, skipTableCheck,
                                         skipRecordIDCheck, skipConfirmRemoval));
}

ucstring sqlRemoveRecordByFind(const fmx::ExprEnv& environment, const ucstring& fileName,
                               const ucstring& tableName, const RyxVariableArray& findCriteria,
                               bool removeAllMatches, bool skipTableCheck, bool skipFieldChecks,
                               bool skipConfirmRemoval, bool caseSensitive,
                               const ucstringlist* fieldTypes) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlRemoveRecordByFind");
  return trace.done(__LINE__, removeByFind(environment, fileName, tableName, findCriteria,
                                           removeAllMatches, skipTableCheck, skipFieldChecks,
                                           skipConfirmRemoval, caseSensitive, fieldTypes));
}

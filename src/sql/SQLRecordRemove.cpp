#include <algorithm>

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

  const RecordCondition where = RecordCondition::ofRecordID(recordID);
  ucstring answer;
  ucstring error = runForText(environment, file, deleteStatement(table, where), false, &answer);
  if (!error.empty()) return StrCat(u"Error Removing Record: ") + error;
  if (skipConfirmRemoval) return ucstring();

  error = runForText(environment, file, recordSelectStatement(table, where), false, &answer);
  if (!error.empty()) return StrCat(kNotConfirmed) + error;
  if (answerNamesRecord(answer, recordID))
    return notRemoved(ucStrCat() + stringFromInteger(long{recordID}).c_str());
  return ucstring();
}

ucstring removeByFind(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& tableName, const RyxVariableArray& findCriteria,
                      bool removeAllMatches, bool skipTableCheck, bool skipFieldChecks,
                      bool skipConfirmRemoval, bool caseSensitive, const ucstringlist* fieldTypes) {
  FoundRecords found;
  ucstring error = findRecords(
      environment,
      {fileName, tableName, findCriteria, fieldTypes, !removeAllMatches, skipTableCheck,
       skipFieldChecks, caseSensitive, kNoTableName, kNothingFound},
      &found);
  if (!error.empty()) return error;
  if (!removeAllMatches)
    return sqlRemoveRecordByID(environment, found.file, found.table, found.first, true, true,
                               skipConfirmRemoval);

  const ucstring& file = found.file;
  const ucstring& table = found.table;
  const std::optional<RecordCondition> where = RecordCondition::ofFoundRows(found.rows.rows());
  if (!where) return ucStrCat() + kNothingFound;
  ucstring answer;
  error = runForText(environment, file, deleteStatement(table, *where), false, &answer);
  if (!error.empty()) return StrCat(u"Error Removing Records: ") + error;
  if (skipConfirmRemoval) return ucstring();

  ucstringlist left;
  error = runForRows(environment, file, recordSelectStatement(table, *where), &left);
  if (!error.empty()) return StrCat(kNotConfirmed) + error;
  if (left.empty()) return ucstring();
  // The found rows are digits only, which letter case cannot change, so the rows left are
  // looked up exactly, sorted once rather than walked for every found row.
  std::sort(left.begin(), left.end());
  for (const ucstring_view row : found.rows.rows()) {
    if (row.empty()) continue;
    const ucstring record(row);
    if (std::binary_search(left.begin(), left.end(), record)) return notRemoved(record);
  }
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

#include <algorithm>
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
  ucstring error = runForText(environment, file, statement.text(), false, &answer);
  if (!error.empty()) return StrCat(u"Error Removing Record: ") + error;
  if (skipConfirmRemoval) return ucstring();

  statement.setWords(recordSelectWords(table));
  error = runForText(environment, file, statement.text(), false, &answer);
  if (!error.empty()) return StrCat(kNotConfirmed) + error;
  if (answerNamesRecord(answer, recordID))
    return notRemoved(ucStrCat() + stringFromInteger(long{recordID}).c_str());
  return ucstring();
}

// The first record id of `condition`, in its order, that `left` (sorted) holds; empty when
// none. The ids are the condition's runs of digits, as no other word of it has one.
ucstring_view firstLeft(ucstring_view condition, const std::vector<ucstring_view>& left) {
  const auto isDigit = [](unichar unit) { return unit >= u'0' && unit <= u'9'; };
  std::size_t at = 0;
  while (at < condition.size()) {
    if (!isDigit(condition[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < condition.size() && isDigit(condition[end])) ++end;
    const ucstring_view record = condition.substr(at, end - at);
    if (std::binary_search(left.begin(), left.end(), record)) return record;
    at = end;
  }
  return ucstring_view();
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

  // The confirming SELECT takes the DELETE's text in turn, so room is made for its words.
  const ucstring selectWords = recordSelectWords(found.table);
  std::optional<RecordStatement> statement =
      RecordStatement::ofFoundRows(deleteWords(found.table), found.rows.rows(), selectWords.size());
  if (!statement) return ucStrCat() + kNothingFound;
  // The statement names every found record in the find's order: the rows are not needed again.
  found.rows.release();
  ucstring answer;
  error = runForText(environment, found.file, statement->text(), false, &answer);
  if (!error.empty()) return StrCat(u"Error Removing Records: ") + error;
  if (skipConfirmRemoval) return ucstring();

  statement->setWords(selectWords);
  FoundRows left;
  error = runForFoundRows(environment, found.file, statement->text(), &left);
  if (!error.empty()) return StrCat(kNotConfirmed) + error;
  if (left.rows().empty()) return ucstring();
  // The ids are digits only, which letter case cannot change, so the rows left are looked up
  // exactly, sorted once rather than walked for every record removed.
  std::vector<ucstring_view> sorted = left.rows();
  std::sort(sorted.begin(), sorted.end());
  const ucstring_view record = firstLeft(statement->condition(), sorted);
  if (!record.empty()) return notRemoved(ucstring(record));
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

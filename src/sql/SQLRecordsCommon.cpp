/*
 * Turns names, values and row ids into statement text, runs it, and turns the host's answers back
 * into checked ids or error texts. A find goes through findRecords, which runs a SELECT, keeps the
 * answer in a FoundRows and accepts it only when the rows it needs are plain digits; a
 * RecordStatement then joins such digits to the words of an UPDATE, DELETE or SELECT. Words and
 * condition share one string, so the recorded end of the words must move whenever they change.
 * Views into an answer or a statement last only as long as that text stays unchanged.
 */
#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "core/text/StringConcatenator.h"
#include "core/text/StringList.h"
#include "core/text/StringUtilities.h"
#include "sql/HostSDK.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLExecute.h"
#include "sql/SQLFind.h"
#include "sql/SQLLiterals.h"
#include "sql/SQLRecords.h"
#include "sql/SQLRecordsInternal.h"

namespace {

// The value of `text` when it is decimal digits only (at least one) and at most `limit`.
std::optional<std::uint64_t> decimalValue(ucstring_view text, std::uint64_t limit) {
  // Without this test an empty text would pass the loop untouched and read as 0.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (unichar unit : text) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    // The limit is tested after every digit, so the value is small before each multiplication and
    // cannot overflow 64 bits with the limits used here. With limit 2147483647, the text
    // 2147483648 stands at 214748364 after nine digits and is refused at the tenth.
    value = value * 10 + (unit - u'0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

namespace SQLRecordsInternal {

namespace {

// The blanks belong to these pieces, so words are passed without one at their end. Reading a
// condition back relies on the same pieces and their exact lengths.
const ucstring_view kWhere = u" WHERE "_ucv;
const ucstring_view kFirstID = u"rowid="_ucv;
const ucstring_view kNextID = u" or rowid="_ucv;

}  // namespace

void FoundRows::assign(ucstring text) {
  // Moved in before the split, so that the views point into this object's text and not into the
  // parameter, which ends with the call.
  text_ = std::move(text);
  rows_.clear();
  // An empty answer has no row, as the list executor splits nothing then.
  if (!text_.empty()) stringlistLineViews(&rows_, text_);
}

void FoundRows::release() {
  // Swapped with empty ones: assigning an empty text would keep the old one's room.
  ucstring().swap(text_);
  // The views go together with the text, so none is left pointing into freed room.
  std::vector<ucstring_view>().swap(rows_);
}

RecordStatement RecordStatement::ofRecordID(ucstring_view words, std::uint32_t recordID) {
  RecordStatement statement;
  statement.text_ =
      ucStrCat() + words + kWhere + kFirstID + stringFromInteger(long{recordID}).c_str();
  statement.wordsEnd_ = words.size();
  return statement;
}

std::optional<RecordStatement> RecordStatement::ofFoundRows(
    ucstring_view words, const std::vector<ucstring_view>& rows, std::size_t longestWords) {
  // The rows are read twice, so that the text's room is made once, to its whole length.
  std::size_t length = 0;
  for (const ucstring_view row : rows) {
    if (row.empty()) continue;
    // Row texts go into the statement as the host returned them, so only digits may pass.
    if (!isRecordIDText(row)) return std::nullopt;
    // Each accepted row adds at least its prefix, so a length of 0 also means that no row has been
    // counted yet. Rows 12 and 40 add 6 + 2 and 10 + 2, which makes 20 units.
    length += (length == 0 ? kFirstID.size() : kNextID.size()) + row.size();
  }
  // Reached with no rows or with blank ones only; going on would end the statement at a bare
  // WHERE.
  if (length == 0) return std::nullopt;
  RecordStatement statement;
  // Room is made for the longer of the two wordings, so that a later setWords up to that length
  // needs no new allocation.
  statement.text_.reserve(std::max(words.size(), longestWords) + kWhere.size() + length);
  statement.text_.append(words).append(kWhere);
  const std::size_t conditionStart = statement.text_.size();
  for (const ucstring_view row : rows) {
    if (row.empty()) continue;
    // A text no longer than it was at the start of the condition has no id in it yet, so this one
    // goes in without the "or".
    statement.text_.append(statement.text_.size() == conditionStart ? kFirstID : kNextID)
        .append(row);
  }
  statement.wordsEnd_ = words.size();
  return statement;
}

// Going from DELETE FROM "T" (15 units) to SELECT rowid FROM "T" (21 units) moves the condition 6
// units along. A view taken from condition() or firstRecordAmong() before this call must not be
// used after it.
void RecordStatement::setWords(ucstring_view words) {
  // Within the room made, the condition only moves along in its own text.
  text_.replace(0, wordsEnd_, words.data(), words.size());
  wordsEnd_ = words.size();
}

ucstring_view RecordStatement::condition() const {
  return ucstring_view(text_).substr(wordsEnd_ + kWhere.size());
}

// The ids must be in ascending order, as they are searched by halving. For the condition rowid=12
// or rowid=40 and the ids {40}, 12 is passed over and the view of 40 is returned.
ucstring_view RecordStatement::firstRecordAmong(const std::vector<std::uint32_t>& sortedIDs) const {
  ucstring_view rest = condition();
  for (ucstring_view before = kFirstID; rest.starts_with(before); before = kNextID) {
    rest.remove_prefix(before.size());
    // The last id has no blank after it, so its text runs to the end of the condition.
    const ucstring_view record = rest.substr(0, std::min(rest.find(u' '), rest.size()));
    const std::optional<std::uint32_t> id = recordIDOfText(record);
    if (id && std::binary_search(sortedIDs.begin(), sortedIDs.end(), *id)) return record;
    // What remains now starts with the next " or rowid=" or is empty, which ends the loop.
    rest.remove_prefix(record.size());
  }
  return ucstring_view();
}

ucstring quotedName(const ucstring& name) {
  return StrCat(u"\"") + sqlEscapeIdentifier(name) + u'"';
}

ucstring recordSelectWords(const ucstring& tableName) {
  return StrCat(u"SELECT rowid FROM ") + quotedName(tableName);
}

ucstring deleteWords(const ucstring& tableName) {
  return StrCat(u"DELETE FROM ") + quotedName(tableName);
}

// The assignments go in as they are, so they must already be quoted and escaped, as assignmentList
// makes them.
ucstring updateWords(const ucstring& tableName, const ucstring& assignments) {
  return StrCat(u"UPDATE ") + quotedName(tableName) + u" SET " + assignments;
}

bool isRecordIDText(ucstring_view text) { return recordIDOfText(text).has_value(); }

// Only digits and range are tested, so "0" and "007" count as id texts here; answerNamesRecord is
// what turns 0 away.
std::optional<std::uint32_t> recordIDOfText(ucstring_view text) {
  const std::optional<std::uint64_t> value =
      decimalValue(text, std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

namespace {

// The first non-empty row; null when there is none.
const ucstring_view* firstFoundRow(const std::vector<ucstring_view>& rows) {
  // Taken by reference, because the returned pointer must lead into the caller's vector and not to
  // a copy that ends with the loop.
  for (const ucstring_view& row : rows)
    if (!row.empty()) return &row;
  return nullptr;
}

// Each non-empty row (with `firstOnly`, the first) is a record id; empty when they are.
ucstring checkFoundRows(const std::vector<ucstring_view>& rows, bool firstOnly) {
  for (const ucstring_view row : rows) {
    if (row.empty()) continue;
    if (!isRecordIDText(row))
      return StrCat(u"Error Finding Records: Invalid Record ID: \"") + row + u"\".";
    // With firstOnly, the rows "", "12", "x" pass: the blank is skipped, 12 is accepted and x is
    // never looked at. Without it, x is reported.
    if (firstOnly) break;
  }
  return ucstring();
}

}  // namespace

ucstring findRecords(const fmx::ExprEnv& environment, const RecordFind& find,
                     FoundRecords* found) {
  // The names are stored before any check, so they may be filled in even when the find fails;
  // callers use them only after an empty error.
  found->file = stringTrim(find.fileName);
  found->table = stringTrim(find.tableName);
  if (found->table.empty()) return ucStrCat() + find.noTableName;
  if (!find.options.skipTableCheck && !sqlTableExists(environment, found->file, found->table))
    return tableMissing(find.tableName);

  // rowid is the only column asked for, so that each line of the answer is one id.
  const ucstringlist rowid{u"rowid"_uc};
  ucstring statement;
  ucstring error = sqlBuildSelectStatment(environment, found->file, found->table, find.criteria,
                                          &statement, &rowid, find.fieldTypes, nullptr, true,
                                          find.options.skipFieldChecks, false, find.options.caseSensitive, nullptr);
  if (!error.empty()) return error;
  error = runForFoundRows(environment, found->file, statement, &found->rows);
  if (!error.empty()) return StrCat(u"Error Finding Records: ") + error;
  // No record id found, no statement: an UPDATE or DELETE without its WHERE would change
  // every record.
  const ucstring_view* first = firstFoundRow(found->rows.rows());
  if (!first) return ucStrCat() + find.nothingFound;
  // Comes after the test for a first row, because this check would accept a list of blank rows
  // without complaint.
  error = checkFoundRows(found->rows.rows(), find.options.firstOnly);
  if (!error.empty()) return error;
  // Relies on the check above: the row is all digits and fits 32 bits, so the cast loses nothing.
  found->first = static_cast<std::uint32_t>(stringToInteger(ucstring(*first), 10));
  return ucstring();
}

ucstring tableMissing(const ucstring& tableName) {
  return StrCat(u"A Table named \"") + tableName + u"\" does not exist.";
}

ucstring fieldMissing(const ucstring& fieldName, const ucstring& tableName) {
  return StrCat(u"A Field named \"") + fieldName + u"\" does not exist in \"" + tableName + u"\".";
}

ucstring fieldTypesFor(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& tableName, const ucstringlist* given,
                       ucstringlist* fieldTypes) {
  // A list that is empty but not null still counts as given; the first named value then fails the
  // field check unless that is skipped.
  if (given) {
    *fieldTypes = *given;
    return ucstring();
  }
  return sqlFieldTypes(environment, fileName, tableName, fieldTypes, nullptr, true);
}

namespace {

ucstringlist::const_iterator fieldLine(const ucstringlist& fieldTypes, const ucstring& fieldName) {
  return sqlFieldLine(fieldTypes, fieldName);
}

}  // namespace

ucstring fieldTypeText(const ucstringlist& fieldTypes, const ucstring& fieldName) {
  const auto line = fieldLine(fieldTypes, fieldName);
  // With field checks skipped, an unknown field gets an empty type here, and sqlValueLiteral then
  // writes an ordinary value as quoted text without a cast.
  return line == fieldTypes.end() ? ucstring() : stringValue(*line, u'=');
}

bool hasField(const ucstringlist& fieldTypes, const ucstring& fieldName) {
  return fieldLine(fieldTypes, fieldName) != fieldTypes.end();
}

ucstring assignmentList(const RyxVariableArray& fieldValues, const ucstringlist& fieldTypes,
                        const ucstring& messageTableName, bool skipFieldChecks,
                        ucstring* assignments) {
  // After a failure this may still hold the assignments made before the missing field, so callers
  // must not use it unless the error is empty.
  assignments->clear();
  for (const RyxVariable& value : fieldValues.variableArray()) {
    const ucstring& name = value.name();
    if (name.empty()) continue;
    if (!skipFieldChecks && !hasField(fieldTypes, name))
      return fieldMissing(name, messageTableName);
    // The comma depends on what has been written, not on the position, so a skipped nameless value
    // leaves no stray comma.
    if (!assignments->empty()) *assignments += u", "_uc;
    *assignments += ucStrCat() + quotedName(name) + u" = " +
                    sqlValueLiteral(value, fieldTypeText(fieldTypes, name));
  }
  return ucstring();
}

ucstring runForText(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& statement, bool forceQueue, ucstring* text) {
  fmx::DataVectAutoPtr noParameters;
  return sqlExecuteSQL(environment, fileName, statement, *noParameters, text, u',', u'\r', true,
                       forceQueue, nullptr, nullptr);
}

ucstring runForFoundRows(const fmx::ExprEnv& environment, const ucstring& fileName,
                         const ucstring& statement, FoundRows* rows) {
  ucstring text;
  // Never forced into the queue, since the rows are needed as soon as this call returns.
  ucstring error = runForText(environment, fileName, statement, false, &text);
  // On an error the rows are emptied, so that those of an earlier find cannot be taken for this
  // one's.
  rows->assign(error.empty() ? std::move(text) : ucstring());
  return error;
}

bool answerNamesRecord(const ucstring& answer, std::uint32_t recordID) {
  return recordID != 0 && stringToInteger(answer, 10) == static_cast<long>(recordID);
}

ucstring checkRecordExists(const fmx::ExprEnv& environment, const ucstring& fileName,
                           const ucstring& tableName, std::uint32_t recordID) {
  ucstring answer;
  // Asks for the id by the id itself: for record 12, SELECT rowid FROM "T" WHERE rowid=12 must
  // answer 12, while an empty answer means there is no such record.
  const ucstring error = runForText(
      environment, fileName,
      RecordStatement::ofRecordID(recordSelectWords(tableName), recordID).text(), false, &answer);
  if (!error.empty()) return StrCat(u"Error checking if record exists: ") + error;
  if (!answerNamesRecord(answer, recordID))
    return StrCat(u"A Record with the ID ") + stringFromInteger(long{recordID}).c_str() +
           u" does not exist.";
  return ucstring();
}

}  // namespace SQLRecordsInternal

std::optional<std::int32_t> sqlRecordIDFromText(const ucstring& text) {
  const ucstring trimmed = stringTrim(text);
  // The empty text is tested first because front() needs a unit to read. It goes down this branch
  // with the unsigned texts, and decimalValue refuses it.
  if (trimmed.empty() || trimmed.front() != u'-') {
    const std::optional<std::uint64_t> value =
        decimalValue(trimmed, std::numeric_limits<std::int32_t>::max());
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }
  // Every whole number below 1 names no record: past the smallest id, each reads as that one.
  const ucstring digits = trimmed.substr(1);
  // decimalValue gives nothing both for a non-digit and for too large a number. With non-digits
  // turned away here, nothing from the call below can only mean too large.
  if (digits.empty() || digits.find_first_not_of(u"0123456789"_uc) != ucstring::npos)
    return std::nullopt;
  constexpr std::int32_t kSmallest = std::numeric_limits<std::int32_t>::min();
  // The limit is 2147483648, one above the largest positive id, because the smallest 32-bit number
  // has that magnitude.
  const std::optional<std::uint64_t> magnitude =
      decimalValue(digits, std::uint64_t{1} << 31);
  if (!magnitude) return kSmallest;
  // Negated in 64 bits, as a magnitude of 2147483648 does not fit a signed 32-bit number until it
  // carries its minus sign.
  return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
}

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
#include "sql/SQLLiterals.h"
#include "sql/SQLRecords.h"
#include "sql/SQLRecordsInternal.h"

namespace {

// The value of `text` when it is decimal digits only (at least one) and at most `limit`.
std::optional<std::uint64_t> decimalValue(ucstring_view text, std::uint64_t limit) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (unichar unit : text) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    value = value * 10 + (unit - u'0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

namespace SQLRecordsInternal {

namespace {

ucstring rowidEquals(const ucstring& id) { return StrCat(u"rowid=") + id; }

}  // namespace

RecordCondition RecordCondition::ofRecordID(std::uint32_t recordID) {
  return RecordCondition(rowidEquals(ucStrCat() + stringFromInteger(long{recordID}).c_str()));
}

void FoundRows::assign(ucstring text) {
  text_ = std::move(text);
  rows_.clear();
  // An empty answer has no row, as the list executor splits nothing then.
  if (!text_.empty()) stringlistLineViews(&rows_, text_);
}

std::optional<RecordCondition> RecordCondition::ofFoundRows(
    const std::vector<ucstring_view>& rows) {
  static constexpr std::u16string_view kFirst = u"rowid=";
  static constexpr std::u16string_view kNext = u" or rowid=";
  // The rows are read twice, so that the condition's room is made once, to its exact length.
  std::size_t length = 0;
  for (const ucstring_view row : rows) {
    if (row.empty()) continue;
    // Row texts go into the statement as the host returned them, so only digits may pass.
    if (!isRecordIDText(row)) return std::nullopt;
    length += (length == 0 ? kFirst.size() : kNext.size()) + row.size();
  }
  if (length == 0) return std::nullopt;
  ucstring condition;
  condition.reserve(length);
  for (const ucstring_view row : rows) {
    if (row.empty()) continue;
    const std::u16string_view joint = condition.empty() ? kFirst : kNext;
    condition.append(reinterpret_cast<const unichar*>(joint.data()), joint.size());
    condition.append(row);
  }
  return RecordCondition(std::move(condition));
}

namespace {

std::vector<ucstring_view> viewsOf(const ucstringlist& rows) {
  return std::vector<ucstring_view>(rows.begin(), rows.end());
}

}  // namespace

std::optional<RecordCondition> RecordCondition::ofFoundRows(const ucstringlist& rows) {
  return ofFoundRows(viewsOf(rows));
}

ucstring quotedName(const ucstring& name) {
  return StrCat(u"\"") + sqlEscapeIdentifier(name) + u'"';
}

ucstring recordSelectStatement(const ucstring& tableName, const RecordCondition& where) {
  return StrCat(u"SELECT rowid FROM ") + quotedName(tableName) + u" WHERE " + where.text();
}

ucstring updateStatement(const ucstring& tableName, const ucstring& assignments,
                         const RecordCondition& where) {
  return StrCat(u"UPDATE ") + quotedName(tableName) + u" SET " + assignments + u" WHERE " +
         where.text();
}

ucstring deleteStatement(const ucstring& tableName, const RecordCondition& where) {
  return StrCat(u"DELETE FROM ") + quotedName(tableName) + u" WHERE " + where.text();
}

bool isRecordIDText(ucstring_view text) {
  return decimalValue(text, std::numeric_limits<std::uint32_t>::max()).has_value();
}

ucstring checkFoundRows(const std::vector<ucstring_view>& rows, bool firstOnly) {
  for (const ucstring_view row : rows) {
    if (row.empty()) continue;
    if (!isRecordIDText(row))
      return StrCat(u"Error Finding Records: Invalid Record ID: \"") + ucstring(row) + u"\".";
    if (firstOnly) break;
  }
  return ucstring();
}

ucstring checkFoundRows(const ucstringlist& rows, bool firstOnly) {
  return checkFoundRows(viewsOf(rows), firstOnly);
}

const ucstring_view* firstFoundRow(const std::vector<ucstring_view>& rows) {
  for (const ucstring_view& row : rows)
    if (!row.empty()) return &row;
  return nullptr;
}

const ucstring* firstFoundRow(const ucstringlist& rows) {
  for (const ucstring& row : rows)
    if (!row.empty()) return &row;
  return nullptr;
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
  return line == fieldTypes.end() ? ucstring() : stringValue(*line, u'=');
}

bool hasField(const ucstringlist& fieldTypes, const ucstring& fieldName) {
  return fieldLine(fieldTypes, fieldName) != fieldTypes.end();
}

ucstring assignmentList(const RyxVariableArray& fieldValues, const ucstringlist& fieldTypes,
                        const ucstring& messageTableName, bool skipFieldChecks,
                        ucstring* assignments) {
  assignments->clear();
  for (const RyxVariable& value : fieldValues.variableArray()) {
    const ucstring& name = value.name();
    if (name.empty()) continue;
    if (!skipFieldChecks && !hasField(fieldTypes, name))
      return fieldMissing(name, messageTableName);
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

ucstring runForRows(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& statement, ucstringlist* rows) {
  fmx::DataVectAutoPtr noParameters;
  return sqlExecuteSQL(environment, fileName, statement, *noParameters, rows, u',', u'\r', true,
                       false, nullptr, nullptr);
}

ucstring runForFoundRows(const fmx::ExprEnv& environment, const ucstring& fileName,
                         const ucstring& statement, FoundRows* rows) {
  ucstring text;
  ucstring error = runForText(environment, fileName, statement, false, &text);
  rows->assign(error.empty() ? std::move(text) : ucstring());
  return error;
}

bool answerNamesRecord(const ucstring& answer, std::uint32_t recordID) {
  return recordID != 0 && stringToInteger(answer, 10) == static_cast<long>(recordID);
}

ucstring checkRecordExists(const fmx::ExprEnv& environment, const ucstring& fileName,
                           const ucstring& tableName, std::uint32_t recordID) {
  ucstring answer;
  const ucstring error = runForText(
      environment, fileName,
      recordSelectStatement(tableName, RecordCondition::ofRecordID(recordID)), false, &answer);
  if (!error.empty()) return StrCat(u"Error checking if record exists: ") + error;
  if (!answerNamesRecord(answer, recordID))
    return StrCat(u"A Record with the ID ") + stringFromInteger(long{recordID}).c_str() +
           u" does not exist.";
  return ucstring();
}

}  // namespace SQLRecordsInternal

std::optional<std::int32_t> sqlRecordIDFromText(const ucstring& text) {
  const ucstring trimmed = stringTrim(text);
  if (trimmed.empty() || trimmed.front() != u'-') {
    const std::optional<std::uint64_t> value =
        decimalValue(trimmed, std::numeric_limits<std::int32_t>::max());
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }
  // Every whole number below 1 names no record: past the smallest id, each reads as that one.
  const ucstring digits = trimmed.substr(1);
  if (digits.empty() || digits.find_first_not_of(u"0123456789"_uc) != ucstring::npos)
    return std::nullopt;
  constexpr std::int32_t kSmallest = std::numeric_limits<std::int32_t>::min();
  const std::optional<std::uint64_t> magnitude =
      decimalValue(digits, std::uint64_t{1} << 31);
  if (!magnitude) return kSmallest;
  return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
}

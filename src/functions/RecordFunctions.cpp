// The record callbacks' shared steps: the current record, container reads and writes, and the
// record check.
#include "functions/RecordFunctions.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/EnvEvaluate.h"
#include "frame/PluginParameter.h"
#include "frame/PluginVariables.h"
#include "sql/SQLExecute.h"
#include "sql/SQLFind.h"
#include "sql/SQLLiterals.h"
#include "sql/SQLRecords.h"

namespace {

ucstring quotedIdentifier(const ucstring& name) {
  return StrCat(u"\"") + sqlEscapeIdentifier(name) + u"\"";
}

}  // namespace

std::uint32_t recordIDFromInteger(long value) {
  // A value that does not fit stands for no record at all, never for another one.
  if (value < 1 || value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::uint32_t>(value);
}

namespace {

constexpr std::u16string_view kCriteriaWhat = u"the criteria for the find";

bool isBlank(const ucstring& line) { return stringTrim(line).empty(); }

// The first item that holds a value but names no field; null when there is none. The record
// operations pass over an item without a name, so its value would be lost (a criterion's would
// leave every record found). An empty one, which a delimiter with nothing around it leaves,
// says nothing.
const RyxVariable* firstNamelessItem(const RyxVariableArray& items) {
  for (const RyxVariable& item : items.variableArray())
    if (item.name().empty() && !item.variableAsSourceText().empty()) return &item;
  return nullptr;
}

// Whether a line read alone names a field with each of its criteria. A line that does not
// read alone is part of a value over several lines, whose first line is its name's.
bool namesFieldsOnly(const ucstring& line) {
  RyxVariableArray alone;
  if (!alone.parseVariables(ucstringlist{line}, true, false, true).empty()) return true;
  if (firstNamelessItem(alone)) return false;
  const auto& items = alone.variableArray();
  return std::any_of(items.begin(), items.end(),
                     [](const RyxVariable& item) { return !item.name().empty(); });
}

}  // namespace

ucstring parseFindCriteria(FunctionCall& call, std::size_t index, RyxVariableArray* out) {
  ucstringlist lines;
  if (const RyxVariable* value = call.parameter(index)) value->copyVariableToList(&lines);
  if (std::all_of(lines.begin(), lines.end(), isBlank))
    return call.missingParameter(kCriteriaWhat, u"FindCriteria")->stringValue();
  ucstring error = call.parseListParameter(index, u"FindCriteria", kCriteriaWhat, out);
  if (!error.empty()) return error;
  for (const ucstring& line : lines) {
    if (isBlank(line) || namesFieldsOnly(line)) continue;
    return call.failure(StrCat(u"A find criterion names no field: \"") + line + u"\".")
        ->stringValue();
  }
  return ucstring();
}

RecordIDParameter readRecordID(const FunctionCall& call, std::size_t index) {
  RecordIDParameter read;
  const fmx::Data* value = call.hasParameter(index) ? call.hostParameter(index) : nullptr;
  if (!value) return read;
  read.text = ucstringFromFMXText(value->GetAsText());
  if (isBlank(read.text)) return read;
  const std::optional<std::int32_t> id = sqlRecordIDFromText(read.text);
  if (!id) {
    read.kind = RecordIDParameter::Kind::Invalid;
  } else if (*id >= 1) {
    read.kind = RecordIDParameter::Kind::Valid;
    read.recordID = static_cast<std::uint32_t>(*id);
  }
  return read;
}

ucstring refuseNamelessFieldValue(const FunctionCall& call, const RyxVariableArray& fieldValues) {
  const RyxVariable* item = firstNamelessItem(fieldValues);
  if (!item) return ucstring();
  return call
      .failure(StrCat(u"A field value names no field: \"") + item->variableAsSourceText() +
               u"\". Write a \";\" inside a value as \"\\;\" and a line break as \"<CR>\".")
      ->stringValue();
}

FunctionAnswer invalidRecordID(const FunctionCall& call, const ucstring& text) {
  return call.failure(StrCat(u"Invalid Record ID: \"") + text + u"\".");
}

bool fieldTypeIsContainer(const ucstring& fieldType) {
  return stringUpperCase(fieldType).find(u"CONTAINER"_uc) != ucstring::npos;
}

ucstring doubleQuoted(const ucstring& text) { return StrCat(u"\"") + text + u"\""; }

ucstring recordIDText(std::uint32_t recordID) {
  return ucStrCat() + stringFromInteger(long{recordID}).c_str();
}

bool answerNamesRecord(const ucstring& answer, std::uint32_t recordID) {
  return stringToInteger(answer, 10) == long{recordID};
}

namespace {

// Whether a TOName's file part names the file of the calculation: none given, or its name
// (a-z folded). A failed evaluation names no file.
bool isFrontFile(const FunctionCall& call, const ucstring& fileName) {
  if (fileName.empty()) return true;
  ucstring frontFile;
  if (!envEvaluate(call.environment(), u"Get(FileName)"_uc, &frontFile, false, nullptr).empty())
    return false;
  return stringUpperCase(fileName) == stringUpperCase(frontFile);
}

}  // namespace

ucstring resolveRecordTarget(FunctionCall& call, const RecordTargetForm& form, RecordTarget* out) {
  RecordTarget target;
  // The layout's table occurrence, asked of the host only when it is needed: for an empty
  // TOName, and to tell whether an absent FMRecID means the current record. Its evaluation's
  // own failure only leaves it empty.
  std::optional<ucstring> layoutTable;
  const auto layoutTableName = [&call, &layoutTable]() -> const ucstring& {
    if (!layoutTable) {
      layoutTable.emplace();
      envEvaluate(call.environment(), u"Get(LayoutTableName)"_uc, &*layoutTable, false, nullptr);
    }
    return *layoutTable;
  };

  target.table.toName = call.textParameter(0);
  target.table.skipTONameCheck = target.table.toName.empty();
  if (target.table.toName.empty()) target.table.toName = layoutTableName();
  parseTOName(&target.table.toName, &target.table.fileName);
  if (target.table.toName.empty()) return call.missingTOName(form.toNameWords)->stringValue();
  target.fieldName = stringTrim(call.textParameter(1));
  if (target.fieldName.empty())
    return call.missingParameter(form.fieldNameWhat, u"FieldName")->stringValue();

  bool skipRecordIDCheck = false;
  const RecordIDParameter given = readRecordID(call, form.recordID);
  if (given.kind == RecordIDParameter::Kind::Invalid)
    return invalidRecordID(call, given.text)->stringValue();
  target.recordID = given.recordID;
  // Only an absent id (0 or below counts as absent) means the current record, and only the
  // record of the layout's own table occurrence in the front file.
  if (given.kind == RecordIDParameter::Kind::Absent &&
      stringUpperCase(target.table.toName) == stringUpperCase(layoutTableName()) &&
      isFrontFile(call, target.table.fileName)) {
    // Read as a number, not through its text form, so that a large id keeps every digit.
    RyxVariable current;
    if (envEvaluate(call.environment(), u"Get(RecordID)"_uc, &current, false, nullptr).empty()) {
      target.recordID = recordIDFromInteger(current.variableAsInteger());
      skipRecordIDCheck = true;
    }
  }
  if (target.recordID == 0)
    return call.missingParameter(form.recordIDWhat, u"FMRecID")->stringValue();

  target.table.skipTONameCheck =
      call.flagParameter(form.recordID + 1, target.table.skipTONameCheck);
  target.skipFieldNameCheck = call.flagParameter(form.recordID + 2, false);
  target.skipRecordIDCheck = call.flagParameter(form.recordID + 3, skipRecordIDCheck);
  if (call.tracing())
    call.trace(__LINE__, StrCat(u"TOName: ") + target.table.toName + u"; FileName: " +
                             target.table.fileName + u"; FMRecID: " + recordIDText(target.recordID));
  if (out) *out = std::move(target);
  return ucstring();
}

FunctionAnswer readContainerValue(FunctionCall& call, const TableOccurrence& table,
                                  const ucstring& fieldName, const RyxVariableArray& criteria,
                                  bool skipFieldNameCheck, bool caseSensitive) {
  const ucstringlist fields{fieldName};
  ucstring sql;
  ucstring error = sqlBuildSelectStatment(
      call.environment(), table.fileName, table.toName, criteria, &sql, &fields, nullptr, nullptr,
      table.skipTONameCheck, skipFieldNameCheck, false, caseSensitive, nullptr);
  if (!error.empty()) return call.failure(StrCat(u"Could not build SQL statement: ") + error);
  fmx::DataVectAutoPtr noValues;
  RowVectWrapper rows;
  error = sqlExecuteSQL(call.environment(), table.fileName, sql, *noValues, &rows);
  if (!error.empty()) return call.failure(error);
  const fmx::RowVect& found = *rows.rowVect();
  if (found.Size() == 0) return answerText(ucstring());
  const fmx::DataVect& first = found.At(0);
  if (first.Size() == 0 || first.At(0).IsEmpty()) return answerText(ucstring());
  call.result().SetBinaryData(first.At(0).GetBinaryData(), true);
  return answerWritten();
}

ucstring writeContainerValue(const FunctionCall& call, const TableOccurrence& table,
                             const ucstring& fieldName, std::uint32_t recordID,
                             const fmx::Data& value) {
  const ucstring sql = StrCat(u"update ") + quotedIdentifier(table.toName) + u" set " +
                       quotedIdentifier(fieldName) + u"=? where rowid=" + recordIDText(recordID);
  fmx::DataVectAutoPtr values;
  values->PushBack(value);
  RowVectWrapper rows;
  return sqlExecuteSQL(call.environment(), table.fileName, sql, *values, &rows);
}

ucstring selectRecordID(const FunctionCall& call, const TableOccurrence& table,
                        std::uint32_t recordID, ucstring* answer) {
  const ucstring sql = StrCat(u"select rowid from ") + quotedIdentifier(table.toName) +
                       u" where rowid=" + recordIDText(recordID);
  fmx::DataVectAutoPtr noValues;
  // Run at once: a table named like a schema change must not send the check into the queue.
  return sqlExecuteSQL(call.environment(), table.fileName, sql, *noValues, answer, u',', u'\r',
                       /*executeNow=*/true, false, nullptr, nullptr);
}

#include "sql/SQLExecute.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/PluginConfig.h"
#include "frame/PluginParameter.h"
#include "frame/EnvEvaluate.h"
#include "frame/HostErrorTexts.h"
#include "sql/SQLCatalogMemo.h"
#include "sql/SQLQueue.h"
#include "sql/SQLTrace.h"

namespace {

constexpr std::size_t kLoggedStatementUnits = 100;
// What a host without an SQL interface would answer.
constexpr fmx::errcode kNoSQLInterface = 1225;

constexpr char16_t kHostFailure[] = u"Error Executing SQL; FileMaker Error: ";

ucstring noStatement() { return u"You must specify an SQL Expression."_uc; }
ucstring queued() { return u"SQL Queued."_uc; }

std::atomic<bool> failNextAssemblyAllocation{false};

void traceStatement(const SQLTrace& scope, unsigned line, const char16_t* call,
                    const ucstring& statement) {
  if (scope)
    scope.line(line, StrCat(call) + u" (first 100 chars): " +
                            stringLeft(statement, kLoggedStatementUnits));
}

bool divertsIntoQueue(const ucstring& statement, bool executeNow, bool forceQueue) {
  if (forceQueue) return true;
  return !executeNow && envIsFM_8_5_Plus() && sqlQueryIsSchemaChangeSQL(statement);
}

// Empty text when the queue took the statement.
ucstring queueStatement(const SQLTrace& scope, const ucstring& statement, const ucstring& fileName,
                        const fmx::DataVect& parameters, ucstring* queueItemName) {
  scope.line(__LINE__, StrCat(u"Adding to SQL Queue: ") + statement);
  RyxVariableArray values;
  sqlDataVectToRyxVariableArray(parameters, &values);
  const ucstring queueError = sqlAddToQueue(statement, fileName, values, queueItemName);
  if (queueError.empty()) return queueError;
  return StrCat(u"Error Adding to SQL Queue: ") + queueError;
}

fmx::TextAutoPtr hostText(const ucstring& text) {
  fmx::TextAutoPtr hostText;
  ucstringToFMXText(text, hostText);
  return hostText;
}

ucstring hostFailure(const SQLTrace& scope, const ucstring& statement, fmx::errcode code,
                     const ucstring& hostMessage) {
  scope.line(__LINE__, StrCat(u"Complete SQL Statement: ") + statement);
  if (!hostMessage.empty()) return StrCat(kHostFailure) + hostMessage;
  return StrCat(kHostFailure) + ucstringFromFMError(code);
}

// A failed rows call carries the host's message in its first cell, when there is one.
ucstring firstCellText(const fmx::RowVect& rows) {
  if (rows.IsEmpty()) return ucstring();
  const fmx::DataVect& firstRow = rows.At(0);
  if (firstRow.IsEmpty()) return ucstring();
  return ucstringFromFMXText(firstRow.AtAsText(0));
}

// FM_ExprEnv_ExecuteFileSQL into `rows`; the host failure's text, or empty.
ucstring executeIntoRows(const SQLTrace& scope, const fmx::ExprEnv& environment,
                         const ucstring& fileName, const ucstring& statement,
                         const fmx::DataVect& parameters, fmx::RowVect& rows, fmx::errcode* code) {
  traceStatement(scope, __LINE__, u"ExecuteFileSQL", statement);
  sqlCatalogStatementRuns(statement);
  *code = environment.ExecuteFileSQL(*hostText(statement), *hostText(fileName), parameters, rows);
  scope.line(__LINE__, "Returned from FileMaker.");
  if (*code == 0) return ucstring();
  return hostFailure(scope, statement, *code, firstCellText(rows));
}

// Hosts below API 52 have no SQL interface at all.
ucstring refuseWithoutSQLInterface(const SQLTrace& scope, const ucstring& statement,
                                   std::int16_t* fmError) {
  traceStatement(scope, __LINE__, u"ExecuteSQL", statement);
  if (fmError) *fmError = kNoSQLInterface;
  return hostFailure(scope, statement, kNoSQLInterface, ucstring());
}

// Every row is read with the first row's column count; a shorter row's missing values are
// empty, so the columns stay in step, and nothing past a row's end is read.
fmx::uint32 valuesPresent(const fmx::DataVect& row, fmx::uint32 columnCount) {
  return std::min(columnCount, row.Size());
}

// The rows as one text, measured first and built in one allocation.
ucstring assembleRows(const SQLTrace& scope, const fmx::RowVect& rows, unichar columnSeparator,
                      unichar rowSeparator, ucstring* result) {
  if (rows.IsEmpty()) return ucstring();
  const std::size_t rowCount = rows.Size();
  const fmx::uint32 columnCount = rows.At(0).Size();

  scope.line(__LINE__, "Determining Buffer Size");
  std::size_t valueUnits = 0;
  for (fmx::uint32 r = 0; r < rowCount; ++r) {
    const fmx::DataVect& row = rows.At(r);
    const fmx::uint32 present = valuesPresent(row, columnCount);
    for (fmx::uint32 c = 0; c < present; ++c) valueUnits += row.AtAsText(c).GetSize();
  }
  if (scope)
    scope.line(__LINE__, StrCat("Done; buffer size: ") +
                                stringFromInteger(
                                    static_cast<long>(valueUnits + rowCount * columnCount + 5)));

  const std::size_t separators =
      rowCount * (columnCount > 0 ? columnCount - 1 : 0) + (rowCount - 1);
  const std::size_t length = valueUnits + separators;
  ucstring text;
  try {
    if (failNextAssemblyAllocation.exchange(false)) throw std::bad_alloc();
    text.resize(length);
  } catch (const std::bad_alloc&) {
    return u"Couldn't allocate memory for extracting result."_uc;
  }

  scope.line(__LINE__, "Extracting Result");
  std::size_t position = 0;
  std::size_t unmeasured = valueUnits;
  for (fmx::uint32 r = 0; r < rowCount; ++r) {
    if (r > 0) text[position++] = rowSeparator;
    const fmx::DataVect& row = rows.At(r);
    const fmx::uint32 present = valuesPresent(row, columnCount);
    for (fmx::uint32 c = 0; c < columnCount; ++c) {
      if (c > 0) text[position++] = columnSeparator;
      if (c >= present) continue;
      const fmx::Text& value = row.AtAsText(c);
      // Never more than was measured, should a host text have grown meanwhile.
      const std::size_t units = std::min<std::size_t>(value.GetSize(), unmeasured);
      if (units > 0) value.GetUnicode(text.data() + position, 0, static_cast<fmx::uint32>(units));
      position += units;
      unmeasured -= units;
    }
  }
  text.resize(position);
  scope.line(__LINE__, "Done");
  *result = std::move(text);
  return ucstring();
}

// Where the text shape's result goes: a text of the plug-in's own, or a host value, in which the
// text the host composed stays where the host put it.
struct TextTarget {
  ucstring* text = nullptr;
  fmx::Data* hostValue = nullptr;

  bool missing() const { return !text && !hostValue; }
  void clear() const {
    if (text) text->clear();
    if (hostValue) hostValue->Clear(fmx::Data::kText);
  }
  void set(ucstring value) const {
    if (text) {
      *text = std::move(value);
      return;
    }
    fmx::TextAutoPtr units;
    ucstringToFMXText(value, units);
    fmx::LocaleAutoPtr locale;
    hostValue->SetAsText(*units, *locale, fmx::Data::kText);
  }
};

// The text of the statement's result by the host's extension API version.
ucstring executeForText(const SQLTrace& scope, const fmx::ExprEnv& environment,
                        const ucstring& fileName, const ucstring& statement,
                        const fmx::DataVect& parameters, const TextTarget& result,
                        unichar columnSeparator, unichar rowSeparator, std::int16_t* fmError) {
  const std::int16_t apiVersion = constFMAPIVersion();
  if (apiVersion <= 51) return refuseWithoutSQLInterface(scope, statement, fmError);

  fmx::errcode code = 0;
  if (apiVersion <= 53) {
    fmx::RowVectAutoPtr rows;
    ucstring error =
        executeIntoRows(scope, environment, fileName, statement, parameters, *rows, &code);
    if (fmError) *fmError = code;
    if (!error.empty()) return error;
    ucstring text;
    error = assembleRows(scope, *rows, columnSeparator, rowSeparator, &text);
    if (error.empty()) result.set(std::move(text));
    return error;
  }

  traceStatement(scope, __LINE__, u"ExecuteFileSQLTextResult", statement);
  sqlCatalogStatementRuns(statement);
  std::optional<fmx::DataAutoPtr> ownValue;
  if (!result.hostValue) ownValue.emplace();
  fmx::Data& value = result.hostValue ? *result.hostValue : **ownValue;
  code = environment.ExecuteFileSQLTextResult(*hostText(statement), *hostText(fileName), parameters,
                                              value, columnSeparator, rowSeparator);
  scope.line(__LINE__, "Returned from FileMaker.");
  if (fmError) *fmError = code;
  if (code != 0) {
    const ucstring message = ucstringFromFMXText(value.GetAsText());
    result.clear();
    return hostFailure(scope, statement, code, message);
  }
  // A host value keeps the host's text where the host put it; only a text of our own copies it.
  if (result.text) *result.text = ucstringFromFMXText(value.GetAsText());
  return ucstring();
}

// The text shape into either target.
ucstring executeTextShape(const SQLTrace& scope, const fmx::ExprEnv& environment,
                          const ucstring& fileName, const ucstring& statement,
                          const fmx::DataVect& parameters, const TextTarget& result,
                          unichar columnSeparator, unichar rowSeparator, bool executeNow,
                          bool forceQueue, std::int16_t* fmError, ucstring* queueItemName) {
  const ucstring file = stringTrim(fileName);
  ucstring error;
  if (statement.empty())
    error = noStatement();
  else if (result.missing())
    error = u"Output String is NULL."_uc;
  if (!error.empty()) {
    scope.line(__LINE__, error);
    return error;
  }

  result.clear();
  if (fmError) *fmError = 0;
  if (divertsIntoQueue(statement, executeNow, forceQueue)) {
    error = queueStatement(scope, statement, file, parameters, queueItemName);
    if (error.empty()) result.set(queued());
  } else {
    error = executeForText(scope, environment, file, statement, parameters, result, columnSeparator,
                           rowSeparator, fmError);
  }
  if (!error.empty()) scope.line(__LINE__, error);
  return error;
}

// The rows as row variables "#i" of cell variables "#j".
void extractRows(const SQLTrace& scope, const fmx::RowVect& rows, RyxVariableArray* result) {
  if (rows.IsEmpty()) return;
  const fmx::uint32 rowCount = rows.Size();
  const fmx::uint32 columnCount = rows.At(0).Size();
  scope.line(__LINE__, "Extracting Result");
  PluginParameter parameter;
  RyxVariableList& resultRows = result->mutableVariableArray();
  for (fmx::uint32 r = 0; r < rowCount; ++r) {
    const fmx::DataVect& row = rows.At(r);
    const fmx::uint32 present = valuesPresent(row, columnCount);
    RyxVariable& rowVariable = resultRows.emplace_back();
    rowVariable.setType(RyxVariableTypeArray);
    rowVariable.setName(StrCat(u"#") + stringFromInteger(r).c_str());
    RyxVariableList& cells = rowVariable.mutableArrayValue().mutableVariableArray();
    for (fmx::uint32 c = 0; c < columnCount; ++c) {
      RyxVariable& cell = cells.emplace_back();
      if (c < present) parameter.extract(row.At(c), &cell);
      cell.setName(StrCat(u"#") + stringFromInteger(c).c_str());
    }
  }
  scope.line(__LINE__, "Done");
}

}  // namespace

ucstring sqlExecuteSQL(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& statement, const fmx::DataVect& parameters, ucstring* result,
                       unichar columnSeparator, unichar rowSeparator, bool executeNow,
                       bool forceQueue, std::int16_t* fmError, ucstring* queueItemName) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlExecuteSQL (ucstring result)");
  return executeTextShape(scope, environment, fileName, statement, parameters,
                          TextTarget{result, nullptr}, columnSeparator, rowSeparator, executeNow,
                          forceQueue, fmError, queueItemName);
}

ucstring sqlExecuteSQLHostText(const fmx::ExprEnv& environment, const ucstring& fileName,
                               const ucstring& statement, const fmx::DataVect& parameters,
                               fmx::Data* result, unichar columnSeparator, unichar rowSeparator,
                               bool executeNow, bool forceQueue, std::int16_t* fmError,
                               ucstring* queueItemName) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlExecuteSQL (ucstring result)");
  return executeTextShape(scope, environment, fileName, statement, parameters,
                          TextTarget{nullptr, result}, columnSeparator, rowSeparator, executeNow,
                          forceQueue, fmError, queueItemName);
}

ucstring sqlExecuteSQL(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& statement, const fmx::DataVect& parameters,
                       ucstringlist* result, unichar columnSeparator, unichar rowSeparator,
                       bool executeNow, bool forceQueue, std::int16_t* fmError,
                       ucstring* queueItemName) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlExecuteSQL (ucstringlist result)");
  if (!result) {
    const ucstring error = u"Output List is NULL."_uc;
    scope.line(__LINE__, error);
    return error;
  }
  result->clear();
  ucstring text;
  const ucstring error =
      sqlExecuteSQL(environment, fileName, statement, parameters, &text, columnSeparator,
                    rowSeparator, executeNow, forceQueue, fmError, queueItemName);
  if (error.empty() && !text.empty())
    stringlistSplitStringByLines(result, text, StringLineEndingTypeNone,
                                 StringListTrimLineTypeNone);
  return error;
}

ucstring sqlExecuteSQL(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& statement, const fmx::DataVect& parameters,
                       RyxVariableArray* result, bool executeNow, bool forceQueue,
                       std::int16_t* fmError, ucstring* queueItemName) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlExecuteSQL (RyxVariable result)");
  const ucstring file = stringTrim(fileName);
  ucstring error;
  if (statement.empty())
    error = noStatement();
  else if (!result)
    error = u"Output Variable is NULL."_uc;
  if (!error.empty()) {
    scope.line(__LINE__, error);
    return error;
  }

  result->mutableVariableArray().clear();
  if (fmError) *fmError = 0;
  if (divertsIntoQueue(statement, executeNow, forceQueue)) {
    error = queueStatement(scope, statement, file, parameters, queueItemName);
    if (error.empty()) {
      RyxVariable& note = result->mutableVariableArray().emplace_back();
      note.setType(RyxVariableTypeString);
      note.mutableStringValue() = queued();
    }
  } else if (constFMAPIVersion() <= 51) {
    error = refuseWithoutSQLInterface(scope, statement, fmError);
  } else {
    fmx::RowVectAutoPtr rows;
    fmx::errcode code = 0;
    error = executeIntoRows(scope, environment, file, statement, parameters, *rows, &code);
    if (fmError) *fmError = code;
    if (error.empty()) extractRows(scope, *rows, result);
  }
  if (!error.empty()) scope.line(__LINE__, error);
  return error;
}

ucstring sqlExecuteSQL(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& statement, const fmx::DataVect& parameters,
                       RowVectWrapper* result) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlExecuteSQL (RowVect result)");
  const ucstring file = stringTrim(fileName);
  ucstring error;
  if (statement.empty())
    error = noStatement();
  else if (!result || !result->rowVect())
    error = u"Output Variable is NULL."_uc;
  else if (constFMAPIVersion() <= 51)
    error = u"This function requires FileMaker Pro 11+."_uc;
  else {
    fmx::errcode code = 0;
    error = executeIntoRows(scope, environment, file, statement, parameters,
                            *result->mutableRowVect(), &code);
    // The rows of a failed query are the host's message, not data: the caller keeps none.
    if (!error.empty()) result->mutableRowVect() = fmx::RowVectAutoPtr();
  }
  if (!error.empty()) scope.line(__LINE__, error);
  return error;
}

namespace SQLExecuteInternal {
void failNextAllocation() { failNextAssemblyAllocation.store(true); }
}  // namespace SQLExecuteInternal

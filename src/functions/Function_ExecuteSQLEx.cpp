// RyxTavrel_ExecuteSQLEx: its registration and its callback.
#include <new>

#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "sql/SQLExecute.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kExecuteSQLExRegistration;
const FunctionRegistration kExecuteSQLExRegistration = {
    .functionId = 55,
    .name = u"ExecuteSQLEx",
    .prototype =
        u"ExecuteSQLEx( {FileName} ; SQL {; UseRecordData {; FieldSeparator {; RecordSeparator {; "
        u"... }}}} )",
    .description =
        u"Executes an SQL statement, which can contain SQL variables. This version of the "
        u"function allows you to optionally specify a separate open file as well as have the "
        u"plug-in store the result to be retrieved with the GetRecordData function.",
    .tagWords = u"Execute SQL Ex esqle",
    .help =
        u"    FileName = The file name of the open database file you are wanting to run this SQL "
        u"query against. [Specify \"\" to use the current file.]\r"
        u"    SQL = The SQL to send to FileMaker.\r"
        u"    UseRecordData = If True, this function will return a blank response when successful "
        u"and you can use the RyxTavrel_GetRecordData function to retrieve any data. [Default is "
        u"False.]\r"
        u"    FieldSeparator = When UseRecordData is False, and if the result contains the values "
        u"from more than one field, specify what to insert between those values. [This can be "
        u"more than one character; Default is a comma.]\r"
        u"    RecordSeparator = When UseRecordData is False, and if the result contains the "
        u"values from more than one record, specify what to insert between those records. [This "
        u"can be more than one character; Default is a return.]\r"
        u"    ... = Any number of extra parameters cooresponding to any ?'s in your SQL query.\r"
        u"    Note1: If you include any text that has single quotes or backslashes, you should "
        u"use the EscapeQuotes function to conform it to what FileMaker needs.\r"
        u"    Note2: If you send any SQL that modifies the schema of a database [adds a field or "
        u"a table, for example], you must insert a \"Pause\" script step after this script step "
        u"in order for the SQL command to complete.",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &ExecuteSQLExFunctionCallback,
    .flagsOld = 0x0001,
};

namespace {

// The first host parameter that is a value for the statement's "?" markers.
constexpr fmx::uint32 kFirstStatementValue = 5;

FunctionAnswer executeSQLEx(FunctionCall& call) {
  const ucstring fileName = stringTrim(call.textParameter(0));
  const ucstring sql = stringTrim(call.textParameter(1));
  if (sql.empty()) return call.missingParameter(u"the SQL to execute", u"SQL");
  const bool useRecordData = call.flagParameter(2, false);
  const SQLSeparators separators = call.separators(3, 4);

  // The host's own values, so that numbers, dates and containers keep their types.
  fmx::DataVectAutoPtr values;
  const fmx::DataVect& hostParameters = call.hostParameters();
  for (fmx::uint32 i = kFirstStatementValue; i < hostParameters.Size(); ++i)
    values->PushBack(hostParameters.At(i));

  if (useRecordData) {
    PluginVariables* session = call.session();
    if (!session->recordData()) {
      try {
        session->setRecordData(new RowVectWrapper());
      } catch (const std::bad_alloc&) {
        return call.failure(u"Could not allocate memory for row vector data."_uc);
      }
    }
    const ucstring error =
        sqlExecuteSQL(call.environment(), fileName, sql, *values, session->recordData());
    if (!error.empty()) return call.failure(error);
    return answerText(ucstring());
  }

  fmx::DataAutoPtr rows;
  const ucstring error = sqlExecuteSQLHostText(call.environment(), fileName, sql, *values,
                                               rows.get(), separators.fieldUnit(),
                                               separators.recordUnit(), false, false, nullptr,
                                               nullptr);
  if (!error.empty()) return call.failure(error);
  return answerSQLHostText(call, *rows, separators);
}

}  // namespace

fmx::errcode ExecuteSQLExFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"ExecuteSQLEx", FunctionGate::FileMaker11,
                         environment, parameters, result, &executeSQLEx);
}

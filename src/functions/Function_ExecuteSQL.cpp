// RyxTavrel_ExecuteSQL: its registration and its callback.
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "sql/SQLExecute.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kExecuteSQLRegistration;
const FunctionRegistration kExecuteSQLRegistration = {
    .functionId = 50,
    .name = u"ExecuteSQL",
    .prototype = u"ExecuteSQL( SQL {; FieldSeparator {; RecordSeparator }} )",
    .description = u"Executes an SQL statement, returning a text result.",
    .tagWords = u"Execute SQL esql",
    .help =
        u"    SQL = The SQL to send to FileMaker.\r"
        u"    FieldSeparator = If the result contains the values from more than one field, "
        u"specify what to insert between those values. [This can be more than one character; "
        u"Default is a comma.]\r"
        u"    RecordSeparator = If the result contains the values from more than one record, "
        u"specify what to insert between those records. [This can be more than one character; "
        u"Default is a return.]\r"
        u"    Note1: If you include any text that has single quotes or backslashes, you should "
        u"use the EscapeQuotes function to conform it to what FileMaker needs.\r"
        u"    Note2: If you send any SQL that modifies the schema of a database [adds a field or "
        u"a table, for example], you must insert a \"Pause\" script step after this script step "
        u"in order for the SQL command to complete.",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &ExecuteSQLFunctionCallback,
};

fmx::errcode ExecuteSQLFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                        const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"ExecuteSQL", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        const ucstring sql = stringTrim(call.textParameter(0));
        if (sql.empty()) return call.missingParameter(u"the SQL to execute", u"SQL");
        const SQLSeparators separators = call.separators(1, 2);
        fmx::DataVectAutoPtr noValues;
        // The host's text stays in the host's value: a large result is handed on to the
        // function's result, not copied through the plug-in.
        fmx::DataAutoPtr rows;
        const ucstring error = sqlExecuteSQLHostText(
            call.environment(), ucstring(), sql, *noValues, rows.get(), separators.fieldUnit(),
            separators.recordUnit(), false, false, nullptr, nullptr);
        if (!error.empty()) return call.failure(error);
        return answerSQLHostText(call, *rows, separators);
      });
}



// RyxTavrel_GetAsSQLTimestamp: its registration and its callback.
#include "functions/Function__Common.h"
#include "functions/SQLDateTimeAnswer.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

// Offers the GetAsSQLTimestamp calculation function: a call arrives at the callback, goes through
// runDataFunction, and is answered by answerSQLDateTime with the timestamp format.
extern const FunctionRegistration kGetAsSQLTimestampRegistration;
const FunctionRegistration kGetAsSQLTimestampRegistration = {
    .functionId = 73,
    .name = u"GetAsSQLTimestamp",
    .prototype = u"GetAsSQLTimestamp( FMPTimestamp )",
    .description = u"Converts a FileMaker Pro Timestamp value into the SQL Timestamp format.",
    .tagWords = u"Get As SQL Timestamp gasqlt",
    .help =
        u"    FMPTimestamp = The FileMaker Pro timestamp to convert to an SQL formatted timestamp.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetAsSQLTimestampFunctionCallback,
};

// The function ID is ignored because this callback serves one registration, so the function's name
// is written out in the call below.
fmx::errcode GetAsSQLTimestampFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                              const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"GetAsSQLTimestamp", FunctionGate::None, environment,
                         parameters, result, [](FunctionCall& call) -> FunctionAnswer {
                           // The lambda captures nothing; the parameter to convert reaches it
                           // through call alone.
                           return answerSQLDateTime(call, SQLDateTimeFormatTimestamp, u"a timestamp", u"FMPTimestamp");
                         });
}

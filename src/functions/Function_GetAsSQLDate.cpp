// RyxTavrel_GetAsSQLDate: its registration and its callback.
#include "functions/Function__Common.h"
#include "functions/SQLDateTimeAnswer.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

// Offers the GetAsSQLDate calculation function: the registration points at the callback, which
// passes runDataFunction a lambda whose whole answer comes from answerSQLDateTime in its date
// format.
extern const FunctionRegistration kGetAsSQLDateRegistration;
// A namespace-scope const has internal linkage in C++, so the extern declaration just above is
// needed; without it no other source file could link to this object.
const FunctionRegistration kGetAsSQLDateRegistration = {
    .functionId = 71,
    .name = u"GetAsSQLDate",
    .prototype = u"GetAsSQLDate( FMPDate )",
    .description = u"Converts a FileMaker Pro Date value into the SQL Date format.",
    .tagWords = u"Get As SQL Date gasqld",
    .help = u"    FMPDate = The FileMaker Pro date to convert to an SQL formatted date.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetAsSQLDateFunctionCallback,
};

fmx::errcode GetAsSQLDateFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"GetAsSQLDate", FunctionGate::None, environment,
                         parameters, result, [](FunctionCall& call) -> FunctionAnswer {
                           return answerSQLDateTime(call, SQLDateTimeFormatDate, u"a date", u"FMPDate");
                         });
}

// RyxTavrel_GetAsSQLTime: its registration and its callback.
#include "functions/Function__Common.h"
#include "functions/SQLDateTimeAnswer.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

// Offers the GetAsSQLTime calculation function, a thin layer that picks the time format and the
// wording for its one parameter, then leaves the conversion to answerSQLDateTime inside
// runDataFunction.
extern const FunctionRegistration kGetAsSQLTimeRegistration;
const FunctionRegistration kGetAsSQLTimeRegistration = {
    .functionId = 72,
    .name = u"GetAsSQLTime",
    .prototype = u"GetAsSQLTime( FMPTime )",
    .description = u"Converts a FileMaker Pro Time value into the SQL Time format.",
    .tagWords = u"Get As SQL Time gasqltm",
    .help = u"    FMPTime = The FileMaker Pro time to convert to an SQL formatted time.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetAsSQLTimeFunctionCallback,
};

fmx::errcode GetAsSQLTimeFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"GetAsSQLTime", FunctionGate::None, environment,
                         parameters, result, [](FunctionCall& call) -> FunctionAnswer {
                           // The constant selects the format, and the last string repeats the
                           // parameter name shown to users, so renaming FMPTime means changing it
                           // here, in the prototype and in the help.
                           return answerSQLDateTime(call, SQLDateTimeFormatTime, u"a time", u"FMPTime");
                         });
}

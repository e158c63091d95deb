// RyxTavrel_GetAsSQLTime: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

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

// RyxTavrel_GetAsSQLDate: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetAsSQLDateRegistration;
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

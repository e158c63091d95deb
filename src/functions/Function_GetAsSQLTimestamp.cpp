// RyxTavrel_GetAsSQLTimestamp: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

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

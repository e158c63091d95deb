// RyxTavrel_GetLayoutNames: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetLayoutNamesRegistration;
const FunctionRegistration kGetLayoutNamesRegistration = {
    .functionId = 140,
    .name = u"GetLayoutNames",
    .prototype = u"GetLayoutNames",
    .description = u"Returns a list of layout names from the current database file.",
    .tagWords = u"Get Layout Names gln",
    .help = u"",
    .minArgs = 0,
    .maxArgs = 0,
    .flags = kFunctionFlagsDefault,
    .callback = &GetLayoutNamesFunctionCallback,
};

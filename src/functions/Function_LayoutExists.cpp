// RyxTavrel_LayoutExists: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kLayoutExistsRegistration;
const FunctionRegistration kLayoutExistsRegistration = {
    .functionId = 170,
    .name = u"LayoutExists",
    .prototype = u"LayoutExists( LayoutName )",
    .description = u"Checks for the existence of a layout in the current database.",
    .tagWords = u"Layout Exists le",
    .help = u"    LayoutName = The table occurrence of the layout to search for.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &LayoutExistsFunctionCallback,
};

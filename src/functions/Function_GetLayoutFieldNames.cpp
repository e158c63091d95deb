// RyxTavrel_GetLayoutFieldNames: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetLayoutFieldNamesRegistration;
const FunctionRegistration kGetLayoutFieldNamesRegistration = {
    .functionId = 120,
    .name = u"GetLayoutFieldNames",
    .prototype = u"GetLayoutFieldNames{( LayoutName {; SkipLayoutNameCheck } )}",
    .description = u"Returns a list of field names from a layout.",
    .tagWords = u"Get Layout Field Names glfn",
    .help =
        u"    LayoutName = The table occurrence of the layout that contains the fields. [Specify "
        u"\"\" to use the current layout.]\r"
        u"    SkipLayoutNameCheck = If True, the plug-in will not check for the existence of the "
        u"layout. [Useful if you already know it exists; Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetLayoutFieldNamesFunctionCallback,
};

// RyxTavrel_GetLayoutIDs: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetLayoutIDsRegistration;
const FunctionRegistration kGetLayoutIDsRegistration = {
    .functionId = 130,
    .name = u"GetLayoutIDs",
    .prototype = u"GetLayoutIDs{( LayoutName {; SkipLayoutNameCheck } )}",
    .description =
        u"Returns either the ID of a specific layout or a list of “LayoutName=LayoutID” pairs for "
        u"all layouts in the current database file.",
    .tagWords = u"Get Layout IDs glID",
    .help =
        u"    LayoutName = If you only want the ID of one layout, specify its table occurrence "
        u"here. [Default is to return the IDs of all layouts.]\r"
        u"    SkipLayoutNameCheck = If True, and if you specified a LayoutName, the plug-in will "
        u"not check for the existence of the layout. [Useful if you already know it exists; "
        u"Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetLayoutIDsFunctionCallback,
};

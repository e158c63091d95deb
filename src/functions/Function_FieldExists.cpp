// RyxTavrel_FieldExists: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kFieldExistsRegistration;
const FunctionRegistration kFieldExistsRegistration = {
    .functionId = 60,
    .name = u"FieldExists",
    .prototype = u"FieldExists( {TOName} ; FieldName {; SkipTONameCheck } )",
    .description = u"Checks for the existence of a field in a table.",
    .tagWords = u"Field Exists fe",
    .help =
        u"    TOName = The name of the table occurrence to search for the field name. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The name of the field to search for.\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &FieldExistsFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence to search for the field name. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FieldName = The name of the field to search for.\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]",
};

// RyxTavrel_RemoveField: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kRemoveFieldRegistration;
const FunctionRegistration kRemoveFieldRegistration = {
    .functionId = 180,
    .name = u"RemoveField",
    .prototype = u"RemoveField( {TOName} ; FieldName {; SkipTONameCheck {; SkipFieldNameCheck }} )",
    .description = u"Removes a field from a table.",
    .tagWords = u"Remove Field rf",
    .help =
        u"    TOName = The name of the table occurrence that contains the field. [Specify \"\" to "
        u"use the current layout TO; Optionally specify the database file name containing the TO "
        u"in the format \"FileName.TOName\".]\r"
        u"    FieldName = The table occurrence of the field to remove.\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, the plug-in will not check for the existence of the "
        u"field. [Useful if you already know it exists; Default is False.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this field to be removed.",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &RemoveFieldFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field. [Specify \"\" to "
        u"use the current layout TO.]\r"
        u"    FieldName = The table occurrence of the field to remove.\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, the plug-in will not check for the existence of the "
        u"field. [Useful if you already know it exists; Default is False.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this field to be removed.",
};

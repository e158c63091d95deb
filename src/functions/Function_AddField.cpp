// RyxTavrel_AddField: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kAddFieldRegistration;
const FunctionRegistration kAddFieldRegistration = {
    .functionId = 10,
    .name = u"AddField",
    .prototype =
        u"AddField( {TOName} ; FieldName {; FieldType {; AsGlobal {; SkipTONameCheck }}} )",
    .description = u"Adds a new field to an existing table.",
    .tagWords = u"Add Field af",
    .help =
        u"    TOName = The name of the table occurrence to receive the new field. [Specify \"\" "
        u"to use the current layout TO; Optionally specify the database file name containing the "
        u"TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The name of the new field.\r"
        u"    FieldType = The type of field to add. [Specify \"Text\", \"Number\", \"Date\", "
        u"\"Time\", \"Timestamp\", or \"Container\"; Default is \"Text\".]\r"
        u"    AsGlobal = If True, the field will be added as a global field. [This option is only "
        u"available under FMP 8.5; Default is False.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this field to be added.",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &AddFieldFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence to receive the new field. [Specify \"\" "
        u"to use the current layout TO.]\r"
        u"    FieldName = The name of the new field.\r"
        u"    FieldType = The type of field to add. [Specify \"Text\", \"Number\", \"Date\", "
        u"\"Time\", \"Timestamp\", or \"Container\"; Default is \"Text\".]\r"
        u"    AsGlobal = If True, the field will be added as a global field. [This option is only "
        u"available under FMP 8.5; Default is False.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this field to be added.",
};

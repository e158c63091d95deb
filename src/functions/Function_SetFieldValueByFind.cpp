// RyxTavrel_SetFieldValueByFind: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kSetFieldValueByFindRegistration;
const FunctionRegistration kSetFieldValueByFindRegistration = {
    .functionId = 215,
    .name = u"SetFieldValueByFind",
    .prototype =
        u"SetFieldValueByFind( {TOName} ; FieldName ; FieldValue ; FindCriteria {; "
        u"SkipTONameCheck {; SkipFieldNameChecks {; CaseSensitive }}} )",
    .description = u"Sets the value of a single field using find criteria.",
    .tagWords = u"Set Field Value By Find sfvbf",
    .help =
        u"    TOName = The name of the table occurrence that contains the field to set. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The table occurrence of the field to set.    FieldValue = The new value "
        u"for the field.    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the record to update. [Use \"<CR>\" to "
        u"separate multiple values for a single field.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
    .minArgs = 3,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &SetFieldValueByFindFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field to ret. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FieldName = The table occurrence of the field to set.    FieldValue = The new value "
        u"for the field.    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the record to update. [Use \"<CR>\" to "
        u"separate multiple values for a single field.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
};

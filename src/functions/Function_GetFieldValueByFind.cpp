// RyxTavrel_GetFieldValueByFind: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetFieldValueByFindRegistration;
const FunctionRegistration kGetFieldValueByFindRegistration = {
    .functionId = 105,
    .name = u"GetFieldValueByFind",
    .prototype =
        u"GetFieldValueByFind( {TOName} ; FieldName ; FindCriteria {; SkipTONameCheck {; "
        u"SkipFieldNameChecks {; CaseSensitive }}} )",
    .description = u"Retrieves the value of a single field using find criteria.",
    .tagWords = u"Get Field Value By Find gfvbf",
    .help =
        u"    TOName = The name of the table occurrence that contains the field to get. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The name of the field to get.    FindCriteria = A return- or paragraph "
        u"mark-separated list of \"FieldName=FieldValue\" pairs used to find the record to query. "
        u"[Use \"<CR>\" to separate multiple values for a single field.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
    .minArgs = 2,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetFieldValueByFindFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field to get. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FieldName = The name of the field to get.    FindCriteria = A return- or paragraph "
        u"mark-separated list of \"FieldName=FieldValue\" pairs used to find the record to query. "
        u"[Use \"<CR>\" to separate multiple values for a single field.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
};

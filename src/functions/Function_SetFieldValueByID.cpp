// RyxTavrel_SetFieldValueByID: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kSetFieldValueByIDRegistration;
const FunctionRegistration kSetFieldValueByIDRegistration = {
    .functionId = 216,
    .name = u"SetFieldValueByID",
    .prototype =
        u"SetFieldValueByID( {TOName} ; FieldName ; FieldValue {; FMRecID {; SkipTONameCheck {; "
        u"SkipFieldNameCheck {; SkipFMRecIDCheck }}}} )",
    .description = u"Sets the value of a single field in a record with a specific ID.",
    .tagWords = u"Set Field Value By ID sfvbid",
    .help =
        u"    TOName = The name of the table occurrence that contains the field to set. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The table occurrence of the field to set.    FieldValue = The new value "
        u"for the field.    FMRecID = The internal FileMaker record ID of the record to update. "
        u"[Default is the current record ID.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, the plug-in will not check for the existence of the "
        u"field. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFMRecIDCheck = If True, the plug-in will not check for the existence of a "
        u"record with this ID. [Useful if you already know it exists; Default is False.]",
    .minArgs = 2,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &SetFieldValueByIDFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field to set. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FieldName = The table occurrence of the field to set.    FieldValue = The new value "
        u"for the field.    FMRecID = The internal FileMaker record ID of the record to update. "
        u"[Default is the current record ID.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, the plug-in will not check for the existence of the "
        u"field. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFMRecIDCheck = If True, the plug-in will not check for the existence of a "
        u"record with this ID. [Useful if you already know it exists; Default is False.]",
};

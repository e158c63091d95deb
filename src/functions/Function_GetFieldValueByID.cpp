// RyxTavrel_GetFieldValueByID: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetFieldValueByIDRegistration;
const FunctionRegistration kGetFieldValueByIDRegistration = {
    .functionId = 106,
    .name = u"GetFieldValueByID",
    .prototype =
        u"GetFieldValueByID( {TOName} ; FieldName {; FMRecID {; SkipTONameCheck {; "
        u"SkipFieldNameCheck {; SkipFMRecIDCheck }}}} )",
    .description = u"Retrieves the value of a single field from a record with a specific ID.",
    .tagWords = u"Get Field Value By ID gfvbid",
    .help =
        u"    TOName = The name of the table occurrence that contains the field to get. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The table occurrence of the field to get.    FMRecID = The internal "
        u"FileMaker record ID of the record to query. [Default is the current record ID.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, the plug-in will not check for the existence of the "
        u"field. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFMRecIDCheck = If True, the plug-in will not check for the existence of a "
        u"record with this ID. [Useful if you already know it exists; Default is False.]",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetFieldValueByIDFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field to get. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FieldName = The table occurrence of the field to get.    FMRecID = The internal "
        u"FileMaker record ID of the record to query. [Default is the current record ID.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, the plug-in will not check for the existence of the "
        u"field. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFMRecIDCheck = If True, the plug-in will not check for the existence of a "
        u"record with this ID. [Useful if you already know it exists; Default is False.]",
};

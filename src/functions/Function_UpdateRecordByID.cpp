// RyxTavrel_UpdateRecordByID: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kUpdateRecordByIDRegistration;
const FunctionRegistration kUpdateRecordByIDRegistration = {
    .functionId = 240,
    .name = u"UpdateRecordByID",
    .prototype =
        u"UpdateRecordByID( {TOName} ; FMRecID ; FieldValues {; SkipTONameCheck {; "
        u"SkipFMRecIDCheck {; SkipFieldNameChecks }}} )",
    .description =
        u"Updates a record in a table occurrence using its internal FileMaker record ID.",
    .tagWords = u"Update Record By ID urbid",
    .help =
        u"    TOName = The name of the table occurrence that contains the record to update. "
        u"[Specify \"\" to use the current layout TO; Optionally specify the database file name "
        u"containing the TO in the format \"FileName.TOName\".]\r"
        u"    FMRecID = The internal FileMaker record ID of the record to update.\r"
        u"    FieldValues = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to update the record. [Use \"<CR>\" to indicate "
        u"returns in the field values.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFMRecIDCheck = If True, the plug-in will not check for the existence of a "
        u"record with this ID. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]",
    .minArgs = 2,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &UpdateRecordByIDFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the record to update. "
        u"[Specify \"\" to use the current layout TO.]\r"
        u"    FMRecID = The internal FileMaker record ID of the record to update.\r"
        u"    FieldValues = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to update the record. [Use \"<CR>\" to indicate "
        u"returns in the field values.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFMRecIDCheck = If True, the plug-in will not check for the existence of a "
        u"record with this ID. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]",
};

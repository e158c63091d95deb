// RyxTavrel_UpdateRecordByFind: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kUpdateRecordByFindRegistration;
const FunctionRegistration kUpdateRecordByFindRegistration = {
    .functionId = 230,
    .name = u"UpdateRecordByFind",
    .prototype =
        u"UpdateRecordByFind( {TOName} ; FindCriteria ; FieldValues {; UpdateAllMatches {; "
        u"SkipTONameCheck {; SkipFieldNameChecks {; CaseSensitive }}}} )",
    .description = u"Updates one or more records based on find criteria.",
    .tagWords = u"Update Record By Find urbf",
    .help =
        u"    TOName = The name of the table occurrence that contains the record to update. "
        u"[Specify \"\" to use the current layout TO; Optionally specify the database file name "
        u"containing the TO in the format \"FileName.TOName\".]\r"
        u"    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the record. [Use \"<CR>\" to separate "
        u"multiple values for a single field.]\r"
        u"    FieldValues = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to update the record. [Use \"<CR>\" to indicate "
        u"returns in the field values.]\r"
        u"    UpdateAllMatches = If True, the plug-in will update all records that match the find "
        u"criteria. [Default is False, which only updates the first record.]\r"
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
    .callback = &UpdateRecordByFindFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the record to update. "
        u"[Specify \"\" to use the current layout TO.]\r"
        u"    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the record. [Use \"<CR>\" to separate "
        u"multiple values for a single field.]\r"
        u"    FieldValues = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to update the record. [Use \"<CR>\" to indicate "
        u"returns in the field values.]\r"
        u"    UpdateAllMatches = If True, the plug-in will update all records that match the find "
        u"criteria. [Default is False, which only updates the first record.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
};

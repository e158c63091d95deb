// RyxTavrel_RemoveRecordByID: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kRemoveRecordByIDRegistration;
const FunctionRegistration kRemoveRecordByIDRegistration = {
    .functionId = 200,
    .name = u"RemoveRecordByID",
    .prototype =
        u"RemoveRecordByID( {TOName} ; FMRecID {; SkipTONameCheck {; SkipFMRecIDCheck {; "
        u"SkipConfirmRemoval }}} )",
    .description = u"Removes a record from a table using its internal FileMaker record ID.",
    .tagWords = u"Remove Record By ID rrbid",
    .help =
        u"TOName = The name of the table occurrence that contains the record to remove. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"FMRecID = The internal FileMaker record ID of the record to remove.\r"
        u"SkipTONameCheck = If True, the plug-in will not check for the existence of the table "
        u"occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"SkipFMRecIDCheck = If True, the plug-in will not check for the existence of a record "
        u"with this ID. [Useful if you already know it exists; Default is False.]\r"
        u"SkipConfirmRemoval = If True, the plug-in will not double-check that the record was "
        u"removed. [Default is False.]",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &RemoveRecordByIDFunctionCallback,
    .helpOld =
        u"TOName = The name of the table occurrence that contains the record to remove. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"FMRecID = The internal FileMaker record ID of the record to remove.\r"
        u"SkipTONameCheck = If True, the plug-in will not check for the existence of the table "
        u"occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"SkipFMRecIDCheck = If True, the plug-in will not check for the existence of a record "
        u"with this ID. [Useful if you already know it exists; Default is False.]\r"
        u"SkipConfirmRemoval = If True, the plug-in will not double-check that the record was "
        u"removed. [Default is False.]",
};

// RyxTavrel_RemoveRecordByID: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "functions/RecordFunctions.h"
#include "sql/SQLRecords.h"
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

namespace {

FunctionAnswer removeRecordByID(FunctionCall& call) {
  TableOccurrence table;
  ucstring error =
      call.resolveTableOccurrence(0, u"to remove the record from", 2, &table);
  if (!error.empty()) return answerText(error);
  const RecordIDParameter recordIDGiven = readRecordID(call, 1);
  if (recordIDGiven.kind == RecordIDParameter::Kind::Invalid)
    return invalidRecordID(call, recordIDGiven.text);
  const std::uint32_t recordID = recordIDGiven.recordID;
  if (recordID == 0)
    return call.missingParameter(
        u"the FileMaker Internal Record ID of the record to remove", u"FMRecID");
  const bool skipRecordIDCheck = call.flagParameter(3, false);
  const bool skipConfirmRemoval = call.flagParameter(4, false);
  error = sqlRemoveRecordByID(call.environment(), table.fileName, table.toName, recordID,
                              table.skipTONameCheck, skipRecordIDCheck, skipConfirmRemoval);
  if (!error.empty()) return call.failure(error);
  return answerText(StrCat(u"The record with the FM Record ID ") +
                    recordIDText(recordID) + u" was removed from \"" + table.toName +
                    u"\".");
}

}  // namespace

fmx::errcode RemoveRecordByIDFunctionCallback(short /*functionId*/,
                                              const fmx::ExprEnv& environment,
                                              const fmx::DataVect& parameters,
                                              fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"RemoveRecordByID", FunctionGate::None,
                         environment, parameters, result, &removeRecordByID);
}

// RyxTavrel_RemoveRecordByFind: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "functions/RecordFunctions.h"
#include "sql/SQLRecords.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kRemoveRecordByFindRegistration;
const FunctionRegistration kRemoveRecordByFindRegistration = {
    .functionId = 190,
    .name = u"RemoveRecordByFind",
    .prototype =
        u"RemoveRecordByFind( {TOName} ; FindCriteria {; RemoveAllMatches {; SkipTONameCheck {; "
        u"SkipFieldNameChecks {; SkipConfirmRemoval {; CaseSensitive }}}}} )",
    .description = u"Removes one or more records based on a find criteria.",
    .tagWords = u"Remove Record By Find rrbf",
    .help =
        u"    TOName = The name of the table occurrence that contains the record to remove. "
        u"[Specify \"\" to use the current layout TO; Optionally specify the database file name "
        u"containing the TO in the format \"FileName.TOName\".]\r"
        u"    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the record. [Use \"<CR>\" to separate "
        u"multiple values for a single field.]\r"
        u"    RemoveAllMatches = If True, the plug-in will remove all records that match the find "
        u"criteria. [Default is False, which only removes the first record.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    SkipConfirmRemoval = If True, the plug-in will not double-check that the record was "
        u"removed. [Default is False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &RemoveRecordByFindFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the record to remove. "
        u"[Specify \"\" to use the current layout TO.]\r"
        u"    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the record. [Use \"<CR>\" to separate "
        u"multiple values for a single field.]\r"
        u"    RemoveAllMatches = If True, the plug-in will remove all records that match the find "
        u"criteria. [Default is False, which only removes the first record.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    SkipConfirmRemoval = If True, the plug-in will not double-check that the record was "
        u"removed. [Default is False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
};

namespace {

FunctionAnswer removeRecordByFind(FunctionCall& call) {
  TableOccurrence table;
  ucstring error = call.resolveTableOccurrence(0, u"to remove the record from", 3, &table);
  if (!error.empty()) return answerText(error);
  RyxVariableArray criteria;
  error = parseFindCriteria(call, 1, &criteria);
  if (!error.empty()) return answerText(error);
  const bool removeAllMatches = call.flagParameter(2, false);
  const bool skipFieldNameChecks = call.flagParameter(4, false);
  const bool skipConfirmRemoval = call.flagParameter(5, false);
  const bool caseSensitive = call.flagParameter(6, false);
  error = sqlRemoveRecordByFind(call.environment(), table.fileName, table.toName, criteria,
                                removeAllMatches, table.skipTONameCheck, skipFieldNameChecks,
                                skipConfirmRemoval, caseSensitive, nullptr);
  if (!error.empty()) return call.failure(error);
  return answerText(StrCat(removeAllMatches ? u"One or more records were removed from \""
                                            : u"A record was removed from \"") +
                    table.toName + u"\".");
}

}  // namespace

fmx::errcode RemoveRecordByFindFunctionCallback(short /*functionId*/,
                                                const fmx::ExprEnv& environment,
                                                const fmx::DataVect& parameters,
                                                fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"RemoveRecordByFind", FunctionGate::None,
                         environment, parameters, result, &removeRecordByFind);
}

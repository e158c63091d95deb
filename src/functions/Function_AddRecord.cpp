// RyxTavrel_AddRecord: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "functions/RecordFunctions.h"
#include "sql/SQLRecords.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kAddRecordRegistration;
const FunctionRegistration kAddRecordRegistration = {
    .functionId = 20,
    .name = u"AddRecord",
    .prototype =
        u"AddRecord( {TOName} ; FieldValues {; SkipTONameCheck {; SkipFieldNameChecks }} )",
    .description = u"Adds a record to a table.",
    .tagWords = u"Add Record ar",
    .help =
        u"    TOName = The name of the table occurrence to receive the new record. [Specify \"\" "
        u"to use the current layout TO; Optionally specify the database file name containing the "
        u"TO in the format \"FileName.TOName\".]\r"
        u"    FieldValues = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to set the field values in the new record. [Use "
        u"\"<CR>\" to indicate returns in the field values.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &AddRecordFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence to receive the new record. [Specify \"\" "
        u"to use the current layout TO.]\r"
        u"    FieldValues = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to set the field values in the new record. [Use "
        u"\"<CR>\" to indicate returns in the field values.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]",
};

namespace {

FunctionAnswer addRecord(FunctionCall& call) {
  TableOccurrence table;
  ucstring error =
      call.resolveTableOccurrence(0, u"to receive the new record", 2, &table);
  if (!error.empty()) return answerText(error);
  RyxVariableArray fieldValues;
  error = call.parseListParameter(1, u"FieldValues", u"the field values for the new record",
                                  &fieldValues);
  if (!error.empty()) return answerText(error);
  error = refuseNamelessFieldValue(call, fieldValues);
  if (!error.empty()) return answerText(error);
  const bool skipFieldNameChecks = call.flagParameter(3, false);
  error = sqlAddRecord(call.environment(), table.fileName, table.toName, fieldValues,
                       table.skipTONameCheck, skipFieldNameChecks, nullptr);
  if (!error.empty()) return call.failure(error);
  return answerText(StrCat(u"A record was added to \"") + table.toName + u"\".");
}

}  // namespace

fmx::errcode AddRecordFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                       const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"AddRecord", FunctionGate::None, environment,
                         parameters, result, &addRecord);
}

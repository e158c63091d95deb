// RyxTavrel_UpdateRecordByID: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "functions/RecordFunctions.h"
#include "sql/SQLRecords.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

// Registers function 240 and carries it out: the record with a given id gets a list of new field
// values. updateRecordByID settles the table occurrence, then the record id, then the values, and
// passes them with the skip flags to sqlUpdateRecordByID, which does the writing. The id is
// required here; no current record is filled in for it. Success and failure are both answered as
// text, through runDataFunction.
extern const FunctionRegistration kUpdateRecordByIDRegistration;
// The two help texts are separate copies. helpOld leaves out the "FileName.TOName" form, so a
// change to the shared wording has to be made in both.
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

namespace {

// Works through the parameters in a fixed order and stops at the first problem, so the statement
// is reached with a table occurrence, a nonzero id and a parsed list of values.
FunctionAnswer updateRecordByID(FunctionCall& call) {
  TableOccurrence table;
  // Index 3 is SkipTONameCheck in this function, one place earlier than in the functions that take
  // find criteria or a single value.
  ucstring error =
      call.resolveTableOccurrence(0, u"that contains the record to update", 3, &table);
  if (!error.empty()) return answerText(error);
  // The record id is asked for before the values are looked at.
  const RecordIDParameter recordIDGiven = readRecordID(call, 1);
  // Text that cannot be read as an id gets its own message, which is given the offending text. It
  // has to be tested before the id, because a plain 0 is answered differently below.
  if (recordIDGiven.kind == RecordIDParameter::Kind::Invalid)
    return invalidRecordID(call, recordIDGiven.text);
  const std::uint32_t recordID = recordIDGiven.recordID;
  // An id of 0 that was not marked invalid is treated as not given, and the message names the
  // FMRecID parameter.
  if (recordID == 0)
    return call.missingParameter(
        u"the FileMaker Internal Record ID of the record to update", u"FMRecID");
  RyxVariableArray fieldValues;
  bool given = false;
  // The empty third argument makes a missing list no error: the call then returns an empty text
  // and leaves given at false. That leaves the wording of the message to this function.
  error = call.parseListParameter(2, u"FieldValues", u"", &fieldValues, &given);
  if (!error.empty()) return answerText(error);
  // This message has always been spelt so; callers may compare it.
  if (!given)
    return call.failure(
        u"You must specify the field values to update the record with ('FieldValues' "
        u"paramter)."_uc);
  // Works on the parsed pairs, ahead of the update, so a refused list does not get as far as the
  // statement.
  error = refuseNamelessFieldValue(call, fieldValues);
  if (!error.empty()) return answerText(error);
  // Indexes 4 and 5 are the record and field checks in this function's own order;
  // SetFieldValueByID has the field check first. Do not copy the numbers from one to the other.
  const bool skipRecordIDCheck = call.flagParameter(4, false);
  const bool skipFieldNameChecks = call.flagParameter(5, false);
  // With skipRecordIDCheck left at its default of false, the record check is left to this call;
  // nothing above has looked the record up.
  error = sqlUpdateRecordByID(call.environment(), table.fileName, table.toName, recordID,
                              fieldValues, table.skipTONameCheck, skipRecordIDCheck,
                              skipFieldNameChecks, false);
  // The message comes back without a prefix, so it is given the function's name here.
  if (!error.empty()) return call.failure(error);
  // The table occurrence is named without its file, because resolveTableOccurrence split
  // "Sales.Orders" into two parts.
  return answerText(StrCat(u"The record with the FM Record ID ") +
                    recordIDText(recordID) + u" was updated in \"" + table.toName +
                    u"\".");
}

}  // namespace

// Host entry point. The source file and line it passes on are used for debug output, and the name
// also becomes part of the error texts.
fmx::errcode UpdateRecordByIDFunctionCallback(short /*functionId*/,
                                              const fmx::ExprEnv& environment,
                                              const fmx::DataVect& parameters,
                                              fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"UpdateRecordByID", FunctionGate::None,
                         environment, parameters, result, &updateRecordByID);
}

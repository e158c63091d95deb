// RyxTavrel_UpdateRecordByFind: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "functions/RecordFunctions.h"
#include "sql/SQLRecords.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

// Registers function 230 and carries it out: records that match the find criteria get a list of
// new field values. updateRecordByFind resolves the table occurrence, reads the criteria and then
// the field values, and hands everything to sqlUpdateRecordByFind in one call. The field values
// are first split into lines, then have their "<CR>" markers turned into real returns, and are
// then parsed into pairs; that order matters, because a return put in earlier would split a value
// in two.
extern const FunctionRegistration kUpdateRecordByFindRegistration;
// The positions in the prototype, counted from 0, are the indexes used in updateRecordByFind, so a
// change to the argument order has to be made in both places.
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

namespace {

// "<CR>" in a value is a carriage return; a line with one gets its name trimmed, any other
// line is left exactly as it was.
void rewriteReturns(ucstringlist* lines) {
  const ucstring marker = u"<CR>"_uc;
  for (ucstring& line : *lines) {
    // The first equals sign ends the name, so a value may hold further ones: "Formula=a=b" has the
    // name "Formula" and the value "a=b".
    const std::size_t equals = line.find(u'=');
    // The marker is looked for behind the equals sign. A "<CR>" within the name, or in a line
    // without an equals sign, changes nothing.
    if (equals == ucstring::npos || line.find(marker, equals + 1) == ucstring::npos) continue;
    const ucstring value =
        stringReplaceAll(line.substr(equals + 1), marker, ucstring(1, u'\r'), false);
    // The line " Notes =one<CR>two" becomes "Notes=one", a carriage return and "two". The value
    // itself is not trimmed, so spaces around its text stay.
    line = StrCat(stringTrim(line.substr(0, equals))) + u"=" + value;
  }
}

// Each step can end the call with its own message, and the update is the last step, so a rejected
// parameter means that no update is attempted.
FunctionAnswer updateRecordByFind(FunctionCall& call) {
  TableOccurrence table;
  // Index 4 is SkipTONameCheck. If TOName is left empty the current layout's table occurrence is
  // used, and the check is then skipped by default.
  ucstring error =
      call.resolveTableOccurrence(0, u"that contains the record to update", 4, &table);
  if (!error.empty()) return answerText(error);
  RyxVariableArray criteria;
  // The criteria are read before the field values, so when both are bad it is the criteria that
  // are reported.
  error = parseFindCriteria(call, 1, &criteria);
  if (!error.empty()) return answerText(error);
  ucstringlist lines;
  // An argument that was not passed gives a null pointer and leaves the list empty, which gets the
  // same answer as an argument that yields no lines.
  if (const RyxVariable* given = call.parameter(2)) given->copyVariableToList(&lines);
  if (lines.empty())
    return call.missingParameter(u"the field values to update the record with", u"FieldValues");
  // This step has to sit between splitting and parsing, which is why the list is handled here by
  // hand and not with call.parseListParameter, which does both in one go.
  rewriteReturns(&lines);
  RyxVariableArray fieldValues;
  // These are the same three options that parseListParameter uses, so apart from the markers the
  // pairs are read alike in both places.
  error = fieldValues.parseVariables(lines, true, false, true);
  if (!error.empty())
    return call.failure(StrCat(u"There was an error parsing the FieldValues parameter: ") +
                        error);
  // Comes after parsing because it needs the finished pairs, and before the update so that a
  // refusal stops the statement from being run. Its text is already a full answer.
  error = refuseNamelessFieldValue(call, fieldValues);
  if (!error.empty()) return answerText(error);
  // Off unless asked for; a call that leaves the argument out updates the first match.
  const bool updateAllMatches = call.flagParameter(3, false);
  const bool skipFieldNameChecks = call.flagParameter(5, false);
  const bool caseSensitive = call.flagParameter(6, false);
  // The criteria choose the records and fieldValues holds what is written. Both are
  // RyxVariableArray, so exchanging them would compile and turn the update around.
  error = sqlUpdateRecordByFind(call.environment(), table.fileName, table.toName, criteria,
                                fieldValues, updateAllMatches, table.skipTONameCheck,
                                skipFieldNameChecks, caseSensitive, nullptr);
  if (!error.empty()) return call.failure(error);
  // The wording follows the flag and not a count, so "One or more" is also the answer when a
  // single record matched. A file name given with the table occurrence was split off earlier and
  // does not appear.
  return answerText(StrCat(updateAllMatches ? u"One or more records were updated in \""
                                            : u"A record was updated in \"") +
                    table.toName + u"\".");
}

}  // namespace

// Host entry point; failures reach the calculation as text that starts with "ERROR:
// UpdateRecordByFind: ", since the returned code is 0 in either case.
fmx::errcode UpdateRecordByFindFunctionCallback(short /*functionId*/,
                                                const fmx::ExprEnv& environment,
                                                const fmx::DataVect& parameters,
                                                fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"UpdateRecordByFind", FunctionGate::None,
                         environment, parameters, result, &updateRecordByFind);
}

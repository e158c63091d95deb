// RyxTavrel_SetFieldValueByID: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "frame/EnvEvaluate.h"
#include "frame/PluginParameter.h"
#include "functions/RecordFunctions.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLRecords.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "sql/SQLCatalogMemo.h"

// Registers function 216 and carries it out: one field of the record with a given id, or of the
// target that resolveRecordTarget settles on, gets a new value. The callback runs
// setFieldValueByID inside runDataFunction. Containers are type-checked, checked for an existing
// record and written with writeContainerValue, while other values go as text through
// sqlUpdateRecordByID, which receives the skip flags and so needs no separate record check here.
extern const FunctionRegistration kSetFieldValueByIDRegistration;
// Designated initializers have to follow the order in which FunctionRegistration declares its
// members, so a line moved out of that order does not compile.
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

namespace {

// Tells resolveRecordTarget where this function keeps its record id and how to word its
// complaints. Positions count from 0, so 3 is the fourth argument, FMRecID. The phrases are
// fragments meant to be set into a longer sentence, hence no capital and no full stop.
constexpr RecordTargetForm kTargetForm = {
    .recordID = 3,
    .toNameWords = u"that contains the field to set",
    .fieldNameWhat = u"the name of the field to set",
    .recordIDWhat =
        u"the FileMaker Internal Record ID of the record that contains the field to update",
};

// Resolves the whole target first and looks at the value second, so a bad table, field or record
// id is reported ahead of a missing value.
FunctionAnswer setFieldValueByID(FunctionCall& call) {
  // Its field questions and its SELECT share one read of the table's fields.
  sqlCatalogReadsWholeTables();
  RecordTarget target;
  ucstring error = resolveRecordTarget(call, kTargetForm, &target);
  // The text is already a finished answer, prefix included, and is passed on unchanged.
  if (!error.empty()) return answerText(error);
  // A reference into target, which lives until the function returns; it just shortens the calls
  // below.
  const TableOccurrence& table = target.table;
  // Null when fewer than three arguments came in. The host value is used because its native type
  // decides between the two paths below.
  const fmx::Data* value = call.hostParameter(2);
  if (!value) return call.missingParameter(u"the value of the field to set", u"FieldValue");

  if (envIsFM_11_0_Plus() && value->GetNativeType() == fmx::Data::kContainer) {
    ucstring fieldType;
    // A container may go only into a container field, so the type is asked for before anything is
    // written. The two skip flags are passed along to this lookup as well.
    error = sqlFieldType(call.environment(), table.fileName, table.toName, target.fieldName,
                         &fieldType, table.skipTONameCheck, target.skipFieldNameCheck);
    if (!error.empty()) return call.failure(StrCat(u"Could not get field type: ") + error);
    if (!fieldTypeIsContainer(fieldType))
      return call.failure(u"Cannot set a non-container field with a container."_uc);
    // The same record check as a text value gets, so that an id of no record is not
    // answered as written.
    if (!target.skipRecordIDCheck) {
      ucstring answer;
      // A query that fails and a query that finds nothing are told apart: the first returns an
      // error text, the second an answer that does not name the record.
      error = selectRecordID(call, table, target.recordID, &answer);
      if (!error.empty())
        return call.failure(StrCat(u"Error checking if record exists: ") + error);
      // The answer is compared with the id that was asked for, so an empty or different answer
      // counts as "does not exist" and the write is not reached.
      if (!answerNamesRecord(answer, target.recordID))
        return call.failure(StrCat(u"A Record with the ID ") +
                            recordIDText(target.recordID) + u" does not exist.");
    }
    // Reached with the field known to be a container, and with the record confirmed unless the
    // caller asked to skip that check.
    error = writeContainerValue(call, table, target.fieldName, target.recordID, *value);
    if (!error.empty()) return call.failure(error);
    return answerText(u"Field updated."_uc);
  }

  // From here on the value is plain text, whatever its native type was, held in an array of one
  // pair because that is what the update takes.
  RyxVariableArray fieldValues;
  error = fieldValues.addStringVariable(target.fieldName, ucstringFromFMXText(value->GetAsText()),
                                        false);
  if (!error.empty()) return call.failure(error);
  // Mind the order of the flags: table occurrence, record id, field name. They are plain booleans,
  // so two of them swapped would still compile and would skip the wrong check.
  error = sqlUpdateRecordByID(call.environment(), table.fileName, table.toName, target.recordID,
                              fieldValues, table.skipTONameCheck, target.skipRecordIDCheck,
                              target.skipFieldNameCheck, false);
  if (!error.empty()) return call.failure(error);
  return answerText(u"Field updated."_uc);
}

}  // namespace

// Host entry point. It adds nothing of its own: parameters, debug scope and exceptions are handled
// in runDataFunction, which calls setFieldValueByID.
fmx::errcode SetFieldValueByIDFunctionCallback(short /*functionId*/,
                                               const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters,
                                               fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"SetFieldValueByID", FunctionGate::None,
                         environment, parameters, result, &setFieldValueByID);
}

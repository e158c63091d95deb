// RyxTavrel_GetFieldValueByID: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "frame/EnvEvaluate.h"
#include "functions/RecordFunctions.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLFind.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "sql/SQLCatalogMemo.h"

// Fetches one field's value from the record with a given FileMaker record ID. resolveRecordTarget
// turns the parameters into a RecordTarget, and getFieldValueByID then checks the table, the field
// and the record in that order, leaving out those the user asked to skip. The ID becomes a single
// rowid criterion, so the read is an ordinary find. As with finds in general here, a container
// field goes to readContainerValue from FileMaker 11 on and the rest to sqlFindRecords.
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

namespace {

// Tells resolveRecordTarget where this function keeps its record ID and how to word its messages.
// The 2 is the zero-based place of FMRecID in the prototype; fields not listed here keep the
// defaults of RecordTargetForm.
constexpr RecordTargetForm kTargetForm = {
    .recordID = 2,
    .toNameWords = u"that contains the field to get",
    .fieldNameWhat = u"the name of the field to get",
    .recordIDWhat =
        u"the FileMaker Internal Record ID of the record that contains the field to get",
};

// Returns at the first problem, so the user sees one message even when several names are wrong.
// The three checks before the read exist to give a precise message: each says which table, field
// or record was not found.
FunctionAnswer getFieldValueByID(FunctionCall& call) {
  // Its field questions and its SELECT share one read of the table's fields.
  sqlCatalogReadsWholeTables();
  RecordTarget target;
  ucstring error = resolveRecordTarget(call, kTargetForm, &target);
  if (!error.empty()) return answerText(error);
  // This is a reference into target, not a copy, so target has to stay alive and in place for as
  // long as table is used.
  const TableOccurrence& table = target.table;
  const fmx::ExprEnv& environment = call.environment();

  // The order runs from table to field so that a wrong table name is reported as such and not as a
  // missing field.
  if (!table.skipTONameCheck && !sqlTableExists(environment, table.fileName, table.toName))
    return call.failure(StrCat(u"A table named ") + doubleQuoted(table.toName) +
                        u" does not exist.");
  // Each skip flag stands alone: skipping the table check still leaves this one on, and
  // sqlFieldExists is told about the skip through its last argument.
  if (!target.skipFieldNameCheck &&
      !sqlFieldExists(environment, table.fileName, table.toName, target.fieldName,
                      table.skipTONameCheck))
    return call.failure(StrCat(u"A field named ") + doubleQuoted(target.fieldName) +
                        u" does not exist in the table named " + doubleQuoted(table.toName) + u".");
  if (!target.skipRecordIDCheck) {
    ucstring answer;
    error = selectRecordID(call, table, target.recordID, &answer);
    if (!error.empty())
      return call.failure(StrCat(u"Error checking FileMaker Record ID: ") + error);
    // A query can succeed and still find nothing, so an empty error is not enough: the answer must
    // also name the requested ID. For ID 42 with no such record, the error test passes and this
    // one gives the message.
    if (!answerNamesRecord(answer, target.recordID))
      return call.failure(StrCat(u"A record with the ID ") +
                          recordIDText(target.recordID) + u" does not exist.");
  }

  RyxVariableArray criteria;
  // rowid is the name FileMaker's SQL gives to the internal record ID. The braces in long{...}
  // reject a narrowing conversion at compile time, so the ID cannot be cut short here.
  criteria.addIntegerVariable(u"rowid"_uc, long{target.recordID}, false);
  // The type lookup runs even if the field check is skipped, because its result chooses the
  // reader. On versions before FileMaker 11 it is left out and the SELECT serves every field type.
  if (envIsFM_11_0_Plus()) {
    ucstring fieldType;
    error = sqlFieldType(environment, table.fileName, table.toName, target.fieldName, &fieldType,
                         table.skipTONameCheck, target.skipFieldNameCheck);
    if (!error.empty()) return call.failure(StrCat(u"Could not get field type: ") + error);
    // The last argument, false, is the place where a find would pass its case-sensitivity choice;
    // this function offers none, and its one criterion is a number.
    if (fieldTypeIsContainer(fieldType))
      return readContainerValue(call, table, target.fieldName, criteria,
                                target.skipFieldNameCheck, false);
  }
  const ucstringlist fields{target.fieldName};
  ucstringlist rows;
  error = sqlFindRecords(environment, table.fileName, table.toName, criteria, &rows, &fields,
                         nullptr, nullptr, u',', u'\r', table.skipTONameCheck,
                         target.skipFieldNameCheck, false, nullptr);
  if (!error.empty()) return call.failure(error);
  // The result goes out through answerList although one record was asked for, because
  // sqlFindRecords delivers its rows as a list.
  return answerList(std::move(rows));
}

}  // namespace

fmx::errcode GetFieldValueByIDFunctionCallback(short /*functionId*/,
                                               const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters,
                                               fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"GetFieldValueByID", FunctionGate::None,
                         environment, parameters, result, &getFieldValueByID);
}

// RyxTavrel_SetFieldValueByFind: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "frame/EnvEvaluate.h"
#include "frame/PluginParameter.h"
#include "functions/RecordFunctions.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLExecute.h"
#include "sql/SQLFind.h"
#include "sql/SQLRecords.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "sql/SQLCatalogMemo.h"

// Registers function 215 and carries it out: one field of the first record that matches the find
// criteria gets a new value. The host enters through the callback, which hands the work to
// setFieldValueByFind by way of runDataFunction. From there a container value and any other value
// part ways. A container is written to a record id that a SELECT has to find first, while other
// values go as text through sqlUpdateRecordByFind, which takes the criteria itself. Errors leave
// as answer text, not as host error codes.
extern const FunctionRegistration kSetFieldValueByFindRegistration;
// A const at namespace scope has internal linkage by default; the extern declaration before it is
// what lets other source files link to this constant.
const FunctionRegistration kSetFieldValueByFindRegistration = {
    .functionId = 215,
    .name = u"SetFieldValueByFind",
    .prototype =
        u"SetFieldValueByFind( {TOName} ; FieldName ; FieldValue ; FindCriteria {; "
        u"SkipTONameCheck {; SkipFieldNameChecks {; CaseSensitive }}} )",
    .description = u"Sets the value of a single field using find criteria.",
    .tagWords = u"Set Field Value By Find sfvbf",
    .help =
        u"    TOName = The name of the table occurrence that contains the field to set. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The table occurrence of the field to set.    FieldValue = The new value "
        u"for the field.    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the record to update. [Use \"<CR>\" to "
        u"separate multiple values for a single field.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
    .minArgs = 3,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &SetFieldValueByFindFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field to ret. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FieldName = The table occurrence of the field to set.    FieldValue = The new value "
        u"for the field.    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the record to update. [Use \"<CR>\" to "
        u"separate multiple values for a single field.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
};

namespace {

// The first found record's id: "No records found to update." when the find gave no line,
// "… (2)" when every line was empty.
ucstring firstFoundRecordID(const FunctionCall& call, const ucstringlist& rows,
                            std::uint32_t* recordID) {
  // The text returned here already went through call.failure, so it starts with "ERROR:
  // SetFieldValueByFind: ". The caller has to pass it on as it is.
  if (rows.empty()) return call.failure(u"No records found to update."_uc)->stringValue();
  for (const ucstring& row : rows) {
    // Empty lines are passed over and the first line with text decides, so the rows "", "12", "13"
    // give record 12 and the 13 is not looked at.
    if (row.empty()) continue;
    // Only digits may go into the statement.
    const bool digits =
        row.find_first_not_of(u"0123456789"_uc) == ucstring::npos && row.size() <= 10;
    *recordID = digits ? recordIDFromInteger(stringToInteger(row, 10)) : 0;
    // An id of 0 stands for "not usable". The row "12a" fails the digit test and an eleven-digit
    // row fails the length test (the largest 32-bit number, 4294967295, has ten digits); both end
    // here.
    if (*recordID == 0)
      return call.failure(StrCat(u"Error finding record: Invalid Record ID: \"") + row + u"\".")
          ->stringValue();
    return ucstring();
  }
  return call.failure(u"No records found to update. (2)"_uc)->stringValue();
}

// Checks the table occurrence, the field name, the criteria and the value in that order, so a call
// with several mistakes is answered with the first of them. Both write paths come after these
// checks.
FunctionAnswer setFieldValueByFind(FunctionCall& call) {
  // Its field questions and its SELECT share one read of the table's fields.
  sqlCatalogReadsWholeTables();
  TableOccurrence table;
  ucstring error =
      call.resolveTableOccurrence(0, u"that contains the field to set", 4, &table);
  // Texts from the resolving and parsing helpers are complete answers with the "ERROR:" prefix.
  // Wrapping them in call.failure would put the prefix on twice.
  if (!error.empty()) return answerText(error);
  const ucstring fieldName = stringTrim(call.textParameter(1));
  if (fieldName.empty())
    return call.missingParameter(u"the name of the field to set", u"FieldName");
  RyxVariableArray criteria;
  error = parseFindCriteria(call, 3, &criteria);
  if (!error.empty()) return answerText(error);
  const bool skipFieldNameChecks = call.flagParameter(5, false);
  const bool caseSensitive = call.flagParameter(6, false);
  // The host's own value is taken instead of textParameter because the native type is needed to
  // recognise a container. The pointer is null when the call passed fewer than three arguments.
  const fmx::Data* value = call.hostParameter(2);
  if (!value) return call.missingParameter(u"the value of the field to set", u"FieldValue");

  // Before FileMaker 11 the version test fails first, and a container value then takes the text
  // path below like any other value.
  if (envIsFM_11_0_Plus() && value->GetNativeType() == fmx::Data::kContainer) {
    // The field's type is settled before the find runs, so a container meant for, say, a text
    // field is refused without a record being looked up.
    ucstring fieldType;
    error = sqlFieldType(call.environment(), table.fileName, table.toName, fieldName, &fieldType,
                         table.skipTONameCheck, skipFieldNameChecks);
    if (!error.empty()) return call.failure(StrCat(u"Could not get field type: ") + error);
    if (!fieldTypeIsContainer(fieldType))
      return call.failure(u"Cannot set a non-container field with a container."_uc);
    // With rowid as the one selected column, a line of the result is a bare record id, which is
    // the form firstFoundRecordID expects.
    const ucstringlist rowidField{u"rowid"_uc};
    ucstring sql;
    error = sqlBuildSelectStatment(call.environment(), table.fileName, table.toName, criteria,
                                   &sql, &rowidField, nullptr, nullptr, table.skipTONameCheck,
                                   skipFieldNameChecks, false, caseSensitive, nullptr);
    if (!error.empty()) return call.failure(StrCat(u"Could not build SQL statement: ") + error);
    // The statement is run with an empty list of bound values; the criteria went into
    // sqlBuildSelectStatment above.
    fmx::DataVectAutoPtr noValues;
    ucstringlist rows;
    error = sqlExecuteSQL(call.environment(), table.fileName, sql, *noValues, &rows, u',',
                          u'\r', /*executeNow=*/true, false, nullptr, nullptr);
    if (!error.empty()) return call.failure(StrCat(u"Error finding record: ") + error);
    std::uint32_t recordID = 0;
    // Picks one id out of however many rows were found, so the container goes into a single record
    // even when several match.
    error = firstFoundRecordID(call, rows, &recordID);
    if (!error.empty()) return answerText(error);
    // This error comes back bare, unlike the one from firstFoundRecordID, and so call.failure adds
    // the function's name here.
    error = writeContainerValue(call, table, fieldName, recordID, *value);
    if (!error.empty()) return call.failure(error);
    return answerText(u"Field updated."_uc);
  }

  // The update call takes name and value pairs, so the single field becomes an array of one.
  // Numbers, dates and times are passed in their text form.
  RyxVariableArray fieldValues;
  error = fieldValues.addStringVariable(fieldName, ucstringFromFMXText(value->GetAsText()), false);
  if (!error.empty()) return call.failure(error);
  // The false after fieldValues is the place where UpdateRecordByFind passes its updateAllMatches
  // flag; here it stays off, since this function sets one record.
  error = sqlUpdateRecordByFind(call.environment(), table.fileName, table.toName, criteria,
                                fieldValues, false, table.skipTONameCheck, skipFieldNameChecks,
                                caseSensitive, nullptr);
  if (!error.empty()) return call.failure(error);
  return answerText(u"Field updated."_uc);
}

}  // namespace

// Host entry point. The function id is not needed, as one callback serves one function, and the
// return value is the 0 that runDataFunction gives even for a failed call.
fmx::errcode SetFieldValueByFindFunctionCallback(short /*functionId*/,
                                                 const fmx::ExprEnv& environment,
                                                 const fmx::DataVect& parameters,
                                                 fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"SetFieldValueByFind", FunctionGate::None,
                         environment, parameters, result, &setFieldValueByFind);
}

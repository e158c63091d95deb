// RyxTavrel_GetFieldValueByFind: its registration and its callback.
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

// Fetches the value of one field from the records that match a list of criteria. The callback
// hands getFieldValueByFind to runDataFunction; that function resolves the table occurrence, takes
// the field name, parses the criteria and reads the flags before it runs a query. From FileMaker
// 11 on it then asks for the field's type, because a container field is read by
// readContainerValue, while other types are read by sqlFindRecords. The same table, criteria and
// flags go to whichever reader is chosen.
extern const FunctionRegistration kGetFieldValueByFindRegistration;
// help and helpOld are the same apart from the TOName entry, where only help mentions the file
// name form, so other wording changes have to be made in both.
const FunctionRegistration kGetFieldValueByFindRegistration = {
    .functionId = 105,
    .name = u"GetFieldValueByFind",
    .prototype =
        u"GetFieldValueByFind( {TOName} ; FieldName ; FindCriteria {; SkipTONameCheck {; "
        u"SkipFieldNameChecks {; CaseSensitive }}} )",
    .description = u"Retrieves the value of a single field using find criteria.",
    .tagWords = u"Get Field Value By Find gfvbf",
    .help =
        u"    TOName = The name of the table occurrence that contains the field to get. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The name of the field to get.    FindCriteria = A return- or paragraph "
        u"mark-separated list of \"FieldName=FieldValue\" pairs used to find the record to query. "
        u"[Use \"<CR>\" to separate multiple values for a single field.]\r"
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
    .callback = &GetFieldValueByFindFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field to get. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FieldName = The name of the field to get.    FindCriteria = A return- or paragraph "
        u"mark-separated list of \"FieldName=FieldValue\" pairs used to find the record to query. "
        u"[Use \"<CR>\" to separate multiple values for a single field.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
};

namespace {

// Parameters are read by their zero-based place in the prototype: 0 TOName, 1 FieldName, 2
// FindCriteria, 3 SkipTONameCheck, 4 SkipFieldNameChecks, 5 CaseSensitive. Moving one in the
// prototype means changing its number here.
FunctionAnswer getFieldValueByFind(FunctionCall& call) {
  // Its field questions and its SELECT share one read of the table's fields.
  sqlCatalogReadsWholeTables();
  TableOccurrence table;
  ucstring error =
      call.resolveTableOccurrence(0, u"that contains the field to get", 3, &table);
  if (!error.empty()) return answerText(error);
  // Trimming comes before the empty test, so a name of nothing but spaces is reported as missing
  // instead of being looked up as a field.
  const ucstring fieldName = stringTrim(call.textParameter(1));
  if (fieldName.empty())
    return call.missingParameter(u"the name of the field to get", u"FieldName");
  RyxVariableArray criteria;
  error = parseFindCriteria(call, 2, &criteria);
  // Problems with the table occurrence or the criteria are returned as the helper worded them;
  // errors from the lookups further down go through call.failure.
  if (!error.empty()) return answerText(error);
  const bool skipFieldNameChecks = call.flagParameter(4, false);
  const bool caseSensitive = call.flagParameter(5, false);

  // The type must be known before the SELECT, since it decides which reader is used. Before
  // FileMaker 11 it is not asked for, and container fields take the same path as the others.
  if (envIsFM_11_0_Plus()) {
    ucstring fieldType;
    error = sqlFieldType(call.environment(), table.fileName, table.toName, fieldName, &fieldType,
                         table.skipTONameCheck, skipFieldNameChecks);
    // The prefix tells the user that the type lookup failed and not the find itself, whose error
    // is passed on below without one.
    if (!error.empty()) return call.failure(StrCat(u"Could not get field type: ") + error);
    if (fieldTypeIsContainer(fieldType))
      return readContainerValue(call, table, fieldName, criteria, skipFieldNameChecks,
                                caseSensitive);
  }
  // A list of one name limits the SELECT to the wanted field, so a row carries that field's value
  // and nothing else.
  const ucstringlist fields{fieldName};
  ucstringlist rows;
  error = sqlFindRecords(call.environment(), table.fileName, table.toName, criteria, &rows,
                         &fields, nullptr, nullptr, u',', u'\r', table.skipTONameCheck,
                         skipFieldNameChecks, caseSensitive, nullptr);
  if (!error.empty()) return call.failure(error);
  // Criteria can match several records, so the rows are returned as a list and not cut down to the
  // first one.
  return answerList(std::move(rows));
}

}  // namespace

fmx::errcode GetFieldValueByFindFunctionCallback(short /*functionId*/,
                                                 const fmx::ExprEnv& environment,
                                                 const fmx::DataVect& parameters,
                                                 fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"GetFieldValueByFind", FunctionGate::None,
                         environment, parameters, result, &getFieldValueByFind);
}

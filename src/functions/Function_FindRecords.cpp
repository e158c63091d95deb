// RyxTavrel_FindRecords: its registration and its callback.
#include <new>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/Function__Common.h"
#include "functions/RecordFunctions.h"
#include "frame/EnvEvaluate.h"
#include "sql/SQLExecute.h"
#include "sql/SQLFind.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kFindRecordsRegistration;
const FunctionRegistration kFindRecordsRegistration = {
    .functionId = 70,
    .name = u"FindRecords",
    .prototype =
        u"FindRecords( {TOName} ; FindCriteria {; FieldNamesToReturn {; SortFields {; "
        u"FieldSeparator {; RecordSeparator {; SkipTONameCheck {; SkipFieldNameChecks {; "
        u"CaseSensitive {; UseRecordData }}}}}}}} )",
    .description = u"Performs a find, returning all matches.",
    .tagWords = u"Find Records fr",
    .help =
        u"    TOName = The name of the table occurrence in which to find the records. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the records. [Use \"<CR>\" to separate "
        u"multiple values for a single field.]\r"
        u"    FieldNamesToReturn = A return- or paragraph mark-separated list of field names for "
        u"the fields you want returned. [Include \"rowid\" to return FileMaker's internal record "
        u"IDs; Default is to return all fields.]\r"
        u"    SortFields = A return- or paragraph mark-separated list of "
        u"\"FieldName=SortDirection\" pairs to sort the found records. [Use \"Asc\" and \"Desc\" "
        u"to sort ascending or descending; Default is creation order.]\r"
        u"    FieldSeparator = When UseRecordData is False, use this to specify what to insert "
        u"between the values of each field. [This can be more than one character; Default is a "
        u"comma.]\r"
        u"    RecordSeparator = When UseRecordData is False, use this to specify what to insert "
        u"between each record. [This can be more than one character; Default is a return.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]\r"
        u"    UseRecordData = If True, this function will return a blank response when successful "
        u"and you can use the RyxTavrel_GetRecordData function to retrieve any data. [Default is "
        u"False.]",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &FindRecordsFunctionCallback,
    .prototypeOld =
        u"FindRecords( {TOName} ; FindCriteria {; FieldNamesToReturn {; SortFields {; "
        u"FieldSeparator {; RecordSeparator {; SkipTONameCheck {; SkipFieldNameChecks {; "
        u"CaseSensitive }}}}}}} )",
    .helpOld =
        u"    TOName = The name of the table occurrence in which to find the records. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FindCriteria = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldValue\" pairs used to find the records. [Use \"<CR>\" to separate "
        u"multiple values for a single field.]\r"
        u"    FieldNamesToReturn = A return- or paragraph mark-separated list of field names for "
        u"the fields you want returned. [Include \"rowid\" to return FileMaker's internal record "
        u"IDs; Default is to return all fields.]\r"
        u"    SortFields = A return- or paragraph mark-separated list of "
        u"\"FieldName=SortDirection\" pairs to sort the found records. [Use \"Asc\" and \"Desc\" "
        u"to sort ascending or descending; Default is creation order.]\r"
        u"    FieldSeparator = Specify what to insert between the values of each field. [This can "
        u"be more than one character; Default is a comma.]\r"
        u"    RecordSeparator = Specify what to insert between each record. [This can be more "
        u"than one character; Default is a return.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameChecks = If True, the plug-in will not check for the existence of the "
        u"fields. [Useful if you already know they exist, or don't care if they exist; Default is "
        u"False.]\r"
        u"    CaseSensitive = If True, the plug-in will preserve the case in the find criteria. "
        u"[Default is False.]",
};

namespace {

FunctionAnswer findRecords(FunctionCall& call) {
  TableOccurrence table;
  ucstring error = call.resolveTableOccurrence(0, u"to search", 6, &table);
  if (!error.empty()) return answerText(error);
  RyxVariableArray criteria;
  error = parseFindCriteria(call, 1, &criteria);
  if (!error.empty()) return answerText(error);
  ucstringlist fields;
  if (const RyxVariable* given = call.parameter(2)) given->copyVariableToList(&fields);
  RyxVariableArray sortFields;
  bool sorted = false;
  error = call.parseListParameter(3, u"SortFields", u"", &sortFields, &sorted);
  if (!error.empty()) return answerText(error);
  const SQLSeparators separators = call.separators(4, 5);
  const bool skipFieldNameChecks = call.flagParameter(7, false);
  const bool caseSensitive = call.flagParameter(8, false);

  if (call.flagParameter(9, false)) {
    if (!envIsFM_11_0_Plus())
      return call.failure(
          u"The UseRecordData option is not available for this version of FileMaker Pro."_uc);
    PluginVariables* session = call.session();
    if (!session->recordData()) {
      try {
        session->setRecordData(new RowVectWrapper());
      } catch (const std::bad_alloc&) {
        return call.failure(u"Could not allocate memory for row vector data."_uc);
      }
    }
    ucstring sql;
    error = sqlBuildSelectStatment(call.environment(), table.fileName, table.toName, criteria,
                                   &sql, &fields, nullptr, sorted ? &sortFields : nullptr,
                                   table.skipTONameCheck, skipFieldNameChecks, false,
                                   caseSensitive, nullptr);
    if (!error.empty()) return call.failure(StrCat(u"Could not build SQL statement: ") + error);
    fmx::DataVectAutoPtr noValues;
    error = sqlExecuteSQL(call.environment(), table.fileName, sql, *noValues,
                          session->recordData());
    if (!error.empty()) return call.failure(error);
    return answerText(ucstring());
  }

  // The rows stay in the host's value and are handed on as one text: the same as their lines
  // with the separators put back, joined by carriage returns.
  fmx::DataAutoPtr rows;
  error = sqlFindRecords(call.environment(), table.fileName, table.toName, criteria, rows.get(),
                         &fields, nullptr, sorted ? &sortFields : nullptr, separators.fieldUnit(),
                         separators.recordUnit(), table.skipTONameCheck, skipFieldNameChecks,
                         caseSensitive, nullptr);
  if (!error.empty()) return call.failure(error);
  return answerSQLHostText(call, *rows, separators);
}

}  // namespace

fmx::errcode FindRecordsFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"FindRecords", FunctionGate::None, environment,
                         parameters, result, &findRecords);
}

// RyxTavrel_GetBaseTableNames: its registration and its callback.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

// Answers with the base table behind one table occurrence, or with a whole file's list. The first
// parameter is split into an occurrence name and a file name, and whether an occurrence name is
// left decides between the two lookups. Both report trouble as a non-empty string, which becomes
// the call's failure; otherwise the value goes out as text or as a list.
extern const FunctionRegistration kGetBaseTableNamesRegistration;
const FunctionRegistration kGetBaseTableNamesRegistration = {
    .functionId = 75,
    .name = u"GetBaseTableNames",
    .prototype = u"GetBaseTableNames{( TOName {; SkipTONameCheck } )}",
    .description =
        u"Returns either the base table name of a specific table occurrence or a list of "
        u"“TOName=BaseTableName” pairs for all table occurrences in a database.",
    .tagWords = u"Get Base Table Names gbtn",
    .help =
        u"    TOName = If you only want the base table name of one table occurrence, specify its "
        u"name here. [Leave off or specify \"\" to return the base table names of all TOs in the "
        u"current file; To retrieve all base table names from TOs in another file, specify the "
        u"database file name followed by a period like \"FileName.\"; To retrieve the base table "
        u"name of one TO in another file, specify it like \"FileName.TOName\".]\r"
        u"    SkipTONameCheck = If True, and if you specified a TOName, the plug-in will not "
        u"check for the existence of the table occurrence. [Useful if you already know it exists; "
        u"Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetBaseTableNamesFunctionCallback,
    .flagsOld = 0x0001,
};

fmx::errcode GetBaseTableNamesFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetBaseTableNames", FunctionGate::FileMaker11, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        // No layout default: without a table occurrence the file's whole list is the answer.
        ucstring toName = call.textParameter(0);
        ucstring fileName;
        // Splits toName in place, so it must run before the empty test: "Sales.Orders" leaves
        // Orders in toName and Sales in fileName, while "Sales." leaves toName empty and so asks
        // for the whole list of Sales.
        parseTOName(&toName, &fileName);
        const bool skipTONameCheck = call.flagParameter(1, false);
        if (toName.empty()) {
          ucstringlist baseTables;
          const ucstring error = sqlBaseTableNames(call.environment(), fileName, &baseTables);
          // An empty string means success, so the list is handed on only after this test.
          if (!error.empty()) return call.failure(error);
          return answerList(std::move(baseTables));
        }
        ucstring baseTable;
        // Only this lookup receives the skip flag; the list branch has no given occurrence name
        // that could be checked.
        const ucstring error = sqlBaseTableName(call.environment(), fileName, toName, &baseTable,
                                                skipTONameCheck);
        if (!error.empty()) return call.failure(error);
        return answerText(baseTable);
      });
}

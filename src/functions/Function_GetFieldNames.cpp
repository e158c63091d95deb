// RyxTavrel_GetFieldNames: its registration and its callback.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

// Lists the field names of one table occurrence. resolveTableOccurrence settles which file and
// occurrence are meant, and sqlFieldNames then fills the list from those values. Either step can
// stop the call with a non-empty string: the first one's is the answer as it stands, the second
// one's goes through call.failure.
extern const FunctionRegistration kGetFieldNamesRegistration;
const FunctionRegistration kGetFieldNamesRegistration = {
    .functionId = 90,
    .name = u"GetFieldNames",
    .prototype = u"GetFieldNames{( TOName {; SkipTONameCheck } )}",
    .description = u"Returns a list of field names from a table.",
    .tagWords = u"Get Field Names gfn",
    .help =
        u"    TOName = The name of the table occurrence that contains the fields. [Specify \"\" "
        u"to use the current layout TO; Optionally specify the database file name containing the "
        u"TO in the format \"FileName.TOName\".]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetFieldNamesFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the fields. [Specify \"\" "
        u"to use the current layout TO.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]",
};

fmx::errcode GetFieldNamesFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                           const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetFieldNames", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        TableOccurrence table;
        // Position 1 holds SkipTONameCheck, directly after TOName, because this function has no
        // field name parameter; putting a parameter between them means changing this number along
        // with the prototype and the help.
        const ucstring missing = call.resolveTableOccurrence(0, u"to search", 1, &table);
        if (!missing.empty()) return answerText(missing);
        ucstringlist names;
        // names is filled through the pointer and moved into the answer only once the error is
        // known to be empty, so a failed lookup does not return a list.
        const ucstring error = sqlFieldNames(call.environment(), table.fileName, table.toName,
                                             &names, table.skipTONameCheck);
        if (!error.empty()) return call.failure(error);
        return answerList(std::move(names));
      });
}

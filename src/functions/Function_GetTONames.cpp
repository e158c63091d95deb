// RyxTavrel_GetTONames: its registration and its callback.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

extern const FunctionRegistration kGetTONamesRegistration;
const FunctionRegistration kGetTONamesRegistration = {
    .functionId = 160,
    .name = u"GetTONames",
    .prototype = u"    GetTONames{( FileName )}",
    .description = u"Returns a list of table occurrence names from the database.",
    .tagWords = u"Get TO Names gton",
    .help =
        u"    FileName = The file name of the database to retrieve the table occurrence names "
        u"from.",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetTONamesFunctionCallback,
    .prototypeOld = u"    GetTONames",
    .helpOld = u"",
};

fmx::errcode GetTONamesFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                        const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetTONames", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        // The file name goes to the catalog as given: it is not split, and nothing stands in for
        // an empty one but the current file.
        ucstringlist names;
        const ucstring error = sqlTableNames(call.environment(), call.textParameter(0), &names);
        if (!error.empty()) return call.failure(error);
        return answerList(std::move(names));
      });
}

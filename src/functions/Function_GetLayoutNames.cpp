// RyxTavrel_GetLayoutNames: its registration and its callback.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

extern const FunctionRegistration kGetLayoutNamesRegistration;
const FunctionRegistration kGetLayoutNamesRegistration = {
    .functionId = 140,
    .name = u"GetLayoutNames",
    .prototype = u"GetLayoutNames",
    .description = u"Returns a list of layout names from the current database file.",
    .tagWords = u"Get Layout Names gln",
    .help = u"",
    .minArgs = 0,
    .maxArgs = 0,
    .flags = kFunctionFlagsDefault,
    .callback = &GetLayoutNamesFunctionCallback,
};

fmx::errcode GetLayoutNamesFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                            const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetLayoutNames", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        ucstringlist names;
        const ucstring error = envLayoutNames(call.environment(), &names);
        if (!error.empty()) return call.failure(error);
        return answerList(std::move(names));
      });
}

// RyxTavrel_LayoutExists: its registration and its callback.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

extern const FunctionRegistration kLayoutExistsRegistration;
const FunctionRegistration kLayoutExistsRegistration = {
    .functionId = 170,
    .name = u"LayoutExists",
    .prototype = u"LayoutExists( LayoutName )",
    .description = u"Checks for the existence of a layout in the current database.",
    .tagWords = u"Layout Exists le",
    .help = u"    LayoutName = The table occurrence of the layout to search for.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &LayoutExistsFunctionCallback,
};

fmx::errcode LayoutExistsFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"LayoutExists", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        const ucstring layoutName = call.textParameter(0);
        if (layoutName.empty())
          return call.missingParameter(u"the name of the layout to search for", u"LayoutName");
        return answerInteger(envLayoutExists(call.environment(), layoutName) ? 1 : 0);
      });
}

// RyxTavrel_GetLayoutFieldNames: its registration and its callback.
#include "frame/EnvEvaluate.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

// Lists the names of the fields on a layout, by default the current one. The callback takes the
// layout name from the first parameter or, if that is empty, from evaluating Get(LayoutName).
// Where the name came from sets the default for the existence check, and the second parameter may
// override it. envLayoutFieldNames then does the lookup.
extern const FunctionRegistration kGetLayoutFieldNamesRegistration;
const FunctionRegistration kGetLayoutFieldNamesRegistration = {
    .functionId = 120,
    .name = u"GetLayoutFieldNames",
    .prototype = u"GetLayoutFieldNames{( LayoutName {; SkipLayoutNameCheck } )}",
    .description = u"Returns a list of field names from a layout.",
    .tagWords = u"Get Layout Field Names glfn",
    .help =
        u"    LayoutName = The table occurrence of the layout that contains the fields. [Specify "
        u"\"\" to use the current layout.]\r"
        u"    SkipLayoutNameCheck = If True, the plug-in will not check for the existence of the "
        u"layout. [Useful if you already know it exists; Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetLayoutFieldNamesFunctionCallback,
};

fmx::errcode GetLayoutFieldNamesFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                                 const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetLayoutFieldNames", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        ucstring layoutName = call.textParameter(0);
        bool skipLayoutNameCheck = false;
        if (layoutName.empty()) {
          // The current layout's name came from the host, so it need not be looked up again;
          // the evaluation's own failure shows only as a missing name.
          const ucstring error =
              envEvaluate(call.environment(), u"Get(LayoutName)"_uc, &layoutName, false, nullptr);
          skipLayoutNameCheck = error.empty();
          // Tested after the evaluation, since that call fills layoutName through the pointer; a
          // name that is still empty leaves nothing to search.
          if (layoutName.empty())
            return call.missingParameter(u"the name of the layout to search", u"LayoutName");
        }
        // The value found so far serves as the default for the second parameter: with no
        // parameters and a successful evaluation the check is skipped, with just "Invoices" it is
        // made, and with ""; False it is made on the current layout too.
        skipLayoutNameCheck = call.flagParameter(1, skipLayoutNameCheck);
        ucstringlist names;
        const ucstring error =
            envLayoutFieldNames(call.environment(), layoutName, &names, skipLayoutNameCheck);
        if (!error.empty()) return call.failure(error);
        return answerList(std::move(names));
      });
}

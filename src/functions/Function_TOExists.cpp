// RyxTavrel_TOExists: its registration and its callback.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

// Registers function 220 and answers 1 or 0 for whether a table occurrence exists. Its body is a
// lambda run by runDataFunction, which splits an optional file name off the parameter and asks the
// catalog.
extern const FunctionRegistration kTOExistsRegistration;
const FunctionRegistration kTOExistsRegistration = {
    .functionId = 220,
    .name = u"TOExists",
    .prototype = u"TOExists( TOName )",
    .description = u"Checks for the existence of a table occurrence in the current database.",
    .tagWords = u"TO Exists toe",
    .help =
        u"TOName = The name of the table occurrence to search for. [Optionally specify the "
        u"database file name to search for the TO in the format \"FileName.TOName\".]",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &TOExistsFunctionCallback,
    .helpOld = u"TOName = The name of the table occurrence to search for.",
};

fmx::errcode TOExistsFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                      const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"TOExists", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        // No layout default, and a missing table occurrence is an answer, not an error.
        ucstring toName = call.textParameter(0);
        ucstring fileName;
        // Rewrites toName in place: "Sales.Orders" becomes the file name "Sales" and the name
        // "Orders". A plain "Orders" leaves fileName empty.
        parseTOName(&toName, &fileName);
        // Tested after the split, so "Sales.", with nothing behind the dot, is also answered as a
        // missing name.
        if (toName.empty())
          return call.failure(
              u"You must specify the name of the table occurrence to search for('TOName' "
              u"parameter)."_uc);
        // The answer is an integer, so a calculation can use it directly as a condition.
        return answerInteger(sqlTableExists(call.environment(), fileName, toName) ? 1 : 0);
      });
}

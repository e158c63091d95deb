// RyxTavrel_RemoveTable: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLSchemaChanges.h"

extern const FunctionRegistration kRemoveTableRegistration;
const FunctionRegistration kRemoveTableRegistration = {
    .functionId = 210,
    .name = u"RemoveTable",
    .prototype = u"RemoveTable( TOName )",
    .description =
        u"Removes the base table corresponding to the table occurrence name you specify.",
    .tagWords = u"Remove Table rt",
    .help =
        u"TOName = The name of the table occurrence cooresponding to the base table you want to "
        u"remove. [Optionally specify the database file name to remove the base table from in the "
        u"format \"FileName.TOName\".]\r"
        u"Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after this "
        u"script step for this table to be removed.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &RemoveTableFunctionCallback,
    .helpOld =
        u"TOName = The name of the table occurrence cooresponding to the base table you want to "
        u"remove.\r"
        u"Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after this "
        u"script step for this table to be removed.",
};

fmx::errcode RemoveTableFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"RemoveTable", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        // No layout default: a table is dropped only when the caller names it.
        ucstring toName = call.textParameter(0);
        ucstring fileName;
        parseTOName(&toName, &fileName);
        if (toName.empty())
          return call.missingParameter(u"the table occurrence name of the table to remove",
                                       u"TOName");
        const ucstring error = sqlRemoveTable(call.environment(), fileName, toName, false);
        if (!error.empty()) return call.failure(error);
        return answerText(StrCat(u"The table with the table occurrence named \"") + toName +
                          u"\" was removed.");
      });
}

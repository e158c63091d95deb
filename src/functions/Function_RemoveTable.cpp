// RyxTavrel_RemoveTable: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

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

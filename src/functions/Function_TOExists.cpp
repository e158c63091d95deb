// RyxTavrel_TOExists: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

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

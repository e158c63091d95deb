// RyxTavrel_GetTONames: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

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

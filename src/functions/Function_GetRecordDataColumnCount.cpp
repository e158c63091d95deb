// RyxTavrel_GetRecordDataColumnCount: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetRecordDataColumnCountRegistration;
const FunctionRegistration kGetRecordDataColumnCountRegistration = {
    .functionId = 145,
    .name = u"GetRecordDataColumnCount",
    .prototype = u"GetRecordDataColumnCount",
    .description =
        u"Returns the number of columns [fields] in the stored record data from the last "
        u"ExecuteSQLEx call.",
    .tagWords = u"Get Record Data Column Count grdcc",
    .help = u"",
    .minArgs = 0,
    .maxArgs = 0,
    .flags = kFunctionFlagsDefault,
    .callback = &GetRecordDataColumnCountFunctionCallback,
    .flagsOld = 0x0001,
};

// RyxTavrel_GetRecordDataRowCount: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetRecordDataRowCountRegistration;
const FunctionRegistration kGetRecordDataRowCountRegistration = {
    .functionId = 146,
    .name = u"GetRecordDataRowCount",
    .prototype = u"GetRecordDataRowCount",
    .description =
        u"Returns the number of rows [records] in the stored record data from the last "
        u"ExecuteSQLEx call.",
    .tagWords = u"Get Record Data Count grdc",
    .help = u"",
    .minArgs = 0,
    .maxArgs = 0,
    .flags = kFunctionFlagsDefault,
    .callback = &GetRecordDataRowCountFunctionCallback,
    .flagsOld = 0x0001,
};

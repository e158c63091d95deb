// RyxTavrel_GetRecordData: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetRecordDataRegistration;
const FunctionRegistration kGetRecordDataRegistration = {
    .functionId = 144,
    .name = u"GetRecordData",
    .prototype = u"GetRecordData( Row ; Column )",
    .description =
        u"Returns the field data at the specified row and column from the last ExecuteSQLEx call.",
    .tagWords = u"Get Record Data grd",
    .help =
        u"    Row = The row of record data to return. [Note: The first row is at position 0 "
        u"[zero].]\r"
        u"    Column = The column of record data to return. [Note: The first column is at "
        u"position 0 [zero].]",
    .minArgs = 2,
    .maxArgs = 2,
    .flags = kFunctionFlagsDefault,
    .callback = &GetRecordDataFunctionCallback,
    .flagsOld = 0x0001,
};

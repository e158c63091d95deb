// RyxTavrel_AddTable: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kAddTableRegistration;
const FunctionRegistration kAddTableRegistration = {
    .functionId = 30,
    .name = u"AddTable",
    .prototype = u"AddTable( TableName ; FieldDefinitions )",
    .description = u"Adds a new table to the current database file.",
    .tagWords = u"Add Table at",
    .help =
        u"    TableName = The name for the new table. [Optionally specify the database file name "
        u"for the new table in the format \"FileName.TableName\".]\r"
        u"    FieldDefinitions = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldType\" pairs used to specify the fields for the new table. [Use "
        u"\"Text\", \"Number\", \"Date\", \"Time\", \"Timestamp\", \"Container\", \"GlobalText\", "
        u"\"GlobalNumber\", \"GlobalDate\", \"GlobalTime\", \"GlobalTimestamp\", and "
        u"\"GlobalContainer\" as the field types.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this table to be added.",
    .minArgs = 2,
    .maxArgs = 2,
    .flags = kFunctionFlagsDefault,
    .callback = &AddTableFunctionCallback,
    .helpOld =
        u"    TableName = The name for the new table.\r"
        u"    FieldDefinitions = A return- or paragraph mark-separated list of "
        u"\"FieldName=FieldType\" pairs used to specify the fields for the new table. [Use "
        u"\"Text\", \"Number\", \"Date\", \"Time\", \"Timestamp\", \"Container\", \"GlobalText\", "
        u"\"GlobalNumber\", \"GlobalDate\", \"GlobalTime\", \"GlobalTimestamp\", and "
        u"\"GlobalContainer\" as the field types.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this table to be added.",
};

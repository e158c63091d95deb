// RyxTavrel_GetBaseTableNames: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetBaseTableNamesRegistration;
const FunctionRegistration kGetBaseTableNamesRegistration = {
    .functionId = 75,
    .name = u"GetBaseTableNames",
    .prototype = u"GetBaseTableNames{( TOName {; SkipTONameCheck } )}",
    .description =
        u"Returns either the base table name of a specific table occurrence or a list of "
        u"“TOName=BaseTableName” pairs for all table occurrences in a database.",
    .tagWords = u"Get Base Table Names gbtn",
    .help =
        u"    TOName = If you only want the base table name of one table occurrence, specify its "
        u"name here. [Leave off or specify \"\" to return the base table names of all TOs in the "
        u"current file; To retrieve all base table names from TOs in another file, specify the "
        u"database file name followed by a period like \"FileName.\"; To retrieve the base table "
        u"name of one TO in another file, specify it like \"FileName.TOName\".]\r"
        u"    SkipTONameCheck = If True, and if you specified a TOName, the plug-in will not "
        u"check for the existence of the table occurrence. [Useful if you already know it exists; "
        u"Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetBaseTableNamesFunctionCallback,
    .flagsOld = 0x0001,
};

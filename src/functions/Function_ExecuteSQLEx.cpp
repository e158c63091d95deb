// RyxTavrel_ExecuteSQLEx: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kExecuteSQLExRegistration;
const FunctionRegistration kExecuteSQLExRegistration = {
    .functionId = 55,
    .name = u"ExecuteSQLEx",
    .prototype =
        u"ExecuteSQLEx( {FileName} ; SQL {; UseRecordData {; FieldSeparator {; RecordSeparator {; "
        u"... }}}} )",
    .description =
        u"Executes an SQL statement, which can contain SQL variables. This version of the "
        u"function allows you to optionally specify a separate open file as well as have the "
        u"plug-in store the result to be retrieved with the GetRecordData function.",
    .tagWords = u"Execute SQL Ex esqle",
    .help =
        u"    FileName = The file name of the open database file you are wanting to run this SQL "
        u"query against. [Specify \"\" to use the current file.]\r"
        u"    SQL = The SQL to send to FileMaker.\r"
        u"    UseRecordData = If True, this function will return a blank response when successful "
        u"and you can use the RyxTavrel_GetRecordData function to retrieve any data. [Default is "
        u"False.]\r"
        u"    FieldSeparator = When UseRecordData is False, and if the result contains the values "
        u"from more than one field, specify what to insert between those values. [This can be "
        u"more than one character; Default is a comma.]\r"
        u"    RecordSeparator = When UseRecordData is False, and if the result contains the "
        u"values from more than one record, specify what to insert between those records. [This "
        u"can be more than one character; Default is a return.]\r"
        u"    ... = Any number of extra parameters cooresponding to any ?'s in your SQL query.\r"
        u"    Note1: If you include any text that has single quotes or backslashes, you should "
        u"use the EscapeQuotes function to conform it to what FileMaker needs.\r"
        u"    Note2: If you send any SQL that modifies the schema of a database [adds a field or "
        u"a table, for example], you must insert a \"Pause\" script step after this script step "
        u"in order for the SQL command to complete.",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &ExecuteSQLExFunctionCallback,
    .flagsOld = 0x0001,
};

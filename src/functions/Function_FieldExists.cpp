// RyxTavrel_FieldExists: its registration and its callback.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

extern const FunctionRegistration kFieldExistsRegistration;
const FunctionRegistration kFieldExistsRegistration = {
    .functionId = 60,
    .name = u"FieldExists",
    .prototype = u"FieldExists( {TOName} ; FieldName {; SkipTONameCheck } )",
    .description = u"Checks for the existence of a field in a table.",
    .tagWords = u"Field Exists fe",
    .help =
        u"    TOName = The name of the table occurrence to search for the field name. [Specify "
        u"\"\" to use the current layout TO; Optionally specify the database file name containing "
        u"the TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The name of the field to search for.\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &FieldExistsFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence to search for the field name. [Specify "
        u"\"\" to use the current layout TO.]\r"
        u"    FieldName = The name of the field to search for.\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]",
};

fmx::errcode FieldExistsFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"FieldExists", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        TableOccurrence table;
        const ucstring missing = call.resolveTableOccurrence(0, u"to search", 2, &table);
        if (!missing.empty()) return answerText(missing);
        const ucstring fieldName = call.textParameter(1);
        if (fieldName.empty())
          return call.missingParameter(u"the name of the field to search for", u"FieldName");
        // The catalog's yes or no: a failed look-up is a no.
        return answerInteger(sqlFieldExists(call.environment(), table.fileName, table.toName,
                                            fieldName, table.skipTONameCheck)
                                 ? 1
                                 : 0);
      });
}

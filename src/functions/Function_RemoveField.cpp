// RyxTavrel_RemoveField: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "functions/SchemaNames.h"
#include "sql/SQLSchemaChanges.h"

extern const FunctionRegistration kRemoveFieldRegistration;
const FunctionRegistration kRemoveFieldRegistration = {
    .functionId = 180,
    .name = u"RemoveField",
    .prototype = u"RemoveField( {TOName} ; FieldName {; SkipTONameCheck {; SkipFieldNameCheck }} )",
    .description = u"Removes a field from a table.",
    .tagWords = u"Remove Field rf",
    .help =
        u"    TOName = The name of the table occurrence that contains the field. [Specify \"\" to "
        u"use the current layout TO; Optionally specify the database file name containing the TO "
        u"in the format \"FileName.TOName\".]\r"
        u"    FieldName = The table occurrence of the field to remove.\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, the plug-in will not check for the existence of the "
        u"field. [Useful if you already know it exists; Default is False.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this field to be removed.",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &RemoveFieldFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field. [Specify \"\" to "
        u"use the current layout TO.]\r"
        u"    FieldName = The table occurrence of the field to remove.\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, the plug-in will not check for the existence of the "
        u"field. [Useful if you already know it exists; Default is False.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this field to be removed.",
};

fmx::errcode RemoveFieldFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"RemoveField", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        TableOccurrence table;
        const ucstring missing =
            call.resolveTableOccurrence(0, u"to remove the field from", 2, &table);
        if (!missing.empty()) return answerText(missing);
        const ucstring fieldName = call.textParameter(1);
        if (fieldName.empty())
          return call.missingParameter(u"the name of the field to remove", u"FieldName");
        // The host's own columns are found by every check but can never be removed.
        if (const ucstring column = schemaHostColumnError(stringTrim(fieldName)); !column.empty())
          return call.failure(column);
        const bool skipFieldNameCheck = call.flagParameter(3, false);
        const ucstring error =
            sqlRemoveField(call.environment(), table.fileName, table.toName, fieldName,
                           table.skipTONameCheck, skipFieldNameCheck, false);
        if (!error.empty()) return call.failure(error);
        // The name as the caller wrote it, blanks and all.
        return answerText(StrCat(u"The field named \"") + fieldName + u"\" was removed from \"" +
                          table.toName + u"\".");
      });
}

// RyxTavrel_AddField: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/FieldTypeWords.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "functions/SchemaNames.h"
#include "sql/SQLSchemaChanges.h"

extern const FunctionRegistration kAddFieldRegistration;
const FunctionRegistration kAddFieldRegistration = {
    .functionId = 10,
    .name = u"AddField",
    .prototype =
        u"AddField( {TOName} ; FieldName {; FieldType {; AsGlobal {; SkipTONameCheck }}} )",
    .description = u"Adds a new field to an existing table.",
    .tagWords = u"Add Field af",
    .help =
        u"    TOName = The name of the table occurrence to receive the new field. [Specify \"\" "
        u"to use the current layout TO; Optionally specify the database file name containing the "
        u"TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = The name of the new field.\r"
        u"    FieldType = The type of field to add. [Specify \"Text\", \"Number\", \"Date\", "
        u"\"Time\", \"Timestamp\", or \"Container\"; Default is \"Text\".]\r"
        u"    AsGlobal = If True, the field will be added as a global field. [This option is only "
        u"available under FMP 8.5; Default is False.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this field to be added.",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &AddFieldFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence to receive the new field. [Specify \"\" "
        u"to use the current layout TO.]\r"
        u"    FieldName = The name of the new field.\r"
        u"    FieldType = The type of field to add. [Specify \"Text\", \"Number\", \"Date\", "
        u"\"Time\", \"Timestamp\", or \"Container\"; Default is \"Text\".]\r"
        u"    AsGlobal = If True, the field will be added as a global field. [This option is only "
        u"available under FMP 8.5; Default is False.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    Note: If this is FMP 8.5 or above, you must insert a \"Pause\" script step after "
        u"this script step for this field to be added.",
};

fmx::errcode AddFieldFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                      const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"AddField", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        TableOccurrence table;
        const ucstring missing =
            call.resolveTableOccurrence(0, u"that will receive the new field", 4, &table);
        if (!missing.empty()) return answerText(missing);
        const ucstring fieldName = call.textParameter(1);
        if (fieldName.empty())
          return call.missingParameter(u"the name of the field to add", u"FieldName");
        ucstring fieldType = stringTrim(call.textParameter(2));
        if (fieldType.empty()) fieldType = u"Text"_uc;
        const bool asGlobal = call.flagParameter(3, false);

        std::optional<ucstring> sqlType = sqlTypeOfFieldTypeWord(stringUpperCase(fieldType));
        if (!sqlType)
          return call.failure(
              u"Unknown field type; specify \"Text\", \"Number\", \"Date\", \"Time\", "
              u"\"Timestamp\", or \"Container\"."_uc);
        const ucstring_view kGlobal = u" global"_ucv;
        if (asGlobal && !ucstring_view(*sqlType).ends_with(kGlobal)) *sqlType += kGlobal;

        // The names this system refuses besides, once the function's own checks have passed.
        // The layer works with trimmed names: a line break at either end is left behind.
        for (const ucstring& error : {schemaTableNameError(stringTrim(table.toName)),
                                      schemaNewFieldNameError(stringTrim(fieldName))}) {
          if (!error.empty()) return call.failure(error);
        }

        const ucstring error =
            sqlAddField(call.environment(), table.fileName, table.toName, fieldName, *sqlType,
                        table.skipTONameCheck, false);
        if (!error.empty()) return call.failure(error);
        return answerText(StrCat(u"A field named \"") + fieldName + u"\" was added to \"" +
                          table.toName + u"\".");
      });
}

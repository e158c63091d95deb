// RyxTavrel_AddTable: its registration and its callback.
#include <vector>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "functions/FieldTypeWords.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "functions/SchemaNames.h"
#include "sql/SQLSchemaChanges.h"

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

fmx::errcode AddTableFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                      const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"AddTable", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        ucstring tableName = call.textParameter(0);
        ucstring fileName;
        parseTOName(&tableName, &fileName);
        if (tableName.empty())
          return call.missingParameter(u"the name of the table to add", u"TableName");

        // Lines as given, not parsed as name=value items: the type word keeps its blanks.
        ucstringlist lines;
        if (const RyxVariable* definitions = call.parameter(1))
          definitions->copyVariableToList(&lines);
        if (lines.empty())
          return call.missingParameter(u"the field names and field types for the new table",
                                       u"FieldDefinitions");

        // Every line is checked before anything is sent: the host makes the table with all
        // the fields asked for or not at all, and a refusal at idle time would come after
        // this call had answered success. The type words of all lines first, then the names
        // this system refuses besides.
        std::vector<ucstring> sqlTypes;
        sqlTypes.reserve(lines.size());
        for (const ucstring& line : lines) {
          std::optional<ucstring> sqlType =
              sqlTypeOfFieldTypeWord(stringUpperCase(stringValue(line, u'=')));
          if (!sqlType)
            return call.failure(StrCat(u"Unknown field type for field name '") +
                                stringName(line, u'=') +
                                u"'; Specify \"Text\", \"Number\", \"Date\", \"Time\", "
                                u"\"Timestamp\", or \"Container\".");
          sqlTypes.push_back(std::move(*sqlType));
        }
        if (const ucstring error = schemaTableNameError(tableName); !error.empty())
          return call.failure(error);
        RyxVariableArray columns;
        NewTableFieldNames fieldNames(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
          const ucstring fieldName = stringName(lines[i], u'=');
          // A field without a name, or one named twice, the host refuses.
          if (fieldName.empty())
            return call.missingParameter(u"the field names and field types for the new table",
                                         u"FieldDefinitions");
          const ucstring nameError = fieldNames.add(fieldName);
          if (!nameError.empty()) return call.failure(nameError);
          columns.addStringVariable(fieldName, sqlTypes[i], true);
        }

        const ucstring error =
            sqlAddTable(call.environment(), fileName, tableName, columns, false);
        if (!error.empty()) return call.failure(error);
        return answerText(StrCat(u"A table named \"") + tableName + u"\" was added.");
      });
}

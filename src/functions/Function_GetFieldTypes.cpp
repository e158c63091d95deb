// RyxTavrel_GetFieldTypes: its registration and its callback.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

// Reports field types for a table occurrence, either for one named field or for the whole table.
// The occurrence is settled first and its three values feed whichever lookup follows; the field
// name parameter picks the lookup. The list comes from sqlFieldTypes and the single type from
// sqlFieldType, and each has its own error test before its result is used.
extern const FunctionRegistration kGetFieldTypesRegistration;
// The FieldName and skip-check entries are repeated word for word in help and helpOld, so edits to
// them have to be made twice; just the TOName entry differs, by its sentence on naming another
// file.
const FunctionRegistration kGetFieldTypesRegistration = {
    .functionId = 100,
    .name = u"GetFieldTypes",
    .prototype =
        u"GetFieldTypes{( TOName {; FieldName {; SkipTONameCheck {; SkipFieldNameCheck }}} )}",
    .description =
        u"Returns either the field type of a specific field or a list of “FieldName=FieldType” "
        u"pairs for all fields in a table.",
    .tagWords = u"Get Field Types gft",
    .help =
        u"    TOName = The name of the table occurrence that contains the field[s]. [Specify \"\" "
        u"to use the current layout TO; Optionally specify the database file name containing the "
        u"TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = If you only want the type of one field, specify its name here. [Default "
        u"is to return the types of all fields.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, and if you specified a FieldName, the plug-in will "
        u"not check for the existence of that field. [Useful if you already know it exists; "
        u"Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetFieldTypesFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field[s]. [Specify \"\" "
        u"to use the current layout TO.]\r"
        u"    FieldName = If you only want the type of one field, specify its name here. [Default "
        u"is to return the types of all fields.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, and if you specified a FieldName, the plug-in will "
        u"not check for the existence of that field. [Useful if you already know it exists; "
        u"Default is False.]",
};

fmx::errcode GetFieldTypesFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                           const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetFieldTypes", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        TableOccurrence table;
        // Position 2 is SkipTONameCheck as counted from zero in the prototype, so the flag lands
        // in table and needs no separate read here.
        const ucstring missing = call.resolveTableOccurrence(0, u"to search", 2, &table);
        if (!missing.empty()) return answerText(missing);
        const ucstring fieldName = call.textParameter(1);
        const bool skipFieldNameCheck = call.flagParameter(3, false);
        // With the parameters "Orders"; ""; True the field name is empty, so this branch runs and
        // the table check is skipped; with "Orders"; "Total" the single lookup below runs with
        // both checks on.
        if (fieldName.empty()) {
          ucstringlist types;
          // The field check flag is not passed here, because no field was named; the table flag
          // still applies.
          const ucstring error = sqlFieldTypes(call.environment(), table.fileName, table.toName,
                                               &types, nullptr, table.skipTONameCheck);
          if (!error.empty()) return call.failure(error);
          return answerList(std::move(types));
        }
        ucstring type;
        const ucstring error =
            sqlFieldType(call.environment(), table.fileName, table.toName, fieldName, &type,
                         table.skipTONameCheck, skipFieldNameCheck);
        if (!error.empty()) return call.failure(error);
        // The type alone is returned, so a calculation can compare it directly, whereas the list
        // holds "FieldName=FieldType" pairs.
        return answerText(type);
      });
}

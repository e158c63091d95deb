// RyxTavrel_GetFieldIDs: its registration and its callback.
#include <cstdint>

#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

// Looks up field IDs in one table: a single number when a field name is given, otherwise a list
// for the whole table. The table occurrence is resolved first, since both lookups take the file
// name, occurrence name and skip flag it fills in. Control then splits on whether the second
// parameter is empty. A non-empty string from any of these steps ends the call.
extern const FunctionRegistration kGetFieldIDsRegistration;
// help and helpOld differ in the TOName entry, where helpOld leaves out the "FileName.TOName"
// form; the other three entries read the same, so a change to one of them belongs in both texts.
const FunctionRegistration kGetFieldIDsRegistration = {
    .functionId = 80,
    .name = u"GetFieldIDs",
    .prototype =
        u"GetFieldIDs{( TOName {; FieldName {; SkipTONameCheck {; SkipFieldNameCheck }}} )}",
    .description =
        u"Returns either the ID of a specific field or a list of “FieldName=FieldID” pairs for "
        u"all fields in a table.",
    .tagWords = u"Get Field IDs gfid",
    .help =
        u"    TOName = The name of the table occurrence that contains the field[s]. [Specify \"\" "
        u"to use the current layout TO; Optionally specify the database file name containing the "
        u"TO in the format \"FileName.TOName\".]\r"
        u"    FieldName = If you only want the ID of one field, specify its name here. [Default "
        u"is to return the IDs of all fields.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, and if you specified a FieldName, the plug-in will "
        u"not check for the existence of that field. [Useful if you already know it exists; "
        u"Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetFieldIDsFunctionCallback,
    .helpOld =
        u"    TOName = The name of the table occurrence that contains the field[s]. [Specify \"\" "
        u"to use the current layout TO.]\r"
        u"    FieldName = If you only want the ID of one field, specify its name here. [Default "
        u"is to return the IDs of all fields.]\r"
        u"    SkipTONameCheck = If True, the plug-in will not check for the existence of the "
        u"table occurrence. [Useful if you already know it exists; Default is False.]\r"
        u"    SkipFieldNameCheck = If True, and if you specified a FieldName, the plug-in will "
        u"not check for the existence of that field. [Useful if you already know it exists; "
        u"Default is False.]",
};

fmx::errcode GetFieldIDsFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetFieldIDs", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        TableOccurrence table;
        // The 2 is the zero-based position of SkipTONameCheck, which comes after FieldName here;
        // table is ready for use once the returned string is empty.
        const ucstring missing = call.resolveTableOccurrence(0, u"to search", 2, &table);
        // This message is returned as plain text, unlike the lookup errors below, which go through
        // call.failure.
        if (!missing.empty()) return answerText(missing);
        const ucstring fieldName = call.textParameter(1);
        // Read before the branch but used only for a single field, as the list has no given field
        // name to check.
        const bool skipFieldNameCheck = call.flagParameter(3, false);
        if (fieldName.empty()) {
          ucstringlist ids;
          const ucstring error = sqlFieldIDs(call.environment(), table.fileName, table.toName,
                                             &ids, table.skipTONameCheck);
          if (!error.empty()) return call.failure(error);
          return answerList(std::move(ids));
        }
        std::uint32_t id = 0;
        const ucstring error =
            sqlFieldID(call.environment(), table.fileName, table.toName, fieldName, &id,
                       table.skipTONameCheck, skipFieldNameCheck);
        if (!error.empty()) return call.failure(error);
        // A single field answers with the bare number, without the "FieldName=" part that the
        // description gives for the list.
        return answerInteger(static_cast<long>(id));
      });
}

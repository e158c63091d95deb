// RyxTavrel_GetTOIDs: its registration and its callback.
#include <cstdint>

#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

extern const FunctionRegistration kGetTOIDsRegistration;
const FunctionRegistration kGetTOIDsRegistration = {
    .functionId = 150,
    .name = u"GetTOIDs",
    .prototype = u"GetTOIDs{( TOName {; SkipTONameCheck } )}",
    .description =
        u"Returns either the ID of a specific table occurrence or a list of “TOName=TOID” pairs "
        u"for all table occurrences in the database file.",
    .tagWords = u"Get TO IDs gtoid",
    .help =
        u"    TOName = If you only want the ID of one table occurrence, specify its table "
        u"occurrence here. [Leave off or specify \"\" to return the IDs of all TOs; To retrieve "
        u"all IDs from TOs in another file, specify the database file name followed by a period "
        u"like \"FileName.\"; To retrieve the ID of one TO in another file, specify it like "
        u"\"FileName.TOName\".]\r"
        u"    SkipTONameCheck = If True, and if you specified a TOName, the plug-in will not "
        u"check for the existence of the table occurrence. [Useful if you already know it exists; "
        u"Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetTOIDsFunctionCallback,
    .helpOld =
        u"    TOName = If you only want the ID of one table occurrence, specify its table "
        u"occurrence here. [Leave off or specify \"\" to return the IDs of all TOs.]\r"
        u"    SkipTONameCheck = If True, and if you specified a TOName, the plug-in will not "
        u"check for the existence of the table occurrence. [Useful if you already know it exists; "
        u"Default is False.]",
};

fmx::errcode GetTOIDsFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                      const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetTOIDs", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        // No layout default: without a table occurrence the file's whole list is the answer.
        ucstring toName = call.textParameter(0);
        ucstring fileName;
        parseTOName(&toName, &fileName);
        const bool skipTONameCheck = call.flagParameter(1, false);
        if (toName.empty()) {
          ucstringlist ids;
          const ucstring error = sqlTableIDs(call.environment(), fileName, &ids);
          if (!error.empty()) return call.failure(error);
          return answerList(std::move(ids));
        }
        std::uint32_t id = 0;
        const ucstring error =
            sqlTableID(call.environment(), fileName, toName, &id, skipTONameCheck);
        if (!error.empty()) return call.failure(error);
        return answerInteger(static_cast<long>(id));
      });
}

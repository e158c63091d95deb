// RyxTavrel_GetLayoutIDs: its registration and its callback.
#include <cstdint>

#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"
#include "functions/Function__Common.h"
#include "sql/SQLCatalog.h"

extern const FunctionRegistration kGetLayoutIDsRegistration;
const FunctionRegistration kGetLayoutIDsRegistration = {
    .functionId = 130,
    .name = u"GetLayoutIDs",
    .prototype = u"GetLayoutIDs{( LayoutName {; SkipLayoutNameCheck } )}",
    .description =
        u"Returns either the ID of a specific layout or a list of “LayoutName=LayoutID” pairs for "
        u"all layouts in the current database file.",
    .tagWords = u"Get Layout IDs glID",
    .help =
        u"    LayoutName = If you only want the ID of one layout, specify its table occurrence "
        u"here. [Default is to return the IDs of all layouts.]\r"
        u"    SkipLayoutNameCheck = If True, and if you specified a LayoutName, the plug-in will "
        u"not check for the existence of the layout. [Useful if you already know it exists; "
        u"Default is False.]",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetLayoutIDsFunctionCallback,
};

fmx::errcode GetLayoutIDsFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetLayoutIDs", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        const ucstring layoutName = call.textParameter(0);
        if (layoutName.empty()) {
          ucstringlist ids;
          const ucstring error = envLayoutIDs(call.environment(), &ids);
          if (!error.empty()) return call.failure(error);
          return answerList(std::move(ids));
        }
        std::uint32_t id = 0;
        const ucstring error = envLayoutID(call.environment(), layoutName, &id,
                                           call.flagParameter(1, false));
        if (!error.empty()) return call.failure(error);
        return answerInteger(static_cast<long>(id));
      });
}

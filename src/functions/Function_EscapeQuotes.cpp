// RyxTavrel_EscapeQuotes: its registration and its callback.
#include "core/text/StringConcatenator.h"
#include "functions/Function__Common.h"
#include "sql/SQLLiterals.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kEscapeQuotesRegistration;
const FunctionRegistration kEscapeQuotesRegistration = {
    .functionId = 40,
    .name = u"EscapeQuotes",
    .prototype = u"EscapeQuotes( Text )",
    .description = u"Conforms raw text to the ExecuteSQL text format.",
    .tagWords = u"Escape Quotes eq",
    .help = u"    Text = The text that needs to be conformed to the ExecuteSQL text format.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &EscapeQuotesFunctionCallback,
};

fmx::errcode EscapeQuotesFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"EscapeQuotes", FunctionGate::None, environment,
                         parameters, result, [](FunctionCall& call) -> FunctionAnswer {
                           return answerText(StrCat(u"'") +
                                             sqlEscapeString(call.textParameter(0)) + u"'");
                         });
}

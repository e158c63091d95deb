// RyxTavrel_EscapeQuotes: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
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

// RyxTavrel_GetFMErrorText: its registration. Its callback, declared in
// functions/FunctionCallbacks.h, belongs in this file too.
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetFMErrorTextRegistration;
const FunctionRegistration kGetFMErrorTextRegistration = {
    .functionId = 110,
    .name = u"GetFMErrorText",
    .prototype = u"GetFMErrorText( ErrorNumber )",
    .description = u"Returns the error text associated with a given FileMaker Pro error number.",
    .tagWords = u"Get FM Error Text gfmet",
    .help =
        u"    ErrorNumber = Specify the FileMaker error number for the error text you want to "
        u"return.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &GetFMErrorTextFunctionCallback,
};

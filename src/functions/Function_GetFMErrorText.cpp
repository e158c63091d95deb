// RyxTavrel_GetFMErrorText: its registration and its callback.
#include <cstdint>

#include "functions/Function__Common.h"
#include "frame/HostErrorTexts.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

// Turns an error number into its text: the callback narrows the parameter to a signed 32-bit code,
// and ucstringFromFMError supplies the wording.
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

fmx::errcode GetFMErrorTextFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                            const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetFMErrorText", FunctionGate::None, environment, parameters, result,
      [](FunctionCall& call) -> FunctionAnswer {
        // The host's codes are 32-bit: the low half of the number, read as signed.
        const auto code = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<unsigned long>(call.integerParameter(0, 0))));
        // The unsigned steps above make the narrowing wrap by plain modulo: -1 becomes 0xFFFFFFFF
        // and then -1 again, and where long has 64 bits 4294967297 keeps its low half and asks for
        // code 1. There is no error branch, so whatever text comes back for the code is the
        // answer.
        return answerText(ucstringFromFMError(code));
      });
}

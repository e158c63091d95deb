// The data functions whose callbacks are not built yet: each is registered like the others and
// answers "ERROR: <Name>: Not available.", so that a calculation calling it gets a plain answer.
// When a function's callback is built in its own file, its line here goes.
#include <string_view>

#include "core/variables/RyxVariable.h"
#include "core/text/StringConcatenator.h"
#include "frame/FunctionFrame.h"
#include "functions/FunctionCallbacks.h"

namespace {

fmx::errcode answerNotAvailable(std::u16string_view name, const fmx::DataVect& parameters,
                                fmx::Data& result) {
  try {
    RyxVariable answer;
    answer.setType(RyxVariableTypeString);
    answer.mutableStringValue() =
        StrCat(u"ERROR: ") +
        ucstring_view(reinterpret_cast<const unichar*>(name.data()), name.size()) +
        u": Not available.";
    functionEnd(answer, result, parameters);
  } catch (...) {
    // A host that cannot take the text gets no answer; the call still ends normally.
  }
  return 0;
}

}  // namespace

fmx::errcode AddRecordFunctionCallback(short, const fmx::ExprEnv&,
                                       const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"AddRecord", parameters, result);
}

fmx::errcode FindRecordsFunctionCallback(short, const fmx::ExprEnv&,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"FindRecords", parameters, result);
}

fmx::errcode GetFieldValueByFindFunctionCallback(short, const fmx::ExprEnv&,
    const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetFieldValueByFind", parameters, result);
}

fmx::errcode GetFieldValueByIDFunctionCallback(short, const fmx::ExprEnv&,
                                               const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetFieldValueByID", parameters, result);
}

fmx::errcode RemoveRecordByFindFunctionCallback(short, const fmx::ExprEnv&,
    const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"RemoveRecordByFind", parameters, result);
}

fmx::errcode RemoveRecordByIDFunctionCallback(short, const fmx::ExprEnv&,
                                              const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"RemoveRecordByID", parameters, result);
}

fmx::errcode SetFieldValueByFindFunctionCallback(short, const fmx::ExprEnv&,
    const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"SetFieldValueByFind", parameters, result);
}

fmx::errcode SetFieldValueByIDFunctionCallback(short, const fmx::ExprEnv&,
                                               const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"SetFieldValueByID", parameters, result);
}

fmx::errcode UpdateRecordByFindFunctionCallback(short, const fmx::ExprEnv&,
    const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"UpdateRecordByFind", parameters, result);
}

fmx::errcode UpdateRecordByIDFunctionCallback(short, const fmx::ExprEnv&,
                                              const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"UpdateRecordByID", parameters, result);
}

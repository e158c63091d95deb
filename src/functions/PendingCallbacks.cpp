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

fmx::errcode AddFieldFunctionCallback(short, const fmx::ExprEnv&,
                                      const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"AddField", parameters, result);
}

fmx::errcode AddTableFunctionCallback(short, const fmx::ExprEnv&,
                                      const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"AddTable", parameters, result);
}

fmx::errcode FieldExistsFunctionCallback(short, const fmx::ExprEnv&,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"FieldExists", parameters, result);
}

fmx::errcode GetBaseTableNamesFunctionCallback(short, const fmx::ExprEnv&,
                                               const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetBaseTableNames", parameters, result);
}

fmx::errcode GetFieldIDsFunctionCallback(short, const fmx::ExprEnv&,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetFieldIDs", parameters, result);
}

fmx::errcode GetFieldNamesFunctionCallback(short, const fmx::ExprEnv&,
                                           const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetFieldNames", parameters, result);
}

fmx::errcode GetFieldTypesFunctionCallback(short, const fmx::ExprEnv&,
                                           const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetFieldTypes", parameters, result);
}

fmx::errcode GetLayoutFieldNamesFunctionCallback(short, const fmx::ExprEnv&,
    const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetLayoutFieldNames", parameters, result);
}

fmx::errcode GetLayoutIDsFunctionCallback(short, const fmx::ExprEnv&,
                                          const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetLayoutIDs", parameters, result);
}

fmx::errcode GetLayoutNamesFunctionCallback(short, const fmx::ExprEnv&,
                                            const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetLayoutNames", parameters, result);
}

fmx::errcode GetTOIDsFunctionCallback(short, const fmx::ExprEnv&,
                                      const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetTOIDs", parameters, result);
}

fmx::errcode GetTONamesFunctionCallback(short, const fmx::ExprEnv&,
                                        const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"GetTONames", parameters, result);
}

fmx::errcode LayoutExistsFunctionCallback(short, const fmx::ExprEnv&,
                                          const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"LayoutExists", parameters, result);
}

fmx::errcode RemoveFieldFunctionCallback(short, const fmx::ExprEnv&,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"RemoveField", parameters, result);
}

fmx::errcode RemoveTableFunctionCallback(short, const fmx::ExprEnv&,
                                         const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"RemoveTable", parameters, result);
}

fmx::errcode TOExistsFunctionCallback(short, const fmx::ExprEnv&,
                                      const fmx::DataVect& parameters, fmx::Data& result) {
  return answerNotAvailable(u"TOExists", parameters, result);
}

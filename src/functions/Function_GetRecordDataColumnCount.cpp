// RyxTavrel_GetRecordDataColumnCount: its registration and its callback.
#include "functions/Function__Common.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetRecordDataColumnCountRegistration;
const FunctionRegistration kGetRecordDataColumnCountRegistration = {
    .functionId = 145,
    .name = u"GetRecordDataColumnCount",
    .prototype = u"GetRecordDataColumnCount",
    .description =
        u"Returns the number of columns [fields] in the stored record data from the last "
        u"ExecuteSQLEx call.",
    .tagWords = u"Get Record Data Column Count grdcc",
    .help = u"",
    .minArgs = 0,
    .maxArgs = 0,
    .flags = kFunctionFlagsDefault,
    .callback = &GetRecordDataColumnCountFunctionCallback,
    .flagsOld = 0x0001,
};

fmx::errcode GetRecordDataColumnCountFunctionCallback(short /*functionId*/,
                                                      const fmx::ExprEnv& environment,
                                                      const fmx::DataVect& parameters,
                                                      fmx::Data& result) {
  return runDataFunction(
      __FILE__, __LINE__, u"GetRecordDataColumnCount", FunctionGate::FileMaker11, environment,
      parameters, result, [](FunctionCall& call) -> FunctionAnswer {
        const RowVectWrapper* rows = call.session()->recordData();
        if (!rows || rows->rowVect()->Size() == 0) return answerInteger(0);
        return answerInteger(static_cast<long>(rows->rowVect()->At(0).Size()));
      });
}

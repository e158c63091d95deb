// RyxTavrel_GetRecordDataRowCount: its registration and its callback.
#include "functions/Function__Common.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetRecordDataRowCountRegistration;
const FunctionRegistration kGetRecordDataRowCountRegistration = {
    .functionId = 146,
    .name = u"GetRecordDataRowCount",
    .prototype = u"GetRecordDataRowCount",
    .description =
        u"Returns the number of rows [records] in the stored record data from the last "
        u"ExecuteSQLEx call.",
    .tagWords = u"Get Record Data Count grdc",
    .help = u"",
    .minArgs = 0,
    .maxArgs = 0,
    .flags = kFunctionFlagsDefault,
    .callback = &GetRecordDataRowCountFunctionCallback,
    .flagsOld = 0x0001,
};

fmx::errcode GetRecordDataRowCountFunctionCallback(short /*functionId*/,
                                                   const fmx::ExprEnv& environment,
                                                   const fmx::DataVect& parameters,
                                                   fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"GetRecordDataRowCount", FunctionGate::FileMaker11,
                         environment, parameters, result, [](FunctionCall& call) -> FunctionAnswer {
                           const RowVectWrapper* rows = call.session()->recordData();
                           if (!rows) return answerInteger(0);
                           return answerInteger(static_cast<long>(rows->rowVect()->Size()));
                         });
}

#include "functions/SQLDateTimeAnswer.h"

#include "core/dates/RyxDateTime.h"

FunctionAnswer answerSQLDateTime(FunctionCall& call, SQLDateTimeFormat format,
                                 std::u16string_view what, std::u16string_view parameterName) {
  // The host's own value tells the type; its text could read like a date without being one.
  const fmx::Data* value = call.hostParameter(0);
  if (!value) return call.missingParameter(what, parameterName);
  if (value->IsEmpty()) return answerText(ucstring());
  switch (value->GetNativeType()) {
    case fmx::Data::kDate:
    case fmx::Data::kTime:
    case fmx::Data::kTimestamp:
      break;
    default:
      return answerText(ucstring());
  }
  RyxDateTime dateTime;
  if (const RyxVariable* extracted = call.parameter(0)) extracted->copyVariableToTimestamp(&dateTime);
  return answerText(sqlDateTimeString(dateTime, format, false));
}

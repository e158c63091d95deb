// The answer of the conversions GetAsSQLDate, GetAsSQLTime and GetAsSQLTimestamp.
#pragma once

#include <string_view>

#include "functions/Function__Common.h"
#include "sql/SQLLiterals.h"

// Parameter 0, when the host passed a date, a time or a timestamp, as SQL text in `format`
// (the parts a value lacks as its extraction gave them: a date at 00:00:00.000, a time on
// 1 January of the current year); an empty text for an empty value or one of another type.
// Without parameter 0: missingParameter(what, parameterName).
FunctionAnswer answerSQLDateTime(FunctionCall& call, SQLDateTimeFormat format,
                                 std::u16string_view what, std::u16string_view parameterName);

// RyxTavrel_GetRecordData: its registration and its callback.
#include <cstdint>
#include <limits>
#include <optional>

#include "functions/Function__Common.h"
#include "functions/FunctionCallbacks.h"
#include "functions/FunctionRegistration.h"

extern const FunctionRegistration kGetRecordDataRegistration;
const FunctionRegistration kGetRecordDataRegistration = {
    .functionId = 144,
    .name = u"GetRecordData",
    .prototype = u"GetRecordData( Row ; Column )",
    .description =
        u"Returns the field data at the specified row and column from the last ExecuteSQLEx call.",
    .tagWords = u"Get Record Data grd",
    .help =
        u"    Row = The row of record data to return. [Note: The first row is at position 0 "
        u"[zero].]\r"
        u"    Column = The column of record data to return. [Note: The first column is at "
        u"position 0 [zero].]",
    .minArgs = 2,
    .maxArgs = 2,
    .flags = kFunctionFlagsDefault,
    .callback = &GetRecordDataFunctionCallback,
    .flagsOld = 0x0001,
};

namespace {

// A position of the stored rows; none outside 0 to 2^32 - 1, which no row or column can have.
std::optional<fmx::uint32> position(long value) {
  if (value < 0 || static_cast<unsigned long>(value) > std::numeric_limits<fmx::uint32>::max())
    return std::nullopt;
  return static_cast<fmx::uint32>(value);
}

FunctionAnswer getRecordData(FunctionCall& call) {
  const std::optional<fmx::uint32> row = position(call.integerParameter(0, 0));
  const std::optional<fmx::uint32> column = position(call.integerParameter(1, 0));
  const RowVectWrapper* stored = call.session()->recordData();
  if (!stored) return call.failure(u"Row vector data is NULL."_uc);

  const fmx::RowVect& rows = *stored->rowVect();
  if (!row || !column || rows.IsEmpty() || *row >= rows.Size()) return answerText(ucstring());
  const fmx::DataVect& cells = rows.At(*row);
  if (*column >= cells.Size()) return answerText(ucstring());

  // The cell keeps its host type, so numbers, dates and containers reach the calculation as
  // such rather than as text.
  fmx::Data& result = call.result();
  switch (cells.At(*column).GetNativeType()) {
    case fmx::Data::kText: {
      fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
      result.SetAsText(cells.AtAsText(*column), *locale, fmx::Data::kText);
      break;
    }
    case fmx::Data::kNumber:
    case fmx::Data::kBoolean:
      result.SetAsNumber(cells.AtAsNumber(*column), fmx::Data::kNumber);
      break;
    case fmx::Data::kDate:
      result.SetAsDate(cells.AtAsDate(*column), fmx::Data::kDate);
      break;
    case fmx::Data::kTime:
      result.SetAsTime(cells.AtAsTime(*column), fmx::Data::kTime);
      break;
    case fmx::Data::kTimestamp:
      result.SetAsTimeStamp(cells.AtAsTimeStamp(*column), fmx::Data::kTimestamp);
      break;
    case fmx::Data::kContainer:
      result.SetBinaryData(cells.AtAsBinaryData(*column), true);
      break;
    default:
      return answerText(ucstring());
  }
  return answerWritten();
}

}  // namespace

fmx::errcode GetRecordDataFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                           const fmx::DataVect& parameters, fmx::Data& result) {
  return runDataFunction(__FILE__, __LINE__, u"GetRecordData", FunctionGate::FileMaker11,
                         environment, parameters, result, &getRecordData);
}

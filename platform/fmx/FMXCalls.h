// The host's C entry points. Every call ends with the error record (FMXTypes.h); the classes of
// FMXClasses.h call these and raise the record's faults, so plug-in code uses those instead.
//
// Objects come from a Constructor call and go back through the matching Delete call. A
// reference or pointer returned by a Get or At call is a view owned by the object it came from:
// it stays valid until that object changes or is deleted.
#pragma once

#include "fmx/FMXTypes.h"

#if defined(__GNUC__)
#define FMX_API __attribute__((visibility("default")))
#else
#define FMX_API
#endif

extern "C" {

// Text: UTF-16 code units.
FMX_API fmx::Text* FM_Text_Constructor1(FMX_ErrorRecord& err);
FMX_API void FM_Text_Delete(fmx::Text* self, FMX_ErrorRecord& err);
// Replaces the content with `length` units from `units`.
FMX_API void FM_Text_AssignUnicodeWithLength(fmx::Text* self, const fmx::unichar16* units,
                                             fmx::uint32 length, FMX_ErrorRecord& err);
// Length in units.
FMX_API fmx::uint32 FM_Text_GetSize(const fmx::Text* self, FMX_ErrorRecord& err);
// Copies up to `size` units from `position` into `buffer`, without a terminator;
// size 0xFFFFFFFF copies everything from `position` on.
FMX_API void FM_Text_GetUnicode(const fmx::Text* self, fmx::unichar16* buffer, fmx::uint32 position,
                                fmx::uint32 size, FMX_ErrorRecord& err);

// FixPt: a number with a precision (digits after the decimal point).
FMX_API fmx::FixPt* FM_FixPt_Constructor1(fmx::int32 value, fmx::int32 precision,
                                          FMX_ErrorRecord& err);
FMX_API void FM_FixPt_Delete(fmx::FixPt* self, FMX_ErrorRecord& err);
FMX_API void FM_FixPt_AssignInt(fmx::FixPt* self, fmx::int32 value, FMX_ErrorRecord& err);
FMX_API void FM_FixPt_AssignDouble(fmx::FixPt* self, double value, FMX_ErrorRecord& err);
FMX_API fmx::int32 FM_FixPt_AsLong(const fmx::FixPt* self, FMX_ErrorRecord& err);
FMX_API double FM_FixPt_AsFloat(const fmx::FixPt* self, FMX_ErrorRecord& err);

// DateTime: a date and a time of day to the microsecond.
FMX_API fmx::DateTime* FM_DateTime_Constructor1(FMX_ErrorRecord& err);
FMX_API void FM_DateTime_Delete(fmx::DateTime* self, FMX_ErrorRecord& err);
FMX_API fmx::int16 FM_DateTime_GetYear(const fmx::DateTime* self, FMX_ErrorRecord& err);
FMX_API fmx::int16 FM_DateTime_GetMonth(const fmx::DateTime* self, FMX_ErrorRecord& err);
FMX_API fmx::int16 FM_DateTime_GetDay(const fmx::DateTime* self, FMX_ErrorRecord& err);
FMX_API fmx::int16 FM_DateTime_GetHour(const fmx::DateTime* self, FMX_ErrorRecord& err);
FMX_API fmx::int16 FM_DateTime_GetMinute(const fmx::DateTime* self, FMX_ErrorRecord& err);
FMX_API fmx::int16 FM_DateTime_GetSec(const fmx::DateTime* self, FMX_ErrorRecord& err);
FMX_API fmx::int32 FM_DateTime_GetUSec(const fmx::DateTime* self, FMX_ErrorRecord& err);
// Sets the date; a month or day outside its range carries into the neighbouring ones.
FMX_API void FM_DateTime_SetNormalizedDate1(fmx::DateTime* self, fmx::int16 month, fmx::int16 day,
                                            fmx::int16 year, FMX_ErrorRecord& err);
// Sets the time of day; minutes, seconds and microseconds outside their range carry.
FMX_API void FM_DateTime_SetNormalizedTime1(fmx::DateTime* self, fmx::int32 hour, fmx::int16 minute,
                                            fmx::int16 second, fmx::int32 microsecond,
                                            FMX_ErrorRecord& err);

// Locale: how text values are interpreted; kind 1 is the system's.
FMX_API fmx::Locale* FM_Locale_Constructor1(fmx::int32 kind, FMX_ErrorRecord& err);
FMX_API void FM_Locale_Delete(fmx::Locale* self, FMX_ErrorRecord& err);
FMX_API void FM_Locale_operatorAS(fmx::Locale* self, const fmx::Locale& other,
                                  FMX_ErrorRecord& err);

// QuadChar: a four-character code, such as a plug-in id.
FMX_API fmx::QuadChar* FM_QuadChar_Constructor1(char c0, char c1, char c2, char c3,
                                                FMX_ErrorRecord& err);
FMX_API void FM_QuadChar_Delete(fmx::QuadChar* self, FMX_ErrorRecord& err);

// BinaryData: the content of a container, as typed byte streams.
FMX_API fmx::BinaryData* FM_BinaryData_Constructor1(FMX_ErrorRecord& err);
FMX_API void FM_BinaryData_Delete(fmx::BinaryData* self, FMX_ErrorRecord& err);
FMX_API void FM_BinaryData_operatorAS(fmx::BinaryData* self, const fmx::BinaryData& other,
                                      FMX_ErrorRecord& err);
// Number of streams.
FMX_API fmx::int32 FM_BinaryData_GetCount(const fmx::BinaryData* self, FMX_ErrorRecord& err);
// Bytes of all streams together.
FMX_API fmx::uint32 FM_BinaryData_GetTotalSize(const fmx::BinaryData* self, FMX_ErrorRecord& err);

// Data: one typed value (fmx::Data::NativeType). A new value is invalid (type 0).
FMX_API fmx::Data* FM_Data_Constructor1(FMX_ErrorRecord& err);
FMX_API void FM_Data_Delete(fmx::Data* self, FMX_ErrorRecord& err);
FMX_API bool FM_Data_IsValid(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API bool FM_Data_IsEmpty(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API fmx::int32 FM_Data_GetNativeType(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API const fmx::Text* FM_Data_GetAsText(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API const fmx::Locale* FM_Data_GetLocale(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API const fmx::FixPt* FM_Data_GetAsNumber(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API const fmx::DateTime* FM_Data_GetAsDate(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API const fmx::DateTime* FM_Data_GetAsTime(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API const fmx::DateTime* FM_Data_GetAsTimeStamp(const fmx::Data* self, FMX_ErrorRecord& err);
FMX_API const fmx::BinaryData* FM_Data_GetBinaryData(const fmx::Data* self, FMX_ErrorRecord& err);
// Empties the value and gives it `nativeType` (0: invalid).
FMX_API void FM_Data_Clear(fmx::Data* self, fmx::int32 nativeType, FMX_ErrorRecord& err);
// Text read with `locale`, held as `nativeType` (text, number or boolean).
FMX_API void FM_Data_SetAsText(fmx::Data* self, const fmx::Text& text, const fmx::Locale& locale,
                               fmx::int32 nativeType, FMX_ErrorRecord& err);
// `nativeType`: number or boolean.
FMX_API void FM_Data_SetAsNumber(fmx::Data* self, const fmx::FixPt& number, fmx::int32 nativeType,
                                 FMX_ErrorRecord& err);
FMX_API void FM_Data_SetAsDate(fmx::Data* self, const fmx::DateTime& date, fmx::int32 nativeType,
                               FMX_ErrorRecord& err);
FMX_API void FM_Data_SetAsTime(fmx::Data* self, const fmx::DateTime& time, fmx::int32 nativeType,
                               FMX_ErrorRecord& err);
FMX_API void FM_Data_SetAsTimeStamp(fmx::Data* self, const fmx::DateTime& timestamp,
                                    fmx::int32 nativeType, FMX_ErrorRecord& err);
FMX_API void FM_Data_SetBinaryData(fmx::Data* self, const fmx::BinaryData& binaryData,
                                   bool forceBinaryNativeType, FMX_ErrorRecord& err);
// Converts the content to `nativeType` the way the host's calculations do.
FMX_API void FM_Data_ConvertData(fmx::Data* self, fmx::int32 nativeType, FMX_ErrorRecord& err);

// DataVect: an ordered list of values, such as a function's parameters or one result row.
FMX_API fmx::DataVect* FM_DataVect_Constructor1(FMX_ErrorRecord& err);
FMX_API void FM_DataVect_Delete(fmx::DataVect* self, FMX_ErrorRecord& err);
FMX_API fmx::uint32 FM_DataVect_Size(const fmx::DataVect* self, FMX_ErrorRecord& err);
FMX_API bool FM_DataVect_IsEmpty(const fmx::DataVect* self, FMX_ErrorRecord& err);
// Positions count from 0; a position at or past the end is a host failure.
FMX_API const fmx::Data* FM_DataVect_At(const fmx::DataVect* self, fmx::uint32 position,
                                        FMX_ErrorRecord& err);
FMX_API const fmx::Text* FM_DataVect_AtAsText(const fmx::DataVect* self, fmx::uint32 position,
                                              FMX_ErrorRecord& err);
FMX_API const fmx::FixPt* FM_DataVect_AtAsNumber(const fmx::DataVect* self, fmx::uint32 position,
                                                 FMX_ErrorRecord& err);
FMX_API const fmx::DateTime* FM_DataVect_AtAsDate(const fmx::DataVect* self, fmx::uint32 position,
                                                  FMX_ErrorRecord& err);
FMX_API const fmx::DateTime* FM_DataVect_AtAsTime(const fmx::DataVect* self, fmx::uint32 position,
                                                  FMX_ErrorRecord& err);
FMX_API const fmx::DateTime* FM_DataVect_AtAsTimeStamp(const fmx::DataVect* self,
                                                       fmx::uint32 position, FMX_ErrorRecord& err);
FMX_API const fmx::BinaryData* FM_DataVect_AtAsBinaryData(const fmx::DataVect* self,
                                                          fmx::uint32 position,
                                                          FMX_ErrorRecord& err);
// Appends a copy of `value`.
FMX_API void FM_DataVect_PushBack(fmx::DataVect* self, const fmx::Data& value,
                                  FMX_ErrorRecord& err);

// RowVect: the rows of an SQL result, each a DataVect.
FMX_API fmx::RowVect* FM_RowVect_Constructor1(FMX_ErrorRecord& err);
FMX_API void FM_RowVect_Delete(fmx::RowVect* self, FMX_ErrorRecord& err);
FMX_API fmx::uint32 FM_RowVect_Size(const fmx::RowVect* self, FMX_ErrorRecord& err);
FMX_API bool FM_RowVect_IsEmpty(const fmx::RowVect* self, FMX_ErrorRecord& err);
// Rows count from 0; a row at or past the end is a host failure.
FMX_API const fmx::DataVect* FM_RowVect_At(const fmx::RowVect* self, fmx::uint32 row,
                                           FMX_ErrorRecord& err);

// ExprEnv: a calculation environment. A new one stands for no context until the call
// structure's currentEnvironment callback fills it.
FMX_API fmx::ExprEnv* FM_ExprEnv_Constructor1(FMX_ErrorRecord& err);
FMX_API void FM_ExprEnv_Delete(fmx::ExprEnv* self, FMX_ErrorRecord& err);
// The id of the session the environment belongs to.
FMX_API fmx::ptrtype FM_ExprEnv_SessionID(const fmx::ExprEnv* self, FMX_ErrorRecord& err);
// Evaluates a calculation; on success (0) `result` holds the typed result.
FMX_API fmx::errcode FM_ExprEnv_Evaluate(const fmx::ExprEnv* self, const fmx::Text& expression,
                                         fmx::Data& result, FMX_ErrorRecord& err);
// Runs an SQL statement against the file `fileName` (empty: the calculation's own file) with
// the values for its "?" markers. `result` receives the rows; on a failure a non-empty first
// value of the first row is the host's message.
FMX_API fmx::errcode FM_ExprEnv_ExecuteFileSQL(const fmx::ExprEnv* self,
                                               const fmx::Text& expression,
                                               const fmx::Text& fileName,
                                               const fmx::DataVect& parameters,
                                               fmx::RowVect& result, FMX_ErrorRecord& err);
// As above, with the whole result as one text: values joined by `columnSeparator`, rows by
// `rowSeparator`. On a failure the text is the host's message, when it has one.
FMX_API fmx::errcode FM_ExprEnv_ExecuteFileSQLTextResult(
    const fmx::ExprEnv* self, const fmx::Text& expression, const fmx::Text& fileName,
    const fmx::DataVect& parameters, fmx::Data& result, fmx::uint16 columnSeparator,
    fmx::uint16 rowSeparator, FMX_ErrorRecord& err);
// Registers a calculation function under the plug-in id; 0 when registered. maxArgs -1: no
// upper limit.
FMX_API fmx::errcode FM_ExprEnv_RegisterExternalFunction(
    const fmx::QuadChar& pluginId, fmx::int16 functionId, const fmx::Text& name,
    const fmx::Text& prototype, fmx::int16 minArgs, fmx::int16 maxArgs, fmx::uint32 flags,
    fmx::ExternalFunction callback, FMX_ErrorRecord& err);
// As above, with a description the host shows in its function list.
FMX_API fmx::errcode FM_ExprEnv_RegisterExternalFunctionEx(
    const fmx::QuadChar& pluginId, fmx::int16 functionId, const fmx::Text& name,
    const fmx::Text& prototype, const fmx::Text& description, fmx::int16 minArgs,
    fmx::int16 maxArgs, fmx::uint32 flags, fmx::ExternalFunction callback, FMX_ErrorRecord& err);
FMX_API fmx::errcode FM_ExprEnv_UnRegisterExternalFunction(const fmx::QuadChar& pluginId,
                                                           fmx::int16 functionId,
                                                           FMX_ErrorRecord& err);

}  // extern "C"

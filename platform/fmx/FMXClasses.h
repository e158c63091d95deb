// The fmx classes: the plug-in's view of the host's objects, and their owning holders.
//
// Every method makes one FM_ call with a fresh error record and then raises the record's
// fault: code 1 as std::bad_alloc, any other non-zero code as std::exception. So a failed host
// call never passes unnoticed, and the caller's catch-all decides what becomes of it.
//
// The plug-in never constructs, copies or deletes these objects itself: new ones come from the
// AutoPtr holders (TextAutoPtr and the like), which make the object through the host and hand
// it back through the host when they go out of scope; everything else is a view that the host
// or another object owns.
#pragma once

#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "fmx/FMXCalls.h"

namespace fmx {

// The error record as the classes use it: version 1, code 0 until the call sets it.
struct ErrorRecord : FMX_ErrorRecord {
  ErrorRecord() noexcept : FMX_ErrorRecord{1, kNoFault} {}
  void check() const {
    if (code == kOutOfMemory) throw std::bad_alloc();
    if (code != kNoFault) throw std::exception();
  }
};

// Runs one FM_ call with a fresh record and raises its fault; gives back the call's answer.
template <typename Call>
inline auto checkedCall(Call&& call) {
  ErrorRecord err;
  if constexpr (std::is_void_v<decltype(call(err))>) {
    call(err);
    err.check();
  } else {
    auto answer = call(err);
    err.check();
    return answer;
  }
}

// Base of every host object class: only the host makes, copies and deletes them.
class HostObject {
 public:
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

 protected:
  HostObject() = default;
  ~HostObject() = default;
};

class Text : public HostObject {
 public:
  // Replaces the content with `length` units.
  void AssignUnicodeWithLength(const unichar16* units, uint32 length) {
    checkedCall(
        [&](FMX_ErrorRecord& e) { FM_Text_AssignUnicodeWithLength(this, units, length, e); });
  }
  uint32 GetSize() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_Text_GetSize(this, e); });
  }
  // Copies up to `size` units from `position`, without a terminator; 0xFFFFFFFF: all.
  void GetUnicode(unichar16* buffer, uint32 position, uint32 size) const {
    checkedCall([&](FMX_ErrorRecord& e) { FM_Text_GetUnicode(this, buffer, position, size, e); });
  }

 protected:
  Text() = default;
  ~Text() = default;
};

class FixPt : public HostObject {
 public:
  void AssignInt(int32 value) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_FixPt_AssignInt(this, value, e); });
  }
  void AssignDouble(double value) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_FixPt_AssignDouble(this, value, e); });
  }
  int32 AsLong() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_FixPt_AsLong(this, e); });
  }
  double AsFloat() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_FixPt_AsFloat(this, e); });
  }

 protected:
  FixPt() = default;
  ~FixPt() = default;
};

class DateTime : public HostObject {
 public:
  int16 GetYear() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DateTime_GetYear(this, e); });
  }
  int16 GetMonth() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DateTime_GetMonth(this, e); });
  }
  int16 GetDay() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DateTime_GetDay(this, e); });
  }
  int16 GetHour() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DateTime_GetHour(this, e); });
  }
  int16 GetMinute() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DateTime_GetMinute(this, e); });
  }
  int16 GetSec() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DateTime_GetSec(this, e); });
  }
  int32 GetUSec() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DateTime_GetUSec(this, e); });
  }
  void SetNormalizedDate1(int16 month, int16 day, int16 year) {
    checkedCall(
        [&](FMX_ErrorRecord& e) { FM_DateTime_SetNormalizedDate1(this, month, day, year, e); });
  }
  void SetNormalizedTime1(int32 hour, int16 minute, int16 second, int32 microsecond) {
    checkedCall([&](FMX_ErrorRecord& e) {
      FM_DateTime_SetNormalizedTime1(this, hour, minute, second, microsecond, e);
    });
  }

 protected:
  DateTime() = default;
  ~DateTime() = default;
};

class Locale : public HostObject {
 public:
  enum Type : int32 {
    kType_None = 0,
    kType_System = 1,
  };

  // Makes this locale a copy of `other`.
  Locale& operator=(const Locale& other) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_Locale_operatorAS(this, other, e); });
    return *this;
  }

 protected:
  Locale() = default;
  ~Locale() = default;
};

class QuadChar : public HostObject {
 protected:
  QuadChar() = default;
  ~QuadChar() = default;
};

class BinaryData : public HostObject {
 public:
  BinaryData& operator=(const BinaryData& other) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_BinaryData_operatorAS(this, other, e); });
    return *this;
  }
  int32 GetCount() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_BinaryData_GetCount(this, e); });
  }
  uint32 GetTotalSize() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_BinaryData_GetTotalSize(this, e); });
  }

 protected:
  BinaryData() = default;
  ~BinaryData() = default;
};

class Data : public HostObject {
 public:
  // The host's native types of a value.
  enum NativeType : int32 {
    kInvalid = 0,
    kText = 1,
    kNumber = 2,
    kDate = 3,
    kTime = 4,
    kTimestamp = 5,
    kContainer = 6,
    kBoolean = 7,
  };

  bool IsValid() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_IsValid(this, e); });
  }
  bool IsEmpty() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_IsEmpty(this, e); });
  }
  NativeType GetNativeType() const {
    return static_cast<NativeType>(
        checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_GetNativeType(this, e); }));
  }
  // Views owned by the value.
  const Text& GetAsText() const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_GetAsText(this, e); });
  }
  const Locale& GetLocale() const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_GetLocale(this, e); });
  }
  const FixPt& GetAsNumber() const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_GetAsNumber(this, e); });
  }
  const DateTime& GetAsDate() const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_GetAsDate(this, e); });
  }
  const DateTime& GetAsTime() const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_GetAsTime(this, e); });
  }
  const DateTime& GetAsTimeStamp() const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_GetAsTimeStamp(this, e); });
  }
  const BinaryData& GetBinaryData() const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_Data_GetBinaryData(this, e); });
  }

  void Clear(NativeType nativeType = kInvalid) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_Data_Clear(this, nativeType, e); });
  }
  void SetAsText(const Text& text, const Locale& locale, NativeType nativeType = kText) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_Data_SetAsText(this, text, locale, nativeType, e); });
  }
  void SetAsNumber(const FixPt& number, NativeType nativeType = kNumber) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_Data_SetAsNumber(this, number, nativeType, e); });
  }
  void SetAsDate(const DateTime& date, NativeType nativeType = kDate) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_Data_SetAsDate(this, date, nativeType, e); });
  }
  void SetAsTime(const DateTime& time, NativeType nativeType = kTime) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_Data_SetAsTime(this, time, nativeType, e); });
  }
  void SetAsTimeStamp(const DateTime& timestamp, NativeType nativeType = kTimestamp) {
    checkedCall(
        [&](FMX_ErrorRecord& e) { FM_Data_SetAsTimeStamp(this, timestamp, nativeType, e); });
  }
  void SetBinaryData(const BinaryData& binaryData, bool forceBinaryNativeType) {
    checkedCall([&](FMX_ErrorRecord& e) {
      FM_Data_SetBinaryData(this, binaryData, forceBinaryNativeType, e);
    });
  }
  void ConvertData(NativeType nativeType) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_Data_ConvertData(this, nativeType, e); });
  }

 protected:
  Data() = default;
  ~Data() = default;
};

class DataVect : public HostObject {
 public:
  uint32 Size() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DataVect_Size(this, e); });
  }
  bool IsEmpty() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_DataVect_IsEmpty(this, e); });
  }
  // Views owned by the vector; a position at or past the end raises std::exception.
  const Data& At(uint32 position) const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_DataVect_At(this, position, e); });
  }
  const Text& AtAsText(uint32 position) const {
    return *checkedCall(
        [&](FMX_ErrorRecord& e) { return FM_DataVect_AtAsText(this, position, e); });
  }
  const FixPt& AtAsNumber(uint32 position) const {
    return *checkedCall(
        [&](FMX_ErrorRecord& e) { return FM_DataVect_AtAsNumber(this, position, e); });
  }
  const DateTime& AtAsDate(uint32 position) const {
    return *checkedCall(
        [&](FMX_ErrorRecord& e) { return FM_DataVect_AtAsDate(this, position, e); });
  }
  const DateTime& AtAsTime(uint32 position) const {
    return *checkedCall(
        [&](FMX_ErrorRecord& e) { return FM_DataVect_AtAsTime(this, position, e); });
  }
  const DateTime& AtAsTimeStamp(uint32 position) const {
    return *checkedCall(
        [&](FMX_ErrorRecord& e) { return FM_DataVect_AtAsTimeStamp(this, position, e); });
  }
  const BinaryData& AtAsBinaryData(uint32 position) const {
    return *checkedCall(
        [&](FMX_ErrorRecord& e) { return FM_DataVect_AtAsBinaryData(this, position, e); });
  }
  // Appends a copy of `value`.
  void PushBack(const Data& value) {
    checkedCall([&](FMX_ErrorRecord& e) { FM_DataVect_PushBack(this, value, e); });
  }

 protected:
  DataVect() = default;
  ~DataVect() = default;
};

class RowVect : public HostObject {
 public:
  uint32 Size() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_RowVect_Size(this, e); });
  }
  bool IsEmpty() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_RowVect_IsEmpty(this, e); });
  }
  // A row owned by the rows; a row at or past the end raises std::exception.
  const DataVect& At(uint32 row) const {
    return *checkedCall([&](FMX_ErrorRecord& e) { return FM_RowVect_At(this, row, e); });
  }

 protected:
  RowVect() = default;
  ~RowVect() = default;
};

class ExprEnv : public HostObject {
 public:
  ptrtype SessionID() const {
    return checkedCall([&](FMX_ErrorRecord& e) { return FM_ExprEnv_SessionID(this, e); });
  }
  errcode Evaluate(const Text& expression, Data& result) const {
    return checkedCall(
        [&](FMX_ErrorRecord& e) { return FM_ExprEnv_Evaluate(this, expression, result, e); });
  }
  errcode ExecuteFileSQL(const Text& expression, const Text& fileName, const DataVect& parameters,
                         RowVect& result) const {
    return checkedCall([&](FMX_ErrorRecord& e) {
      return FM_ExprEnv_ExecuteFileSQL(this, expression, fileName, parameters, result, e);
    });
  }
  errcode ExecuteFileSQLTextResult(const Text& expression, const Text& fileName,
                                   const DataVect& parameters, Data& result, uint16 columnSeparator,
                                   uint16 rowSeparator) const {
    return checkedCall([&](FMX_ErrorRecord& e) {
      return FM_ExprEnv_ExecuteFileSQLTextResult(this, expression, fileName, parameters, result,
                                                 columnSeparator, rowSeparator, e);
    });
  }

  static errcode RegisterExternalFunction(const QuadChar& pluginId, int16 functionId,
                                          const Text& name, const Text& prototype, int16 minArgs,
                                          int16 maxArgs, uint32 flags, ExternalFunction callback) {
    return checkedCall([&](FMX_ErrorRecord& e) {
      return FM_ExprEnv_RegisterExternalFunction(pluginId, functionId, name, prototype, minArgs,
                                                 maxArgs, flags, callback, e);
    });
  }
  static errcode RegisterExternalFunctionEx(const QuadChar& pluginId, int16 functionId,
                                            const Text& name, const Text& prototype,
                                            const Text& description, int16 minArgs, int16 maxArgs,
                                            uint32 flags, ExternalFunction callback) {
    return checkedCall([&](FMX_ErrorRecord& e) {
      return FM_ExprEnv_RegisterExternalFunctionEx(
          pluginId, functionId, name, prototype, description, minArgs, maxArgs, flags, callback, e);
    });
  }
  static errcode UnRegisterExternalFunction(const QuadChar& pluginId, int16 functionId) {
    return checkedCall([&](FMX_ErrorRecord& e) {
      return FM_ExprEnv_UnRegisterExternalFunction(pluginId, functionId, e);
    });
  }

 protected:
  ExprEnv() = default;
  ~ExprEnv() = default;
};

// How each class goes back to the host.
template <typename T>
struct HostDelete;
#define FMX_HOST_DELETE(Type)                                                                 \
  template <>                                                                                 \
  struct HostDelete<Type> {                                                                   \
    static void call(Type* object, FMX_ErrorRecord& err) { FM_##Type##_Delete(object, err); } \
  };
FMX_HOST_DELETE(Text)
FMX_HOST_DELETE(FixPt)
FMX_HOST_DELETE(DateTime)
FMX_HOST_DELETE(Locale)
FMX_HOST_DELETE(QuadChar)
FMX_HOST_DELETE(BinaryData)
FMX_HOST_DELETE(Data)
FMX_HOST_DELETE(DataVect)
FMX_HOST_DELETE(RowVect)
FMX_HOST_DELETE(ExprEnv)
#undef FMX_HOST_DELETE

// Owning holder of one host object, made through the host on construction (the derived
// holders below) and handed back to the host by the destructor or reset(). Move-only.
template <typename T>
class AutoPtr {
 public:
  AutoPtr(const AutoPtr&) = delete;
  AutoPtr& operator=(const AutoPtr&) = delete;
  AutoPtr(AutoPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  AutoPtr& operator=(AutoPtr&& other) {
    if (this != &other) reset(other.release());
    return *this;
  }
  // A fault of the host's delete call cannot be raised from a destructor; reset() raises it.
  ~AutoPtr() {
    if (object_) {
      ErrorRecord err;
      HostDelete<T>::call(object_, err);
    }
  }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  // Gives up ownership without deleting.
  T* release() noexcept { return std::exchange(object_, nullptr); }
  // Deletes the held object (the holder is already empty or holds `replacement` when a fault
  // of the delete call is raised).
  void reset(T* replacement = nullptr) {
    T* old = std::exchange(object_, replacement);
    if (old) checkedCall([&](FMX_ErrorRecord& e) { HostDelete<T>::call(old, e); });
  }

 protected:
  explicit AutoPtr(T* object) noexcept : object_(object) {}

 private:
  T* object_;
};

struct TextAutoPtr : AutoPtr<Text> {
  TextAutoPtr()
      : AutoPtr(checkedCall([](FMX_ErrorRecord& e) { return FM_Text_Constructor1(e); })) {}
};

struct FixPtAutoPtr : AutoPtr<FixPt> {
  explicit FixPtAutoPtr(int32 value = 0, int32 precision = 16)
      : AutoPtr(checkedCall(
            [&](FMX_ErrorRecord& e) { return FM_FixPt_Constructor1(value, precision, e); })) {}
};

struct DateTimeAutoPtr : AutoPtr<DateTime> {
  DateTimeAutoPtr()
      : AutoPtr(checkedCall([](FMX_ErrorRecord& e) { return FM_DateTime_Constructor1(e); })) {}
};

struct LocaleAutoPtr : AutoPtr<Locale> {
  explicit LocaleAutoPtr(Locale::Type kind = Locale::kType_System)
      : AutoPtr(checkedCall([&](FMX_ErrorRecord& e) { return FM_Locale_Constructor1(kind, e); })) {}
};

struct QuadCharAutoPtr : AutoPtr<QuadChar> {
  QuadCharAutoPtr(char c0, char c1, char c2, char c3)
      : AutoPtr(checkedCall(
            [&](FMX_ErrorRecord& e) { return FM_QuadChar_Constructor1(c0, c1, c2, c3, e); })) {}
};

struct BinaryDataAutoPtr : AutoPtr<BinaryData> {
  BinaryDataAutoPtr()
      : AutoPtr(checkedCall([](FMX_ErrorRecord& e) { return FM_BinaryData_Constructor1(e); })) {}
};

struct DataAutoPtr : AutoPtr<Data> {
  DataAutoPtr()
      : AutoPtr(checkedCall([](FMX_ErrorRecord& e) { return FM_Data_Constructor1(e); })) {}
};

struct DataVectAutoPtr : AutoPtr<DataVect> {
  DataVectAutoPtr()
      : AutoPtr(checkedCall([](FMX_ErrorRecord& e) { return FM_DataVect_Constructor1(e); })) {}
};

struct RowVectAutoPtr : AutoPtr<RowVect> {
  RowVectAutoPtr()
      : AutoPtr(checkedCall([](FMX_ErrorRecord& e) { return FM_RowVect_Constructor1(e); })) {}
};

struct ExprEnvAutoPtr : AutoPtr<ExprEnv> {
  ExprEnvAutoPtr()
      : AutoPtr(checkedCall([](FMX_ErrorRecord& e) { return FM_ExprEnv_Constructor1(e); })) {}
};

}  // namespace fmx

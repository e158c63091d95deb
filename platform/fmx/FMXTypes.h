// The host's plug-in interface: its basic types, the error record every call takes, the call
// structure that comes with every life-cycle message, and the callback forms.
//
// The host's objects (text, value, value vector, row vector, date-time, fixed-point number,
// locale, four-character code, binary data, calculation environment) are made and owned by the
// host; the plug-in sees them only as the classes of namespace fmx (FMXClasses.h), which it
// reaches by pointer or reference and never builds or copies itself. Include "fmx/FMWrapper.h".
#pragma once

#include <cstddef>
#include <cstdint>

namespace fmx {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using unichar16 = std::uint16_t;  // one UTF-16 code unit
using errcode = std::int16_t;     // the host's error number; 0 is success
using ptrtype = std::uint64_t;    // an address or id carried in a 64-bit field
using intptrtype = std::int64_t;

class Text;
class FixPt;
class DateTime;
class Locale;
class QuadChar;
class BinaryData;
class Data;
class DataVect;
class RowVect;
class ExprEnv;

// A registered calculation function: the function id it was registered under, the calling
// calculation's environment, its parameters, and the value that receives its result. The
// answer is the host's error code.
using ExternalFunction = errcode (*)(int16 functionId, const ExprEnv& environment,
                                     const DataVect& parameters, Data& result);

// Life-cycle messages of the call structure's `message` field.
enum ExternMessage : uint8 {
  kMessageInit = 0,
  kMessageIdle = 1,
  kMessageShutdown = 4,
  kMessageAppPrefs = 5,
  kMessageGetString = 7,
  kMessageSessionShutdown = 8,
  kMessageFileShutdown = 9,
};

}  // namespace fmx

// The error record: every FM_ call takes one as its last argument. The caller sets `version` to
// 1 and `code` to 0; afterwards a `code` of 1 means the host ran out of memory, 2 any other
// failure of the call. It is separate from the host error number that some calls return.
struct FMX_ErrorRecord {
  std::int32_t version;
  std::int32_t code;
};

namespace fmx {

enum ErrorRecordCode : int32 {
  kNoFault = 0,
  kOutOfMemory = 1,
  kHostFailure = 2,
};

// The host's callbacks in the call structure. `startScript`: file name, script name, control
// byte and parameter value (may be null); 0 when the script was started. `currentEnvironment`:
// fills the environment with the current calculation context; 0 when it did.
using StartScriptCall = errcode (*)(const Text* fileName, const Text* scriptName, uint8 control,
                                    const Data* parameter);
using CurrentEnvironmentCall = errcode (*)(ExprEnv* environment);

}  // namespace fmx

// The call structure the host passes with every message to the plug-in's entry. Its layout is
// the host's; the reserved bytes belong to fields the plug-in does not use.
#pragma pack(push, 1)
struct FMX_ExternCall {
  // The host's extension API version.
  fmx::int16 apiVersion;
  fmx::uint8 reserved1[13];
  // fmx::ExternMessage.
  fmx::uint8 message;
  fmx::uint8 reserved2;
  // Init: the application type; idle: the idle level; get string: the string id.
  fmx::uint8 parameter1;
  // Init: the address of the host's version text (UTF-16, ending in 0); otherwise the session id.
  fmx::ptrtype parameter2;
  // File shutdown: the file id; get string: the buffer size in UTF-16 units (low 32 bits).
  fmx::ptrtype parameter3;
  fmx::uint8 reserved3[8];
  // Init: the plug-in's answer; get string: the address of the host's UTF-16 buffer.
  fmx::intptrtype callResult;
  fmx::uint8 reserved4[8];
  fmx::StartScriptCall startScript;
  fmx::CurrentEnvironmentCall currentEnvironment;
};
#pragma pack(pop)

static_assert(offsetof(FMX_ExternCall, message) == 15);
static_assert(offsetof(FMX_ExternCall, parameter1) == 17);
static_assert(offsetof(FMX_ExternCall, parameter2) == 18);
static_assert(offsetof(FMX_ExternCall, parameter3) == 26);
static_assert(offsetof(FMX_ExternCall, callResult) == 42);
static_assert(offsetof(FMX_ExternCall, startScript) == 58);
static_assert(offsetof(FMX_ExternCall, currentEnvironment) == 66);

using FMX_ExternCallPtr = FMX_ExternCall*;

// The plug-in's one exported entry, which the host calls with every life-cycle message.
using FMX_ExternCallProc = void (*)(FMX_ExternCallPtr callStruct);

// HostControl: what a test (or the stand-in host's own driver) uses to act as the host.
//
// - Build the host objects the plug-in receives (values of every native type, empty and invalid
//   ones, value vectors, row vectors, environments with a session id) and read back what the
//   plug-in left in them, including whether it wrote a value at all.
// - Make the next, or the n-th, FM_ call fail with error record code 1 or 2.
// - See the functions the plug-in registered and call one by name as a calculation would.
// - Build the call structure the host sends with its messages, and decide what its
//   startScript and currentEnvironment callbacks answer.
//
// Nothing here goes through the FM_ calls, so using it neither counts as a call nor trips a
// planned failure. All of it may be used from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fmx/FMWrapper.h"
#include "sdk/HostEngine.h"
#include "sdk/HostValue.h"

namespace ryxhost {

// Hands host objects made here back to the host.
struct HostDeleter {
  void operator()(fmx::Text* object) const noexcept;
  void operator()(fmx::Data* object) const noexcept;
  void operator()(fmx::DataVect* object) const noexcept;
  void operator()(fmx::RowVect* object) const noexcept;
  void operator()(fmx::ExprEnv* object) const noexcept;
  void operator()(fmx::DateTime* object) const noexcept;
  void operator()(fmx::BinaryData* object) const noexcept;
};
template <typename T>
using Owned = std::unique_ptr<T, HostDeleter>;

// Puts the host back as it started: no planned failures, call count 0, no registered
// functions, the recording engine (emptied) as engine, a current environment of session 1,
// no started scripts, startScript answering 0.
void resetHost();

// --- Host objects -----------------------------------------------------------------------------

Owned<fmx::Data> newData(const HostValue& value = HostValue::invalid());
Owned<fmx::DataVect> newDataVect(const std::vector<HostValue>& values = {});
Owned<fmx::RowVect> newRowVect(const std::vector<std::vector<HostValue>>& rows = {});
Owned<fmx::Text> newText(const std::u16string& units = u"");
Owned<fmx::DateTime> newDateTime(const HostDateTime& value = {});
Owned<fmx::BinaryData> newBinaryData(const std::vector<BinaryStream>& streams = {});
// An environment standing for a calculation of `sessionId`.
Owned<fmx::ExprEnv> newEnvironment(fmx::ptrtype sessionId);

HostValue valueOf(const fmx::Data& data);
std::vector<HostValue> valuesOf(const fmx::DataVect& values);
std::vector<std::vector<HostValue>> rowsOf(const fmx::RowVect& rows);
std::u16string textOf(const fmx::Text& text);
HostDateTime dateTimeOf(const fmx::DateTime& dateTime);
double numberOf(const fmx::FixPt& number);
fmx::int32 precisionOf(const fmx::FixPt& number);
fmx::int32 localeKindOf(const fmx::Locale& locale);
std::string quadCharOf(const fmx::QuadChar& code);
std::vector<BinaryStream> streamsOf(const fmx::BinaryData& binaryData);
fmx::ptrtype sessionOf(const fmx::ExprEnv& environment);

// How often a value was written through FM_ calls (Set..., Clear, ConvertData, SetBinaryData,
// or a result the host stored in it) and by which call last; 0 and "" for a value untouched
// since it was made.
struct WriteRecord {
  int writes = 0;
  std::string lastCall;
};
WriteRecord writesOf(const fmx::Data& data);

// Host objects made and not yet deleted, through the FM_ calls and here alike.
long liveObjects();

// --- Failures ---------------------------------------------------------------------------------

// The `nth` FM_ call from now (1: the next) fails with error record `code` (1 out of memory,
// 2 host failure); with `callName` ("FM_Data_SetAsText") only calls of that name are counted.
// A failed call does nothing else: constructors make nothing, getters return nothing, SQL and
// calculations reach no engine; only a Delete call still frees its object. Several plans may
// wait at once.
void failCall(std::uint64_t nth, fmx::int32 code, const std::string& callName = {});
void failNextCall(fmx::int32 code, const std::string& callName = {});
void clearFailures();
// FM_ calls made since the last reset.
std::uint64_t callCount();

// --- Registered functions ---------------------------------------------------------------------

struct RegisteredFunction {
  std::string pluginId;  // the four characters
  fmx::int16 functionId = 0;
  std::u16string name;
  std::u16string prototype;
  std::optional<std::u16string> description;  // registered with the Ex call
  fmx::int16 minArgs = 0;
  fmx::int16 maxArgs = 0;  // -1: no limit
  fmx::uint32 flags = 0;
  fmx::ExternalFunction callback = nullptr;
};

// The registered functions in the order they were registered.
std::vector<RegisteredFunction> registeredFunctions();
// The function registered under `name` (letter case of a-z ignored).
std::optional<RegisteredFunction> registeredFunction(std::u16string_view name);

// Every registration and unregistration call that reached the host, in order, with its answer.
struct RegistrationCall {
  enum Kind { Register, RegisterEx, Unregister } kind;
  std::string pluginId;
  fmx::int16 functionId;
  std::u16string name;  // empty for unregistration
  fmx::errcode answer;
};
std::vector<RegistrationCall> registrationLog();

// Registration of `functionId` answers `error` (nothing is registered) until the next reset.
void refuseRegistration(fmx::int16 functionId, fmx::errcode error);

// Calls the function registered under `name` as the host's calculation engine does: the
// parameters as a value vector, a result value that starts as `initialResult`, the callback's
// answer. Not registered: error 1224; fewer parameters than its minimum: 1201; more than its
// maximum: 1202; in these cases the callback is not called. An exception the callback lets out
// reaches the caller.
struct FunctionCall {
  bool called = false;
  fmx::errcode error = 0;
  HostValue result;
  WriteRecord resultWrites;
};
FunctionCall callFunction(const fmx::ExprEnv& environment, std::u16string_view name,
                          const std::vector<HostValue>& parameters,
                          const HostValue& initialResult = HostValue::invalid());

// --- Call structure ---------------------------------------------------------------------------

// A call structure as the host lays it out: the host's two callbacks in place, every other
// field 0. The structure is placed so that its 64-bit fields are naturally aligned (its start
// lies 6 bytes past an 8-byte boundary), as the host's own is; so reading them by reference
// (as test assertions do) is sound.
class HostCallStruct {
 public:
  explicit HostCallStruct(fmx::int16 apiVersion);
  HostCallStruct(const HostCallStruct& other) : storage_(other.storage_) {}
  HostCallStruct& operator=(const HostCallStruct& other) {
    storage_ = other.storage_;
    return *this;
  }
  FMX_ExternCall* get() { return reinterpret_cast<FMX_ExternCall*>(storage_.data() + 6); }
  const FMX_ExternCall* get() const {
    return reinterpret_cast<const FMX_ExternCall*>(storage_.data() + 6);
  }
  FMX_ExternCall* operator->() { return get(); }
  FMX_ExternCall& operator*() { return *get(); }

 private:
  alignas(8) std::array<unsigned char, sizeof(FMX_ExternCall) + 8> storage_{};
};
HostCallStruct newCallStruct(fmx::int16 apiVersion);

// What currentEnvironment does: fill the environment with `sessionId` and answer 0, or,
// after setNoCurrentEnvironment, answer `error` and leave it alone.
void setCurrentEnvironment(fmx::ptrtype sessionId);
void setNoCurrentEnvironment(fmx::errcode error);

struct StartedScript {
  std::u16string fileName;
  std::u16string scriptName;
  fmx::uint8 control = 0;
  std::optional<HostValue> parameter;  // absent when the plug-in passed none
};
// Every startScript request, in order; each is answered with `setStartScriptAnswer`'s code.
std::vector<StartedScript> startedScripts();
void setStartScriptAnswer(fmx::errcode error);

}  // namespace ryxhost

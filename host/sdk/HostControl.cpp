// The control interface and the host state it shares with the FM_ calls: planned failures,
// the registration table, the current environment and the started scripts.
#include "sdk/HostControl.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include "sdk/HostInternal.h"

namespace ryxhost {

namespace detail {
// liveObjects() reads this with relaxed order, so a reading taken while other threads are at work
// is a snapshot, and it orders no other memory.
std::atomic<long> gLiveObjects{0};
}  // namespace detail

using namespace detail;

namespace {

// A countdown over matching calls, where an empty callName matches every call. `remaining` is at
// least 1 while a plan waits: failCall() turns 0 away, and plannedFailureHits() erases the plan
// when the count reaches 0.
struct FaultPlan {
  std::uint64_t remaining;
  fmx::int32 code;
  std::string callName;
};

// `mutex` guards every other member. The getters below return copies made under it, so callers
// never hold a reference into this state.
struct HostState {
  std::mutex mutex;
  std::vector<FaultPlan> plans;
  std::vector<RegisteredFunction> functions;
  std::vector<RegistrationCall> registrationLog;
  // Keyed by function id alone, so a refusal applies to that id under any plug-in id. An entry
  // stays until resetHost().
  std::map<fmx::int16, fmx::errcode> refusals;
  bool hasCurrentEnvironment = true;
  fmx::ptrtype currentSession = 1;
  fmx::errcode noCurrentEnvironmentError = 0;
  std::vector<StartedScript> scripts;
  fmx::errcode startScriptAnswer = 0;
};

HostState& state() {
  static HostState s;
  return s;
}

// The FM_ calls made, counted by each thread on its own so that a call costs no locked add on
// a counter every thread shares: a thread's counter is written by that thread alone and read
// by callCount(), which adds up the counters of the threads alive and what ended ones counted.
struct CallCounters {
  // Guards `alive`, `ended` and `base`. The counters behind the pointers are atomics, which their
  // threads go on raising without this lock.
  std::mutex mutex;
  // Not owned: each pointer leads into the CallCounterOwner of a running thread, whose destructor
  // takes it out before the counter's storage goes.
  std::vector<CallCounter*> alive;
  std::uint64_t ended = 0;  // the calls of threads that have ended
  std::uint64_t base = 0;   // the total at the last resetHost()

  // With `ended` at 5 and two live counters at 3 and 4 the sum is 12. `base` is left out here;
  // callCount() subtracts it.
  std::uint64_t total() const {  // under `mutex`
    std::uint64_t sum = ended;
    for (const CallCounter* counter : alive) sum += counter->calls.load(std::memory_order_relaxed);
    return sum;
  }
};
CallCounters& callCounters() {
  static CallCounters* counters = new CallCounters;  // kept for threads ending after exit
  return *counters;
}
// Tells a thread that has lost its counter from one that has not made it yet, since tCallCounter
// is null in both cases. A plain bool has no destructor, so other thread-local destructors can
// still read it.
thread_local bool tCallCounterGone = false;
// Ties a counter to its thread's lifetime. `alive` holds the counter's address, so the owner must
// stay where it was constructed.
struct CallCounterOwner {
  CallCounter counter;
  CallCounterOwner() {
    CallCounters& counters = callCounters();
    std::lock_guard lock(counters.mutex);
    counters.alive.push_back(&counter);
  }
  ~CallCounterOwner() {
    // The pointer goes first, so that a later call on this thread takes the path through
    // countCallWithoutCounter() and doesn't write to a destroyed counter.
    tCallCounter = nullptr;
    tCallCounterGone = true;
    CallCounters& counters = callCounters();
    std::lock_guard lock(counters.mutex);
    // Adding to `ended` and leaving `alive` happen under one lock. A total taken between the two
    // steps would count this thread's calls twice.
    counters.ended += counter.calls.load(std::memory_order_relaxed);
    std::erase(counters.alive, &counter);
  }
};

std::string quadText(const fmx::QuadChar& code) {
  const auto& chars = impl(code).chars;
  return std::string(chars.begin(), chars.end());
}

// Folds ASCII letters only: 'a' (97) becomes 'A' (65), while a letter such as é passes unchanged
// and so matches only itself.
char16_t folded(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
  // The sizes must be compared first, because this form of std::equal reads as many units from `b`
  // as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return folded(x) == folded(y); });
}

// Each of the three pointers may be null and then leaves its field at the default. The texts are
// read before the lock is taken, and the script is recorded even when the planned answer is an
// error.
fmx::errcode hostStartScript(const fmx::Text* fileName, const fmx::Text* scriptName,
                             fmx::uint8 control, const fmx::Data* parameter) {
  StartedScript script;
  if (fileName) script.fileName = impl(*fileName).text();
  if (scriptName) script.scriptName = impl(*scriptName).text();
  script.control = control;
  if (parameter) script.parameter = impl(*parameter).settled();
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  s.scripts.push_back(std::move(script));
  return s.startScriptAnswer;
}

// No environment to fill: the host answers "command is unavailable".
constexpr fmx::errcode kNoEnvironmentGiven = 3;

fmx::errcode hostCurrentEnvironment(fmx::ExprEnv* environment) {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  // A planned absence is answered before the null check, so it wins even when no environment is
  // given. On both early returns the caller's environment stays untouched.
  if (!s.hasCurrentEnvironment) return s.noCurrentEnvironmentError;
  if (!environment) return kNoEnvironmentGiven;
  impl(*environment).sessionId = s.currentSession;
  return 0;
}

}  // namespace

// --- Shared with the FM_ calls ----------------------------------------------------------------

namespace detail {

// Replaces what the vector held. Each value is copied into a DataImpl of its own, so `values` may
// go away afterwards.
void fillDataVect(DataVectImpl& vect, const std::vector<HostValue>& values) {
  vect.values.clear();
  vect.values.reserve(values.size());
  for (const HostValue& value : values) {
    auto data = std::make_unique<DataImpl>();
    data->value = value;
    vect.values.push_back(std::move(data));
  }
}

namespace {

// Stops keptBlocks() from making a new KeptBlocks once the owner's destructor has run; nothing
// would free that one.
thread_local bool tKeptBlocksGone = false;
struct KeptBlocksOwner {
  ~KeptBlocksOwner() {
    // The flag and the null pointer are set before anything is freed, so a later request on this
    // thread gets null and not a list that is being taken apart.
    tKeptBlocksGone = true;
    KeptBlocks* blocks = tKeptBlocks;
    tKeptBlocks = nullptr;
    if (!blocks) return;
    // The kept blocks are raw memory, given back with ::operator delete and without running a
    // destructor.
    for (KeptBlocks::List* list : {&blocks->values, &blocks->vectors, &blocks->slots})
      for (std::size_t i = 0; i < list->count; ++i) ::operator delete(list->kept[i]);
    delete blocks;
  }
};
thread_local KeptBlocksOwner tKeptBlocksOwner;

}  // namespace

constinit thread_local KeptBlocks* tKeptBlocks = nullptr;

// Returns null when the allocation fails or the thread's owner has gone, so callers need a way to
// work without kept blocks. After a failed allocation the next call tries again.
KeptBlocks* keptBlocks() {
  if (!tKeptBlocks && !tKeptBlocksGone) {
    (void)&tKeptBlocksOwner;  // made now, so that it gives the blocks back at the thread's end
    tKeptBlocks = new (std::nothrow) KeptBlocks;
  }
  return tKeptBlocks;
}

// Starts a row that the following addValue() calls fill, so it must come before the first of them.
// `columns` only reserves room; a row may take more or fewer values.
void RowVectFiller::addRow(std::size_t columns) {
  // Room for the rows of a short answer at once.
  constexpr std::size_t kFirstRows = 16;
  if (rows_.rows.capacity() == 0) rows_.rows.reserve(kFirstRows);
  std::unique_ptr<DataVectImpl> vect(new DataVectImpl);
  vect->values.reserve(columns);
  // The raw pointer stays good when rows_.rows grows, because only the unique_ptr moves and not
  // the vector it owns.
  row_ = vect.get();
  rows_.rows.push_back(std::move(vect));
}

// The returned reference survives later addValue() calls, since each value lives in its own heap
// object and not inside the vector's storage.
HostValue& RowVectFiller::addValue() {
  // Default-initialized: every member has its own initializer.
  std::unique_ptr<DataImpl> data(new DataImpl);
  HostValue& value = data->value;
  row_->values.push_back(std::move(data));
  return value;
}

// Keeps the rows already there and moves the new values in, whereas fillRowVect() clears first and
// copies. Adding 3 rows to 2 reserves 5 at once.
void appendRows(RowVectImpl& rows, std::vector<std::vector<HostValue>>&& values) {
  rows.rows.reserve(rows.rows.size() + values.size());
  RowVectFiller filler(rows);
  for (std::vector<HostValue>& row : values) {
    filler.addRow(row.size());
    for (HostValue& value : row) filler.addValue() = std::move(value);
  }
}

std::vector<HostValue> valuesOfVect(const DataVectImpl& vect) {
  std::vector<HostValue> values;
  values.reserve(vect.values.size());
  for (const auto& data : vect.values) values.push_back(data->settled());
  return values;
}

void fillRowVect(RowVectImpl& rows, const std::vector<std::vector<HostValue>>& values) {
  rows.rows.clear();
  rows.rows.reserve(values.size());
  for (const auto& row : values) {
    auto vect = std::make_unique<DataVectImpl>();
    fillDataVect(*vect, row);
    rows.rows.push_back(std::move(vect));
  }
}

constinit thread_local CallCounter* tCallCounter = nullptr;
// True while a plan waits. It is written only under the state mutex, together with the change to
// `plans`, so the two cannot drift apart.
std::atomic<bool> gPlansWaiting{false};

void countCallWithoutCounter() {
  if (tCallCounterGone) {
    // A call made while the thread ends, after its counter has gone.
    CallCounters& counters = callCounters();
    std::lock_guard lock(counters.mutex);
    ++counters.ended;
    return;
  }
  // Constructed when the thread first gets here, which also enters the counter in `alive`.
  // tCallCounter has to be set before countCall() runs, so that this first call is counted on the
  // new counter.
  thread_local CallCounterOwner owner;
  tCallCounter = &owner.counter;
  countCall();
}

// Counts one call against every matching plan and tells whether one came due. With failCall(1, 5,
// "") and failCall(1, 7, "") waiting, the next call uses up both and gets 5, the code of the
// earlier plan. Without a hit `*code` is left alone.
bool plannedFailureHits(const char* callName, fmx::int32* code) {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  bool hit = false;
  for (auto it = s.plans.begin(); it != s.plans.end();) {
    if (!it->callName.empty() && it->callName != callName) {
      ++it;
      continue;
    }
    if (--it->remaining == 0) {
      if (!hit) *code = it->code;
      hit = true;
      it = s.plans.erase(it);
    } else {
      ++it;
    }
  }
  gPlansWaiting.store(!s.plans.empty(), std::memory_order_release);
  return hit;
}

// A planned refusal is looked up first, then a duplicate, and only then is the function added.
// Each attempt is logged with its answer. The same function id under another plug-in id is no
// duplicate, and names are not compared.
fmx::errcode registerFunction(RegistrationCall::Kind kind, const fmx::QuadChar& pluginId,
                              fmx::int16 functionId, const fmx::Text& name,
                              const fmx::Text& prototype, const fmx::Text* description,
                              fmx::int16 minArgs, fmx::int16 maxArgs, fmx::uint32 flags,
                              fmx::ExternalFunction callback) {
  // The host's answer when a plug-in registers the same function id twice.
  constexpr fmx::errcode kAlreadyRegistered = 1210;
  RegisteredFunction function;
  function.pluginId = quadText(pluginId);
  function.functionId = functionId;
  function.name = impl(name).text();
  function.prototype = impl(prototype).text();
  if (description) function.description = impl(*description).text();
  function.minArgs = minArgs;
  function.maxArgs = maxArgs;
  function.flags = flags;
  function.callback = callback;

  HostState& s = state();
  std::lock_guard lock(s.mutex);
  fmx::errcode answer = 0;
  if (auto refusal = s.refusals.find(functionId); refusal != s.refusals.end()) {
    answer = refusal->second;
  } else if (std::any_of(s.functions.begin(), s.functions.end(), [&](const RegisteredFunction& f) {
               return f.pluginId == function.pluginId && f.functionId == functionId;
             })) {
    answer = kAlreadyRegistered;
  } else {
    // Copied and not moved, because the log entry below still reads the id and the name.
    s.functions.push_back(function);
  }
  s.registrationLog.push_back(
      RegistrationCall{kind, function.pluginId, functionId, function.name, answer});
  return answer;
}

// Both ids must match. Failed attempts are logged too, with an empty name, and planned refusals
// have no effect here.
fmx::errcode unregisterFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId) {
  // The host's answer for a function it does not know.
  constexpr fmx::errcode kNoSuchFunction = 1224;
  const std::string id = quadText(pluginId);
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  auto it = std::find_if(s.functions.begin(), s.functions.end(), [&](const RegisteredFunction& f) {
    return f.pluginId == id && f.functionId == functionId;
  });
  fmx::errcode answer = kNoSuchFunction;
  if (it != s.functions.end()) {
    s.functions.erase(it);
    answer = 0;
  }
  s.registrationLog.push_back(
      RegistrationCall{RegistrationCall::Unregister, id, functionId, u"", answer});
  return answer;
}

}  // namespace detail

// --- Control ----------------------------------------------------------------------------------

void HostDeleter::operator()(fmx::Text* object) const noexcept {
  // The cast, here and in the overloads below, goes back to the type that make() created, so
  // destroy() works on the whole object and not just its fmx part.
  destroy(static_cast<TextImpl*>(object));
}
void HostDeleter::operator()(fmx::Data* object) const noexcept {
  destroy(static_cast<DataImpl*>(object));
}
void HostDeleter::operator()(fmx::DataVect* object) const noexcept {
  destroy(static_cast<DataVectImpl*>(object));
}
void HostDeleter::operator()(fmx::RowVect* object) const noexcept {
  destroy(static_cast<RowVectImpl*>(object));
}
void HostDeleter::operator()(fmx::ExprEnv* object) const noexcept {
  destroy(static_cast<ExprEnvImpl*>(object));
}
void HostDeleter::operator()(fmx::DateTime* object) const noexcept {
  destroy(static_cast<DateTimeImpl*>(object));
}
void HostDeleter::operator()(fmx::BinaryData* object) const noexcept {
  destroy(static_cast<BinaryDataImpl*>(object));
}

void resetHost() {
  HostState& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.plans.clear();
    gPlansWaiting.store(false, std::memory_order_release);
    CallCounters& counters = callCounters();
    // Taken while the state mutex is held. No function here locks the two in the other order,
    // which keeps them from deadlocking.
    std::lock_guard countersLock(counters.mutex);
    // The threads' counters are not zeroed, as only their own threads write them. With a total of
    // 12 the base becomes 12, and after one more call callCount() gives 13 - 12 = 1.
    counters.base = counters.total();
    s.functions.clear();
    s.registrationLog.clear();
    s.refusals.clear();
    s.hasCurrentEnvironment = true;
    s.currentSession = 1;
    s.noCurrentEnvironmentError = 0;
    s.scripts.clear();
    s.startScriptAnswer = 0;
  }
  // Done after both locks are released, so the engine code doesn't run under them. The live object
  // count isn't reset, since objects may outlive this call.
  setHostEngine(nullptr);
  recordingEngine().reset();
}

// Copies the value; the caller owns the object through the returned Owned, as with the other
// new... functions below.
Owned<fmx::Data> newData(const HostValue& value) {
  DataImpl* data = make<DataImpl>();
  data->value = value;
  return Owned<fmx::Data>(data);
}

Owned<fmx::DataVect> newDataVect(const std::vector<HostValue>& values) {
  DataVectImpl* vect = make<DataVectImpl>();
  fillDataVect(*vect, values);
  return Owned<fmx::DataVect>(vect);
}

Owned<fmx::RowVect> newRowVect(const std::vector<std::vector<HostValue>>& rows) {
  RowVectImpl* vect = make<RowVectImpl>();
  fillRowVect(*vect, rows);
  return Owned<fmx::RowVect>(vect);
}

Owned<fmx::Text> newText(const std::u16string& units) {
  TextImpl* text = make<TextImpl>();
  text->units = units;
  return Owned<fmx::Text>(text);
}

Owned<fmx::DateTime> newDateTime(const HostDateTime& value) {
  DateTimeImpl* dateTime = make<DateTimeImpl>();
  dateTime->value = value;
  return Owned<fmx::DateTime>(dateTime);
}

Owned<fmx::BinaryData> newBinaryData(const std::vector<BinaryStream>& streams) {
  BinaryDataImpl* binary = make<BinaryDataImpl>();
  binary->streams = streams;
  return Owned<fmx::BinaryData>(binary);
}

Owned<fmx::ExprEnv> newEnvironment(fmx::ptrtype sessionId) {
  ExprEnvImpl* environment = make<ExprEnvImpl>();
  environment->sessionId = sessionId;
  return Owned<fmx::ExprEnv>(environment);
}

HostValue valueOf(const fmx::Data& data) { return impl(data).settled(); }
std::vector<HostValue> valuesOf(const fmx::DataVect& values) { return valuesOfVect(impl(values)); }

std::vector<std::vector<HostValue>> rowsOf(const fmx::RowVect& rows) {
  std::vector<std::vector<HostValue>> result;
  for (const auto& row : impl(rows).rows) result.push_back(valuesOfVect(*row));
  return result;
}

std::u16string textOf(const fmx::Text& text) { return impl(text).text(); }
HostDateTime dateTimeOf(const fmx::DateTime& dateTime) { return impl(dateTime).value; }
double numberOf(const fmx::FixPt& number) { return impl(number).value; }
fmx::int32 precisionOf(const fmx::FixPt& number) { return impl(number).precision; }
fmx::int32 localeKindOf(const fmx::Locale& locale) { return impl(locale).kind; }
std::string quadCharOf(const fmx::QuadChar& code) { return quadText(code); }
std::vector<BinaryStream> streamsOf(const fmx::BinaryData& binaryData) {
  return impl(binaryData).streams;
}
fmx::ptrtype sessionOf(const fmx::ExprEnv& environment) { return impl(environment).sessionId; }
WriteRecord writesOf(const fmx::Data& data) { return impl(data).writeRecord(); }
long liveObjects() { return gLiveObjects.load(std::memory_order_relaxed); }

// `nth` counts matching calls from now on: with 3 the plan goes 2, 1, 0 and the third call fails.
// Zero is ignored, since counting down from it would wrap round to a huge number.
void failCall(std::uint64_t nth, fmx::int32 code, const std::string& callName) {
  if (nth == 0) return;
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  s.plans.push_back(FaultPlan{nth, code, callName});
  gPlansWaiting.store(true, std::memory_order_release);
}

void failNextCall(fmx::int32 code, const std::string& callName) { failCall(1, code, callName); }

void clearFailures() {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  s.plans.clear();
  gPlansWaiting.store(false, std::memory_order_release);
}

// Calls of all threads since the last resetHost(). Those being made on other threads at this
// moment may not be included yet.
std::uint64_t callCount() {
  CallCounters& counters = callCounters();
  std::lock_guard lock(counters.mutex);
  return counters.total() - counters.base;
}

std::vector<RegisteredFunction> registeredFunctions() {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  return s.functions;
}

// Ignores ASCII case. When several functions share a name, the one registered first is found.
std::optional<RegisteredFunction> registeredFunction(std::u16string_view name) {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  for (const RegisteredFunction& function : s.functions)
    if (sameName(function.name, name)) return function;
  return std::nullopt;
}

std::vector<RegistrationCall> registrationLog() {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  return s.registrationLog;
}

// Replaces an earlier refusal for the same id and affects later registrations only; a function
// already in the table stays.
void refuseRegistration(fmx::int16 functionId, fmx::errcode error) {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  s.refusals[functionId] = error;
}

FunctionCall callFunction(const fmx::ExprEnv& environment, std::u16string_view name,
                          const std::vector<HostValue>& parameters,
                          const HostValue& initialResult) {
  return detail::callFunctionKeepingUTF8(environment, name, parameters, nullptr, initialResult);
}

FunctionCall detail::callFunctionKeepingUTF8(const fmx::ExprEnv& environment,
                                             std::u16string_view name,
                                             const std::vector<HostValue>& parameters,
                                             std::shared_ptr<const UTF8Text>* utf8Result,
                                             const HostValue& initialResult) {
  constexpr fmx::errcode kTooFewParameters = 1201;
  constexpr fmx::errcode kTooManyParameters = 1202;
  constexpr fmx::errcode kNoSuchFunction = 1224;
  FunctionCall call;
  call.result = initialResult;
  // A copy, so the state mutex is free while the callback runs and the callback can itself
  // register functions or start scripts.
  std::optional<RegisteredFunction> function = registeredFunction(name);
  if (!function) {
    call.error = kNoSuchFunction;
    return call;
  }
  const auto count = static_cast<long>(parameters.size());
  // With minArgs 1 and maxArgs 3, no parameter gives 1201, four give 1202 and two reach the
  // callback. A negative maxArgs means no upper limit. On these early returns the result is still
  // initialResult.
  if (count < function->minArgs) {
    call.error = kTooFewParameters;
    return call;
  }
  if (function->maxArgs >= 0 && count > function->maxArgs) {
    call.error = kTooManyParameters;
    return call;
  }
  // The arguments and the result live only for this call, so a callback must not keep references
  // to them.
  DataVectImpl arguments;
  fillDataVect(arguments, parameters);
  DataImpl result;
  result.value = initialResult;
  call.called = true;
  call.error = function->callback(function->functionId, environment, arguments, result);
  // Moved out, not copied: the value may hold a large text, and the local object ends here.
  if (utf8Result && result.utf8) {
    *utf8Result = std::move(result.utf8);
  } else {
    result.settled();
  }
  call.result = std::move(result.value);
  call.resultWrites = result.writeRecord();
  return call;
}

HostCallStruct::HostCallStruct(fmx::int16 apiVersion) {
  FMX_ExternCall* call = get();
  call->apiVersion = apiVersion;
  call->startScript = &hostStartScript;
  call->currentEnvironment = &hostCurrentEnvironment;
}

HostCallStruct newCallStruct(fmx::int16 apiVersion) { return HostCallStruct(apiVersion); }

// Also ends the effect of setNoCurrentEnvironment(); the error stored there is then no longer
// read.
void setCurrentEnvironment(fmx::ptrtype sessionId) {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  s.hasCurrentEnvironment = true;
  s.currentSession = sessionId;
}

void setNoCurrentEnvironment(fmx::errcode error) {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  s.hasCurrentEnvironment = false;
  s.noCurrentEnvironmentError = error;
}

std::vector<StartedScript> startedScripts() {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  return s.scripts;
}

// Holds for every later script start until it is set again or the host is reset.
void setStartScriptAnswer(fmx::errcode error) {
  HostState& s = state();
  std::lock_guard lock(s.mutex);
  s.startScriptAnswer = error;
}

}  // namespace ryxhost

/*
 * Runs queued script events in the host, at most one per call of processFMPScripts. Events sit in
 * an immediate and a timed queue of a list whose address is kept in a plug-in configuration
 * variable, so the configuration lock must be held while either queue is touched. A pass takes the
 * lock, picks an event, copies what the start needs, gives the lock up while the host is called,
 * then takes it again and finds the event by its ID to finish it or count a failed try. List
 * iterators are therefore good only within one holding of the lock.
 */
#include "frame/PluginScripts.h"

#include <list>

#include "core/log/DebugLog.h"
#include "core/variables/RyxVariable.h"
#include "core/text/StringConcatenator.h"
#include "fmx/FMWrapper.h"
#include "frame/HostLocations.h"
#include "frame/PluginConfig.h"
#include "frame/HostErrorTexts.h"

namespace {

// A pass that starts a script takes the lock twice, so it can wait this long two times.
constexpr int kConfigLockMilliseconds = 30000;
// A start the host refuses this often gives the event up.
constexpr std::uint16_t kMaxTries = 21;

constexpr char16_t kNoLock[] = u"processFMPScripts: Could not get Plugin Config Lock: ";
constexpr char16_t kNoScriptsVar[] = u"processFMPScripts: Could not get FMPScripts Config Var: ";
constexpr char kScriptsVarNull[] = "FMPScripts Config Var is NULL.";
constexpr char16_t kNoUserNameVar[] =
    u"processFMPScripts: Could not get FMPScriptLastUserName Config Var: ";
constexpr char16_t kNoUserDataVar[] =
    u"processFMPScripts: Could not get FMPScriptLastUserData Config Var: ";
constexpr char kEventGone[] = "processFMPScrips: Could not find Current FMP Script by ID";
constexpr char16_t kCalledScript[] = u"processFMPScripts: Called script \"";
constexpr char kCallFailed[] = "processFMPScripts: failed to call script";
constexpr char kGivingUp[] = "processFMPScripts: exceeded try count: giving up";
constexpr char16_t kStartScriptError[] = u"callFMPScript: FMX_StartScript returned an error: ";

// The caller passes its own __LINE__, so the log shows where the message arose. The message text
// is built before the call, also when debug mode is off.
void debugLine(unsigned line, const ucstring& message) {
  if (debugMode()) debugOutput(__FILE__, line, message, 0);
}

void debugLine(unsigned line, const char* message) {
  if (debugMode()) debugOutput(__FILE__, line, std::string(message), 0);
}

// Compares addresses, because an iterator does not tell which of the two queues it belongs to. The
// event is dereferenced, so it must be a live one and not an end iterator.
bool inQueue(const FMPScriptQueue& queue, FMPScriptList::iterator event) {
  const FMPScript* address = &*event;
  return !queue.empty() && address >= queue.data() && address < queue.data() + queue.size();
}

void setString(RyxVariable& variable, const ucstring& value) {
  variable.clear(false);
  variable.setType(RyxVariableTypeString);
  variable.mutableStringValue() = value;
}

// The plug-in configuration lock with the queue and the two last-script variables looked up;
// released on every path once taken.
class ScriptQueueAccess {
 public:
  ScriptQueueAccess() = default;
  ScriptQueueAccess(const ScriptQueueAccess&) = delete;
  ScriptQueueAccess& operator=(const ScriptQueueAccess&) = delete;
  ~ScriptQueueAccess() { release(); }

  // Takes the lock and looks everything up anew on each call, since what was found under an
  // earlier holding may have changed after the release. When a lookup fails, locked_ is already
  // true and the destructor gives the lock back. list and setLastScript may be used only after
  // this returned true.
  bool acquire() {
    const ucstring lockError = lockPluginConfigLock(kConfigLockMilliseconds);
    if (!lockError.empty()) {
      debugLine(__LINE__, StrCat(kNoLock) + lockError);
      return false;
    }
    locked_ = true;

    RyxVariableList::const_iterator scriptsVar;
    ucstring error = getPluginConfigVar(u"FMPScripts"_uc, &scriptsVar);
    if (!error.empty()) {
      debugLine(__LINE__, StrCat(kNoScriptsVar) + error);
      return false;
    }
    // The variable holds the list's address as an integer; the list is only borrowed here and not
    // deleted.
    list_ = reinterpret_cast<FMPScriptList*>(scriptsVar->integerValue());
    if (!list_) {
      debugLine(__LINE__, kScriptsVarNull);
      return false;
    }
    error = getMutablePluginConfigVar(u"FMPScriptLastUserName"_uc, &lastUserName_);
    if (!error.empty()) {
      debugLine(__LINE__, StrCat(kNoUserNameVar) + error);
      return false;
    }
    error = getMutablePluginConfigVar(u"FMPScriptLastUserData"_uc, &lastUserData_);
    if (!error.empty()) {
      debugLine(__LINE__, StrCat(kNoUserDataVar) + error);
      return false;
    }
    return true;
  }

  // Can be called more than once: locked_ keeps the destructor from unlocking again after an early
  // release.
  void release() {
    if (locked_) unlockPluginConfigLock();
    locked_ = false;
  }

  FMPScriptList& list() { return *list_; }
  void setLastScript(const ucstring& userName, const ucstring& userData) {
    setString(*lastUserName_, userName);
    setString(*lastUserData_, userData);
  }

 private:
  bool locked_ = false;
  FMPScriptList* list_ = nullptr;
  RyxVariableList::iterator lastUserName_;
  RyxVariableList::iterator lastUserData_;
};

// A repeating interval or idle event stays with its count reset; any other leaves the queue.
void finishEvent(FMPScriptList& list, FMPScriptList::iterator event) {
  const int type = event->eventType();
  if ((type == FMPScriptEventInterval || type == FMPScriptEventIdle) && event->repeat())
    event->setTryCount(0);
  else
    list.removeEvent(event);
}

}  // namespace

// ---- FMPScript ------------------------------------------------------------------------------

FMPScript::FMPScript() = default;

FMPScript::FMPScript(const FMPScript& other) { *this = other; }

// Copies field by field, so a field added to the class must be added here too or copies lose it.
// The copy constructor relies on this as well. The event ID is copied along, so a copy answers to
// the same ID as its source.
FMPScript& FMPScript::operator=(const FMPScript& other) {
  if (this == &other) return *this;
  mutableEventID() = other.eventID();
  setEventType(other.eventType());
  setTryCount(other.tryCount());
  mutableUserName() = other.userName();
  mutableFileName() = other.fileName();
  mutableScriptName() = other.scriptName();
  mutableUserData() = other.userData();
  mutableEventTime() = other.eventTime();
  setInterval(other.interval());
  setRepeat(other.repeat());
  setIdleFired(other.idleFired());
  setPriority(other.priority());
  setScriptControl(other.scriptControl());
  return *this;
}

FMPScript::~FMPScript() = default;

std::string& FMPScript::mutableEventID() { return eventID_; }
const std::string& FMPScript::eventID() const { return eventID_; }
void FMPScript::setEventType(int eventType) { eventType_ = eventType; }
int FMPScript::eventType() const { return eventType_; }
void FMPScript::setTryCount(std::uint16_t tryCount) { tryCount_ = tryCount; }
std::uint16_t FMPScript::tryCount() const { return tryCount_; }
ucstring& FMPScript::mutableUserName() { return userName_; }
const ucstring& FMPScript::userName() const { return userName_; }
ucstring& FMPScript::mutableFileName() { return fileName_; }
const ucstring& FMPScript::fileName() const { return fileName_; }
ucstring& FMPScript::mutableScriptName() { return scriptName_; }
const ucstring& FMPScript::scriptName() const { return scriptName_; }
ucstring& FMPScript::mutableUserData() { return userData_; }
const ucstring& FMPScript::userData() const { return userData_; }
RyxDateTime& FMPScript::mutableEventTime() { return eventTime_; }
const RyxDateTime& FMPScript::eventTime() const { return eventTime_; }
void FMPScript::setInterval(std::uint32_t interval) { interval_ = interval; }
std::uint32_t FMPScript::interval() const { return interval_; }
void FMPScript::setRepeat(bool repeat) { repeat_ = repeat; }
bool FMPScript::repeat() const { return repeat_; }
void FMPScript::setIdleFired(bool idleFired) { idleFired_ = idleFired; }
bool FMPScript::idleFired() const { return idleFired_; }
void FMPScript::setPriority(ScriptPriority priority) { priority_ = priority; }
ScriptPriority FMPScript::priority() const { return priority_; }
void FMPScript::setScriptControl(std::uint8_t scriptControl) { scriptControl_ = scriptControl; }
std::uint8_t FMPScript::scriptControl() const { return scriptControl_; }

// ---- FMPScriptList --------------------------------------------------------------------------

FMPScriptList::FMPScriptList() = default;

FMPScriptList::~FMPScriptList() {
  mutableTimedQueue().clear();
  mutableImmediateQueue().clear();
}

FMPScriptQueue& FMPScriptList::mutableImmediateQueue() { return immediateQueue_; }
const FMPScriptQueue& FMPScriptList::immediateQueue() const { return immediateQueue_; }
FMPScriptQueue& FMPScriptList::mutableTimedQueue() { return timedQueue_; }
const FMPScriptQueue& FMPScriptList::timedQueue() const { return timedQueue_; }

// Picks an event of at least the given priority but leaves it in its queue; the caller has to
// finish it. The immediate queue comes first, in queue order, and the timed queue is looked at
// only when it yields nothing. `*out` is set only when an event is found.
bool FMPScriptList::getNextEvent(iterator* out, ScriptPriority priority, unsigned idleSince) {
  const std::uint32_t now = RyxDateTime().seconds();
  if (!out) return false;

  FMPScriptQueue& immediate = mutableImmediateQueue();
  for (iterator event = immediate.begin(); event != immediate.end(); ++event) {
    if (event->priority() < priority) continue;
    *out = event;
    debugLine(__LINE__, "Found an Immediate Event");
    return true;
  }

  FMPScriptQueue& timed = mutableTimedQueue();
  if (timed.empty()) return false;
  bool found = false;
  // The loop runs to the end of the queue, so of several due events the last one is handed out.
  for (iterator event = timed.begin(); event != timed.end(); ++event) {
    if (event->priority() < priority) continue;
    switch (event->eventType()) {
      case FMPScriptEventImmediate:
        *out = event;
        found = true;
        debugLine(__LINE__, "Found an Immediate Event (in Timed Event Queue?)");
        break;
      case FMPScriptEventDateTime:
        // Nothing is marked here: once its time has passed, the event stays due until it is
        // removed.
        if (now >= event->eventTime().seconds()) {
          *out = event;
          found = true;
          debugLine(__LINE__, "Found a Date Time Event.");
        }
        break;
      case FMPScriptEventInterval:
        // With an event time of 1000 and an interval of 60, the event is due from 1060. Found at
        // 1065, it gets 1065 as its new time and is next due at 1125, so the interval counts from
        // when it was found.
        if (now >= static_cast<std::uint32_t>(event->eventTime().seconds() + event->interval())) {
          *out = event;
          event->mutableEventTime().setSeconds(now);
          found = true;
          debugLine(__LINE__, "Found an Interval Event.");
        }
        break;
      case FMPScriptEventIdle:
        // Zero means that there is no idle period to measure; idleFired then stays as it is.
        if (idleSince == 0) break;
        // idleFired lets the event fire once per idle period. With idleSince 5000 and an interval
        // of 300 it fires at 5300 and then stays quiet; when idleSince moves to 5400, the sum 5700
        // lies ahead of now again and the mark is taken off.
        if (static_cast<std::uint32_t>(idleSince + event->interval()) <= now) {
          if (!event->idleFired()) {
            *out = event;
            event->setIdleFired(true);
            found = true;
            debugLine(__LINE__, "Found an Idle Event.");
          }
        } else if (event->idleFired()) {
          event->setIdleFired(false);
          debugLine(__LINE__, "Reset an Idle Event.");
        }
        break;
      default:
        break;
    }
  }
  return found;
}

// The immediate queue is searched first, and the first event with the ID wins. The iterator handed
// out is good only until its queue changes.
bool FMPScriptList::getEventByID(const std::string& id, iterator* out) {
  if (!out) return false;
  for (FMPScriptQueue* queue : {&mutableImmediateQueue(), &mutableTimedQueue()}) {
    for (iterator event = queue->begin(); event != queue->end(); ++event) {
      if (event->eventID() == id) {
        *out = event;
        return true;
      }
    }
  }
  return false;
}

// An event found in neither queue is left alone.
void FMPScriptList::removeEvent(iterator event) {
  // Each queue erases only its own events: an event queued in the other queue than its kind
  // says must not be erased through the wrong one.
  FMPScriptQueue& timed = mutableTimedQueue();
  FMPScriptQueue& immediate = mutableImmediateQueue();
  if (inQueue(timed, event))
    timed.erase(event);
  else if (inQueue(immediate, event))
    immediate.erase(event);
}

// ---- Running scripts ------------------------------------------------------------------------

bool callFMPScript(const ucstring& fileName, const ucstring& scriptName, const ucstring& parameter,
                   unsigned char control) {
  // Without both names, or without the host's call table, nothing is started and no debug line is
  // written.
  if (fileName.empty() || scriptName.empty()) return false;
  const FMX_ExternCallPtr call = gFMX_ExternCallPtr;
  if (!call || !call->startScript) return false;

  fmx::TextAutoPtr file;
  file->AssignUnicodeWithLength(fileName.data(), static_cast<fmx::uint32>(fileName.size()));
  fmx::TextAutoPtr script;
  script->AssignUnicodeWithLength(scriptName.data(), static_cast<fmx::uint32>(scriptName.size()));
  fmx::errcode result = 0;
  // An empty parameter goes to the host as a null pointer, not as an empty text value.
  if (parameter.empty()) {
    result = call->startScript(file.get(), script.get(), control, nullptr);
  } else {
    fmx::TextAutoPtr text;
    text->AssignUnicodeWithLength(parameter.data(), static_cast<fmx::uint32>(parameter.size()));
    fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
    fmx::DataAutoPtr value;
    value->SetAsText(*text, *locale, fmx::Data::kText);
    // The call is made inside this block because `value` is destroyed at its end.
    result = call->startScript(file.get(), script.get(), control, value.get());
  }
  if (result == 0) return true;
  debugLine(__LINE__, StrCat(kStartScriptError) + ucstringFromFMError(result));
  return false;
}

void processFMPScripts(bool callScripts, ScriptPriority priority, unsigned idleSince) {
  ScriptQueueAccess access;
  if (!access.acquire()) return;

  FMPScriptList::iterator event;
  if (!access.list().getNextEvent(&event, priority, idleSince)) return;
  // The ID is copied because the iterator cannot be used once the lock is released.
  const std::string eventID = event->eventID();

  // With callScripts false the event found is used up without running: a one-off event leaves the
  // queue, a repeating one stays.
  if (!callScripts || event->fileName().empty() || event->scriptName().empty()) {
    finishEvent(access.list(), event);
    return;
  }

  // Set before the lock is released, so that the script can already read the values of its own
  // event.
  access.setLastScript(event->userName(), event->userData());
  // Copies, since references into the queue could dangle after the release.
  const ucstring fileName = event->fileName();
  const ucstring scriptName = event->scriptName();
  const ucstring userData = event->userData();
  const std::uint8_t control = event->scriptControl();
  // The script's own calculations need the lock while the host runs it.
  access.release();

  const bool started = callFMPScript(fileName, scriptName, userData, control);

  if (!access.acquire()) return;
  // The queue may have changed meanwhile.
  if (!access.list().getEventByID(eventID, &event)) {
    debugLine(__LINE__, kEventGone);
    return;
  }
  if (started) {
    debugLine(__LINE__, StrCat(kCalledScript) + scriptName + u"\" in db \"" + fileName + u"\".");
  } else {
    // The start failed, so the values set ahead of it are emptied again.
    access.setLastScript(ucstring(), ucstring());
    event->setTryCount(static_cast<std::uint16_t>(event->tryCount() + 1));
    debugLine(__LINE__, kCallFailed);
    // Below the limit the event stays queued with its higher count for a later call. A count of 20
    // becomes 21 at the next refusal, which is no longer below kMaxTries, so the 21st failure ends
    // the event.
    if (event->tryCount() < kMaxTries) return;
    debugLine(__LINE__, kGivingUp);
  }
  finishEvent(access.list(), event);
}

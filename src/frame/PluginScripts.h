// PluginScripts: the queue of host scripts worked off at idle time.
//
// An FMPScript is one event: a host script (file and script name, parameter, control byte)
// to start as soon as possible (type 0), at a date and time (1), every `interval` seconds (2)
// or after `interval` seconds of idle time (3). Type-0 events without a user name wait in the
// immediate queue, every other event in the timed queue. At each idle message
// processFMPScripts starts at most one due event through the call structure's startScript
// callback; a start the host refuses is tried again at later idle messages, 21 times at most.
// Repeating interval and idle events stay queued after they ran, all others leave.
//
// The one FMPScriptList lives behind the configuration variable "FMPScripts", beside the
// strings "FMPScriptLastUserName" and "FMPScriptLastUserData" (the last started event's user
// name and data). The system itself queues no events: the list starts and stays empty.
//
// Locking: processFMPScripts holds the plug-in configuration lock while it searches and
// changes the queue, and releases it while the host starts the script, so that the script's
// own calculations can take it; afterwards it finds the event again by its eventID.
//
// Usage (the idle handler):
//   processFMPScripts(true, 0, 0);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/dates/RyxDateTime.h"
#include "core/text/ucstring.h"

// An event qualifies when its priority is at least the one asked for.
using ScriptPriority = int;

enum FMPScriptEventType : int {
  FMPScriptEventImmediate = 0,
  FMPScriptEventDateTime = 1,
  FMPScriptEventInterval = 2,
  FMPScriptEventIdle = 3,
};

class FMPScript {
 public:
  FMPScript();
  FMPScript(const FMPScript& other);
  // Copies every field through the accessors; assigning an event to itself does nothing.
  FMPScript& operator=(const FMPScript& other);

  // Identity: the event is found again by it after the host ran the script.
  virtual std::string& mutableEventID();
  virtual const std::string& eventID() const;
  virtual void setEventType(int eventType);
  virtual int eventType() const;
  // Failed attempts to start the script.
  virtual void setTryCount(std::uint16_t tryCount);
  virtual std::uint16_t tryCount() const;
  virtual ucstring& mutableUserName();
  virtual const ucstring& userName() const;
  virtual ucstring& mutableFileName();
  virtual const ucstring& fileName() const;
  virtual ucstring& mutableScriptName();
  virtual const ucstring& scriptName() const;
  // The script parameter.
  virtual ucstring& mutableUserData();
  virtual const ucstring& userData() const;
  // Type 1: when it is due; type 2: when it last ran.
  virtual RyxDateTime& mutableEventTime();
  virtual const RyxDateTime& eventTime() const;
  // Type 2: seconds between runs; type 3: seconds of idle time before it runs.
  virtual void setInterval(std::uint32_t interval);
  virtual std::uint32_t interval() const;
  // Types 2 and 3: stays queued after it ran or gave up.
  virtual void setRepeat(bool repeat);
  virtual bool repeat() const;
  // Type 3: ran during the current idle spell.
  virtual void setIdleFired(bool idleFired);
  virtual bool idleFired() const;
  virtual void setPriority(ScriptPriority priority);
  virtual ScriptPriority priority() const;
  // Handed to the host's startScript callback.
  virtual void setScriptControl(std::uint8_t scriptControl);
  virtual std::uint8_t scriptControl() const;
  virtual ~FMPScript();

 private:
  std::string eventID_;
  int eventType_ = FMPScriptEventImmediate;
  std::uint16_t tryCount_ = 0;
  ucstring userName_;
  ucstring fileName_;
  ucstring scriptName_;
  ucstring userData_;
  RyxDateTime eventTime_;
  std::uint32_t interval_ = 0;
  bool repeat_ = false;
  bool idleFired_ = false;
  ScriptPriority priority_ = 0;
  std::uint8_t scriptControl_ = 0;
};

using FMPScriptQueue = std::vector<FMPScript>;

class FMPScriptList {
 public:
  using iterator = FMPScriptQueue::iterator;

  FMPScriptList();
  FMPScriptList(const FMPScriptList&) = delete;
  FMPScriptList& operator=(const FMPScriptList&) = delete;

  virtual FMPScriptQueue& mutableImmediateQueue();
  virtual const FMPScriptQueue& immediateQueue() const;
  virtual FMPScriptQueue& mutableTimedQueue();
  virtual const FMPScriptQueue& timedQueue() const;
  // Destroys the timed queue, then the immediate one.
  virtual ~FMPScriptList();

  // Points `*out` at the next due event of at least `priority`: the first of the immediate
  // queue, else the last due one of the timed queue. Walking the timed queue restamps every
  // due interval event and marks every due idle event fired (idle events only count with an
  // `idleSince` other than 0). False for a null `out` or when nothing is due.
  bool getNextEvent(iterator* out, ScriptPriority priority, unsigned idleSince);
  // Points `*out` at the first event of that eventID, immediate queue first.
  bool getEventByID(const std::string& id, iterator* out);
  // Erases the event from the queue that holds it; an iterator into neither queue is ignored.
  void removeEvent(iterator event);

 private:
  FMPScriptQueue immediateQueue_;
  FMPScriptQueue timedQueue_;
};

// Starts at most one due event (see above). Failures only reach the debug log.
void processFMPScripts(bool callScripts, ScriptPriority priority, unsigned idleSince);

// Asks the host to start the script through the call structure's startScript callback, with
// the parameter as a text value (none when it is empty). False without calling the host when
// a name is empty or there is no call structure; false when the host refuses. Host faults
// are raised (std::bad_alloc, std::exception).
bool callFMPScript(const ucstring& fileName, const ucstring& scriptName, const ucstring& parameter,
                   unsigned char control);

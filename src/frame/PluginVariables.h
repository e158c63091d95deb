// PluginVariables: the state the plug-in keeps for each host session.
//
// Every calculation call runs for a host session. Its record holds the reusable buffer
// through which the call's parameters are read and the result rows that a query was asked
// to keep for later cell-by-cell reading. Hosts that have sessions (extension API version
// above 55) key a record by the host's session id; older hosts, which have none, by the
// calling thread.
//
// The records live in the session table, the list behind the configuration variable
// "PluginVarsCache", which owns them; every walk and every change of the table and of the
// records' keys happens under the plug-in configuration lock. A record is never deleted
// while the plug-in runs: a session's end (or, on older hosts, its thread's end) frees its
// rows and marks it free, and the next caller without a record takes it over.
//
// Usage (the prologue does this for every calculation function):
//   PluginVariables* session = nullptr;
//   ucstring error = pluginVariablesForSession(&environment, &session, true);
//   if (!error.empty()) return error;
//   ... session->mutableParameter(), session->recordData() ...
// The record stays valid after the lock is released: it is freed only for a session that
// the host has ended, or at plug-in shutdown.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"
#include "frame/PluginParameter.h"

// The rows of a query that a session keeps for later reading.
class RowVectWrapper {
 public:
  // Makes a new, empty host row vector; a host failure raises std::bad_alloc or
  // std::exception.
  RowVectWrapper() = default;
  RowVectWrapper(const RowVectWrapper&) = delete;
  RowVectWrapper& operator=(const RowVectWrapper&) = delete;
  virtual ~RowVectWrapper() = default;

  virtual fmx::RowVectAutoPtr& mutableRowVect();
  virtual const fmx::RowVectAutoPtr& rowVect() const;

 private:
  fmx::RowVectAutoPtr rowVect_;
};

// The key of calls made without a calculation environment: the 32-bit all-ones value,
// widened without sign.
inline constexpr std::uint64_t kPluginVariablesDefaultSessionID = 0xFFFFFFFFu;

class PluginVariables {
 public:
  // A free record: no keys, no rows, a parameter buffer of size 0.
  PluginVariables();
  // The record owns its rows and the parameter's buffer.
  PluginVariables(const PluginVariables&) = delete;
  PluginVariables& operator=(const PluginVariables&) = delete;
  // Frees the rows (a host failure on the way is swallowed: a destructor cannot report it),
  // then the parameter buffer.
  virtual ~PluginVariables();

  // Hosts with sessions: the session the record belongs to; 0 marks a free record.
  virtual void setSessionID(std::uint64_t sessionID);
  virtual std::uint64_t sessionID() const;
  // Older hosts: the thread the record belongs to; the null id marks a free record.
  virtual void setThreadID(pthread_t threadID);
  virtual pthread_t threadID() const;
  // Older hosts: tells whether that thread still runs. An ended thread's id may not be used
  // to ask the system, and may already have been given to a new thread.
  virtual void setThreadLiveness(const RyxThreadLiveness& threadLiveness);
  virtual const RyxThreadLiveness& threadLiveness() const;
  // The record belongs to the plug-in's own worker thread.
  virtual void setIsPluginThread(bool isPluginThread);
  virtual bool isPluginThread() const;
  // The session's reusable buffer for reading host text; used under the configuration lock.
  virtual PluginParameter& mutableParameter();
  virtual const PluginParameter& parameter() const;
  // The kept rows, null until a query of the session keeps some. The record takes ownership
  // of what is stored; store only while it holds none, as clear() alone frees it.
  virtual void setRecordData(RowVectWrapper* recordData);
  virtual RowVectWrapper* recordData() const;

  // Frees the kept rows; keys and parameter buffer stay. The rows are gone and recordData()
  // is null also when the host's delete call fails, whose fault is then raised
  // (std::bad_alloc or std::exception).
  void clear();

 private:
  std::uint64_t sessionID_ = 0;
  pthread_t threadID_{};
  RyxThreadLiveness threadLiveness_;
  bool isPluginThread_ = false;
  PluginParameter parameter_;
  RowVectWrapper* recordData_ = nullptr;
};

// The session table: the list behind "PluginVarsCache". It owns the records it points to;
// a null entry may stand in it and is skipped or dropped.
using PluginVariablesList = std::vector<PluginVariables*>;

// Finds or makes the caller's record and puts it in `*out`; empty text on success. The
// caller is the session of `environment` on hosts with sessions (no environment: the
// default session), else the calling thread. With `reapDeadThreads`, records of threads that
// have ended are freed on the way. Errors: "Output is NULL.", "Could not get Plugin Config
// Lock: " + text, "Could not get PluginVarsCache Config Var: " + text, "PluginVarsCache
// Config Var is NULL.", "Couldn't allocate a Plug-in Variables instance for this
// session/thread."; `*out` is then null. A host failure while reading the session id or
// freeing rows is raised, with the lock released.
ucstring pluginVariablesForSession(const fmx::ExprEnv* environment, PluginVariables** out,
                                   bool reapDeadThreads);

// The host ended the session: frees its record's rows and marks the record free. Failures
// only reach the debug log.
void pluginVariablesCleanup(std::uint64_t sessionID);

// Deletes every record and empties the table, at plug-in shutdown. Failures only reach the
// debug log.
void pluginVariablesReset();

// For tests only: callers must not use these.
namespace PluginVariablesInternal {
// Makes the next allocation of a record fail.
void failNextAllocation();
}  // namespace PluginVariablesInternal

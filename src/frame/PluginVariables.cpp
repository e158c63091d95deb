#include "frame/PluginVariables.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <new>
#include <utility>

#include "core/text/StringConcatenator.h"
#include "frame/PluginConfig.h"
#include "frame/PluginThread.h"
#include "frame/EnvEvaluate.h"

namespace {

void debugLine(unsigned line, const ucstring& message) {
  if (debugMode()) debugOutput(__FILE__, line, message, 0);
}

// The session table, or an error text for the caller to put its context in front of.
ucstring sessionTable(PluginVariablesList** out) {
  *out = nullptr;
  std::list<RyxVariable>::const_iterator variable;
  static const ucstring kPluginVarsCache = u"PluginVarsCache"_uc;
  ucstring error = getPluginConfigVar(kPluginVarsCache, &variable);
  if (!error.empty()) return error;
  *out = reinterpret_cast<PluginVariablesList*>(
      static_cast<std::uintptr_t>(variable->integerValue()));
  return ucstring();
}

// Takes the lock and finds the session table; else the error text, with `pass` marking a
// second attempt in it.
ucstring lockedSessionTable(PluginConfigLockHold& lock, PluginVariablesList** table,
                            const char16_t* pass = u"") {
  ucstring error = lock.take();
  if (!error.empty()) return StrCat(u"Could not get Plugin Config Lock") + pass + u": " + error;
  error = sessionTable(table);
  if (!error.empty()) return StrCat(u"Could not get PluginVarsCache Config Var") + pass + u": " + error;
  if (!*table) return StrCat(u"PluginVarsCache Config Var is NULL") + pass + u".";
  return ucstring();
}

std::atomic<bool> failNextAllocationFlag{false};

bool nullThread(pthread_t thread) { return thread == pthread_t{}; }

// The record is the calling thread's. Its liveness decides when it has one: an ended
// thread's id may have been handed to the caller.
bool belongsToCaller(const PluginVariables& record, pthread_t self) {
  if (record.threadLiveness().assigned()) return record.threadLiveness().isCurrentThread();
  return pthread_equal(record.threadID(), self) != 0;
}

// A record without a liveness cannot be told dead and is kept.
bool threadHasEnded(const PluginVariables& record) {
  return record.threadLiveness().assigned() && !record.threadLiveness().alive();
}

}  // namespace

namespace PluginVariablesInternal {
void failNextAllocation() { failNextAllocationFlag.store(true); }
}  // namespace PluginVariablesInternal

// ---- RowVectWrapper ----

fmx::RowVectAutoPtr& RowVectWrapper::mutableRowVect() { return rowVect_; }

const fmx::RowVectAutoPtr& RowVectWrapper::rowVect() const { return rowVect_; }

// ---- PluginVariables ----

PluginVariables::PluginVariables() { mutableParameter().setBufferSize(0); }

PluginVariables::~PluginVariables() {
  try {
    clear();
  } catch (...) {
  }
}

void PluginVariables::setSessionID(std::uint64_t sessionID) { sessionID_ = sessionID; }
std::uint64_t PluginVariables::sessionID() const { return sessionID_; }
void PluginVariables::setThreadID(pthread_t threadID) { threadID_ = threadID; }
pthread_t PluginVariables::threadID() const { return threadID_; }
void PluginVariables::setThreadLiveness(const RyxThreadLiveness& threadLiveness) {
  threadLiveness_ = threadLiveness;
}
const RyxThreadLiveness& PluginVariables::threadLiveness() const { return threadLiveness_; }
void PluginVariables::setIsPluginThread(bool isPluginThread) { isPluginThread_ = isPluginThread; }
bool PluginVariables::isPluginThread() const { return isPluginThread_; }
PluginParameter& PluginVariables::mutableParameter() { return parameter_; }
const PluginParameter& PluginVariables::parameter() const { return parameter_; }
void PluginVariables::setRecordData(RowVectWrapper* recordData) { recordData_ = recordData; }
RowVectWrapper* PluginVariables::recordData() const { return recordData_; }

void PluginVariables::clear() {
  RowVectWrapper* wrapper = recordData();
  if (!wrapper) return;
  setRecordData(nullptr);
  // The rows leave the wrapper first so that a fault of the host's delete call is raised
  // only after the wrapper itself is gone.
  fmx::RowVectAutoPtr rows(std::move(wrapper->mutableRowVect()));
  delete wrapper;
  rows.reset();
}

// ---- The session table ----

ucstring pluginVariablesForSession(const fmx::ExprEnv* environment, PluginVariables** out,
                                   bool reapDeadThreads) {
  if (!out) return u"Output is NULL."_uc;
  *out = nullptr;

  PluginConfigLockHold lock;
  PluginVariablesList* table = nullptr;
  ucstring error = lockedSessionTable(lock, &table);
  if (!error.empty()) return error;

  const bool hasSessions = envIsFM_15_0_Plus();
  PluginVariables* candidate = nullptr;
  std::uint64_t sessionKey = 0;
  const pthread_t self = pthread_self();

  if (hasSessions) {
    sessionKey = environment ? static_cast<std::uint64_t>(environment->SessionID())
                             : kPluginVariablesDefaultSessionID;
    for (PluginVariables* record : *table) {
      if (!record) continue;
      if (record->sessionID() == 0) {
        candidate = record;  // the last free record wins
      } else if (record->sessionID() == sessionKey) {
        *out = record;
        return ucstring();
      }
    }
  } else {
    PluginVariables* found = nullptr;
    for (PluginVariables* record : *table) {
      if (!record) continue;
      if (nullThread(record->threadID())) {
        if (!candidate) candidate = record;  // the first free record wins
      } else if (belongsToCaller(*record, self)) {
        found = record;
      } else if (reapDeadThreads && threadHasEnded(*record)) {
        // Marked free before its rows go, so that a host failure while freeing them still
        // leaves a free record behind.
        record->setThreadID(pthread_t{});
        record->setThreadLiveness(RyxThreadLiveness());
        record->clear();
        if (!candidate) candidate = record;
      }
    }
    if (found) {
      *out = found;
      return ucstring();
    }
  }

  if (!candidate) {
    if (!failNextAllocationFlag.exchange(false)) candidate = new (std::nothrow) PluginVariables();
    bool added = candidate != nullptr;
    if (added) {
      try {
        table->push_back(candidate);
      } catch (const std::bad_alloc&) {
        added = false;
      }
    }
    if (!added) {
      delete candidate;
      return u"Couldn't allocate a Plug-in Variables instance for this session/thread."_uc;
    }
  }

  if (hasSessions) {
    candidate->setSessionID(sessionKey);
  } else {
    candidate->setThreadID(self);
    candidate->setThreadLiveness(RyxThreadLiveness::current());
  }
  *out = candidate;
  return ucstring();
}

void pluginVariablesCleanup(std::uint64_t sessionID) {
  PluginConfigLockHold lock;
  PluginVariablesList* table = nullptr;
  ucstring error = lockedSessionTable(lock, &table);
  if (!error.empty()) {
    debugLine(__LINE__, error);
    return;
  }

  for (auto it = table->begin(); it != table->end();) {
    PluginVariables* record = *it;
    if (!record) {
      it = table->erase(it);
      continue;
    }
    if (record->sessionID() != 0 && record->sessionID() == sessionID) {
      record->setSessionID(0);
      record->clear();
      return;
    }
    ++it;
  }
}

void pluginVariablesReset() {
  PluginConfigLockHold lock;
  PluginVariablesList* table = nullptr;
  ucstring error = lockedSessionTable(lock, &table);
  if (!error.empty()) {
    debugLine(__LINE__, error);
    return;
  }

  bool workerRecord = false;
  for (auto it = table->begin(); it != table->end();) {
    PluginVariables* record = *it;
    if (record && record->isPluginThread()) {
      workerRecord = true;
      ++it;
      continue;
    }
    // Out of the table before it is deleted, so the table never points at a deleted record.
    it = table->erase(it);
    delete record;
  }

  if (!workerRecord) return;  // the table is empty now

  // The worker takes the lock itself to find its record.
  lock.release();
  runPluginThread(PluginThreadActionShutdown);
  // Records are deleted only once they are out of a table that is still there: on any
  // failure below they are rather kept than left dangling.
  error = lockedSessionTable(lock, &table, u"(2)");
  if (!error.empty()) {
    debugLine(__LINE__, error);
    return;
  }
  // The worker's record and any other that carries the worker's mark.
  PluginVariablesList marked;
  marked.swap(*table);
  for (PluginVariables* record : marked) delete record;
}

/*
 * Keeps one process-wide store of named variables and the timed lock that guards it. ryxConfigInit
 * sets up both and ryxConfigShutdown removes both; in between, a caller takes the lock, gets an
 * iterator from getMutableRyxConfigVar, uses it and unlocks. The iterator points into the shared
 * store, so it must not be used after the unlock.
 */
#include "core/threads/CoreConfig.h"

#include <new>

#include "core/log/DebugLog.h"
#include "core/threads/RyxLock.h"

namespace {

RyxTimedLock _ryxConfigLock(u"Ryx Config Lock"_uc);
RyxVariableArray* _ryxConfig = nullptr;

}  // namespace

void createRyxConfigLock() { _ryxConfigLock.create(); }

ucstring lockRyxConfigLock(int milliseconds) { return _ryxConfigLock.lock(milliseconds); }

void unlockRyxConfigLock() { _ryxConfigLock.unlock(); }

ucstring getMutableRyxConfigVar(const ucstring& name, RyxVariableList::iterator* out) {
  if (!out) return u"Out Variable is NULL."_uc;
  if (!_ryxConfig) return u"Ryx Config Variables are NULL."_uc;
  if (!_ryxConfig->mutableVariableWithName(name, *out)) return u"Ryx Config Variable not found."_uc;
  return ucstring();
}

void ryxConfigInit() {
  if (!ryxMultiThreaded() && debugTracing())
    debugOutput(__FILE__, __LINE__,
                std::string("ryxConfigInit called, but ryxMultiThreaded is false; this is an error!"),
                0);
  createRyxConfigLock();

  // A second start without a shutdown in between must not leak the first store.
  delete _ryxConfig;
  // Cleared before the allocation, so that if it throws, lookups report the missing store instead
  // of following a deleted pointer.
  _ryxConfig = nullptr;
  try {
    _ryxConfig = new RyxVariableArray();
  } catch (const std::bad_alloc&) {
    if (debugTracing())
      debugOutput(__FILE__, __LINE__, std::string("Couldn't create Ryx Config Array!"), 0);
    return;
  }
  _ryxConfig->addStringVariable(u"RootVolName"_uc, ucstring(), false);
  // A time limit of 0 lies in 1970, so the empty name beside it starts out expired.
  _ryxConfig->addIntegerVariable(u"RootVolNameTimeout"_uc, 0L, false);
  _ryxConfig->addListVariable(u"VolNames"_uc, ucstringlist(), false);
  _ryxConfig->addIntegerVariable(u"VolNamesTimeout"_uc, 0L, false);
}

void ryxConfigShutdown() {
  delete _ryxConfig;
  _ryxConfig = nullptr;
  _ryxConfigLock.destroy();
}

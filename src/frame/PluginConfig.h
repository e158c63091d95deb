// PluginConfig: the host facts and the plug-in configuration store.
//
// Host facts: the extension API version, the application type and the version text that the
// host hands over with its init message. They are 0, 0 and empty until the worker thread
// records them as it builds the store, and they keep their values from then on, also after
// the store is torn down.
//
// The configuration store is the plug-in's one place for state that every thread shares: a
// RyxVariableArray of named variables behind one recursive timed lock, the plug-in
// configuration lock. The worker thread builds it as it starts and tears it down as it ends;
// in between the store holds
//   "PluginVarsCache"        (pointer)  the list of per-session PluginVariables
//   "CURLCAPath"             (string)   the exported certificate bundle (only after an export)
//   "PluginPrefs"            (pointer)  the one PluginPrefsEx, 0 when it could not be made
//   "FMPScripts"             (pointer)  the host-script queue
//   "FMPScriptLastUserName"  (string)
//   "FMPScriptLastUserData"  (string)
//   "SQLQueue"               (array)    the deferred SQL statements
// A pointer variable holds the address in its integerValue and never owns the object; the
// store's start-up and tear-down make and free those objects.
//
// The look-ups take no lock. Every user holds the lock from before the look-up until it has
// finished with the variable and with the object behind it, and releases it on every path:
//   ucstring error = lockPluginConfigLock(30000);
//   if (!error.empty()) return StrCat(u"Could not get Plugin Config Lock: ") + error;
//   RyxVariableList::const_iterator prefsVar;
//   error = getPluginConfigVar(u"PluginPrefs"_uc, &prefsVar);
//   if (error.empty()) { ... reinterpret_cast<PluginPrefs*>(prefsVar->integerValue()) ... }
//   unlockPluginConfigLock();
// The lock is recursive, so a holder may call code that takes it again. While the process
// is not multi-threaded (the worker does not run) locking succeeds without locking.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "core/variables/RyxVariable.h"
#include "core/text/ucstring.h"

// ---- Host facts ----

// The host's extension API version from the init message; 0 before it is known.
std::int16_t constFMAPIVersion();
// The host's application type from the init message (0 to 2: client applications); 0 before.
std::uint8_t constFMProduct();
// The host's version text from the init message; empty before. The reference stays valid, and
// its text unchanged, for the life of the process.
const ucstring& constFMVersionStr();

// Records the three host facts. Run by the store's start-up on the worker thread; any thread
// may read the facts meanwhile.
void setPluginHostFacts(std::int16_t apiVersion, std::uint8_t product,
                        const ucstring& versionStr);

// ---- The plug-in configuration lock ----

// Makes the lock, recursive, unless it exists.
void createPluginConfigLock();
// Destroys the lock when it exists; it counts as not created afterwards.
void destroyPluginConfigLock();
// Takes the lock, waiting at most `milliseconds` (every caller passes 30000). Empty text when
// held or while the process is not multi-threaded; else "Plugin Config Lock not created.",
// "Timed out trying to get Plugin Config Lock." or "Couldn't get Plugin Config Lock; Unknown
// Error: " + the error number, after which the lock counts as not created.
ucstring lockPluginConfigLock(int milliseconds);
// Releases one hold of the lock while the process is multi-threaded; nothing otherwise.
void unlockPluginConfigLock();

// How long every user waits for the plug-in configuration lock.
inline constexpr int kPluginConfigLockMilliseconds = 30000;

// Holds the plug-in configuration lock for a scope: `take` locks and answers the lock's error
// text (empty when held); `release` or the destructor lets go of a lock that was taken.
class PluginConfigLockHold {
 public:
  PluginConfigLockHold() = default;
  PluginConfigLockHold(const PluginConfigLockHold&) = delete;
  PluginConfigLockHold& operator=(const PluginConfigLockHold&) = delete;
  ~PluginConfigLockHold() { release(); }

  ucstring take(int milliseconds = kPluginConfigLockMilliseconds) {
    release();
    ucstring error = lockPluginConfigLock(milliseconds);
    held_ = error.empty();
    return error;
  }
  void release() {
    if (held_) unlockPluginConfigLock();
    held_ = false;
  }
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// ---- Look-ups (the caller holds the lock) ----

// Points `*out` at the first variable of that name (trimmed, ASCII case ignored). Empty text
// on success; else "Out Variable is NULL.", "Plugin Config Variables are NULL." (no store) or
// "Plugin Config Variable not found.", with `*out` untouched.
ucstring getPluginConfigVar(const ucstring& name, std::list<RyxVariable>::const_iterator* out);
// The same for reading and writing the variable in place.
ucstring getMutablePluginConfigVar(const ucstring& name, std::list<RyxVariable>::iterator* out);

// ---- The store itself, for its start-up and tear-down on the worker thread ----

// The store; null before start-up and after tear-down.
RyxVariableArray* pluginConfig();
// Makes `store` the store (null: no store) and deletes the previous one with its variables.
// The objects behind its pointer variables are not touched: free them first.
void setPluginConfig(std::unique_ptr<RyxVariableArray> store);

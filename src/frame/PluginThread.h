// PluginThread: the plug-in's own worker thread, which owns the lifetime of the shared state.
//
// The host's init message starts it (startupPluginThread). As it starts, the worker switches
// the process to multi-threaded mode, creates the debug lock, builds the core configuration
// and the plug-in configuration store, and only then reports ready; the host thread waits
// for that, 10 to 11.25 seconds at most, turning its run loop meanwhile. Then the worker waits
// for commands until the shutdown message stops it (shutdownPluginThread): it tears both
// stores down, switches multi-threaded mode off and ends. shutdownPluginThread waits for that
// end, within a limit, so that the host's shutdown tears down the debug lock only once the
// worker no longer uses it:
//   pluginVariablesReset();
//   if (shutdownPluginThread()) { cleanupDebugVarsCache(); destroyDebugLock(); }
//
// A worker that misses the start limit is not the running worker (the host goes on without
// the stores until it reports ready), but it is not forgotten: shutdownPluginThread stops it
// too and waits for it.
//
// On request the worker also performs an action (runPluginThread): Init marks its own session
// record as the worker's, Shutdown looks that record up. Only pluginVariablesReset asks for
// one, for a record that carries the worker's mark.
//
// Everything here except threadMain runs on the host thread that delivers init and shutdown.
#pragma once

#include <cstdint>
#include <memory>

#include "core/threads/RyxThread.h"
#include "core/text/ucstring.h"

enum PluginThreadAction : int {
  // 0: no action yet.
  PluginThreadActionInit = 1,      // find the worker's session record and mark it
  PluginThreadActionShutdown = 2,  // find the worker's session record
};

// How long shutdownPluginThread waits for the worker to end.
inline constexpr int kPluginThreadEndMilliseconds = 10000;

class PluginThread : public RyxThread {
 public:
  // The host facts are handed to the configuration store's start-up.
  PluginThread(std::int16_t fmAPIVersion, std::uint8_t fmProduct, const ucstring& fmVersionStr);
  ~PluginThread() override;

  // The worker's body.
  void threadMain() override;

  // The action the next run command performs.
  virtual void setThreadAction(PluginThreadAction threadAction);
  virtual PluginThreadAction threadAction() const;
  // The last action's error text, empty when it succeeded.
  virtual ucstring& mutableActionError();
  virtual const ucstring& actionError() const;
  virtual void setFMAPIVersion(std::int16_t fmAPIVersion);
  virtual std::int16_t fmAPIVersion() const;
  virtual void setFMProduct(std::uint8_t fmProduct);
  virtual std::uint8_t fmProduct() const;
  virtual ucstring& mutableFMVersionStr();
  virtual const ucstring& fmVersionStr() const;

  // Waits until threadMain has finished, at most `milliseconds` on the steady clock. True
  // once it has: from then on the worker no longer touches this object or the shared state.
  // False on time-out or when the wait fails.
  bool waitForEnd(int milliseconds);
  // threadMain has finished.
  bool ended() const;

 private:
  struct EndSignal;

  PluginThreadAction threadAction_ = PluginThreadAction(0);
  ucstring actionError_;
  std::int16_t fmAPIVersion_;
  std::uint8_t fmProduct_;
  ucstring fmVersionStr_;
  // Shared with the running worker, so that signalling its end does not touch this object,
  // which may be deleted as soon as the end is seen.
  std::shared_ptr<EndSignal> endSignal_;
};

// Starts the worker and waits for it to report ready. True when it did; also when a worker is
// running already, which is then kept and nothing new is started. False when the worker could
// not be made or started, or missed the start limit (it is then stopped at shutdown), or
// while an earlier worker has still not ended.
bool startupPluginThread(std::int16_t apiVersion, std::uint8_t product,
                         const ucstring& versionText);

// Tells every worker started so far to stop and waits for each to end, at most
// kPluginThreadEndMilliseconds each. True when no worker runs any longer (also when there was
// none); false when one has not ended in time: it still uses the shared state and the debug
// lock, which must then stay, and a later call waits for it again.
bool shutdownPluginThread();

// A worker started by startupPluginThread has not ended yet, ready or not.
bool pluginThreadActive();

// The running worker: the one that reported ready in time and is not yet told to stop.
PluginThread* pluginThread();

// Has the running worker perform `action` and waits until it is done, turning the host
// thread's run loop meanwhile. Empty text on success; else "Plugin Thread is NULL.", "Plug-in
// thread wait loop aborted." or the action's error text. The first action (and the first
// after a Shutdown) runs Init first.
ucstring runPluginThread(PluginThreadAction action);

// For tests only: callers must not use these.
namespace PluginThreadInternal {
// Runs `hook` on the worker as the very first step of its start-up (null: none).
void setStartupHook(void (*hook)());
// Makes the next allocation of a worker fail.
void failNextAllocation();
// Init has run and no Shutdown action has succeeded since.
bool hasInitialized();
}  // namespace PluginThreadInternal

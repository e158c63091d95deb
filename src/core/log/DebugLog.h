// DebugLog: the system's one trace facility.
//
// Off by default. While debug mode is on, every thread that logs writes its own tab-separated
// text file in the log folder ("Ryx Tavrel Debug Logs", found or made by the log itself), one
// line per call:
//   ThreadID  [FMSessionID]  Timestamp  File  LineNumber  Message
// (the session column only on hosts that have sessions, extension API version above 55). The
// file is opened, appended to and closed for every line; a new file starts with the column
// header. Each line goes out in one write in append mode, so it lands whole also when another
// process writes to the same file (its thread can have the same id). The lines carry what the
// plug-in works on, values included, so the folders and files the log makes are its owner's
// alone (0700 and 0600). It writes only into a folder of this user's that no one else may
// write, standing in a folder closed to others as well (a folder another user owns, or one its
// group or everyone may write, is a place that cannot be used, and the search goes on), and
// only to a plain file of this user's with no other name: a symbolic link or a hard link at a
// log file's name is refused, never written through. Each line can also be copied to the
// operating system's log. Logging never reports an error and never throws: a line that cannot be written
// is dropped.
//
// Nothing is formatted while debug mode is off: callers test debugMode() before they build a
// message or make a FunctionDebug, so a traced function costs one test when the log is off.
//
// Usage:
//   std::unique_ptr<FunctionDebug> debug;
//   if (debugMode()) debug.reset(new FunctionDebug(__FILE__, __LINE__, "PluginPrefs::load"));
//   ...
//   if (debug) debug->output(__LINE__, StrCat("Loading ") + fileName);
// The scope writes "PluginPrefs::load: ==>>" now and "PluginPrefs::load: <<==" when it ends,
// exception or not, and every line in between is indented one level deeper.
//
// The core knows nothing of the host; the frame installs what the log needs of it (the host
// facts of the header lines, the session column, the plug-in's location) with
// setDebugLogHostServices. Without them the header shows zeros and no session column exists.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/text/ucstring.h"

class RyxFileRef;

enum DebugModeType : int {
  DebugModeTypeOff = 0,
  DebugModeTypeOn = 1,
};

namespace debug_internal {
// Read on every traced function's path, so it is tested inline.
extern std::atomic<DebugModeType> _debugMode;
// Set on a thread while the log writes one of its own lines.
extern thread_local bool _writingLine;
}  // namespace debug_internal

// ---- Settings ----

inline DebugModeType debugMode() {
  return debug_internal::_debugMode.load(std::memory_order_relaxed);
}
// Whether a trace line is wanted here: debug mode is on and the calling thread is not inside
// the log writing a line. The log's own folder and file operations are the core's traced
// operations too; with this test they build no message and make no scope for a line that
// would be dropped. The core's traces test this rather than debugMode().
inline bool debugTracing() {
  return debugMode() == DebugModeTypeOn && !debug_internal::_writingLine;
}

// Stores the mode and the application name (the log folder is `appName` + " Debug Logs", and
// the system log gets it as the sender). With the mode on it writes the eight header lines,
// again on every such call: name and version, core version, the current date and time, the
// system version, the host's API version, product and version text, the architecture.
void setDebugMode(DebugModeType mode, const ucstring& appName, const ucstring& version,
                  const ucstring& coreVersion);

// Log timestamps carry milliseconds; other modules read it to write extra trace lines.
bool extraDebugInfo();
// Stores the flag, then logs "Extra Debug Info enabled." or "Extra Debug Info disabled.".
void setExtraDebugInfo(bool extra);

// Every line is also sent to the system log.
bool useSystemLog();
// Stores the flag, then logs "Now also logging to the System Log." or "No longer logging to
// the System Log.".
void setUseSystemLog(bool use);

// POSIX path of the folder the last line was written to; empty until then. Tried first by
// every line; the dialogs show it to tell the user where the logs are. Any thread may read
// and replace it, so it is handed out as a copy.
ucstring debugLogFolderName();
// Also forgets why the last search found no folder; the folder and those on the way to it are
// judged afresh.
void setDebugLogFolderName(const ucstring& folderName);

// Where the log writes, for the user who asks: the folder of debugLogFolderName; when the last
// search found no folder, "none: " and why, with each place tried and what would make it
// serve; before any line has looked for one, "none yet: no line has been logged".
ucstring debugLogLocation();

// ---- Writing ----

// Writes one line while debug mode is on. `sourceFile` is the caller's source path (its last
// item becomes the File column); `indentationChange` counts only by its sign: positive opens
// a level before the line, negative closes one, 0 keeps the depth. In the message TAB, LF
// and CR become '`', ' ' and '~'; every "<<INDENT>>" becomes the indentation (one blank per
// level, at most 50), or the indentation goes in front when there is no marker.
void debugOutput(const std::string& sourceFile, unsigned lineNumber, const std::string& message,
                 signed char indentationChange) noexcept;
// The message converted to UTF-8 first.
void debugOutput(const std::string& sourceFile, unsigned lineNumber, const ucstring& message,
                 signed char indentationChange) noexcept;

// Writes the entry line of a function when made and its exit line when destroyed, with the
// lines of the function indented between them. Make one only while debugMode() is on.
class FunctionDebug {
 public:
  // Writes functionName + ":<<INDENT>>==>>" at `lineNumber`, opening a level.
  FunctionDebug(const std::string& fileName, unsigned lineNumber, const std::string& functionName);
  FunctionDebug(const FunctionDebug&) = delete;
  FunctionDebug& operator=(const FunctionDebug&) = delete;

  virtual std::string& mutableFileName();
  virtual const std::string& fileName() const;
  virtual std::string& mutableFunctionName();
  virtual const std::string& functionName() const;
  // Writes functionName + ": <<INDENT>><<==" at line 0, closing the level.
  virtual ~FunctionDebug();

  // Writes functionName + ": <<INDENT>>" + text, every 0 character of the text made '.'.
  void output(unsigned lineNumber, const std::string& text);
  void output(unsigned lineNumber, const ucstring& text);

 private:
  std::string _fileName;
  std::string _functionName;
};

// A scope for `functionName` while debugTracing(), else none (also when it cannot be made).
std::unique_ptr<FunctionDebug> debugScope(const char* sourceFile, unsigned lineNumber,
                                          const char* functionName);

// Writes the current call stack, innermost frame first, one line per frame with the file
// "callstack" and line 0. Callers use it right after the line naming a caught exception.
void logCallStack();

// ---- Thread liveness ----

// Tells whether a thread is still running, for records kept per thread that other threads
// may reclaim once their owner has gone. Every thread has one marker, made by its first call
// to current() and cleared as the thread ends; a liveness shares that marker. Unlike a test
// of a thread id, it cannot mistake a new thread that was given an ended thread's id for the
// old one. Any thread may test any liveness.
class RyxThreadLiveness {
 public:
  // Stands for no thread: not alive, nobody's.
  RyxThreadLiveness() = default;
  // The calling thread's; empty only when its marker cannot be allocated.
  static RyxThreadLiveness current();

  // The thread has not ended.
  bool alive() const;
  // This is the calling thread's liveness.
  bool isCurrentThread() const;
  // It stands for some thread, ended or not.
  bool assigned() const { return static_cast<bool>(_marker); }

 private:
  explicit RyxThreadLiveness(std::shared_ptr<const std::atomic<bool>> marker)
      : _marker(std::move(marker)) {}
  std::shared_ptr<const std::atomic<bool>> _marker;
};

// ---- Per-thread log entries and the debug lock ----

// One thread's log state. A free entry (no owner) may be taken by any thread. Only the owner
// changes busy, fileName and indentation; another thread clears an entry only after its owner
// has ended.
struct DebugVariables {
  pthread_t thread{};
  // The owner is inside debugOutput: a nested call on the same thread is dropped.
  bool busy = false;
  // The owner's current log file inside the log folder; empty until its first line.
  ucstring fileName;
  // The owner's nesting depth, never below 0.
  std::int8_t indentation = 0;
  RyxThreadLiveness owner;
};

// Makes the debug lock, recursive, unless it exists. Run by the worker thread as it starts.
void createDebugLock();
// False at once when the lock does not exist; otherwise waits up to 100 ms. False on a
// time-out; any other error also leaves the lock not created.
bool lockDebugLock();
// Releases one hold of the debug lock when it exists.
void unlockDebugLock();
// Destroys the lock when it exists. Run at plug-in shutdown.
void destroyDebugLock();

// Finds or makes the calling thread's entry, clearing on the way the entries of threads that
// have ended. While the process is multi-threaded the debug lock must be had (else false).
// False for a null `out` or when no entry can be made.
bool debugVariablesForThread(std::shared_ptr<DebugVariables>* out);
// Empties the list of entries; an entry goes away once no thread still works with it. The log's
// folders are judged afresh from then on. Run at plug-in shutdown.
void cleanupDebugVarsCache();

// ---- What the log needs of the host ----

struct DebugLogHostServices {
  std::int16_t (*apiVersion)() = nullptr;  // header "FileMaker API Version: "
  std::uint8_t (*product)() = nullptr;     // header "FileMaker Product: "
  ucstring (*versionText)() = nullptr;     // header "FileMaker Version Str: "
  // The host has sessions: lines and header carry the FMSessionID column.
  bool (*hasSessions)() = nullptr;
  // The FMSessionID column's text for the calling thread; may throw (the line is dropped).
  std::string (*sessionIDText)() = nullptr;
  // The plug-in's bundle; the folder that holds it is a place for the log folder.
  bool (*pluginLocation)(RyxFileRef* out) = nullptr;
};

// Installs the services (a null member: that service is missing). Every thread may log while
// they are replaced.
void setDebugLogHostServices(const DebugLogHostServices& services);

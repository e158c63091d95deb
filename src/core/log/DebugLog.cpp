#include "core/log/DebugLog.h"

#include <execinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <type_traits>
#include <vector>

#include "core/system/MacHelpers.h"
#include "core/dates/RyxDateTime.h"
#include "core/files/ItemOwnership.h"
#include "core/files/RyxFileRef.h"
#include "core/threads/RyxLock.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "mac/FileSystem.h"
#include "mac/SharedFile.h"
#include "mac/SystemLog.h"

namespace debug_internal {
std::atomic<DebugModeType> _debugMode{DebugModeTypeOff};
thread_local bool _writingLine = false;
}  // namespace debug_internal

namespace {

constexpr char kIndentMarker[] = "<<INDENT>>";
constexpr std::size_t kMaxIndentation = 50;
constexpr int kDebugLockMilliseconds = 100;
constexpr int kMaxCallStackFrames = 128;
// What the user is told of the log's place when no folder serves.
constexpr char kNoLogFolder[] = "none: no folder for the log files could be used";
constexpr char kNotMade[] = " could not be made";
constexpr char kNotEntered[] = " cannot be entered";
constexpr char kNoLineYet[] = "none yet: no line has been logged";

std::atomic<bool> _extraDebugInfo{false};
std::atomic<bool> _useSystemLog{false};

// The two shared texts: read by every line, replaced by whichever thread settles on a folder
// or switches the mode.
std::mutex settingsMutex;
ucstring _debugLogFolderName;
ucstring _appName;
// Why the last search for a log folder found none, with the places it tried; empty after a
// search that found one.
ucstring _debugLogSearchFailure;

void setDebugLogSearchFailure(const ucstring& failure) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  _debugLogSearchFailure = failure;
}

ucstring appName() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return _appName;
}

void rememberDebugLogFolderName(const ucstring& folderName) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  _debugLogFolderName = folderName;
  _debugLogSearchFailure.clear();
}

// Empties the remembered folder unless another thread has already replaced it.
void forgetDebugLogFolderName(const ucstring& gone) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  if (_debugLogFolderName == gone) _debugLogFolderName.clear();
}

RyxTimedLock& debugLock() {
  // Never destroyed: threads may still log while the process exits.
  static RyxTimedLock* lock = new RyxTimedLock(u"Debug Lock"_uc);
  return *lock;
}

// The list of entries. The debug lock decides, while the process is multi-threaded, whether a
// thread may look at all (100 ms, else the line is dropped); this mutex, held only for the
// walk, keeps the list whole also while the process is not multi-threaded.
std::mutex listMutex;
std::vector<std::shared_ptr<DebugVariables>>& debugVarsCache() {
  static auto* cache = new std::vector<std::shared_ptr<DebugVariables>>;
  return *cache;
}

std::atomic<std::int16_t (*)()> hostAPIVersion{nullptr};
std::atomic<std::uint8_t (*)()> hostProduct{nullptr};
std::atomic<ucstring (*)()> hostVersionText{nullptr};
std::atomic<bool (*)()> hostHasSessions{nullptr};
std::atomic<std::string (*)()> hostSessionIDText{nullptr};
std::atomic<bool (*)(RyxFileRef*)> hostPluginLocation{nullptr};

// The marker of the calling thread, cleared as the thread ends.
struct ThreadMarker {
  std::shared_ptr<std::atomic<bool>> marker;
  ~ThreadMarker() {
    if (marker) marker->store(false, std::memory_order_release);
  }
};
thread_local ThreadMarker threadMarker;

// pthread_t is a number on some systems and a pointer on others.
template <typename Thread>
long threadIDNumber(Thread thread) {
  if constexpr (std::is_pointer_v<Thread>)
    return static_cast<long>(reinterpret_cast<std::intptr_t>(thread));
  else
    return static_cast<long>(thread);
}

void clearEntry(DebugVariables* entry) {
  entry->busy = false;
  entry->fileName.clear();
  entry->indentation = 0;
  entry->thread = pthread_t{};
  entry->owner = RyxThreadLiveness();
}

// Holds the busy flag of the calling thread's entry for as long as one line is written, and
// gives it back on every way out.
class BusyScope {
 public:
  explicit BusyScope(DebugVariables* entry) : _entry(entry) { _entry->busy = true; }
  ~BusyScope() { _entry->busy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  DebugVariables* _entry;
};

void replaceAll(std::string* text, const std::string& what, const std::string& replacement) {
  stringReplaceAllInPlace(text, what, replacement, false);
}

bool hasSessionColumn() {
  auto hasSessions = hostHasSessions.load();
  return hasSessions && hasSessions();
}

std::string columnHeader(bool sessions) {
  return sessions ? "ThreadID\tFMSessionID\tTimestamp\tFile\tLineNumber\tMessage"
                  : "ThreadID\tTimestamp\tFile\tLineNumber\tMessage";
}

void sendToSystemLog(const ucstring& sender, const std::string& fileColumn, unsigned lineNumber,
                     const std::string& message) {
  std::string text = StrCat(fileColumn) + ": " + std::to_string(lineNumber) + ": " + message;
  replaceAll(&text, kIndentMarker, "");
  std::string senderBytes;
  senderBytes.reserve(sender.size());
  for (unichar unit : sender) senderBytes.push_back(static_cast<char>(unit));
  aslclient client = asl_open(senderBytes.c_str(), "DebugLog", ASL_OPT_STDERR);
  asl_log(client, nullptr, ASL_LEVEL_NOTICE, "%s", text.c_str());
  asl_close(client);
}

std::string posixPath(const RyxFileRef& item) {
  return ucstringToUTF8String(item.pathAsString(RyxFileRefPathStylePOSIX, true));
}

// The folder that holds the item at the absolute `path`.
std::string holderPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Every line judges its folder and the folder that holds it: who is in their groups is asked
// once, not for every line.
FolderJudgements& folderJudgements() {
  // Never destroyed: threads may still log while the process exits.
  static auto* judgements = new FolderJudgements;
  return *judgements;
}

// A folder the log makes or keeps its files in: this user's, closed to others.
bool ownFolder(const std::string& path) {
  return folderJudgements().closedToOthers(path, false);
}

// A folder that the log goes into, closed to others, so that no one else can move what the
// log keeps there away and put something of theirs in its place.
bool closedFolder(const std::string& path) {
  return folderJudgements().closedToOthers(path, true);
}

// A folder the log may keep its files in: its own, in a folder closed to others.
bool logFolderIsSafe(const std::string& path) {
  return closedFolder(holderPath(path)) && ownFolder(path);
}

// The places a search for the log folder passed over, each with why and what would make it
// serve, for the user who asks where the log goes.
class PlacesTried {
 public:
  // Notes the place at `path`, passed over for `why`; false, for the caller to answer.
  bool passOver(const std::string& path, const std::string& why) {
    _text += _text.empty() ? "; tried " : "; ";
    _text += path + " (" + why + ")";
    return false;
  }
  std::string failure() const { return kNoLogFolder + _text; }

 private:
  std::string _text;
};

// A candidate folder serves when it exists or can be made; a folder that another thread made
// a moment ago serves as well. The lines carry what the plug-in works on, values included, so
// a folder the log makes is its owner's alone; one that is there keeps its permissions, and
// serves only when no one else may change what is in it or in the folder that holds it.
// Nothing is made in a folder open to others; a missing holder is made with the folder, for its
// owner alone.
bool usable(RyxFileRef* folder, PlacesTried* tried) {
  const std::string path = posixPath(*folder);
  const std::string holder = holderPath(path);
  FSRef holderRef;
  if (FSPathMakeRef(holder.c_str(), &holderRef, nullptr) == noErr && !closedFolder(holder))
    return tried->passOver(path, folderRefusal(holder, true));
  if (!folder->dirExists() && !folder->createDir(nullptr, RyxFileAccess::OwnerOnly)) {
    const std::string error = ucstringToUTF8String(folder->errorString());
    if (!folder->dirExists()) {
      if (FSPathMakeRef(path.c_str(), &holderRef, nullptr) == noErr)
        return tried->passOver(path, folderRefusal(path, false));
      return tried->passOver(path, path + kNotMade + (error.empty() ? "" : ": " + error));
    }
  }
  if (!closedFolder(holder)) return tried->passOver(path, folderRefusal(holder, true));
  if (!ownFolder(path)) return tried->passOver(path, folderRefusal(path, false));
  return true;
}

// Held while a line searches for the log folder, so that threads writing their first lines
// at once settle on one folder: the others wait and take the one remembered.
std::mutex folderSearchMutex;

// Finds the folder for the log files, trying the remembered folder first; a folder found any
// other way is remembered for the next line.
bool rememberedLogFolder(RyxFileRef* folder) {
  const ucstring remembered = debugLogFolderName();
  if (remembered.empty()) return false;
  RyxFileRef candidate;
  if (logFolderIsSafe(ucstringToUTF8String(remembered)) && candidate.parsePath(remembered)) {
    *folder = candidate;
    return true;
  }
  forgetDebugLogFolderName(remembered);
  return false;
}

bool findLogFolder(const ucstring& applicationName, RyxFileRef* folder) {
  if (rememberedLogFolder(folder)) return true;
  std::lock_guard<std::mutex> searching(folderSearchMutex);
  // Another thread may have settled while this one waited.
  if (rememberedLogFolder(folder)) return true;

  const ucstring logFolderName = StrCat(applicationName) + u" Debug Logs";
  const auto remember = [&](const RyxFileRef& found) {
    *folder = found;
    rememberDebugLogFolderName(found.pathAsString(RyxFileRefPathStylePOSIX, true));
    return true;
  };
  PlacesTried tried;

  RyxFileRef desktop;
  if (desktop.setToSystemFolder(RyxFileRefSystemFolderDesktop)) {
    desktop.addItem(logFolderName);
    if (usable(&desktop, &tried)) return remember(desktop);
  }

  if (auto pluginLocation = hostPluginLocation.load()) {
    RyxFileRef beside;
    if (pluginLocation(&beside)) {
      beside.removeLastItem();
      beside.addItem(logFolderName);
      if (usable(&beside, &tried)) return remember(beside);
    }
  }

  RyxFileRef top;
  if (top.parsePath(StrCat(u"/") + logFolderName) && usable(&top, &tried)) return remember(top);

  RyxFileRef preferences;
  if (preferences.setToSystemFolder(RyxFileRefSystemFolderPreferences)) {
    // The preferences' own folders, made as the preferences make them: their owner's alone;
    // one that is there is entered only when it is closed to others.
    const ucstring levels[] = {u"Ryx"_uc, u"Ryx Tavrel"_uc, u"2.1"_uc};
    std::string candidate = posixPath(preferences);
    for (const ucstring& level : levels) candidate += "/" + ucstringToUTF8String(level);
    candidate += "/" + ucstringToUTF8String(logFolderName);
    std::string refusal = folderRefusal(posixPath(preferences), true);
    for (const ucstring& level : levels) {
      if (!refusal.empty()) break;
      preferences.createDir(&level, RyxFileAccess::OwnerOnly);
      const std::string levelPath = posixPath(preferences) + "/" + ucstringToUTF8String(level);
      const bool entered = preferences.selectDirName(level);
      refusal = folderRefusal(levelPath, false);
      if (!entered && refusal.empty()) refusal = levelPath + kNotEntered;
    }
    if (refusal.empty()) {
      preferences.addItem(logFolderName);
      if (usable(&preferences, &tried)) return remember(preferences);
    } else {
      tried.passOver(candidate, refusal);
    }
  }

  RyxFileRef temporary;
  if (temporary.setToSystemFolder(RyxFileRefSystemFolderTemporary)) {
    temporary.addItem(logFolderName);
    if (usable(&temporary, &tried)) return remember(temporary);
  }
  setDebugLogSearchFailure(ucstringFromUTF8String(tried.failure()));
  return false;
}

std::string newLogFileName(const RyxDateTime& when, long threadID) {
  const RyxDateTimeComponents parts = when.decodeDateTime();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04u_%02u_%02u-%02u_%02u_%02u", unsigned(parts.year),
                unsigned(parts.month), unsigned(parts.day), unsigned(parts.hour),
                unsigned(parts.minute), unsigned(parts.second));
  return StrCat(stamp) + "-" + std::to_string(threadID) + ".txt";
}

// Appends the line to the thread's file in `folder`, starting a new file (with the column
// header) when the thread has none there. A failed step drops the line.
//
// Another process whose thread has the same id, logging in the same second, picks the same
// name: so every line goes out in one write in append mode, which lands whole at the end
// whoever else writes, and a new file appears with its header already in it, so that no
// process truncates what another wrote or puts a line before the header.
//
// A new file is its owner's alone, as its folder is. Whatever stands at the file's name is
// written to only when it is a plain file of this user's with no other name: a symbolic link, a
// second name of a file that stands elsewhere (a hard link) or another user's file planted
// there is refused, never written through, and the line is dropped as for any file that cannot
// be opened.
void appendToLogFile(const RyxFileRef& folder, DebugVariables* entry, const RyxDateTime& when,
                     long threadID, const std::string& line, bool sessions) {
  RyxFileRef directory = folder;
  if (!entry->fileName.empty() && !directory.fileExists(&entry->fileName))
    entry->fileName.clear();
  const bool started = !entry->fileName.empty();
  if (!started) entry->fileName = ucstringFromUTF8String(newLogFileName(when, threadID));

  RyxFileRef file = directory;
  file.addItem(entry->fileName);
  const std::string path = posixPath(file);
  const std::string bytes = line + '\r';
  if (started && appendToItem(path.c_str(), bytes) != fnfErr) return;
  const OSErr made = createItemWithContent(
      path.c_str(), StrCat(columnHeader(sessions)) + "\r" + bytes,
      ryxFileMode(RyxFileAccess::OwnerOnly, false));
  if (made == dupFNErr) appendToItem(path.c_str(), bytes);
}

void writeDebugLine(const std::string& sourceFile, unsigned lineNumber, const std::string& message,
                    signed char indentationChange) {
  const RyxDateTime now;

  std::shared_ptr<DebugVariables> entry;
  if (!debugVariablesForThread(&entry) || entry->busy) return;
  BusyScope busy(entry.get());
  struct WritingLine {
    WritingLine() { debug_internal::_writingLine = true; }
    ~WritingLine() { debug_internal::_writingLine = false; }
  } writing;

  const std::string fileColumn =
      ucstringToUTF8String(RyxFileRef::extractFileName(ucstringFromUTF8String(sourceFile)));

  std::string text = message;
  stringReplaceAllInPlace(&text, '\t', '`', false);
  stringReplaceAllInPlace(&text, '\n', ' ', false);
  stringReplaceAllInPlace(&text, '\r', '~', false);

  const ucstring applicationName = appName();
  if (useSystemLog()) sendToSystemLog(applicationName, fileColumn, lineNumber, text);

  if (indentationChange > 0 && entry->indentation < INT8_MAX) ++entry->indentation;
  if (indentationChange < 0 && entry->indentation > 0) --entry->indentation;
  const std::string indentation(std::min<std::size_t>(entry->indentation, kMaxIndentation), ' ');
  if (text.find(kIndentMarker) != std::string::npos)
    replaceAll(&text, kIndentMarker, indentation);
  else
    text.insert(0, indentation);

  const long threadID = threadIDNumber(pthread_self());
  const bool sessions = hasSessionColumn();
  std::string line = std::to_string(threadID);
  line += '\t';
  if (sessions) {
    auto sessionIDText = hostSessionIDText.load();
    line += sessionIDText ? sessionIDText() : std::string("Undefined");
    line += '\t';
  }
  line += now.dateTimeString(extraDebugInfo());
  line += '\t';
  line += fileColumn;
  line += '\t';
  line += std::to_string(lineNumber);
  line += '\t';
  line += text;

  RyxFileRef folder;
  if (!findLogFolder(applicationName, &folder)) return;
  appendToLogFile(folder, entry.get(), now, threadID, line, sessions);
}

}  // namespace

// ---- Settings ----

void setDebugMode(DebugModeType mode, const ucstring& applicationName, const ucstring& version,
                  const ucstring& coreVersion) {
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    _appName = applicationName;
  }
  debug_internal::_debugMode.store(mode);
  if (mode != DebugModeTypeOn) return;

  auto apiVersion = hostAPIVersion.load();
  auto product = hostProduct.load();
  auto versionText = hostVersionText.load();
  const std::string lines[] = {
      StrCat(ucstringToUTF8String(applicationName)) + " v." + ucstringToUTF8String(version),
      StrCat("Ryx Core v.") + ucstringToUTF8String(coreVersion),
      StrCat("File DateTime Stamp: ") + RyxDateTime().dateTimeString(false),
      macOSVersion(),
      StrCat("FileMaker API Version: ") + std::to_string(apiVersion ? apiVersion() : 0),
      StrCat("FileMaker Product: ") + std::to_string(product ? unsigned(product()) : 0u),
      StrCat("FileMaker Version Str: ") +
          ucstringToUTF8String(versionText ? versionText() : ucstring()),
      "Architecture: 64-bit",
  };
  for (const std::string& line : lines) debugOutput(__FILE__, 0, line, 0);
}

bool extraDebugInfo() { return _extraDebugInfo.load(); }

void setExtraDebugInfo(bool extra) {
  _extraDebugInfo.store(extra);
  debugOutput(__FILE__, 0, extra ? "Extra Debug Info enabled." : "Extra Debug Info disabled.", 0);
}

bool useSystemLog() { return _useSystemLog.load(); }

void setUseSystemLog(bool use) {
  _useSystemLog.store(use);
  debugOutput(__FILE__, 0,
              use ? "Now also logging to the System Log." : "No longer logging to the System Log.",
              0);
}

ucstring debugLogFolderName() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return _debugLogFolderName;
}

void setDebugLogFolderName(const ucstring& folderName) {
  // A folder named from outside is judged afresh, as is every folder on the way to it.
  folderJudgements().forget();
  rememberDebugLogFolderName(folderName);
}

ucstring debugLogLocation() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  if (!_debugLogFolderName.empty()) return _debugLogFolderName;
  if (!_debugLogSearchFailure.empty()) return _debugLogSearchFailure;
  return ucstringFromUTF8String(kNoLineYet);
}

// ---- Writing ----

void debugOutput(const std::string& sourceFile, unsigned lineNumber, const std::string& message,
                 signed char indentationChange) noexcept {
  if (debugMode() != DebugModeTypeOn) return;
  try {
    writeDebugLine(sourceFile, lineNumber, message, indentationChange);
  } catch (...) {
    // The line is dropped; the busy flag went back with its scope.
  }
}

void debugOutput(const std::string& sourceFile, unsigned lineNumber, const ucstring& message,
                 signed char indentationChange) noexcept {
  if (debugMode() != DebugModeTypeOn) return;
  try {
    debugOutput(sourceFile, lineNumber, ucstringToUTF8String(message), indentationChange);
  } catch (...) {
  }
}

FunctionDebug::FunctionDebug(const std::string& fileName, unsigned lineNumber,
                             const std::string& functionName)
    : _fileName(fileName), _functionName(functionName) {
  debugOutput(_fileName, lineNumber, StrCat(_functionName) + ":" + kIndentMarker + "==>>", 1);
}

std::string& FunctionDebug::mutableFileName() { return _fileName; }
const std::string& FunctionDebug::fileName() const { return _fileName; }
std::string& FunctionDebug::mutableFunctionName() { return _functionName; }
const std::string& FunctionDebug::functionName() const { return _functionName; }

FunctionDebug::~FunctionDebug() {
  try {
    debugOutput(_fileName, 0, StrCat(_functionName) + ": " + kIndentMarker + "<<==", -1);
  } catch (...) {
  }
}

void FunctionDebug::output(unsigned lineNumber, const std::string& text) {
  if (debugMode() != DebugModeTypeOn) return;
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '\0', '.');
  debugOutput(_fileName, lineNumber, StrCat(_functionName) + ": " + kIndentMarker + shown, 0);
}

void FunctionDebug::output(unsigned lineNumber, const ucstring& text) {
  if (debugMode() != DebugModeTypeOn) return;
  ucstring shown = text;
  std::replace(shown.begin(), shown.end(), unichar(0), unichar('.'));
  output(lineNumber, ucstringToUTF8String(shown));
}

std::unique_ptr<FunctionDebug> debugScope(const char* sourceFile, unsigned lineNumber,
                                          const char* functionName) {
  if (!debugTracing()) return nullptr;
  try {
    return std::make_unique<FunctionDebug>(sourceFile, lineNumber, functionName);
  } catch (...) {
    return nullptr;
  }
}

void logCallStack() {
  if (debugMode() != DebugModeTypeOn) return;
  void* frames[kMaxCallStackFrames];
  const int count = backtrace(frames, kMaxCallStackFrames);
  char** symbols = backtrace_symbols(frames, count);
  if (!symbols) return;
  for (int i = 0; i < count; ++i) debugOutput("callstack", 0, std::string(symbols[i]), 0);
  std::free(symbols);
}

// ---- Thread liveness ----

RyxThreadLiveness RyxThreadLiveness::current() {
  std::shared_ptr<std::atomic<bool>>& marker = threadMarker.marker;
  if (!marker) {
    try {
      marker = std::make_shared<std::atomic<bool>>(true);
    } catch (...) {
      return RyxThreadLiveness();
    }
  }
  return RyxThreadLiveness(marker);
}

bool RyxThreadLiveness::alive() const {
  return _marker && _marker->load(std::memory_order_acquire);
}

bool RyxThreadLiveness::isCurrentThread() const {
  return _marker && _marker == threadMarker.marker;
}

// ---- Entries and the debug lock ----

void createDebugLock() { debugLock().create(); }

bool lockDebugLock() {
  RyxTimedLock& lock = debugLock();
  if (!lock.created()) return false;
  return lock.lockWithin(kDebugLockMilliseconds) == 0;
}

void unlockDebugLock() { debugLock().release(); }

void destroyDebugLock() { debugLock().destroy(); }

bool debugVariablesForThread(std::shared_ptr<DebugVariables>* out) {
  if (!out) return false;
  out->reset();
  const bool multiThreaded = ryxMultiThreaded();
  if (multiThreaded && !lockDebugLock()) return false;
  struct Unlock {
    bool held;
    ~Unlock() {
      if (held) unlockDebugLock();
    }
  } unlock{multiThreaded};

  try {
    const RyxThreadLiveness caller = RyxThreadLiveness::current();
    if (!caller.assigned()) return false;
    std::lock_guard<std::mutex> guard(listMutex);
    std::shared_ptr<DebugVariables> result;
    std::shared_ptr<DebugVariables> free;
    for (const std::shared_ptr<DebugVariables>& entry : debugVarsCache()) {
      if (entry->owner.isCurrentThread()) {
        if (!result) result = entry;
        continue;
      }
      if (entry->owner.assigned() && !entry->owner.alive()) clearEntry(entry.get());
      if (!entry->owner.assigned() && !free && !result) free = entry;
    }
    if (!result) {
      if (free) {
        result = free;
      } else {
        result = std::make_shared<DebugVariables>();
        debugVarsCache().push_back(result);
      }
      result->thread = pthread_self();
      result->owner = caller;
    }
    *out = std::move(result);
    return true;
  } catch (...) {
    return false;
  }
}

void cleanupDebugVarsCache() {
  {
    std::lock_guard<std::mutex> guard(listMutex);
    debugVarsCache().clear();
  }
  // The plug-in may be loaded again, and its log then judges its folders afresh.
  folderJudgements().forget();
}

// ---- Host services ----

void setDebugLogHostServices(const DebugLogHostServices& services) {
  hostAPIVersion.store(services.apiVersion);
  hostProduct.store(services.product);
  hostVersionText.store(services.versionText);
  hostHasSessions.store(services.hasSessions);
  hostSessionIDText.store(services.sessionIDText);
  hostPluginLocation.store(services.pluginLocation);
}

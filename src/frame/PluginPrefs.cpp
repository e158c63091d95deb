#include "frame/PluginPrefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/files/ClosedFolder.h"
#include "core/files/ItemOwnership.h"
#include "core/files/RyxByteStream.h"
#include "core/log/DebugLog.h"
#include "core/threads/Clock.h"
#include "core/variables/PasswordScramble.h"
#include "core/files/RyxStream.h"
#include "core/text/StringConcatenator.h"
#include "core/files/StringListFile.h"
#include "core/text/StringUtilities.h"
#include "frame/SafeFileSave.h"
#include "mac/FileReplace.h"
#include "mac/FileSystem.h"
#include "mac/FolderWatch.h"
#include "mac/SharedFile.h"

namespace {

const ucstring kCompanyFolder = u"Ryx"_uc;
const ucstring kProductFolder = u"Ryx Tavrel"_uc;
const ucstring kOldProductFolder = u"Ryx_Tavrel"_uc;
const ucstring kVersionFolder = u"2.1"_uc;
constexpr double kCurrentVersion = 2.1;
const ucstring kPrefsFileName = u"Ryx Tavrel Prefs"_uc;
const ucstring kOldPrefsFileName = u"Ryx_Tavrel Prefs"_uc;

const ucstring kDebugModeKey = u"DebugMode"_uc;
const ucstring kExtraDebugInfoKey = u"ExtraDebugInfo"_uc;
const ucstring kUseSystemLogKey = u"UseSystemLog"_uc;

constexpr char16_t kNoLoadTooSoon[] = u"PluginPrefs::needToLoad: no (< 60)";
constexpr char16_t kNoLoadUnchanged[] = u"PluginPrefs::needToLoad: no (unchanged)";
constexpr char16_t kErrorParsing[] = u": Error Parsing Prefs: ";
constexpr char16_t kCouldNotSave[] = u"Could not Save Prefs: ";
constexpr char16_t kNoPrefsFolder[] =
    u"Could not Save Prefs: Neither the System nor Local Prefs Paths are valid.";
constexpr char16_t kInvalidName[] = u"Invalid Preference Name: ";
constexpr char16_t kNotAPlainFile[] = u"The Prefs File is not a plain File: ";
constexpr char16_t kCouldNotRead[] = u"Could not Read Prefs: ";
constexpr char16_t kParseError[] = u"Error Parsing Prefs: ";
constexpr char16_t kCouldNotKeep[] = u"Could not Keep the Unreadable Prefs File: ";
const ucstring kUnreadableSuffix = u".unreadable"_uc;
const ucstring kLockFileName = u".Ryx Tavrel Prefs.lock"_uc;
constexpr char16_t kCouldNotLock[] = u"Could not Lock the Prefs File: ";
// The refusal that follows says why: this only names what was refused.
constexpr char16_t kFolderNotOwn[] = u"The Prefs Folder is refused: ";
constexpr char16_t kLockNotAFile[] =
    u"Could not Lock the Prefs File: it is a link or no plain File: ";
constexpr char16_t kLockTimedOut[] = u"Timed out waiting for another process to save the Prefs: ";
constexpr char16_t kFolderNotOpened[] = u"Could not Open the Prefs Folder: ";
constexpr char16_t kFileNotOwn[] = u"The Prefs File belongs to another User (";
constexpr char16_t kIsAFolder[] = u"The Prefs File is a Folder: ";
constexpr char16_t kCannotOpen[] = u"The Prefs File cannot be read: ";
constexpr char16_t kMoveItAway[] = u"; move it away";
constexpr char16_t kGiveItBack[] = u", or give it back: sudo chown ";
constexpr char16_t kNotUTF8[] = u"Text not in UTF-8 on Line ";
constexpr char16_t kNotRead[] = u"The Prefs File was not read: ";
constexpr char16_t kCouldNotDelete[] = u"Could not Delete the Prefs File: ";

// Called between the judging of the folders and the first step in them; tests only.
void (*foldersJudgedHook)() = nullptr;

// The file holds passwords in a form that takes no key to read: the folders and files the
// preferences make are their owner's alone. What is there already keeps its permissions.
constexpr RyxFileAccess kPrivate = RyxFileAccess::OwnerOnly;

// How long a save waits for another process's save, and how often it asks meanwhile. A save
// holds the lock for a read and a write of a small file; only a process stopped in the middle
// holds it longer.
constexpr long kSaveLockMilliseconds = 10000;
constexpr long kSaveLockRetryMilliseconds = 10;

// The reference of a check that finds no newer file: 2000-01-02 00:00:00, one day after the
// starting loadTime, so that a first check without a file still counts as due.
const RyxDateTime& baseReferenceDate() {
  static const RyxDateTime date = [] {
    RyxDateTime value;
    value.encodeDateTime({2000, 1, 2, 0, 0, 0, 0});
    return value;
  }();
  return date;
}

// Looks at the disk made before the folders are watched.
constexpr int kLooksBeforeWatching = 16;

// A file date at the last check within this many seconds spares the disk.
constexpr std::uint32_t kCheckIntervalSeconds = 60;

void debugLine(unsigned line, const ucstring& message) {
  if (debugMode()) debugOutput(__FILE__, line, message, 0);
}

// A fixed message, made into a text only while debugging: the per-call check says one.
void debugLine(unsigned line, const char16_t* message) {
  if (debugMode()) debugOutput(__FILE__, line, ucstring(StrCat(message)), 0);
}

std::unique_ptr<FunctionDebug> traceScope(unsigned line, const char* function) {
  if (!debugMode()) return nullptr;
  return std::make_unique<FunctionDebug>(__FILE__, line, function);
}

// The first entry of that name in `first`, else in `second`.
bool findEntry(RyxVariableArray& first, RyxVariableArray& second, const ucstring& name,
               RyxVariableList::iterator* out) {
  return first.mutableVariableWithName(name, *out) || second.mutableVariableWithName(name, *out);
}

bool findEntry(const RyxVariableArray& first, const RyxVariableArray& second, const ucstring& name,
               RyxVariableList::const_iterator* out) {
  return first.variableWithName(name, *out) || second.variableWithName(name, *out);
}

// Whether the switch `key` is on, in the first set or else the second.
bool isOn(const RyxVariableArray& first, const RyxVariableArray& second, const ucstring& key) {
  RyxVariableList::const_iterator entry;
  return findEntry(first, second, key, &entry) && entry->variableAsBoolean();
}

void switchDebugMode(bool on) {
  if (on)
    setDebugMode(DebugModeTypeOn, kProductFolder, u"2.1.0"_uc, u"5.4.4.1"_uc);
  else
    setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
}

RyxVariable stringVariable(const ucstring& name, const ucstring& value) {
  RyxVariable variable;
  variable.setName(name);
  variable.setType(RyxVariableTypeString);
  variable.mutableStringValue() = value;
  return variable;
}

void makeString(RyxVariable& entry, const ucstring& value) {
  entry.clear(false);
  entry.setType(RyxVariableTypeString);
  entry.mutableStringValue() = value;
}

std::string posixPathOf(const RyxFileRef& ref) {
  return ucstringToUTF8String(ref.pathAsString(RyxFileRefPathStylePOSIX, true));
}

// Whether the file is a symbolic link (a link that cannot be followed counts as one).
bool isLink(const RyxFileRef& file) {
  const std::string path = posixPathOf(file);
  std::string target;
  return resolveSymbolicLinks(path.c_str(), &target) != noErr || target != path;
}

bool lastItemIs(const RyxFileRef& ref, const ucstring& name) {
  return !ref.pathList().empty() && ref.getLastItem(RyxFileRefPathStyleInternal) == name;
}

// The user's name as the system knows it; empty when it knows none.
std::string userName(uid_t user) {
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_name)
    return std::string();
  return found->pw_name;
}

// Why a file of another user's, or of the superuser's (as a run with sudo and the user's HOME
// leaves it), is not read, with both ways out: its owner named, the path as `shown`.
ucstring notOwnFile(const ucstring& shown, const std::string& path, uid_t owner) {
  const std::string ownerName = userName(owner);
  std::string me = userName(geteuid());
  if (me.empty()) me = std::to_string(geteuid());
  return StrCat(kFileNotOwn) +
         ucstringFromUTF8String(ownerName.empty() ? "uid " + std::to_string(owner) : ownerName) +
         u"): " + shown + kMoveItAway + kGiveItBack +
         ucstringFromUTF8String(shellWord(me) + " " + shellWord(path));
}

// The first line (counted from 1, the lines split as the file is read) holding bytes that UTF-8
// cannot give back, such as a Latin-1 byte written by hand; 0 when there is none, or when the
// bytes are UTF-16 by their mark or their zero bytes.
std::size_t firstLineNotUTF8(const std::string& bytes) {
  std::int16_t characterSet = RyxStreamCharacterSetUTF8;
  std::uint16_t markLength = 0;
  if (checkForUnicodeCharSet(bytes.data(),
                             static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), 4)),
                             &characterSet, nullptr, &markLength) &&
      characterSet != RyxStreamCharacterSetUTF8)
    return 0;
  std::size_t line = 1;
  std::size_t start = markLength;
  for (std::size_t at = start; at <= bytes.size(); ++at) {
    if (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') continue;
    // A byte the decoder cannot take comes back as '?' or as itself: the two differ.
    const char* text = bytes.data() + start;
    if (_ucstringFromUTF8String(text, at - start, false) !=
        _ucstringFromUTF8String(text, at - start, true))
      return line;
    if (at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n') ++at;
    ++line;
    start = at + 1;
  }
  return 0;
}

// Passwords are scrambled as bytes: the value's UTF-8 bytes, each stored as one unit the way
// a signed byte widens (0x80 to 0xFF become 0xFF80 to 0xFFFF). For ASCII text that is the
// text itself; any other text survives the round trip as well.
ucstring widenBytes(const std::string& bytes) {
  ucstring units;
  units.reserve(bytes.size());
  for (char byte : bytes) units.push_back(static_cast<unichar>(static_cast<std::int16_t>(byte)));
  return units;
}

std::string narrowUnits(const ucstring& units) {
  std::string bytes;
  bytes.reserve(units.size());
  for (unichar unit : units) bytes.push_back(static_cast<char>(unit & 0xFF));
  return bytes;
}

// The lock that one save at a time holds, across processes: an advisory lock on a file of its
// own beside the preferences file. The preferences file itself would not do, as each save
// replaces it with a new file under the same name.
class SaveLock {
 public:
  SaveLock() = default;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  ~SaveLock() { unlockItem(handle_); }

  // Empty text once held; else why not.
  ucstring take(const ClosedFolder& folder) {
    const std::string name = ucstringToUTF8String(kLockFileName);
    const std::string path = folder.path() + "/" + name;
    RyxSteadyClock& clock = ryxSteadyClock();
    const timespec deadline = ryxDeadlineAfter(clock.now(), kSaveLockMilliseconds);
    for (;;) {
      const OSErr result = tryLockItemAt(folder.descriptor(), name.c_str(), &handle_);
      if (result == noErr) return ucstring();
      if (result == paramErr) return StrCat(kLockNotAFile) + ucstringFromUTF8String(path);
      if (result != fBsyErr)
        return StrCat(kCouldNotLock) + ucstringFromUTF8String(path) + u"; MacError: " +
               RyxFileRef::ucstringFromMacError(result);
      if (ryxDeadlinePassed(clock.now(), deadline))
        return StrCat(kLockTimedOut) + ucstringFromUTF8String(path);
      clock.pause(kSaveLockRetryMilliseconds);
    }
  }

 private:
  int handle_ = -1;
};

}  // namespace

// ---- PluginPrefs ---------------------------------------------------------------------------

PluginPrefs::PluginPrefs() {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "PluginPrefs Constructor");
  loadTime_.encodeDateTime({2000, 1, 1, 0, 0, 0, 0});
  seenSwitches_ = currentDebugSwitches();
}

PluginPrefs::~PluginPrefs() { FolderWatchDispose(watch_); }

RyxVariableArray& PluginPrefs::mutableLocalPrefs() { return localPrefs_; }
const RyxVariableArray& PluginPrefs::localPrefs() const { return localPrefs_; }
RyxVariableArray& PluginPrefs::mutableSystemPrefs() { return systemPrefs_; }
const RyxVariableArray& PluginPrefs::systemPrefs() const { return systemPrefs_; }
ucstring& PluginPrefs::mutableLocalPath() { return localPath_; }
const ucstring& PluginPrefs::localPath() const { return localPath_; }
ucstring& PluginPrefs::mutableSystemPath() { return systemPath_; }
const ucstring& PluginPrefs::systemPath() const { return systemPath_; }
RyxFileRef& PluginPrefs::mutableLocalPathRef() { return localPathRef_; }
const RyxFileRef& PluginPrefs::localPathRef() const { return localPathRef_; }
RyxFileRef& PluginPrefs::mutableSystemPathRef() { return systemPathRef_; }
const RyxFileRef& PluginPrefs::systemPathRef() const { return systemPathRef_; }
RyxDateTime& PluginPrefs::mutableLoadTime() { return loadTime_; }
const RyxDateTime& PluginPrefs::loadTime() const { return loadTime_; }
void PluginPrefs::setLastCheckTime(std::uint32_t lastCheckTime) { lastCheckTime_ = lastCheckTime; }
std::uint32_t PluginPrefs::lastCheckTime() const { return lastCheckTime_; }
void PluginPrefs::setFoundLocalPrefsLastTime(bool found) { foundLocalPrefsLastTime_ = found; }
bool PluginPrefs::foundLocalPrefsLastTime() const { return foundLocalPrefsLastTime_; }
void PluginPrefs::setFoundSystemPrefsLastTime(bool found) { foundSystemPrefsLastTime_ = found; }
bool PluginPrefs::foundSystemPrefsLastTime() const { return foundSystemPrefsLastTime_; }

bool PluginPrefs::generateSystemPath(bool create) {
  systemPathRefusal_.clear();
  RyxFileRef& folder = mutableSystemPathRef();
  ucstring& path = mutableSystemPath();
  if (!path.empty()) {
    if (path != folder.pathAsString(RyxFileRefPathStyleInternal, true)) folder.parsePath(path);
    if (folder.dirExists()) return true;
    path.clear();
    folder = RyxFileRef();
  }

  // A folder is made only within the one above it as judged, never where a link that the
  // judging refuses leads.
  const auto make = [this, &folder] {
    ClosedFolder made;
    const ucstring refusal = openPrefsFolder(folder, &made, true);
    if (made.refusal() == ClosedFolder::Refusal::NotClosed) systemPathRefusal_ = refusal;
    return refusal.empty();
  };
  if (!folder.setToSystemFolder(RyxFileRefSystemFolderPreferences)) return false;
  folder.addItem(kCompanyFolder);
  if (!folder.dirExists() && !(create && make())) return false;

  if (folder.dirExists(&kProductFolder)) {
    folder.addItem(kProductFolder);
  } else if (folder.dirExists(&kOldProductFolder)) {
    folder.addItem(kOldProductFolder);
  } else {
    if (!create) return false;
    folder.addItem(kProductFolder);
    if (!make()) return false;
  }

  folder.addItem(kVersionFolder);
  if (!folder.dirExists() && !(create && make())) return false;

  if (!folder.dirExists()) return false;
  path = folder.pathAsString(RyxFileRefPathStyleInternal, true);
  return true;
}

bool PluginPrefs::findPrefsItem(RyxFileRef* folder) {
  if (!folder) return false;
  for (const ucstring* name : {&kPrefsFileName, &kOldPrefsFileName}) {
    if (folder->fileExists(name) || (name == &kPrefsFileName && folder->dirExists(name))) {
      folder->addItem(*name);
      return true;
    }
  }
  return false;
}

bool PluginPrefs::findPrefsFile(RyxFileRef* folder) {
  if (!folder) return false;
  for (const ucstring* name : {&kPrefsFileName, &kOldPrefsFileName}) {
    if (folder->fileExists(name)) {
      folder->addItem(*name);
      return true;
    }
  }
  return false;
}

void PluginPrefs::armWatch() {
  if (watch_)
    FolderWatchClear(watch_);
  else
    watch_ = FolderWatchCreate();
  ++watchGeneration_;
}

bool PluginPrefs::watchFolder(const RyxFileRef& folder) {
  if (!watch_) return false;
  const std::string path = ucstringToUTF8String(folder.pathAsString(RyxFileRefPathStylePOSIX, true));
  return FolderWatchAdd(watch_, path);
}

const PluginPrefs::DiskFacts& PluginPrefs::lookAtDisk(bool create) {
  if (!create && facts_ &&
      (reuseLook_ || (watch_ && !watchBroken_ && !FolderWatchChanged(watch_))))
    return *facts_;

  const auto look = [this, create] {
    DiskFacts facts;
    if (!create && quickLook(&facts)) return facts;
    facts.folderFound = generateSystemPath(create);
    if (facts.folderFound) {
      facts.file = systemPathRef();
      facts.fileFound = findPrefsItem(&facts.file);
      if (facts.fileFound) facts.fileSeconds = facts.file.modificationDate().seconds();
      FSRef folder;
      folderPath_ = systemPathRef().pathAsFSRef(&folder, true) ? folder.path : std::string();
      folderPathFor_ = systemPath();
    }
    return facts;
  };
  facts_ = look();
  // A watch pays off only for a process that calls often: the kernel takes tens of
  // milliseconds to give one back when the process ends.
  if (fileIsLink_) fileIsLink_ = facts_->fileFound && isLink(facts_->file);
  if (looksWithoutWatch_ < kLooksBeforeWatching || fileIsLink_) {
    if (looksWithoutWatch_ < kLooksBeforeWatching) ++looksWithoutWatch_;
    ++watchGeneration_;
    return *facts_;
  }

  // Watch the folders the look went through, then look once more: a change made before the
  // watch was armed is in the second look, any later one the watch reports. While there is
  // no "Ryx" folder the preferences folder itself is watched for its coming.
  armWatch();
  RyxFileRef folder;
  bool watched = watch_ != nullptr && folder.setToSystemFolder(RyxFileRefSystemFolderPreferences);
  if (watched && !folder.dirExists(&kCompanyFolder)) {
    watched = watchFolder(folder);
  } else if (watched) {
    folder.addItem(kCompanyFolder);
    watched = watchFolder(folder);
    for (const ucstring* product : {&kProductFolder, &kOldProductFolder}) {
      if (!watched || !folder.dirExists(product)) continue;
      folder.addItem(*product);
      watched = watchFolder(folder);
      if (watched && folder.dirExists(&kVersionFolder)) {
        folder.addItem(kVersionFolder);
        watched = watchFolder(folder);
      }
      break;
    }
  }
  if (!watched) {
    watchBroken_ = true;
    return *facts_;
  }
  watchBroken_ = false;
  facts_ = look();
  if (facts_->fileFound && isLink(facts_->file)) {
    fileIsLink_ = true;
    watchBroken_ = true;
    ++watchGeneration_;
  }
  return *facts_;
}

bool PluginPrefs::quickLook(DiskFacts* facts) {
  if (folderPath_.empty() || systemPath().empty() || systemPath() != folderPathFor_) return false;
  for (const ucstring* name : {&kPrefsFileName, &kOldPrefsFileName}) {
    FSRef item;
    Boolean isFolder = false;
    const OSErr found =
        FSPathMakeRef((folderPath_ + '/' + ucstringToUTF8String(*name)).c_str(), &item, &isFolder);
    // A folder at the file's name stands in the way of every save: it is found, to be refused.
    if (found == fnfErr || (found == noErr && isFolder && name != &kPrefsFileName)) continue;
    // The folder has gone, or the disk answered something else: the folder search decides.
    if (found != noErr) return false;
    FSCatalogInfo info;
    if (FSGetCatalogInfo(&item, &info, nullptr, nullptr) != noErr) return false;
    RyxDateTime date;
    date.setDateTime(info.contentModDate);
    facts->folderFound = true;
    facts->fileFound = true;
    facts->file = systemPathRef();
    facts->file.addItem(*name);
    facts->fileSeconds = date.seconds();
    return true;
  }
  FSRef folder;
  Boolean isFolder = false;
  if (FSPathMakeRef(folderPath_.c_str(), &folder, &isFolder) != noErr || !isFolder) return false;
  facts->folderFound = true;
  return true;
}

bool PluginPrefs::needToLoad(bool force, RyxDateTime* reference) {
  return needToLoad(force, reference, nullptr);
}

bool PluginPrefs::needToLoad(bool force, RyxDateTime* reference, const DiskFacts** seen) {
  if (seen) *seen = nullptr;
  // Whole local seconds, compared without making a date: this runs on every function call.
  if (ryxCurrentLocalSeconds() < static_cast<std::uint32_t>(lastCheckTime() + kCheckIntervalSeconds)) {
    debugLine(__LINE__, kNoLoadTooSoon);
    if (reference) *reference = RyxDateTime();
    return false;
  }

  RyxDateTime date = baseReferenceDate();
  const DiskFacts& facts = lookAtDisk(force);
  if (seen) *seen = &facts;
  if (facts.folderFound) {
    if (facts.fileFound) {
      if (facts.fileSeconds > date.seconds()) date.setSeconds(facts.fileSeconds);
      setFoundSystemPrefsLastTime(true);
    } else if (foundSystemPrefsLastTime()) {
      // The file has gone since the last check.
      date = RyxDateTime();
      setFoundSystemPrefsLastTime(false);
      mutableSystemPrefs().mutableVariableArray().clear();
      noteFileSeen(FileContent::Missing, ucstringlist());
    }
  }

  const bool due = loadTime().seconds() < date.seconds();
  if (due) {
    dueReference_ = date;
    dueFacts_ = &facts;
  } else {
    debugLine(__LINE__, kNoLoadUnchanged);
  }
  if (reference) *reference = date;
  return due;
}

ucstring PluginPrefs::openPrefsFolder(const RyxFileRef& folder, ClosedFolder* out,
                                      bool create) {
  RyxFileRef preferences;
  const std::string path = posixPathOf(folder);
  ucstring refusal;
  const auto& items = folder.pathList();
  if (preferences.setToSystemFolder(RyxFileRefSystemFolderPreferences) &&
      preferences.pathList().size() <= items.size() &&
      std::equal(preferences.pathList().begin(), preferences.pathList().end(), items.begin())) {
    // The Preferences folder may be the superuser's, as a home folder's parts may be; every
    // folder below it is this user's.
    refusal = out->openFrom(posixPathOf(preferences), true);
    for (std::size_t i = preferences.pathList().size(); refusal.empty() && i < items.size(); ++i)
      refusal = create ? out->enterMaking(items[i], ryxFileMode(kPrivate, true))
                       : out->enter(items[i]);
  } else {
    refusal = out->openFromRoot(path);
  }
  if (refusal.empty()) return refusal;
  if (out->refusal() == ClosedFolder::Refusal::NotClosed) return StrCat(kFolderNotOwn) + refusal;
  return StrCat(kFolderNotOpened) + refusal;
}

PluginPrefs::FileContent PluginPrefs::readPrefsContent(RyxFileRef& file, const char* context,
                                                      const ClosedFolder* folder) const {
  FileContent content;
  content.path = posixPathOf(file);
  const auto tell = [&content, context](FileContent::Kind kind, const ucstring& reason) {
    content.kind = kind;
    content.reason = reason;
    debugLine(__LINE__, StrCat(ucstringFromUTF8CStr(context)) + u": " + content.reason);
  };
  ClosedFolder opened;
  if (!folder) {
    RyxFileRef holder = file;
    holder.removeLastItem();
    const ucstring refusal = openPrefsFolder(holder, &opened);
    if (!refusal.empty()) {
      tell(FileContent::Refused, refusal);
      return content;
    }
    folder = &opened;
  }

  // A link at the name is followed only along a way that no one else can change.
  ClosedFolder where = folder->duplicate();
  std::string name = ucstringToUTF8String(file.getLastItem(RyxFileRefPathStyleInternal));
  std::string path = content.path;
  const ucstring linkRefusal = where.followLinks(&name, &path);
  if (!linkRefusal.empty()) {
    tell(FileContent::Refused, (where.refusal() == ClosedFolder::Refusal::NotClosed
                                    ? StrCat(kFolderNotOwn)
                                    : StrCat(kFolderNotOpened)) +
                                   linkRefusal);
    return content;
  }
  const ucstring shown = ucstringFromUTF8String(path);

  // Only a plain file of the user's is opened, and only as it is judged: a pipe would wait for a
  // writer, a device never ends, and another user's file is not the user's own word (and one
  // of 0600 could not even be opened). What stands in the file's place is not read, and so is
  // not answered from: the user is told what it is and what to do.
  struct stat info {};
  OSErr result = itemStatusAt(where.descriptor(), name.c_str(), &info);
  if (result == fnfErr) return content;
  const auto refuseItem = [&](const struct stat& item) {
    if (S_ISDIR(item.st_mode))
      tell(FileContent::Refused, StrCat(kIsAFolder) + shown + kMoveItAway);
    else if (!S_ISREG(item.st_mode))
      tell(FileContent::Refused, StrCat(kNotAPlainFile) + shown + kMoveItAway);
    else if (item.st_uid != geteuid())
      tell(FileContent::Refused, notOwnFile(shown, path, item.st_uid));
    else
      return false;
    return true;
  };
  if (result == noErr && refuseItem(info)) return content;
  int fd = -1;
  if (result == noErr) result = openFileAt(where.descriptor(), name.c_str(), O_RDONLY, 0, &fd);
  // A file of the user's that stands but cannot be opened (mode 000) holds what the user
  // stored all the same: it is left as it is, and the user is told how to let it be read.
  if (result != noErr && result != fnfErr) {
    content.unopened = true;
    if (result == permErr)
      tell(FileContent::Refused, StrCat(kCannotOpen) + shown + u"; Permission Error: chmod u+r " +
                                     ucstringFromUTF8String(shellWord(path)) +
                                     u", or move it away");
    else
      tell(FileContent::Refused, StrCat(kCannotOpen) + shown + u"; MacError: " +
                                     RyxFileRef::ucstringFromMacError(result) + kMoveItAway);
    return content;
  }
  // What was opened may have been put there since the look.
  struct stat opened_info {};
  if (result == noErr && fstat(fd, &opened_info) != 0) result = ioErr;
  if (result == noErr && refuseItem(opened_info)) {
    close(fd);
    return content;
  }
  std::string bytes;
  if (result == noErr) result = readFileContent(fd, &bytes);
  if (fd >= 0) close(fd);
  ucstring readError;
  if (result != noErr) {
    readError = StrCat(u"Could not Open File for Reading: ") + shown + u"; MacError: " +
                RyxFileRef::ucstringFromMacError(result);
  } else {
    content.firstLineNotUTF8 = firstLineNotUTF8(bytes);
    RyxByteStream stream(std::move(bytes));
    readError = stringlistLoadFromStream(&content.lines, &stream, false, false,
                                         RyxStreamCharacterSetUTF8);
  }
  if (!readError.empty()) {
    // What a failed read gave is not the file.
    content.lines.clear();
    content.firstLineNotUTF8 = 0;
    tell(FileContent::Unreadable, StrCat(kCouldNotRead) + readError);
    return content;
  }
  content.kind = FileContent::Lines;
  return content;
}

bool PluginPrefs::takeContent(const FileContent& content, const char* context) {
  unreadable_.clear();
  unreadableRefused_ = false;
  unreadableUnopened_ = false;
  keptAs_.clear();
  unreadablePath_ = content.path;
  if (content.kind == FileContent::Unreadable || content.kind == FileContent::Refused) {
    // The set stays as it was.
    unreadable_ = content.reason;
    unreadableRefused_ = content.kind == FileContent::Refused;
    unreadableUnopened_ = content.unopened;
    return false;
  }
  if (content.kind == FileContent::Missing || content.lines.empty()) return false;
  mutableSystemPrefs().mutableVariableArray().clear();
  changedNames_.clear();
  const ucstring error = parseContent(content, &mutableSystemPrefs());
  if (!error.empty()) {
    unreadable_ = StrCat(kParseError) + error;
    debugLine(__LINE__, StrCat(ucstringFromUTF8CStr(context)) + kErrorParsing + error);
  }
  return true;
}

ucstring PluginPrefs::parseContent(const FileContent& content, RyxVariableArray* into) {
  if (content.firstLineNotUTF8 == 0) return into->parseVariables(content.lines, true, false, true);
  // A line the file cannot give back is taken as a value cut off: what comes before it is
  // read, and the file is kept beside by the next save (which writes what was read).
  const std::size_t before = std::min(content.firstLineNotUTF8 - 1, content.lines.size());
  const ucstringlist lines(content.lines.begin(),
                           content.lines.begin() + static_cast<std::ptrdiff_t>(before));
  ucstring error = lines.empty() ? ucstring() : into->parseVariables(lines, true, false, true);
  if (error.empty())
    error = StrCat(kNotUTF8) + ucstringFromUTF8String(std::to_string(content.firstLineNotUTF8));
  return error;
}

bool PluginPrefs::readPrefsFile(RyxFileRef& file, const char* context) {
  return takeContent(readPrefsContent(file, context), context);
}

void PluginPrefs::noteChanged(const ucstring& name) {
  const ucstring key = stringNormalize(name);
  for (const ucstring& changed : changedNames_)
    if (changed == key) return;
  changedNames_.push_back(key);
}

void PluginPrefs::noteDebugSwitchSet(DebugSwitch which) {
  switch (which) {
    case DebugSwitch::DebugMode:
      switchesSet_.debugMode = true;
      break;
    case DebugSwitch::ExtraDebugInfo:
      switchesSet_.extraDebugInfo = true;
      break;
    case DebugSwitch::UseSystemLog:
      switchesSet_.useSystemLog = true;
      break;
  }
}

bool PluginPrefs::isPasswordName(const ucstring& name) {
  return stringUpperCase(name).find(u"PASSWORD"_uc) != ucstring::npos;
}

void PluginPrefs::noteFileSeen(FileContent::Kind kind, const ucstringlist& lines) {
  seen_ = kind;
  seenLines_ = lines;
  seenSwitches_ = currentDebugSwitches();
  // The switches now stand as the file does, or the file as they do.
  switchesSet_ = DebugSwitches();
}

PluginPrefs::DebugSwitches PluginPrefs::currentDebugSwitches() {
  return DebugSwitches{debugMode() == DebugModeTypeOn, extraDebugInfo(), useSystemLog()};
}

void PluginPrefs::takeOtherProcessesChanges(const ClosedFolder& folder) {
  // An object that never looked at the file writes its set as a whole.
  if (!seen_) return;
  RyxFileRef file = systemPathRef();
  FileContent now;
  if (findPrefsItem(&file)) now = readPrefsContent(file, "PluginPrefs::save", &folder);
  const bool unchanged =
      now.kind == *seen_ && (now.kind != FileContent::Lines || now.lines == seenLines_);
  if (unchanged) return;

  // A file that cannot be read whole now is kept beside by the save, which writes this
  // object's set as it does for any unreadable file.
  const auto unreadable = [this, &now](const ucstring& reason) {
    unreadable_ = reason;
    unreadableRefused_ = now.kind == FileContent::Refused;
    unreadableUnopened_ = now.unopened;
    unreadablePath_ = now.path;
    keptAs_.clear();
  };
  if (now.kind == FileContent::Unreadable || now.kind == FileContent::Refused)
    return unreadable(now.reason);
  RyxVariableArray disk;
  if (now.kind == FileContent::Lines) {
    const ucstring error = parseContent(now, &disk);
    if (!error.empty()) {
      debugLine(__LINE__, StrCat(u"PluginPrefs::save") + kErrorParsing + error);
      return unreadable(StrCat(kParseError) + error);
    }
  }

  // The file this object could not read has been replaced since: nothing of it is left to keep.
  if (*seen_ != FileContent::Unreadable && *seen_ != FileContent::Refused) {
    unreadable_.clear();
    keptAs_.clear();
  }
  // What was refused has been put right since, and has just been read.
  if (*seen_ == FileContent::Refused) {
    unreadable_.clear();
    unreadableRefused_ = false;
    unreadableUnopened_ = false;
  }

  // This object's own changes on top of the file.
  for (const ucstring& name : changedNames_) {
    RyxVariableList::const_iterator mine;
    if (!systemPrefs().variableWithName(name, mine)) {
      disk.removeVariable(name);
      continue;
    }
    RyxVariableList::iterator theirs;
    if (disk.mutableVariableWithName(name, theirs))
      *theirs = *mine;
    else
      disk.addVariable(*mine, true);
  }
  mutableSystemPrefs() = std::move(disk);

  // A debug switch that the user set here, or that changed here, since this process last read
  // or wrote the file is this process's; any other is the file's, applied as a load applies
  // it, and the save then writes it back as it is. A set switch counts whatever its value: a
  // switch turned back to what this process last saw is the user's word all the same.
  const DebugSwitches current = currentDebugSwitches();
  const auto fileDecides = [this](const ucstring& key, bool now, bool seen, bool set) {
    return !set && now == seen && isOn(localPrefs(), systemPrefs(), key) != now;
  };
  if (fileDecides(kDebugModeKey, current.debugMode, seenSwitches_.debugMode,
                   switchesSet_.debugMode))
    switchDebugMode(!current.debugMode);
  if (fileDecides(kExtraDebugInfoKey, current.extraDebugInfo, seenSwitches_.extraDebugInfo,
                   switchesSet_.extraDebugInfo))
    setExtraDebugInfo(!current.extraDebugInfo);
  if (fileDecides(kUseSystemLogKey, current.useSystemLog, seenSwitches_.useSystemLog,
                   switchesSet_.useSystemLog))
    setUseSystemLog(!current.useSystemLog);
}

ucstring PluginPrefs::keepUnreadableFile(const ClosedFolder& folder) {
  ClosedFolder where = folder.duplicate();
  std::string name = ucstringToUTF8String(kPrefsFileName);
  const ucstring path = ucstringFromUTF8String(folder.path() + "/" + name);
  const auto failed = [&path](const ucstring& reason) -> ucstring {
    return StrCat(kCouldNotKeep) + path + u"; " + reason;
  };
  const auto macFailed = [&path](OSErr result) -> ucstring {
    return StrCat(kCouldNotKeep) + path + u"; MacError: " + RyxFileRef::ucstringFromMacError(result);
  };
  const ucstring refusal = where.followLinks(&name, nullptr);
  if (!refusal.empty()) return failed(refusal);
  struct stat info {};
  OSErr result = itemStatusAt(where.descriptor(), name.c_str(), &info);
  // Nothing there, or nothing a save would replace.
  if (result == fnfErr || (result == noErr && !S_ISREG(info.st_mode))) return ucstring();
  if (result != noErr) return macFailed(result);

  for (int number = 1; number < 100; ++number) {
    ucstring kept = StrCat(kPrefsFileName) + kUnreadableSuffix;
    if (number > 1) kept += StrCat(u" ") + ucstringFromUTF8String(std::to_string(number));
    const std::string keptName = ucstringToUTF8String(kept);
    // A second name of the same file: nothing has to be read, so a file that cannot be read
    // is kept whole all the same. Where the file system gives no second name (FAT and exFAT
    // volumes, some network shares), a copy of its bytes is kept instead.
    result = linkItemAt(where.descriptor(), name.c_str(), folder.descriptor(), keptName.c_str());
    if (result != noErr && result != dupFNErr) {
      int fd = -1;
      result = openFileAt(where.descriptor(), name.c_str(), O_RDONLY, 0, &fd);
      if (result == noErr) {
        result = copyItemExclusivelyAt(fd, folder.descriptor(), keptName.c_str(),
                                       ryxFileMode(kPrivate, false));
        close(fd);
      }
    }
    if (result == dupFNErr) continue;
    if (result != noErr) break;
    keptAs_ = kept;
    return ucstring();
  }
  return macFailed(result);
}

bool PluginPrefs::load(bool force) {
  RyxDateTime reference = baseReferenceDate();
  const DiskFacts* facts = nullptr;
  bool due = true;
  if (takeDueAnswer_) {
    takeDueAnswer_ = false;
    reference = dueReference_;
    facts = dueFacts_;
  } else {
    due = needToLoad(force, &reference, &facts);
  }
  if (!due && !force) return true;

  // What needToLoad just saw is what is there; only a forced load inside the 60 seconds has
  // not looked yet.
  if (!facts) facts = &lookAtDisk(false);
  if (!facts->folderFound || !facts->fileFound) {
    // What was refused or could not be read has gone with the file.
    takeContent(FileContent(), "PluginPrefs::load");
    noteFileSeen(FileContent::Missing, ucstringlist());
    return false;
  }
  RyxFileRef file = facts->file;
  const FileContent content = readPrefsContent(file, "PluginPrefs::load");
  takeContent(content, "PluginPrefs::load");

  switchDebugMode(isOn(localPrefs(), systemPrefs(), kDebugModeKey));
  setExtraDebugInfo(isOn(localPrefs(), systemPrefs(), kExtraDebugInfoKey));
  setUseSystemLog(isOn(localPrefs(), systemPrefs(), kUseSystemLogKey));

  noteFileSeen(content.kind, content.lines);
  mutableLoadTime() = reference;
  setLastCheckTime(reference.seconds());
  return true;
}

ucstring PluginPrefs::save() {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "PluginPrefs::save");
  if (!generateSystemPath(true)) {
    const ucstring error = systemPathRefusal().empty()
                               ? StrCat(kNoPrefsFolder)
                               : StrCat(kCouldNotSave) + systemPathRefusal();
    if (debug) debug->output(__LINE__, error);
    return error;
  }
  // Nothing of the save, its lock included, goes into a folder that another user may change:
  // the folders are judged once, and every step is then taken within the last one as it was
  // judged, whatever is put in its place or in the place of one above it meanwhile.
  ClosedFolder folder;
  const ucstring refusal = openPrefsFolder(systemPathRef(), &folder);
  if (!refusal.empty()) {
    const ucstring error = StrCat(kCouldNotSave) + refusal;
    if (debug) debug->output(__LINE__, error);
    return error;
  }
  if (foldersJudgedHook) foldersJudgedHook();
  // Held from the look at the file to its replacement, so that no other process saves in
  // between.
  SaveLock lock;
  const ucstring lockError = lock.take(folder);
  if (!lockError.empty()) {
    const ucstring error = StrCat(kCouldNotSave) + lockError;
    if (debug) debug->output(__LINE__, error);
    return error;
  }
  takeOtherProcessesChanges(folder);

  const struct {
    const ucstring& key;
    bool on;
  } switches[] = {{kDebugModeKey, debugMode() == DebugModeTypeOn},
                  {kExtraDebugInfoKey, extraDebugInfo()},
                  {kUseSystemLogKey, useSystemLog()}};
  for (const auto& setting : switches) {
    if (setting.on) {
      RyxVariableList::iterator entry;
      if (findEntry(mutableLocalPrefs(), mutableSystemPrefs(), setting.key, &entry))
        makeString(*entry, u"On"_uc);
      else
        mutableSystemPrefs().addVariable(stringVariable(setting.key, u"On"_uc), true);
    } else {
      mutableLocalPrefs().removeVariable(setting.key);
      mutableSystemPrefs().removeVariable(setting.key);
    }
  }

  ucstringlist lines;
  systemPrefs().copyVariablesToList(&lines, true, false);
  RyxFileRef file = systemPathRef();
  file.addItem(kPrefsFileName);
  saveNotice_.clear();
  ucstring error;
  const bool replacesUnreadable = !unreadable_.empty() && posixPathOf(file) == unreadablePath_;
  // A file of the user's that could not be opened, and still cannot, is neither kept beside
  // nor replaced; the replacement refuses whatever else was refused itself.
  if (replacesUnreadable && unreadableUnopened_)
    error = unreadable_;
  else if (replacesUnreadable && !unreadableRefused_ && keptAs_.empty())
    error = keepUnreadableFile(folder);
  const std::string name = ucstringToUTF8String(kPrefsFileName);
  struct stat there {};
  if (!error.empty()) {
    // Not kept, so not replaced.
  } else if (stringlistIsBlank(lines)) {
    if (itemStatusAt(folder.descriptor(), name.c_str(), &there) == noErr) {
      const OSErr removed = removeItemAt(folder.descriptor(), name.c_str());
      if (removed != noErr)
        error = StrCat(kCouldNotDelete) + ucstringFromUTF8String(folder.path() + "/" + name) +
                u"; MacError: " + RyxFileRef::ucstringFromMacError(removed);
    }
  } else {
    error = saveListReplacingFileIn(lines, folder, kPrefsFileName, StringLineEndingTypeCR,
                                    RyxStreamCharacterSetUTF8, true, kPrivate);
  }
  if (!error.empty()) {
    error = StrCat(kCouldNotSave) + error;
    if (debug) debug->output(__LINE__, error);
  } else {
    if (replacesUnreadable) {
      if (!keptAs_.empty())
        saveNotice_ = StrCat(u"The Prefs File could not be read (") + unreadable_ +
                      u"), so it was kept as \"" + keptAs_ + u"\" before it was replaced.";
      unreadable_.clear();
      unreadableRefused_ = false;
      unreadableUnopened_ = false;
      keptAs_.clear();
    }
    changedNames_.clear();
    if (stringlistIsBlank(lines))
      noteFileSeen(FileContent::Missing, ucstringlist());
    else
      noteFileSeen(FileContent::Lines, lines);
  }

  // The file's own date, so that a save does not cause a reload.
  mutableLoadTime() = file.modificationDate();
  setLastCheckTime(loadTime().seconds());
  return error;
}

void PluginPrefs::setFoldersJudgedHookForTesting(void (*hook)()) { foldersJudgedHook = hook; }

ucstring PluginPrefs::notReadReason() const {
  if (!unreadableRefused_ || unreadable_.empty()) return ucstring();
  return StrCat(kNotRead) + unreadable_;
}

ucstring PluginPrefs::checkPrefName(const ucstring& name) {
  static const RyxVariableArray noVariables;
  bool storable = name.find(u'=') == ucstring::npos && name.find(unichar(0x0D)) == ucstring::npos &&
                  name.find(unichar(0x0A)) == ucstring::npos;
  storable = storable && noVariables.variableNameIsValid(stringTrim(name), false).empty();
  if (storable) return ucstring();
  return StrCat(kInvalidName) + name;
}

ucstring PluginPrefs::setStringPref(const ucstring& name, const ucstring& value) {
  ucstring error = checkPrefName(name);
  if (!error.empty()) return error;
  noteChanged(name);
  RyxVariableList::iterator entry;
  if (mutableSystemPrefs().mutableVariableWithName(name, entry)) {
    makeString(*entry, value);
    return ucstring();
  }
  mutableSystemPrefs().addStringVariable(name, value, true);
  return ucstring();
}

ucstring PluginPrefs::setListPref(const ucstring& name, const ucstring& value) {
  ucstring error = checkPrefName(name);
  if (!error.empty()) return error;
  noteChanged(name);
  RyxVariableList::iterator entry;
  if (mutableSystemPrefs().mutableVariableWithName(name, entry)) {
    entry->clear(false);
    entry->setType(RyxVariableTypeList);
    stringlistAppendLines(&entry->mutableListValue(), value);
    return ucstring();
  }
  mutableSystemPrefs().addListVariable(name, value, true);
  return ucstring();
}

ucstring PluginPrefs::setBooleanPref(const ucstring& name, bool value) {
  ucstring error = checkPrefName(name);
  if (!error.empty()) return error;
  noteChanged(name);
  RyxVariableList::iterator entry;
  if (mutableSystemPrefs().mutableVariableWithName(name, entry)) {
    entry->clear(false);
    entry->setType(RyxVariableTypeInteger);
    entry->_setIntegerValue(value ? 1 : 0);
    return ucstring();
  }
  mutableSystemPrefs().addIntegerVariable(name, value ? 1L : 0L, true);
  return ucstring();
}

bool PluginPrefs::prefExists(const ucstring& name) const {
  RyxVariableList::const_iterator entry;
  return systemPrefs().variableWithName(name, entry);
}

RyxVariable PluginPrefs::pref(const ucstring& name, const RyxVariable& defaultValue) const {
  RyxVariableList::const_iterator entry;
  if (systemPrefs().variableWithName(name, entry)) return *entry;
  return defaultValue;
}

bool PluginPrefs::booleanPref(const ucstring& name, bool defaultValue) const {
  RyxVariableList::const_iterator entry;
  if (systemPrefs().variableWithName(name, entry)) return entry->variableAsBoolean();
  return defaultValue;
}

PluginPrefs::Snapshot PluginPrefs::snapshot() const {
  return Snapshot{localPrefs(), systemPrefs(), changedNames_, switchesSet_};
}

void PluginPrefs::restore(const Snapshot& snapshot) {
  mutableLocalPrefs() = snapshot.localPrefs;
  mutableSystemPrefs() = snapshot.systemPrefs;
  changedNames_ = snapshot.changedNames;
  switchesSet_ = snapshot.switchesSet;
}

bool PluginPrefs::getSystemPrefsPath(RyxFileRef* out, bool keepVersion) {
  if (!out || !generateSystemPath(true)) return false;
  *out = systemPathRef();
  if (!keepVersion) out->removeLastItem();
  return true;
}

// ---- PluginPrefsEx -------------------------------------------------------------------------

PluginPrefsEx::PluginPrefsEx() {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "PluginPrefsEx Constructor");
}

PluginPrefsEx::~PluginPrefsEx() = default;

ucstring& PluginPrefsEx::mutableImportedVersion() { return importedVersion_; }
const ucstring& PluginPrefsEx::importedVersion() const { return importedVersion_; }

const PluginPrefsEx::ImportFacts& PluginPrefsEx::lookForImport() {
  // The listing is repeated only when a watched folder changed since the last one.
  if (importFacts_ && importFacts_->generation == watchGeneration())
    return *importFacts_;

  ImportFacts facts;
  facts.generation = watchGeneration();
  importFacts_ = facts;
  // The folder search stops early when a folder is missing, and what it leaves is then not
  // the version folder: only a product folder is ever listed.
  RyxFileRefEx product;
  product.mutablePathList() = systemPathRef().pathList();
  product.setDefined(systemPathRef().defined());
  if (!lastItemIs(product, kVersionFolder)) return *importFacts_;
  product.removeLastItem();
  if (!lastItemIs(product, kProductFolder) && !lastItemIs(product, kOldProductFolder))
    return *importFacts_;
  ucstringlist names;
  product.listItems(&names, RyxFileRefPathStyleInternal);

  ucstring kept;
  double keptValue = 0;
  for (const ucstring& name : names) {
    if (name == kVersionFolder || !stringIsNumeric(name, true, true, false)) continue;
    const double value = stringToDouble(name);
    if (value <= keptValue || value >= kCurrentVersion) continue;
    if (!product.dirExists(&name)) continue;
    kept = name;
    keptValue = value;
  }
  if (kept.empty()) return *importFacts_;

  RyxFileRef file = product;
  file.addItem(kept);
  // The older folder is watched before it is looked into, so that a file put there later
  // is seen; where it cannot be watched, nothing found here is kept.
  if (!watchFolder(file)) importFacts_->generation = 0;
  importFacts_->version = kept;
  importFacts_->fileFound = findPrefsFile(&file);
  importFacts_->file = file;
  return *importFacts_;
}

bool PluginPrefsEx::load(bool force) {
  const DiskFacts* facts = nullptr;
  const bool foundBefore = foundSystemPrefsLastTime();
  const bool due = needToLoad(force, nullptr, &facts);
  if (!due && !force) return false;
  // What was seen a moment ago answers the base load. Where the check found the file due,
  // asking again would give the same answer, unless it found the file gone: then the second
  // question no longer sees a file that went, and is asked.
  struct BaseLoadAnswers {
    PluginPrefsEx& prefs;
    ~BaseLoadAnswers() {
      prefs.reuseLook_ = false;
      prefs.takeDueAnswer_ = false;
    }
  };
  bool loaded = false;
  {
    const BaseLoadAnswers answers{*this};
    reuseLook_ = facts != nullptr;
    takeDueAnswer_ = due && !force && facts && !(foundBefore && !foundSystemPrefsLastTime());
    loaded = PluginPrefs::load(force);
  }
  if (loaded) return true;

  mutableImportedVersion().clear();
  const ImportFacts& found = lookForImport();
  if (!found.fileFound) return false;
  RyxFileRef file = found.file;
  readPrefsFile(file, "PluginPrefsEx::load");
  mutableImportedVersion() = found.version;
  importFacts_.reset();

  save();
  return true;
}

ucstring PluginPrefsEx::save() {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "PluginPrefsEx::save");
  return PluginPrefs::save();
}

ucstring PluginPrefsEx::setPasswordPref(const ucstring& name, const ucstring& value) {
  ucstring error = checkPrefName(name);
  if (!error.empty()) return error;
  noteChanged(name);
  const ucstring scrambled = widenBytes(encryptPassword(ucstringToUTF8String(value)));
  RyxVariableList::iterator entry;
  if (findEntry(mutableLocalPrefs(), mutableSystemPrefs(), name, &entry))
    makeString(*entry, scrambled);
  else
    mutableSystemPrefs().addVariable(stringVariable(name, scrambled), true);
  return ucstring();
}

ucstring PluginPrefsEx::passwordPref(const ucstring& name, const ucstring& defaultValue) const {
  RyxVariableList::const_iterator entry;
  if (!findEntry(localPrefs(), systemPrefs(), name, &entry)) return defaultValue;
  return ucstringFromUTF8String(decryptPassword(narrowUnits(entry->variableAsString())), true);
}

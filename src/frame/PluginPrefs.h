// PluginPrefs: the plug-in's user preferences, a set of named variables kept in memory and in
// one text file; PluginPrefsEx, the one object the system makes, adds the import from an
// older version's folder and scrambled passwords.
//
// The file is "Ryx Tavrel Prefs" in the user's Preferences folder under "Ryx", "Ryx Tavrel"
// (or the older "Ryx_Tavrel" where only that one exists) and "2.1"; a file named
// "Ryx_Tavrel Prefs" is read when the new name is missing. It is UTF-8 with a byte-order mark,
// one name=value line per preference, lines separated by CR: strings in double quotes with
// '\', '"' and ';' escaped and line breaks as "<CR>", lists as their lines joined by "<CR>",
// integers in decimal. Reading takes any byte-order mark (or none) and CR, LF or CR LF. A line
// holding bytes that UTF-8 cannot give back (a Latin-1 byte written by hand) counts as a value
// cut off there: what comes before it is read, and the file is not read whole.
//
// A file that cannot be read whole is never overwritten: see unreadableReason.
//
// The file is read and written only where no one else can swap it: every folder from the
// Preferences folder down to "2.1" is judged closed to others (ClosedFolder.h: the
// Preferences folder may be the superuser's, the others must be this user's; group write is
// harmless where the group is private to the user), each opened by descriptor relative to the
// one above, and the file is then read, locked, written and renamed relative to the last one.
// A folder that fails is not read from or written into, and the refusal names it and what to
// do ("chmod go-w", or moving it away). A file is read only when it is a plain file of this
// user's; one that is not (another user's or the superuser's, a folder or a pipe at its
// name), or one that cannot be opened (mode 000), is left unread, neither kept beside nor
// replaced, and unreadableReason and notReadReason say why and what to do. A
// second name of the file, as a backup that hard-links the home gives every file, does not
// keep it unread: only the user or the superuser can put a name into folders closed to
// others, and the save's rename leaves the other name with what the file held.
//
// The file holds passwords scrambled in a way that takes no key to undo, so the folders and
// the file that the preferences make are their owner's alone (0700 and 0600); a folder or file
// that is there already keeps its permissions, and a save that replaces the file gives the new
// one the old one's.
//
// Keys: "DebugMode", "ExtraDebugInfo", "UseSystemLog" ("On" or absent: load applies them to
// the debug log, save writes them from it), "AddHelp" (read with the default true), and any
// name set through Configure.
//
// Reloading: load(false) looks at the disk only when the current time is at least 60 seconds
// past lastCheckTime (the file's date at the last load or save), and reads the file only when
// its date is later than loadTime. A file that vanished empties the set at the next check.
// Every function call asks, so a look costs little: where the kernel can watch the folders
// (mac/FolderWatch.h), what the last look found is kept until something in them changes, and
// asking costs no file-system call; elsewhere a look is a few status calls, once per load.
//
// The get and set operations change only the set in memory; whoever changes a preference
// calls save. The object has no lock: every user holds the plug-in configuration lock around
// load, get, set and save.
//
// Several processes of one user (two copies of the host, or the host and a runtime) share the
// file. A save takes the lock file ".Ryx Tavrel Prefs.lock" beside it (an advisory lock that
// the kernel gives back when its holder ends, however it ends), waiting up to 10 seconds for
// another process's save to finish. Under the lock it reads the file, whatever the 60-second
// rule says; when that is no longer what this object last read or wrote, the set becomes the
// file's with this object's own changes on top: the entries its set operations touched since
// then, and each debug switch that the user set here (noteDebugSwitchSet) or that changed in
// this process since then. The other debug switches are the file's, and are applied as a load
// applies them. Then it writes and releases the lock. So no save drops what another process
// saved after this one read the file. (An object that has never read the file writes its set
// as a whole.)
//
// Usage:
//   prefs->load(false);
//   bool addHelp = prefs->booleanPref(u"AddHelp"_uc, true);
//   if (prefs->setStringPref(name, value).empty()) error = prefs->save();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dates/RyxDateTime.h"
#include "core/files/ClosedFolder.h"
#include "core/files/RyxFileRef.h"
#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"

struct FolderWatch;

class PluginPrefs {
 public:
  // loadTime 2000-01-01 00:00:00, lastCheckTime 0, everything else empty or false.
  PluginPrefs();
  PluginPrefs(const PluginPrefs&) = delete;
  PluginPrefs& operator=(const PluginPrefs&) = delete;

  // A second set consulted before systemPrefs for the debug keys and passwords; nothing
  // fills it from a file.
  virtual RyxVariableArray& mutableLocalPrefs();
  virtual const RyxVariableArray& localPrefs() const;
  // The preferences: the content of the file.
  virtual RyxVariableArray& mutableSystemPrefs();
  virtual const RyxVariableArray& systemPrefs() const;
  virtual ucstring& mutableLocalPath();
  virtual const ucstring& localPath() const;
  // The internal path text of the preferences folder once found.
  virtual ucstring& mutableSystemPath();
  virtual const ucstring& systemPath() const;
  virtual RyxFileRef& mutableLocalPathRef();
  virtual const RyxFileRef& localPathRef() const;
  // The preferences folder, as the last folder search left it.
  virtual RyxFileRef& mutableSystemPathRef();
  virtual const RyxFileRef& systemPathRef() const;
  // The date the set was last loaded from or saved to.
  virtual RyxDateTime& mutableLoadTime();
  virtual const RyxDateTime& loadTime() const;
  // loadTime's whole local seconds since 1970.
  virtual void setLastCheckTime(std::uint32_t lastCheckTime);
  virtual std::uint32_t lastCheckTime() const;
  virtual void setFoundLocalPrefsLastTime(bool found);
  virtual bool foundLocalPrefsLastTime() const;
  // The file was there at the last disk check.
  virtual void setFoundSystemPrefsLastTime(bool found);
  virtual bool foundSystemPrefsLastTime() const;
  virtual ~PluginPrefs();

  // Reads the file again when it changed, or always with `force`, and applies the debug
  // keys. True when nothing was due or the file was read (also when it could not be parsed,
  // which only the debug log tells); false when no folder or file was found.
  virtual bool load(bool force);
  // Writes the set, with the three debug keys taken from the debug log's settings, into the
  // file, creating the folders; a set without lines deletes the file instead. The file is
  // replaced as a whole or not at all: on failure the old file stays and the error text comes
  // back ("Could not Save Prefs: " + the reason, such as "Timed out waiting for another
  // process to save the Prefs: " + the lock file's path); empty on success. What another
  // process saved meanwhile is kept (see above).
  virtual ucstring save();

  // Finds, and with `create` makes, the preferences folder; true when it exists.
  bool generateSystemPath(bool create);
  // Appends the file's name to `*folder` when either file name exists there.
  bool findPrefsFile(RyxFileRef* folder);
  // findPrefsFile, where a folder at the file's name counts as found: it stands in the way of
  // every save, so it is found to be refused.
  bool findPrefsItem(RyxFileRef* folder);
  // Whether load has to read the file; `*reference` (may be null) receives the date the
  // load would record.
  bool needToLoad(bool force, RyxDateTime* reference);

  // Set an entry of that name in systemPrefs (its name kept) or append a new one. The value is
  // stored unchanged in an existing entry; a new one takes it as addStringVariable,
  // addListVariable or addIntegerVariable do. A name the file could not give back (one
  // holding '=', a line break, or one of $ ; ' " { }) is refused with
  // "Invalid Preference Name: " + the name, and nothing changes; empty text otherwise.
  ucstring setStringPref(const ucstring& name, const ucstring& value);
  // The entry becomes a list of the value's lines (split at CR, LF and CR LF).
  ucstring setListPref(const ucstring& name, const ucstring& value);
  // The entry becomes the integer 0 or 1.
  ucstring setBooleanPref(const ucstring& name, bool value);

  bool prefExists(const ucstring& name) const;
  // A copy of the entry, else of `defaultValue`.
  RyxVariable pref(const ucstring& name, const RyxVariable& defaultValue) const;
  // The entry's truth, else `defaultValue`.
  bool booleanPref(const ucstring& name, bool defaultValue) const;

  // Points `*out` at the preferences folder, made when missing: the "2.1" folder with
  // `keepVersion`, else the product folder that holds it. False for a null `out` or when the
  // folder cannot be had.
  bool getSystemPrefsPath(RyxFileRef* out, bool keepVersion);

  // Empty text when `name` can be stored and read back, else the refusal above.
  static ucstring checkPrefName(const ucstring& name);

  // Opens the folder `folder` by descriptor, judging every folder from the Preferences folder
  // down to it (from the root when it lies elsewhere), and with `create` making each one below
  // the Preferences folder that is missing, for its owner alone, within the one judged above
  // it. Empty text when open; else "The Prefs Folder is refused: " (another user's, or open to
  // others) or "Could not Open the Prefs Folder: " and the refusal, which says why. Whatever is
  // written where the preferences are goes only into a folder opened so.
  static ucstring openPrefsFolder(const RyxFileRef& folder, ClosedFolder* out,
                                  bool create = false);
  // Why the last generateSystemPath that was to make folders could not, where the way to them
  // was refused as another user's or open to others: the refusal. Empty otherwise.
  const ucstring& systemPathRefusal() const { return systemPathRefusal_; }

  // The debug log's switches that a save writes from the log's settings.
  enum class DebugSwitch { DebugMode, ExtraDebugInfo, UseSystemLog };
  // Notes that the user set the switch in this process (Configure's SET, the dialog's OK):
  // the next save writes it as it stands then, whatever another process saved meanwhile, as
  // it writes a preference set here. A switch set to the value it had is still the user's.
  void noteDebugSwitchSet(DebugSwitch which);

  // Whether a preference of that name holds a password: its name contains "PASSWORD" in any
  // letter case. Its value is stored scrambled and never written to a log readable.
  static bool isPasswordName(const ucstring& name);

 private:
  // The debug log's three switches.
  struct DebugSwitches {
    bool debugMode = false;
    bool extraDebugInfo = false;
    bool useSystemLog = false;
  };

 public:
  // What a failed save can be undone to: both sets and the changes not yet saved.
  struct Snapshot {
    RyxVariableArray localPrefs;
    RyxVariableArray systemPrefs;
    std::vector<ucstring> changedNames;
    DebugSwitches switchesSet;
  };
  Snapshot snapshot() const;
  void restore(const Snapshot& snapshot);

  // Why the file last found could not be read whole (it could not be opened or read, or it
  // parsed only part-way); empty when it could. Such a file is never
  // overwritten: the first save that replaces it keeps it first beside it under the name
  // "Ryx Tavrel Prefs.unreadable" (or with " 2", " 3"... when that name is taken, which is
  // never overwritten): as a second name of the file, or where the file system has none, as a
  // copy of its bytes (its owner's alone). Only when neither can be had does the save fail.
  // A file or folder that was refused (another user's or the superuser's, open to others, no
  // plain file, or a file that cannot be opened) is not read either, and this says why; such a
  // file is not kept by a save, nor replaced.
  const ucstring& unreadableReason() const { return unreadable_; }
  // "The Prefs File was not read: " + why, when the file or a folder on its way was refused
  // at the last look (as unreadableReason says), with what to do; empty otherwise.
  // The set is then not the file's, so nothing should be answered from it or saved over it.
  ucstring notReadReason() const;
  // What the last save has to tell besides its error: that it kept an unreadable file, and
  // under which name. Empty otherwise.
  const ucstring& saveNotice() const { return saveNotice_; }

  // Called by save between the judging of the folders and the first step taken in them, so
  // that a test can put something else in their place there. Null: nothing is called.
  static void setFoldersJudgedHookForTesting(void (*hook)());

 protected:
  // Empties systemPrefs and parses the file's lines into it; `context` names the caller in
  // the debug line of a parse error. False when the file could not be read or held no line.
  bool readPrefsFile(RyxFileRef& file, const char* context);

  // Notes that the entry of that name was set or removed in memory: a save puts it on top of
  // what another process saved.
  void noteChanged(const ucstring& name);

  // What a look at the disk found: the preferences folder (generateSystemPath), the file in it
  // (findPrefsFile) and the file's date in whole local seconds.
  struct DiskFacts {
    bool folderFound = false;
    bool fileFound = false;
    RyxFileRef file;
    std::uint32_t fileSeconds = 0;
  };
  // The disk as it is now: the last look's facts while the watch says nothing changed, else a
  // new look (always with `create`, which may make the folders).
  const DiskFacts& lookAtDisk(bool create);
  // Adds a folder to the current watch; false when there is no watch or it cannot be added,
  // so that the caller does not keep what it found. The folder's contents must be looked at
  // only after it was added.
  bool watchFolder(const RyxFileRef& folder);
  // Counts the watches made, so that what was found under an older one is known to be stale.
  std::uint64_t watchGeneration() const { return watchGeneration_; }
  // Set while a load answers from the look its caller has just made.
  bool reuseLook_ = false;
  // What needToLoad last answered "due" with: the date a load records. A caller that was
  // just told so sets takeDueAnswer_, and the load then takes that answer instead of asking
  // again, which would give the same one.
  RyxDateTime dueReference_;
  const DiskFacts* dueFacts_ = nullptr;
  bool takeDueAnswer_ = false;

  // needToLoad, also handing out the facts it looked at (null when it did not look).
  bool needToLoad(bool force, RyxDateTime* reference, const DiskFacts** facts);

 private:
  void armWatch();
  // The look at a folder found before: the file's status by its path (the older name only
  // when the file is missing), the folder's own only when neither is there. False when the
  // folder has to be searched for again.
  bool quickLook(DiskFacts* facts);

  // Keeps the unreadable file at `file` beside it before a save replaces it; empty text on
  // success (also when nothing is there to keep).
  ucstring keepUnreadableFile(const ClosedFolder& folder);

  // What a read of the file found, without changing the object.
  // Refused: not read, as it is not this user's alone, lies where others can change it, or is
  // no plain file (a folder or pipe at its name).
  struct FileContent {
    enum Kind { Missing, Lines, Unreadable, Refused } kind = Missing;
    ucstringlist lines;
    // The first line holding bytes that UTF-8 cannot give back (from 1); 0: none.
    std::size_t firstLineNotUTF8 = 0;
    ucstring reason;   // why it could not be read
    bool unopened = false;  // Refused as a file of the user's that could not be opened
    std::string path;  // the file system's path of the file read
  };
  // Parses the lines read into `*into`; the parser's error, or that a line is not UTF-8, which
  // is taken as a parse error there.
  static ucstring parseContent(const FileContent& content, RyxVariableArray* into);
  // Reads the file `file` within `folder`, the folder that holds it opened by descriptor, or
  // when that is null, within that folder opened and judged now.
  FileContent readPrefsContent(RyxFileRef& file, const char* context,
                               const ClosedFolder* folder = nullptr) const;
  // readPrefsFile on what was read.
  bool takeContent(const FileContent& content, const char* context);
  // Under the save's lock: when the file is no longer what this object last read or wrote,
  // the set becomes the file's with this object's own changes on top.
  void takeOtherProcessesChanges(const ClosedFolder& folder);
  // Remembers the file as this object has just read or written it.
  void noteFileSeen(FileContent::Kind kind, const ucstringlist& lines);

  static DebugSwitches currentDebugSwitches();

  ucstring systemPathRefusal_;
  ucstring unreadable_;
  bool unreadableRefused_ = false;  // unreadable_ tells of a refusal: nothing to keep
  bool unreadableUnopened_ = false;  // the refused file could not be opened: never to replace
  std::string unreadablePath_;  // the file system's path of the file that could not be read
  ucstring keptAs_;             // the name it was kept under, once kept
  ucstring saveNotice_;
  std::optional<DiskFacts> facts_;
  // The file system's path of the folder found for systemPath `folderPathFor_`.
  std::string folderPath_;
  ucstring folderPathFor_;
  FolderWatch* watch_ = nullptr;
  bool watchBroken_ = false;  // the last arming failed part-way: every look goes to the disk
  // The file is a link, whose target can change where no watch sees it: every look goes to
  // the disk while it is one.
  bool fileIsLink_ = false;
  int looksWithoutWatch_ = 0;
  std::uint64_t watchGeneration_ = 0;
  // The file as this object last read or wrote it (none before it first looked), the
  // debug switches as they were then, the names of the entries set since and the switches
  // the user set since.
  std::optional<FileContent::Kind> seen_;
  ucstringlist seenLines_;
  DebugSwitches seenSwitches_;
  std::vector<ucstring> changedNames_;
  DebugSwitches switchesSet_;
  RyxVariableArray localPrefs_;
  RyxVariableArray systemPrefs_;
  ucstring localPath_;
  ucstring systemPath_;
  RyxFileRef localPathRef_;
  RyxFileRef systemPathRef_;
  RyxDateTime loadTime_;
  std::uint32_t lastCheckTime_ = 0;
  bool foundLocalPrefsLastTime_ = false;
  bool foundSystemPrefsLastTime_ = false;
};

class PluginPrefsEx : public PluginPrefs {
 public:
  PluginPrefsEx();
  ~PluginPrefsEx() override;

  // As PluginPrefs::load; when the current folder holds no file, the file of the newest
  // older version folder ("2.0" before "1.0"; anything at or above "2.1" never) is read into
  // the set and saved at once as the current file, and importedVersion names that folder.
  // The import looks only into the product folder, never elsewhere. False also when nothing
  // was due without force.
  bool load(bool force) override;
  ucstring save() override;

  // The folder name of the last import; emptied whenever an import is tried.
  virtual ucstring& mutableImportedVersion();
  virtual const ucstring& importedVersion() const;

  // Stores the value scrambled, in an entry of that name in localPrefs, else in systemPrefs,
  // else in a new entry of systemPrefs. The value's UTF-8 bytes are scrambled, so ASCII text
  // is stored exactly as the scrambling gives it and any other text comes back unchanged too.
  // Refuses the names setStringPref refuses.
  ucstring setPasswordPref(const ucstring& name, const ucstring& value);
  // The unscrambled value, or `defaultValue` when the name is not there.
  ucstring passwordPref(const ucstring& name, const ucstring& defaultValue) const;

 private:
  // What an import look found under one watch: the older folder's file, if any.
  struct ImportFacts {
    std::uint64_t generation = 0;
    bool fileFound = false;
    ucstring version;
    RyxFileRef file;
  };
  const ImportFacts& lookForImport();

  ucstring importedVersion_;
  std::optional<ImportFacts> importFacts_;
};

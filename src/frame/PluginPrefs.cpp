#include "frame/PluginPrefs.h"

#include <memory>
#include <string>

#include "core/log/DebugLog.h"
#include "core/variables/PasswordScramble.h"
#include "core/files/RyxStream.h"
#include "core/text/StringConcatenator.h"
#include "core/files/StringListFile.h"
#include "core/text/StringUtilities.h"
#include "frame/SafeFileSave.h"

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

// A file date at the last check within this many seconds spares the disk.
constexpr std::uint32_t kCheckIntervalSeconds = 60;

void debugLine(unsigned line, const ucstring& message) {
  if (debugMode()) debugOutput(__FILE__, line, message, 0);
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

bool lastItemIs(const RyxFileRef& ref, const ucstring& name) {
  return !ref.pathList().empty() && ref.getLastItem(RyxFileRefPathStyleInternal) == name;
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

}  // namespace

// ---- PluginPrefs ---------------------------------------------------------------------------

PluginPrefs::PluginPrefs() {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "PluginPrefs Constructor");
  loadTime_.encodeDateTime({2000, 1, 1, 0, 0, 0, 0});
}

PluginPrefs::~PluginPrefs() = default;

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
  RyxFileRef& folder = mutableSystemPathRef();
  ucstring& path = mutableSystemPath();
  if (!path.empty()) {
    if (path != folder.pathAsString(RyxFileRefPathStyleInternal, true)) folder.parsePath(path);
    if (folder.dirExists()) return true;
    path.clear();
    folder = RyxFileRef();
  }

  if (!folder.setToSystemFolder(RyxFileRefSystemFolderPreferences)) return false;
  folder.addItem(kCompanyFolder);
  if (!folder.dirExists() && !(create && folder.createDir())) return false;

  if (folder.dirExists(&kProductFolder)) {
    folder.addItem(kProductFolder);
  } else if (folder.dirExists(&kOldProductFolder)) {
    folder.addItem(kOldProductFolder);
  } else {
    if (!create) return false;
    folder.addItem(kProductFolder);
    if (!folder.createDir()) return false;
  }

  folder.addItem(kVersionFolder);
  if (!folder.dirExists() && !(create && folder.createDir())) return false;

  if (!folder.dirExists()) return false;
  path = folder.pathAsString(RyxFileRefPathStyleInternal, true);
  return true;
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

bool PluginPrefs::needToLoad(bool force, RyxDateTime* reference) {
  const RyxDateTime now;
  if (now.seconds() < static_cast<std::uint32_t>(lastCheckTime() + kCheckIntervalSeconds)) {
    debugLine(__LINE__, ucstring(StrCat(kNoLoadTooSoon)));
    if (reference) *reference = now;
    return false;
  }

  RyxDateTime date;
  date.encodeDateTime({2000, 1, 2, 0, 0, 0, 0});
  if (generateSystemPath(force)) {
    RyxFileRef file = systemPathRef();
    if (findPrefsFile(&file)) {
      const std::uint32_t modified = file.modificationDate().seconds();
      if (modified > date.seconds()) date.setSeconds(modified);
      setFoundSystemPrefsLastTime(true);
    } else if (foundSystemPrefsLastTime()) {
      // The file has gone since the last check.
      date = now;
      setFoundSystemPrefsLastTime(false);
      mutableSystemPrefs().mutableVariableArray().clear();
    }
  }

  const bool due = loadTime().seconds() < date.seconds();
  if (!due) debugLine(__LINE__, ucstring(StrCat(kNoLoadUnchanged)));
  if (reference) *reference = date;
  return due;
}

bool PluginPrefs::readPrefsFile(RyxFileRef& file, const char* context) {
  ucstringlist lines;
  // An unreadable file counts as read: the set stays as it was.
  stringlistLoadFromFile(&lines, file, RyxStreamCharacterSetUTF8);
  if (lines.empty()) return false;
  mutableSystemPrefs().mutableVariableArray().clear();
  const ucstring error = mutableSystemPrefs().parseVariables(lines, true, false, true);
  if (!error.empty())
    debugLine(__LINE__, StrCat(ucstringFromUTF8CStr(context)) + kErrorParsing + error);
  return true;
}

bool PluginPrefs::load(bool force) {
  RyxDateTime reference;
  const bool due = needToLoad(force, &reference);
  if (!due && !force) return true;

  if (!generateSystemPath(false)) return false;
  RyxFileRef file = systemPathRef();
  if (!findPrefsFile(&file)) return false;
  readPrefsFile(file, "PluginPrefs::load");

  const auto isOn = [this](const ucstring& key) {
    RyxVariableList::const_iterator entry;
    return findEntry(localPrefs(), systemPrefs(), key, &entry) && entry->variableAsBoolean();
  };
  if (isOn(kDebugModeKey))
    setDebugMode(DebugModeTypeOn, kProductFolder, u"2.1.0"_uc, u"5.4.4.1"_uc);
  else
    setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
  setExtraDebugInfo(isOn(kExtraDebugInfoKey));
  setUseSystemLog(isOn(kUseSystemLogKey));

  mutableLoadTime() = reference;
  setLastCheckTime(reference.seconds());
  return true;
}

ucstring PluginPrefs::save() {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "PluginPrefs::save");
  if (!generateSystemPath(true)) {
    const ucstring error = StrCat(kNoPrefsFolder);
    if (debug) debug->output(__LINE__, error);
    return error;
  }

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
  ucstring error;
  if (stringlistIsBlank(lines)) {
    if (file.fileExists() && !file.removeFile()) error = file.errorString();
  } else {
    error =
        saveListReplacingFile(lines, file, StringLineEndingTypeCR, RyxStreamCharacterSetUTF8, true);
  }
  if (!error.empty()) {
    error = StrCat(kCouldNotSave) + error;
    if (debug) debug->output(__LINE__, error);
  }

  // The file's own date, so that a save does not cause a reload.
  mutableLoadTime() = file.modificationDate();
  setLastCheckTime(loadTime().seconds());
  return error;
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

bool PluginPrefsEx::load(bool force) {
  if (!needToLoad(force, nullptr) && !force) return false;
  if (PluginPrefs::load(force)) return true;

  mutableImportedVersion().clear();
  // The folder search stops early when a folder is missing, and what it leaves is then not
  // the version folder: only a product folder is ever listed.
  RyxFileRefEx product;
  product.mutablePathList() = systemPathRef().pathList();
  product.setDefined(systemPathRef().defined());
  if (!lastItemIs(product, kVersionFolder)) return false;
  product.removeLastItem();
  if (!lastItemIs(product, kProductFolder) && !lastItemIs(product, kOldProductFolder)) return false;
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
  if (kept.empty()) return false;

  RyxFileRef file = product;
  file.addItem(kept);
  if (!findPrefsFile(&file)) return false;
  readPrefsFile(file, "PluginPrefsEx::load");
  mutableImportedVersion() = kept;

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

// What RyxFileRef needs of the operating system's view of the disk: the mounted volumes and
// the boot volume's name (cached in the core configuration), the home folder, native
// references, the POSIX and host text forms, and the existence test.
#include "core/files/RyxFileRef.h"

#include <memory>
#include <optional>

#include "core/log/DebugLog.h"
#include "core/threads/CoreConfig.h"
#include "core/threads/RyxLock.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

using namespace ryx_internal;

namespace {

void trace(unsigned line, const ucstring& text) {
  if (debugTracing()) debugOutput(__FILE__, line, text, 0);
}

ucstring yesNo(bool value) { return value ? u"Yes"_uc : u"No"_uc; }

// How long a volume list or boot volume name is reused, in seconds.
constexpr long kVolumeCacheSeconds = 15;
constexpr int kConfigLockMilliseconds = 30000;

// Releases the core configuration lock when it goes out of scope.
class ConfigLockHold {
 public:
  ConfigLockHold() = default;
  ConfigLockHold(const ConfigLockHold&) = delete;
  ConfigLockHold& operator=(const ConfigLockHold&) = delete;
  ~ConfigLockHold() { unlockRyxConfigLock(); }
};

ucstring fromUTF8(const std::string& text) { return ucstringFromUTF8String(text); }

// A path from the operating system with its escapes made, so that decoding it restores it.
ucstring escapedNativePath(const ucstring& path) {
  ucstring escaped = path;
  escapeNativeName(&escaped);
  return escaped;
}

// The boot volume's name from the operating system: the volume holding the system folder,
// else the default volume.
ucstring lookUpRootVolumeName() {
  FSRef current;
  if (FSFindFolder(kOnAppropriateDisk, kSystemFolderType, true, &current) == noErr) {
    // Each parent path is shorter than its child, so the walk ends.
    for (;;) {
      FSCatalogInfo info;
      std::string name;
      FSRef parent;
      if (FSGetCatalogInfo(&current, &info, &name, &parent) != noErr) break;
      if (info.parentDirID == fsRtParID) return fromUTF8(name);
      current = parent;
    }
  }
  for (ItemCount index = 1;; ++index) {
    std::string name;
    std::uint16_t flags = 0;
    if (FSGetVolumeInfo(index, &name, &flags, nullptr) != noErr) break;
    if (flags & kFSVolFlagDefaultVolumeMask) return fromUTF8(name);
  }
  return ucstring();
}

// The mounted volumes as lines, the boot line first; `found` counts the volumes.
ucstringlist enumerateVolumes(const ucstring& bootLine, std::size_t* found) {
  ucstringlist lines;
  lines.push_back(bootLine);
  *found = 0;
  for (ItemCount index = 1;; ++index) {
    std::string name;
    FSRef root;
    const OSErr result = FSGetVolumeInfo(index, &name, nullptr, &root);
    if (result == nsvErr) break;
    if (result != noErr) continue;
    std::string path;
    if (FSRefMakePath(&root, &path) != noErr) path.clear();
    if (!path.empty() && path.back() == '/') path.pop_back();
    lines.push_back(StrCat(fromUTF8(name)) + u'=' + fromUTF8(path));
    ++*found;
  }
  return lines;
}

// The reference's items with the home folder's items in place of "~" and every ".." taking
// the item before it, so a home-folder path may lead above the home folder.
ucstringlist resolvedHomeItems(const RyxFileRef& ref) {
  ucstringlist work;
  ref.getUserPath(&work);
  ucstringlist resolved;
  resolved.reserve(work.size() + ref.pathList().size());
  auto walk = [&resolved](const ucstring& item) {
    if (item == u".."_uc) {
      if (!resolved.empty()) resolved.pop_back();
    } else if (!isHomeRoot(item)) {
      resolved.push_back(item);
    }
  };
  for (const ucstring& item : work) walk(item);
  for (const ucstring& item : ref.pathList()) walk(item);
  return resolved;
}

// The line of the volume that the item names: the volume's name in its item form equals it.
const ucstring* findVolume(const ucstringlist& volumes, const ucstring& item) {
  for (const ucstring& line : volumes)
    if (escapedVolumeName(stringName(line, u'=')) == item) return &line;
  return nullptr;
}

ucstring posixVolumePath(const ucstringlist& items, const ucstringlist& volumes,
                         bool includeLast) {
  const std::size_t count = items.size();
  const std::size_t end = includeLast || count == 0 ? count : count - 1;
  ucstring text;
  auto writeItems = [&](std::size_t from) {
    for (std::size_t i = from; i < end; ++i) {
      text.push_back(u'/');
      text += items[i];
    }
  };
  if (volumes.empty()) {
    writeItems(0);
    return text;
  }
  const bool rooted = count > 0 && isVolumesRoot(items[0]);
  const std::size_t volume = rooted ? 1 : 0;
  if (volume >= count) return text;
  if (const ucstring* line = findVolume(volumes, items[volume])) {
    text = escapedNativePath(stringValue(*line, u'='));
  } else if (rooted) {
    // A volume that is no longer mounted would be mounted under /Volumes; the path stays
    // absolute so that nothing lands relative to the working folder.
    text = StrCat(u"/Volumes/") + items[volume];
  } else {
    // A list without a root names folders from the root of the boot volume.
    writeItems(0);
    return text;
  }
  writeItems(volume + 1);
  return text;
}

ucstring hostVolumePath(const ucstringlist& considered, const ucstringlist& volumes) {
  ucstring text;
  std::size_t from = 0;
  if (!volumes.empty() && !considered.empty() && isVolumesRoot(considered[0])) {
    if (considered.size() == 1) return text;
    from = 1;
  }
  // Every volume, the boot volume and any other alike, is written by its name: the parser
  // reads a first item back as the volume of that name.
  for (std::size_t i = from; i < considered.size(); ++i) {
    text.push_back(u'/');
    text += considered[i];
  }
  return text;
}

}  // namespace

std::size_t RyxFileRef::volumeNames(ucstringlist* list) {
  const RyxDateTime now;
  const ucstring bootLine = StrCat(rootVolumeName()) + u'=';
  const bool cached = ryxMultiThreaded();
  std::optional<ConfigLockHold> hold;
  RyxVariableList::iterator names;
  if (cached) {
    const ucstring lockError = lockRyxConfigLock(kConfigLockMilliseconds);
    if (!lockError.empty()) {
      trace(__LINE__, StrCat(u"Could not get Ryx Config Lock: ") + lockError);
      return 0;
    }
    hold.emplace();
    RyxVariableList::iterator timeout;
    ucstring error = getMutableRyxConfigVar(u"VolNames"_uc, &names);
    if (!error.empty()) {
      trace(__LINE__, StrCat(u"Could not get volNames Config Var: ") + error);
      return 0;
    }
    error = getMutableRyxConfigVar(u"VolNamesTimeout"_uc, &timeout);
    if (!error.empty()) {
      trace(__LINE__, StrCat(u"Could not get volNamesTimeout Config Var: ") + error);
      return 0;
    }
    const long seconds = static_cast<long>(now.seconds());
    if (seconds < timeout->integerValue() && !names->listValue().empty()) {
      if (list) *list = names->listValue();
      return names->listValue().size();
    }
    timeout->clear(false);
    timeout->setType(RyxVariableTypeInteger);
    timeout->_setIntegerValue(seconds + kVolumeCacheSeconds);
  }
  std::size_t found = 0;
  ucstringlist lines = enumerateVolumes(bootLine, &found);
  if (cached) {
    names->clear(false);
    names->setType(RyxVariableTypeList);
    names->mutableListValue() = lines;
  }
  if (list) *list = std::move(lines);
  return found;
}

ucstring RyxFileRef::rootVolumeName() {
  const RyxDateTime now;
  if (!ryxMultiThreaded()) return lookUpRootVolumeName();
  const ucstring lockError = lockRyxConfigLock(kConfigLockMilliseconds);
  if (!lockError.empty()) {
    trace(__LINE__, StrCat(u"Could not get Ryx Config Lock: ") + lockError);
    return ucstring();
  }
  ConfigLockHold hold;
  RyxVariableList::iterator name;
  RyxVariableList::iterator timeout;
  ucstring error = getMutableRyxConfigVar(u"RootVolName"_uc, &name);
  if (!error.empty()) {
    trace(__LINE__, StrCat(u"Could not get RootVolName Config Var: ") + error);
    return ucstring();
  }
  error = getMutableRyxConfigVar(u"RootVolNameTimeout"_uc, &timeout);
  if (!error.empty()) {
    trace(__LINE__, StrCat(u"Could not get RootVolNameTimeout Config Var: ") + error);
    name->clear(false);
    name->setType(RyxVariableTypeString);
    return ucstring();
  }
  const long seconds = static_cast<long>(now.seconds());
  ucstring result;
  if (seconds < timeout->integerValue() && !name->stringValue().empty()) {
    result = name->stringValue();
  } else {
    timeout->clear(false);
    timeout->setType(RyxVariableTypeInteger);
    timeout->_setIntegerValue(seconds + kVolumeCacheSeconds);
    result = lookUpRootVolumeName();
  }
  name->clear(false);
  name->setType(RyxVariableTypeString);
  name->mutableStringValue() = result;
  return result;
}

void RyxFileRef::getUserPath(ucstringlist* list) const {
  if (!list) return;
  list->clear();
  FSRef home;
  if (FSFindFolder(kUserDomain, kCurrentUserFolderType, false, &home) != noErr) return;
  parseFSRef(home, list);
}

void RyxFileRef::parseFSRef(const FSRef& ref, ucstringlist* list) const {
  if (!list) return;
  const std::unique_ptr<FunctionDebug> debug =
      debugScope(__FILE__, __LINE__, "RyxFileRef::parseFSRef");
  list->clear();
  std::string nativePath;
  if (FSRefMakePath(&ref, &nativePath) != noErr || nativePath.empty()) {
    if (debug) debug->output(__LINE__, std::string("Could not create URL from FSRef."));
    return;
  }
  if (debug) debug->output(__LINE__, "Passed in path is \"" + nativePath + "\"");
  ucstring path = escapedNativePath(fromUTF8(nativePath));
  ucstringlist volumes;
  if (volumeNames(&volumes) == 0) {
    if (debug) debug->output(__LINE__, std::string("Could not get Volume Names."));
    return;
  }

  if (!path.empty() && path.front() == u'/') path.erase(0, 1);
  if (!path.empty() && path.back() == u'/') path.pop_back();
  if (path.empty()) {
    list->push_back(u"Volumes"_uc);
    list->push_back(escapedVolumeName(stringlistNameAtIndex(volumes, 0, u'=')));
    return;
  }
  ucstringlist pieces;
  stringlistSplitString(&pieces, path, u'/');
  for (ucstring& piece : pieces)
    if (!piece.empty()) list->push_back(std::move(piece));

  if (list->empty() || !isVolumesRoot(list->front())) {
    list->insert(list->begin(), escapedVolumeName(stringlistNameAtIndex(volumes, 0, u'=')));
    list->insert(list->begin(), u"Volumes"_uc);
    return;
  }
  if (list->size() < 2) return;
  // A volume mounted in a folder whose name differs from its own goes by its own name.
  const ucstring folder = StrCat(u"/Volumes/") + (*list)[1];
  for (const ucstring& line : volumes) {
    if (escapedNativePath(stringValue(line, u'=')) == folder) {
      (*list)[1] = escapedVolumeName(stringName(line, u'='));
      break;
    }
  }
}

bool RyxFileRef::set(const FSRef& ref) {
  mutableErrorString().clear();
  mutablePathList().clear();
  parseFSRef(ref, &mutablePathList());
  setDefined(true);
  return true;
}

ucstring RyxFileRef::pathAsString(RyxFileRefPathStyle style, bool includeLast) const {
  if (!defined()) return ucstring();
  ucstringlist volumes;
  // A failed list may still hold the boot line; without volumes every item is a folder.
  if (volumeNames(&volumes) == 0) volumes.clear();
  const ucstringlist& items = pathList();
  ucstring text;
  switch (style) {
    case RyxFileRefPathStyleInternal:
      return internalForm(*this, includeLast);

    case RyxFileRefPathStylePOSIX:
      if (items.empty()) return u"/"_uc;
      if (isNetworkRoot(items[0])) {
        text.push_back(u'/');
        if (items.size() > 1) text += items[1];
        const std::size_t end = includeLast ? items.size() : items.size() - 1;
        for (std::size_t i = 2; i < end; ++i) {
          text.push_back(u'/');
          text += items[i];
        }
      } else if (isHomeRoot(items[0])) {
        text = posixVolumePath(resolvedHomeItems(*this), volumes, includeLast);
      } else {
        text = posixVolumePath(items, volumes, includeLast);
      }
      if (text.empty()) text.push_back(u'/');
      decodeSlashes(&text, RyxFileRefPathStylePOSIX);
      return text;

    case RyxFileRefPathStyleHost: {
      const bool home = !items.empty() && isHomeRoot(items[0]);
      ucstringlist considered = home ? resolvedHomeItems(*this) : items;
      if (!includeLast && !considered.empty()) considered.pop_back();
      if (considered.empty()) {
        // Nothing to write.
      } else if (isNetworkRoot(considered[0])) {
        for (std::size_t i = 1; i < considered.size(); ++i) {
          text.push_back(u'/');
          text += considered[i];
        }
      } else {
        text = hostVolumePath(considered, volumes);
      }
      if (text.empty()) text.push_back(u'/');
      if (!protocol().empty()) text = StrCat(protocol()) + u':' + text;
      decodeSlashes(&text, RyxFileRefPathStyleHost);
      return text;
    }

    case RyxFileRefPathStyleWindows:
      trace(__LINE__, u"RyxFileRef::pathAsString: Cannot return Windows style paths on Mac."_uc);
      return ucstring();

    default:
      return ucstring();
  }
}

bool RyxFileRef::isValid(bool* isDir, bool* isFile, bool) const {
  bool folder = false;
  bool file = false;
  bool valid = false;
  if (defined()) {
    const std::string path = ucstringToUTF8String(pathAsString(RyxFileRefPathStylePOSIX, true));
    if (debugTracing())
      debugOutput(__FILE__, __LINE__, "RyxFileRef::isValid: Checking Full Path: " + path, 0);
    Boolean isDirectory = 0;
    if (FSPathMakeRef(path.c_str(), nullptr, &isDirectory) == noErr) {
      valid = true;
      folder = isDirectory != 0;
      file = !folder;
    } else {
      const std::size_t slash = path.rfind('/');
      if (slash == 0) {
        valid = true;
      } else if (slash != std::string::npos) {
        const std::string parent = path.substr(0, slash);
        Boolean parentIsDirectory = 0;
        valid = FSPathMakeRef(parent.c_str(), nullptr, &parentIsDirectory) == noErr &&
                parentIsDirectory != 0;
      }
    }
  }
  if (isDir) *isDir = folder;
  if (isFile) *isFile = file;
  if (debugTracing())
    trace(__LINE__, StrCat(u"RyxFileRef::isValid: Parent: ") + yesNo(valid) + u"; IsDir: " +
                        yesNo(folder) + u"; IsFile: " + yesNo(file));
  return valid;
}

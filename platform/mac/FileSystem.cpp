// The folder is on the include path of its users, not of itself.
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Seconds from 1904-01-01 to 1970-01-01, both UTC.
constexpr std::int64_t kSecondsFrom1904To1970 = 2082844800;
// The File Manager's name buffer holds 255 UTF-16 units.
constexpr std::size_t kMaxNameUnits = 255;

struct Injection {
  int error = 0;
  unsigned skip = 0;
  unsigned fail = 0;
};

struct State {
  std::mutex mutex;
  std::string root;  // empty: the real root
  bool customVolumes = false;
  std::vector<FileSystemVolume> volumes;
  std::map<FileSystemCall, Injection> injections;
};

State& state() {
  static State instance;
  return instance;
}

std::vector<FileSystemVolume> defaultVolumes() {
  return {{"Macintosh HD", "/", kFSVolFlagDefaultVolumeMask}};
}

std::vector<FileSystemVolume> currentVolumes() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.customVolumes ? s.volumes : defaultVolumes();
}

std::atomic<unsigned long> gCallCount{0};

// The errno to answer instead of running the call, or 0 to run it. Every call passes here
// once, so this is also where calls are counted.
int injectedError(FileSystemCall call) {
  gCallCount.fetch_add(1, std::memory_order_relaxed);
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  auto it = s.injections.find(call);
  if (it == s.injections.end()) return 0;
  Injection& injection = it->second;
  if (injection.skip > 0) {
    --injection.skip;
    return 0;
  }
  const int error = injection.error;
  if (--injection.fail == 0) s.injections.erase(it);
  return error;
}

// `path` without empty and "." pieces, ".." taking the piece before it (never above "/"), and
// without a trailing '/'. The path must be absolute.
std::string canonicalPath(const std::string& path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string piece = path.substr(start, end - start);
    if (piece == "..") {
      if (!pieces.empty()) pieces.pop_back();
    } else if (!piece.empty() && piece != ".") {
      pieces.push_back(std::move(piece));
    }
    start = end + 1;
  }
  if (pieces.empty()) return "/";
  std::string result;
  for (const std::string& piece : pieces) {
    result += '/';
    result += piece;
  }
  return result;
}

std::string hostPath(const std::string& canonical) {
  State& s = state();
  std::string root;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    root = s.root;
  }
  if (root.empty()) return canonical;
  return canonical == "/" ? root + "/" : root + canonical;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// UTF-16 units of UTF-8 text: four-byte sequences take two, every other lead byte one.
std::size_t utf16Length(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

OSErr checkName(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return paramErr;
  if (utf16Length(name) > kMaxNameUnits) return paramErr;
  return noErr;
}

OSErr statFolder(const FSRef* ref, std::string* host) {
  if (!ref || ref->path.empty()) return paramErr;
  *host = hostPath(ref->path);
  struct stat info {};
  if (stat(host->c_str(), &info) != 0) return fileSystemErrorFromErrno(errno);
  if (!S_ISDIR(info.st_mode)) return dirNFErr;
  return noErr;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// The folder of a standard folder type and whether the lookup may make it.
bool folderOfType(OSType type, std::string* path, bool* mayCreate) {
  *mayCreate = true;
  const std::string home = homeFolder();
  switch (type) {
    case kCurrentUserFolderType:
      *path = home;
      break;
    case kDesktopFolderType:
    case kSystemDesktopFolderType:
      *path = home + "/Desktop";
      break;
    case kDocumentsFolderType:
      *path = home + "/Documents";
      break;
    case kPreferencesFolderType:
      *path = home + "/Library/Preferences";
      break;
    case kApplicationSupportFolderType:
      *path = home + "/Library/Application Support";
      break;
    case kTrashFolderType:
      *path = home + "/.Trash";
      break;
    case kTemporaryFolderType:
      *path = "/tmp/TemporaryItems";
      break;
    case kChewableItemsFolderType:
      *path = "/tmp/Cleanup At Startup";
      break;
    case kSystemFolderType:
      *path = "/System/Library/CoreServices";
      *mayCreate = false;
      break;
    case kApplicationsFolderType:
      *path = "/Applications";
      *mayCreate = false;
      break;
    case kStartupFolderType:
      *path = "/Library/StartupItems";
      *mayCreate = false;
      break;
    default:
      return false;
  }
  return !path->empty() && (*path)[0] == '/';
}

// The permission bits a create hands over, when it hands any; `*mode` keeps the default
// otherwise.
OSErr creationMode(FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, mode_t* mode) {
  if (whichInfo == kFSCatInfoNone) return noErr;
  if (whichInfo != kFSCatInfoPermissions || !catalogInfo) return paramErr;
  *mode = catalogInfo->permissions.mode & 07777;
  return noErr;
}

// Makes a standard folder and its missing parents. The system makes a user's standard folders
// for that user alone (0700), so that no one else can read them or put things in them.
OSErr makeFolders(const std::string& canonical) {
  if (canonical == "/") return noErr;
  const std::string host = hostPath(canonical);
  struct stat info {};
  if (stat(host.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? noErr : dupFNErr;
  const std::size_t slash = canonical.rfind('/');
  const OSErr parent = makeFolders(slash == 0 ? "/" : canonical.substr(0, slash));
  if (parent != noErr) return parent;
  if (mkdir(host.c_str(), 0700) != 0 && errno != EEXIST) return fileSystemErrorFromErrno(errno);
  return noErr;
}

}  // namespace

struct FSIteratorStandIn {
  DIR* folder = nullptr;
};

OSErr fileSystemErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return noErr;
    case ENOENT:
    case ELOOP:
      return fnfErr;
    case ENOTDIR:
      return dirNFErr;
    case EEXIST:
      return dupFNErr;
    case ENOSPC:
    case EDQUOT:
      return dskFulErr;
    case EROFS:
      return wPrErr;
    case EACCES:
    case EPERM:
      return permErr;
    case EMFILE:
    case ENFILE:
      return tmfoErr;
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
      return fBsyErr;
    case EINVAL:
    case ENAMETOOLONG:
    case EISDIR:
      return paramErr;
    case ENXIO:
    case ENODEV:
      return nsDrvErr;
    case ESTALE:
    case ENOTCONN:
      return volGoneErr;
    case ENOMEM:
      return memFullErr;
    default:
      return ioErr;
  }
}

OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory) {
  if (!path || path[0] != '/') return paramErr;
  if (const int error = injectedError(FileSystemCall::PathMakeRef))
    return fileSystemErrorFromErrno(error);
  const std::string canonical = canonicalPath(path);
  struct stat info {};
  if (stat(hostPath(canonical).c_str(), &info) != 0) return fileSystemErrorFromErrno(errno);
  if (ref) ref->path = canonical;
  if (isDirectory) *isDirectory = S_ISDIR(info.st_mode) ? 1 : 0;
  return noErr;
}

OSErr FSRefMakePath(const FSRef* ref, std::string* path) {
  if (!ref || ref->path.empty() || !path) return paramErr;
  if (const int error = injectedError(FileSystemCall::RefMakePath))
    return fileSystemErrorFromErrno(error);
  *path = ref->path;
  return noErr;
}

OSErr FSFindFolder(short, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (const int error = injectedError(FileSystemCall::FindFolder))
    return fileSystemErrorFromErrno(error);
  std::string path;
  bool mayCreate = false;
  if (!folderOfType(folderType, &path, &mayCreate)) return fnfErr;
  const std::string canonical = canonicalPath(path);
  struct stat info {};
  if (stat(hostPath(canonical).c_str(), &info) != 0) {
    if (!createFolder || !mayCreate) return fnfErr;
    const OSErr made = makeFolders(canonical);
    if (made != noErr) return made;
  } else if (!S_ISDIR(info.st_mode)) {
    return dirNFErr;
  }
  if (foundRef) foundRef->path = canonical;
  return noErr;
}

OSErr FSGetVolumeInfo(ItemCount volumeIndex, std::string* volumeName, std::uint16_t* flags,
                      FSRef* rootDirectory) {
  if (const int error = injectedError(FileSystemCall::GetVolumeInfo))
    return fileSystemErrorFromErrno(error);
  FileSystemVolume volume;
  {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    const std::vector<FileSystemVolume> defaults = s.customVolumes ? std::vector<FileSystemVolume>()
                                                                    : defaultVolumes();
    const std::vector<FileSystemVolume>& volumes = s.customVolumes ? s.volumes : defaults;
    if (volumeIndex == 0 || volumeIndex > volumes.size()) return nsvErr;
    volume = volumes[volumeIndex - 1];
  }
  if (volumeName) *volumeName = volume.name;
  if (flags) *flags = volume.flags;
  if (rootDirectory) rootDirectory->path = canonicalPath(volume.mountPath);
  return noErr;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfo* info, std::string* name,
                       FSRef* parentRef) {
  if (!ref || ref->path.empty()) return paramErr;
  if (const int error = injectedError(FileSystemCall::GetCatalogInfo))
    return fileSystemErrorFromErrno(error);
  struct stat status {};
  if (stat(hostPath(ref->path).c_str(), &status) != 0) return fileSystemErrorFromErrno(errno);

  // The volume that holds the item is the one with the longest mount path above it.
  const std::vector<FileSystemVolume> volumes = currentVolumes();
  const FileSystemVolume* volume = nullptr;
  std::string volumeRoot;
  for (const FileSystemVolume& candidate : volumes) {
    const std::string mount = canonicalPath(candidate.mountPath);
    const bool holds = mount == "/" || ref->path == mount ||
                       ref->path.compare(0, mount.size() + 1, mount + "/") == 0;
    if (holds && (!volume || mount.size() > volumeRoot.size())) {
      volume = &candidate;
      volumeRoot = mount;
    }
  }

  const std::size_t slash = ref->path.rfind('/');
  const std::string parent = slash == 0 ? "/" : ref->path.substr(0, slash);
  const bool isVolumeRoot = volume && ref->path == volumeRoot;
  if (info) {
    if (isVolumeRoot) {
      info->parentDirID = fsRtParID;
    } else if (volume && parent == volumeRoot) {
      info->parentDirID = fsRtDirID;
    } else {
      struct stat parentStatus {};
      stat(hostPath(parent).c_str(), &parentStatus);
      // Folder ids below 16 are reserved by the File Manager.
      info->parentDirID = static_cast<std::uint32_t>(parentStatus.st_ino) | 0x10u;
    }
    std::int64_t seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec) +
                           kSecondsFrom1904To1970;
    if (seconds < 0) seconds = 0;
    info->contentModDate.highSeconds = static_cast<std::uint16_t>(seconds >> 32);
    info->contentModDate.lowSeconds = static_cast<std::uint32_t>(seconds);
    info->contentModDate.fraction =
        static_cast<std::uint16_t>((static_cast<std::uint64_t>(status.st_mtim.tv_nsec) << 16) /
                                   1000000000u);
    info->permissions.userID = status.st_uid;
    info->permissions.groupID = status.st_gid;
    info->permissions.mode = static_cast<std::uint16_t>(status.st_mode);
  }
  if (name) *name = isVolumeRoot ? volume->name : ref->path.substr(slash + 1);
  if (parentRef) parentRef->path = isVolumeRoot ? std::string() : parent;
  return noErr;
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, const std::string& name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo) {
  if (const OSErr bad = checkName(name)) return bad;
  mode_t mode = 0666;
  if (const OSErr bad = creationMode(whichInfo, catalogInfo, &mode)) return bad;
  std::string folder;
  if (const OSErr bad = statFolder(parentRef, &folder)) return bad;
  if (const int error = injectedError(FileSystemCall::CreateFile))
    return fileSystemErrorFromErrno(error);
  const int file = open(hostPath(joinPath(parentRef->path, name)).c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (file < 0) return fileSystemErrorFromErrno(errno);
  close(file);
  return noErr;
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, const std::string& name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo) {
  if (const OSErr bad = checkName(name)) return bad;
  mode_t mode = 0777;
  if (const OSErr bad = creationMode(whichInfo, catalogInfo, &mode)) return bad;
  std::string folder;
  if (const OSErr bad = statFolder(parentRef, &folder)) return bad;
  if (const int error = injectedError(FileSystemCall::CreateDirectory))
    return fileSystemErrorFromErrno(error);
  if (mkdir(hostPath(joinPath(parentRef->path, name)).c_str(), mode) != 0)
    return fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr FSDeleteObject(const FSRef* ref) {
  if (!ref || ref->path.empty()) return paramErr;
  if (const int error = injectedError(FileSystemCall::DeleteObject))
    return fileSystemErrorFromErrno(error);
  const std::string host = hostPath(ref->path);
  struct stat info {};
  if (lstat(host.c_str(), &info) != 0) return fileSystemErrorFromErrno(errno);
  const int result = S_ISDIR(info.st_mode) ? rmdir(host.c_str()) : unlink(host.c_str());
  if (result != 0) return fileSystemErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno);
  return noErr;
}

OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags flags, FSIterator* iterator) {
  if (!iterator || flags != kFSIterateFlat) return paramErr;
  *iterator = nullptr;
  std::string folder;
  if (const OSErr bad = statFolder(container, &folder)) return bad;
  if (const int error = injectedError(FileSystemCall::OpenIterator))
    return fileSystemErrorFromErrno(error);
  DIR* opened = opendir(folder.c_str());
  if (!opened) return fileSystemErrorFromErrno(errno);
  *iterator = new FSIteratorStandIn{opened};
  return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects,
                           ItemCount* actualObjects, std::string* names) {
  if (actualObjects) *actualObjects = 0;
  if (!iterator || !iterator->folder || !actualObjects || (maximumObjects > 0 && !names))
    return paramErr;
  if (const int error = injectedError(FileSystemCall::GetCatalogInfoBulk))
    return fileSystemErrorFromErrno(error);
  while (*actualObjects < maximumObjects) {
    errno = 0;
    const dirent* entry = readdir(iterator->folder);
    if (!entry) {
      if (errno != 0) return fileSystemErrorFromErrno(errno);
      return errFSNoMoreItems;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names[(*actualObjects)++] = name;
  }
  return noErr;
}

OSErr FSCloseIterator(FSIterator iterator) {
  if (!iterator) return noErr;
  if (iterator->folder) closedir(iterator->folder);
  delete iterator;
  return noErr;
}

void setFileSystemRootForTesting(const std::string& folder) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.root = folder;
  while (s.root.size() > 1 && s.root.back() == '/') s.root.pop_back();
  if (s.root == "/") s.root.clear();
}

std::string fileSystemHostPathForTesting(const std::string& path) {
  return hostPath(canonicalPath(path));
}

void setVolumesForTesting(const std::vector<FileSystemVolume>& volumes) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.customVolumes = true;
  s.volumes = volumes;
}

void resetVolumesForTesting() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.customVolumes = false;
  s.volumes.clear();
}

unsigned long fileSystemCallCountForTesting() {
  return gCallCount.load(std::memory_order_relaxed);
}

void injectFileSystemFailureForTesting(FileSystemCall call, int error, unsigned skipCalls,
                                       unsigned failCalls) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (failCalls == 0 || error == 0) {
    s.injections.erase(call);
    return;
  }
  s.injections[call] = Injection{error, skipCalls, failCalls};
}

void clearFileSystemFailuresForTesting() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.injections.clear();
}

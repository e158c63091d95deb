#include "mac/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mac/CallFaults.h"
#include "mac/SharedFile.h"

namespace {

CallFaults<FileReplaceCall>& faults() {
  static auto* instance = new CallFaults<FileReplaceCall>;
  return *instance;
}

int injectedError(FileReplaceCall call) { return faults().take(call); }

bool absolute(const char* path) { return path && path[0] == '/'; }

bool singleName(const char* name) {
  return name && *name && std::strchr(name, '/') == nullptr;
}

// An absolute link names a path of the whole machine; below the stand-in's root it becomes a
// path of the file system seen here. False when it lies outside that root.
bool belowRoot(std::string* target) {
  std::string root = fileSystemHostPathForTesting("/");
  while (!root.empty() && root.back() == '/') root.pop_back();
  if (root.empty()) return true;
  const auto below = [target](const std::string& folder) {
    if (target->compare(0, folder.size(), folder) != 0 ||
        (target->size() > folder.size() && (*target)[folder.size()] != '/'))
      return false;
    *target = target->size() == folder.size() ? "/" : target->substr(folder.size());
    return true;
  };
  if (below(root)) return true;
  // A path the system resolved names the root without the links on the way to it.
  char* resolved = realpath(root.c_str(), nullptr);
  const std::string physical = resolved ? resolved : "";
  std::free(resolved);
  return !physical.empty() && physical != root && below(physical);
}

// Bytes a write takes at most, as a file stream's buffer holds them.
constexpr std::size_t kWritePiece = 16384;

int writeAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    if (const int error = injectedError(FileReplaceCall::Write)) return error;
    const ssize_t written = ::write(fd, bytes + done, std::min(size - done, kWritePiece));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// Puts what `fd` holds on the disk itself, past the drive's cache where the system can; the
// errno of a failure, else 0.
int fullSync(int fd) {
#ifdef F_FULLFSYNC
  if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

OSErr syncItemToDisk(const char* path) {
  if (!absolute(path)) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Sync))
    return fileSystemErrorFromErrno(error);
  const int fd = open(fileSystemHostPathForTesting(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fileSystemErrorFromErrno(errno);
  const int error = fullSync(fd);
  close(fd);
  return fileSystemErrorFromErrno(error);
}

OSErr renameItemReplacing(const char* from, const char* to) {
  if (!absolute(from) || !absolute(to)) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Rename))
    return fileSystemErrorFromErrno(error);
  const std::string target = fileSystemHostPathForTesting(to);
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return paramErr;
  if (rename(fileSystemHostPathForTesting(from).c_str(), target.c_str()) != 0)
    return fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr itemKind(const char* path, ItemKind* kind) {
  if (!absolute(path) || !kind) return paramErr;
  struct stat info {};
  if (stat(fileSystemHostPathForTesting(path).c_str(), &info) != 0) {
    if (errno != ENOENT) return fileSystemErrorFromErrno(errno);
    *kind = ItemKind::Missing;
    return noErr;
  }
  *kind = S_ISREG(info.st_mode)   ? ItemKind::RegularFile
          : S_ISDIR(info.st_mode) ? ItemKind::Folder
                                  : ItemKind::Other;
  return noErr;
}

OSErr resolveSymbolicLinks(const char* path, std::string* resolved) {
  if (!absolute(path) || !resolved) return paramErr;
  std::string current = path;
  while (current.size() > 1 && current.back() == '/') current.pop_back();
  for (int hops = 0; hops < 32; ++hops) {
    struct stat info {};
    const std::string host = fileSystemHostPathForTesting(current);
    if (lstat(host.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *resolved = current;
      return noErr;
    }
    std::string target(static_cast<std::size_t>(info.st_size) + 256, '\0');
    const ssize_t length = readlink(host.c_str(), target.data(), target.size());
    if (length < 0) return fileSystemErrorFromErrno(errno);
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) return fileSystemErrorFromErrno(ENOENT);
    if (target.front() != '/') {
      target = current.substr(0, current.rfind('/') + 1) + target;
    } else if (!belowRoot(&target)) {
      return fileSystemErrorFromErrno(ENOENT);
    }
    current = target;
  }
  return fileSystemErrorFromErrno(ELOOP);
}

OSErr copyModeAndOwner(const char* from, const char* to) {
  if (!absolute(from) || !absolute(to)) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Mode)) return fileSystemErrorFromErrno(error);
  struct stat source {};
  struct stat target {};
  const std::string toHost = fileSystemHostPathForTesting(to);
  if (stat(fileSystemHostPathForTesting(from).c_str(), &source) != 0 ||
      stat(toHost.c_str(), &target) != 0)
    return fileSystemErrorFromErrno(errno);
  if ((source.st_uid != target.st_uid || source.st_gid != target.st_gid) &&
      chown(toHost.c_str(), source.st_uid, source.st_gid) != 0 && errno != EPERM)
    return fileSystemErrorFromErrno(errno);
  if (chmod(toHost.c_str(), source.st_mode & 07777) != 0) return fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr linkItem(const char* existing, const char* link) {
  if (!absolute(existing) || !absolute(link)) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Link)) return fileSystemErrorFromErrno(error);
  if (::link(fileSystemHostPathForTesting(existing).c_str(),
             fileSystemHostPathForTesting(link).c_str()) != 0)
    return errno == EEXIST ? OSErr(dupFNErr) : fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr copyItemExclusively(const char* existing, const char* copy, std::uint16_t mode) {
  if (!absolute(existing) || !absolute(copy)) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Copy)) return fileSystemErrorFromErrno(error);
  // Without blocking, so that a pipe put there meanwhile is refused rather than waited on.
  const int fd =
      open(fileSystemHostPathForTesting(existing).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fileSystemErrorFromErrno(errno);
  struct stat info {};
  int error = fstat(fd, &info) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(info.st_mode)) {
    close(fd);
    return paramErr;
  }
  std::string bytes;
  char buffer[65536];
  while (error == 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  if (error != 0) return fileSystemErrorFromErrno(error);
  return createItemWithContent(copy, bytes, mode);
}

OSErr openFolder(const char* path, int* fd) {
  if (!absolute(path) || !fd) return paramErr;
  *fd = open(fileSystemHostPathForTesting(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (*fd >= 0) return noErr;
  return errno == ENOTDIR ? OSErr(dirNFErr) : fileSystemErrorFromErrno(errno);
}

OSErr openFolderAt(int folder, const char* name, int* fd) {
  if (folder < 0 || !singleName(name) || !fd) return paramErr;
  *fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (*fd >= 0) return noErr;
  const int error = errno;
  struct stat info {};
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
    return paramErr;
  return error == ENOTDIR ? OSErr(dirNFErr) : fileSystemErrorFromErrno(error);
}

OSErr folderPathOf(int fd, std::string* path) {
  if (fd < 0 || !path) return paramErr;
  std::string text;
#ifdef F_GETPATH
  char buffer[PATH_MAX];
  if (fcntl(fd, F_GETPATH, buffer) != 0) return fileSystemErrorFromErrno(errno);
  text = buffer;
#else
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  text.assign(PATH_MAX, '\0');
  const ssize_t length = readlink(link.c_str(), text.data(), text.size());
  if (length < 0) return fileSystemErrorFromErrno(errno);
  text.resize(static_cast<std::size_t>(length));
#endif
  if (text.empty() || text.front() != '/' || !belowRoot(&text)) return fnfErr;
  *path = text;
  return noErr;
}

OSErr makeFolderAt(int folder, const char* name, std::uint16_t mode) {
  if (folder < 0 || !singleName(name)) return paramErr;
  if (mkdirat(folder, name, static_cast<mode_t>(mode)) != 0)
    return errno == EEXIST ? OSErr(dupFNErr) : fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr itemStatusAt(int folder, const char* name, struct stat* info) {
  if (folder < 0 || !singleName(name) || !info) return paramErr;
  if (fstatat(folder, name, info, AT_SYMLINK_NOFOLLOW) != 0) return fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr readLinkAt(int folder, const char* name, std::string* target) {
  if (folder < 0 || !singleName(name) || !target) return paramErr;
  struct stat info {};
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return fileSystemErrorFromErrno(errno);
  if (!S_ISLNK(info.st_mode)) return paramErr;
  std::string text(static_cast<std::size_t>(info.st_size) + 256, '\0');
  const ssize_t length = readlinkat(folder, name, text.data(), text.size());
  if (length < 0) return fileSystemErrorFromErrno(errno);
  text.resize(static_cast<std::size_t>(length));
  if (text.empty() || (text.front() == '/' && !belowRoot(&text)))
    return fileSystemErrorFromErrno(ENOENT);
  *target = text;
  return noErr;
}

OSErr openFileAt(int folder, const char* name, int flags, std::uint16_t mode, int* fd) {
  if (folder < 0 || !singleName(name) || !fd) return paramErr;
  *fd = -1;
  if (const int error =
          injectedError((flags & O_CREAT) != 0 ? FileReplaceCall::Create : FileReplaceCall::Open))
    return fileSystemErrorFromErrno(error);
  const int opened =
      openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  if (opened < 0) return errno == ELOOP ? OSErr(paramErr) : fileSystemErrorFromErrno(errno);
  // Only the open waits for nothing; reads and writes of a plain file never wait anyway.
  const int status = fcntl(opened, F_GETFL);
  if (status >= 0) fcntl(opened, F_SETFL, status & ~O_NONBLOCK);
  *fd = opened;
  return noErr;
}

OSErr readFileContent(int fd, std::string* bytes) {
  if (fd < 0 || !bytes) return paramErr;
  bytes->clear();
  char buffer[65536];
  for (;;) {
    if (const int error = injectedError(FileReplaceCall::Read)) return fileSystemErrorFromErrno(error);
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fileSystemErrorFromErrno(errno);
    if (got == 0) return noErr;
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
}

OSErr writeFileContent(int fd, const std::string& bytes) {
  if (fd < 0) return paramErr;
  return fileSystemErrorFromErrno(writeAll(fd, bytes.data(), bytes.size()));
}

OSErr syncDescriptorToDisk(int fd) {
  if (fd < 0) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Sync)) return fileSystemErrorFromErrno(error);
  return fileSystemErrorFromErrno(fullSync(fd));
}

OSErr renameItemAt(int folder, const char* from, const char* to) {
  if (folder < 0 || !singleName(from) || !singleName(to)) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Rename))
    return fileSystemErrorFromErrno(error);
  struct stat info {};
  if (fstatat(folder, to, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
    return paramErr;
  if (renameat(folder, from, folder, to) != 0) return fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr removeItemAt(int folder, const char* name) {
  if (folder < 0 || !singleName(name)) return paramErr;
  if (unlinkat(folder, name, 0) != 0) return fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr copyModeAndOwnerTo(const struct stat& from, int fd) {
  if (fd < 0) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Mode)) return fileSystemErrorFromErrno(error);
  struct stat target {};
  if (fstat(fd, &target) != 0) return fileSystemErrorFromErrno(errno);
  if ((from.st_uid != target.st_uid || from.st_gid != target.st_gid) &&
      fchown(fd, from.st_uid, from.st_gid) != 0 && errno != EPERM)
    return fileSystemErrorFromErrno(errno);
  if (fchmod(fd, from.st_mode & 07777) != 0) return fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr linkItemAt(int existingFolder, const char* existing, int linkFolder, const char* link) {
  if (existingFolder < 0 || linkFolder < 0 || !singleName(existing) || !singleName(link))
    return paramErr;
  if (const int error = injectedError(FileReplaceCall::Link)) return fileSystemErrorFromErrno(error);
  if (linkat(existingFolder, existing, linkFolder, link, 0) != 0)
    return errno == EEXIST ? OSErr(dupFNErr) : fileSystemErrorFromErrno(errno);
  return noErr;
}

OSErr copyItemExclusivelyAt(int existing, int folder, const char* copy, std::uint16_t mode) {
  if (existing < 0 || folder < 0 || !singleName(copy)) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Copy)) return fileSystemErrorFromErrno(error);
  struct stat info {};
  if (fstat(existing, &info) != 0) return fileSystemErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return paramErr;
  std::string bytes;
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t got = pread(existing, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fileSystemErrorFromErrno(errno);
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return createItemWithContentAt(folder, copy, bytes, mode);
}

void injectFileReplaceFailureForTesting(FileReplaceCall call, int error, unsigned skipCalls,
                                        unsigned failCalls) {
  faults().inject(call, error, skipCalls, failCalls);
}

void clearFileReplaceFailuresForTesting() {
  faults().clear();
}

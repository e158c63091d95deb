#include "mac/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

OSErr syncItemToDisk(const char* path) {
  if (!absolute(path)) return paramErr;
  if (const int error = injectedError(FileReplaceCall::Sync))
    return fileSystemErrorFromErrno(error);
  const int fd = open(fileSystemHostPathForTesting(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fileSystemErrorFromErrno(errno);
#ifdef F_FULLFSYNC
  int result = fcntl(fd, F_FULLFSYNC);
  if (result != 0) result = fsync(fd);
#else
  int result = fsync(fd);
#endif
  const int error = result == 0 ? 0 : errno;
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
    } else {
      // An absolute link names a path of the whole machine; below the stand-in's root it
      // becomes a path of the file system seen here.
      std::string root = fileSystemHostPathForTesting("/");
      while (!root.empty() && root.back() == '/') root.pop_back();
      if (!root.empty()) {
        if (target.compare(0, root.size(), root) != 0 ||
            (target.size() > root.size() && target[root.size()] != '/'))
          return fileSystemErrorFromErrno(ENOENT);
        target = target.size() == root.size() ? "/" : target.substr(root.size());
      }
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

void injectFileReplaceFailureForTesting(FileReplaceCall call, int error, unsigned skipCalls,
                                        unsigned failCalls) {
  faults().inject(call, error, skipCalls, failCalls);
}

void clearFileReplaceFailuresForTesting() {
  faults().clear();
}

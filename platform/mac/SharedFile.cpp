#include "mac/SharedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "mac/CallFaults.h"

namespace {

CallFaults<SharedFileCall>& faults() {
  static auto* instance = new CallFaults<SharedFileCall>;
  return *instance;
}

int injectedError(SharedFileCall call) { return faults().take(call); }

bool absolute(const char* path) { return path && path[0] == '/'; }

OSErr errorFromErrno(int error) {
  return error == EWOULDBLOCK ? OSErr(fBsyErr) : fileSystemErrorFromErrno(error);
}

// Writes all of `bytes` at the descriptor's position; one write unless the system takes less.
int writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// A name beside `path` that no other process or thread uses at the same time.
std::string passingName(const std::string& path) {
  static std::atomic<unsigned long> counter{0};
  const std::size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "." +
         std::to_string(static_cast<long>(getpid())) + "." + std::to_string(++counter) + ".new";
}

// Whether link(2) failed because the file system has no hard links (FAT and exFAT volumes,
// some network shares), not because of the names given.
bool noHardLinks(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EXDEV ||
         error == EMLINK;
}

// link(2): 0, or its errno.
int linkName(int folder, const std::string& existing, const std::string& target) {
  if (const int error = injectedError(SharedFileCall::Link)) return error;
  return linkat(folder, existing.c_str(), folder, target.c_str(), 0) == 0 ? 0 : errno;
}

// writeAll for the bytes of a new file, which a test can make fail.
int writeNewFile(int fd, const std::string& bytes) {
  if (const int error = injectedError(SharedFileCall::Write)) return error;
  return writeAll(fd, bytes);
}

// Makes the file at `target` in place, only when nothing is there, and writes the bytes at
// once: a file that another process made is never touched. A file whose bytes could not all
// be written is taken away again. 0, or the errno.
int createInPlace(int folder, const char* name, const std::string& bytes, mode_t mode) {
  const int fd =
      openat(folder, name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  const int error = writeNewFile(fd, bytes);
  close(fd);
  if (error != 0) unlinkat(folder, name, 0);
  return error;
}

// Opens the folder that holds the item at the absolute `path` (-1 with errno on failure) and
// answers the item's name.
std::string splitPath(const char* path, int* folder) {
  const std::string whole = path;
  const std::size_t slash = whole.rfind('/');
  const std::string holder = slash == 0 ? "/" : whole.substr(0, slash);
  *folder = open(fileSystemHostPathForTesting(holder).c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return whole.substr(slash + 1);
}

// Whether the file open as `fd`, found at `target` with two names, has as its other name the
// passing name under which createItemWithContent, here or in another process, is giving it its
// name right now: that name goes a moment later, and until then the file is still the new one.
// A passing name gone since the first look leaves the file with one name.
bool secondNameIsPassing(int fd, const std::string& target, const struct stat& file) {
  const std::size_t slash = target.rfind('/');
  const std::string folderPath = target.substr(0, slash + 1);
  const std::string prefix = "." + target.substr(slash + 1) + ".";
  const std::string suffix = ".new";
  bool found = false;
  if (DIR* folder = opendir(folderPath.c_str())) {
    while (const dirent* item = readdir(folder)) {
      const std::string name = item->d_name;
      if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix))
        continue;
      struct stat other {};
      if (fstatat(dirfd(folder), name.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
          other.st_dev == file.st_dev && other.st_ino == file.st_ino) {
        found = true;
        break;
      }
    }
    closedir(folder);
  }
  struct stat now {};
  return found || (fstat(fd, &now) == 0 && now.st_nlink == 1);
}

// Whether the file open as `fd` at `target` may take appended bytes: a plain file of this user's
// with no name but this one, so that nothing reaches a file that someone else can read or that
// stands elsewhere under a name of its own.
bool appendableFile(int fd, const std::string& target, const struct stat& file) {
  if (!S_ISREG(file.st_mode) || file.st_uid != geteuid()) return false;
  return file.st_nlink == 1 || (file.st_nlink == 2 && secondNameIsPassing(fd, target, file));
}

}  // namespace

OSErr tryLockItem(const char* path, int* handle) {
  if (!absolute(path) || !handle) return paramErr;
  *handle = -1;
  int folder = -1;
  const std::string name = splitPath(path, &folder);
  if (folder < 0) return fileSystemErrorFromErrno(errno);
  const OSErr result = tryLockItemAt(folder, name.c_str(), handle);
  close(folder);
  return result;
}

OSErr tryLockItemAt(int folder, const char* name, int* handle) {
  if (folder < 0 || !name || !*name || !handle) return paramErr;
  *handle = -1;
  if (const int error = injectedError(SharedFileCall::Lock)) return errorFromErrno(error);
  // A link at the name is refused, not followed, so that no file is made or opened where it
  // leads; without blocking, so that a pipe there is refused rather than waited on.
  const int fd =
      openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ELOOP ? OSErr(paramErr) : errorFromErrno(errno);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return paramErr;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    close(fd);
    return errorFromErrno(error);
  }
  *handle = fd;
  return noErr;
}

void unlockItem(int handle) {
  if (handle < 0) return;
  flock(handle, LOCK_UN);
  close(handle);
}

OSErr appendToItem(const char* path, const std::string& bytes) {
  if (!absolute(path)) return paramErr;
  if (const int error = injectedError(SharedFileCall::Append)) return errorFromErrno(error);
  // A link at the name is refused (ELOOP), not followed, so that nothing reaches the item it
  // names; without blocking, so that a pipe there is refused (ENXIO while no one reads it)
  // rather than waited on.
  const std::string target = fileSystemHostPathForTesting(path);
  const int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP || errno == ENXIO ? OSErr(paramErr) : errorFromErrno(errno);
  // Judged on the open file, so that nothing can be put at the name between the look and the
  // write.
  struct stat info {};
  int error = fstat(fd, &info) == 0 ? 0 : errno;
  if (error == 0 && !appendableFile(fd, target, info)) {
    close(fd);
    return paramErr;
  }
  if (error == 0) error = writeAll(fd, bytes);
  close(fd);
  return errorFromErrno(error);
}

OSErr createItemWithContent(const char* path, const std::string& bytes, std::uint16_t mode) {
  if (!absolute(path)) return paramErr;
  int folder = -1;
  const std::string name = splitPath(path, &folder);
  if (folder < 0) return fileSystemErrorFromErrno(errno);
  const OSErr result = createItemWithContentAt(folder, name.c_str(), bytes, mode);
  close(folder);
  return result;
}

OSErr createItemWithContentAt(int folder, const char* name, const std::string& bytes,
                              std::uint16_t mode) {
  if (folder < 0 || !name || !*name) return paramErr;
  if (const int error = injectedError(SharedFileCall::Create)) return errorFromErrno(error);
  const std::string passing = passingName(std::string("/") + name).substr(1);
  const mode_t bits = mode & 07777;
  const int fd =
      openat(folder, passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits);
  if (fd < 0) return errorFromErrno(errno);
  int error = writeNewFile(fd, bytes);
  close(fd);
  // link(2), unlike rename(2), never replaces what another process made meanwhile.
  bool linkRefused = false;
  if (error == 0) {
    error = linkName(folder, passing, name);
    linkRefused = noHardLinks(error);
  }
  unlinkat(folder, passing.c_str(), 0);
  // Where the file system has no hard links, the file is made in place, exclusively.
  if (linkRefused) error = createInPlace(folder, name, bytes, bits);
  return errorFromErrno(error);
}

void injectSharedFileFailureForTesting(SharedFileCall call, int error, unsigned skipCalls,
                                       unsigned failCalls) {
  faults().inject(call, error, skipCalls, failCalls);
}

void clearSharedFileFailuresForTesting() {
  faults().clear();
}

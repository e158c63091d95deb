#include "mac/Forks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct OpenFork {
  int fd;
  std::int64_t mark;
};

struct Injection {
  int error = 0;
  unsigned skip = 0;
  unsigned fail = 0;
};

struct ForkTable {
  std::mutex mutex;
  std::map<FSIORefNum, OpenFork> forks;
  FSIORefNum nextRefNum = 1;
  std::map<ForkCall, Injection> injections;
};

ForkTable& table() {
  static ForkTable* instance = new ForkTable;  // outlives every static that closes forks
  return *instance;
}

// Whether an injected failure answers this call; the caller holds the table's lock.
bool injected(ForkTable& t, ForkCall call, OSErr* error) {
  auto it = t.injections.find(call);
  if (it == t.injections.end() || it->second.fail == 0) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  --it->second.fail;
  *error = fileSystemErrorFromErrno(it->second.error);
  return true;
}

const char kResourceForkName[] = "RESOURCE_FORK";

void setName(HFSUniStr255* name, const char* ascii) {
  name->length = static_cast<std::uint16_t>(std::strlen(ascii));
  for (std::uint16_t i = 0; i < name->length; ++i) name->unicode[i] = static_cast<UniChar>(ascii[i]);
}

// Where a fork lives on this machine: the file itself for the data fork, else a file in the
// hidden fork folder beside it, named by the fork name's units in hexadecimal (short names)
// or by a hash of them.
std::string forkHostPath(const FSRef& ref, UniCharCount length, const UniChar* name,
                         std::string* folder) {
  const std::string file = fileSystemHostPathForTesting(ref.path);
  if (length == 0) return file;
  const std::size_t slash = file.rfind('/');
  *folder = file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".forks";
  static const char hex[] = "0123456789abcdef";
  std::string key;
  if (length <= 60) {
    for (UniCharCount i = 0; i < length; ++i)
      for (int shift = 12; shift >= 0; shift -= 4) key.push_back(hex[(name[i] >> shift) & 0xF]);
  } else {
    std::uint64_t h = 1469598103934665603ull;
    for (UniCharCount i = 0; i < length; ++i) h = (h ^ name[i]) * 1099511628211ull;
    key = "h";
    for (int shift = 60; shift >= 0; shift -= 4) key.push_back(hex[(h >> shift) & 0xF]);
  }
  return *folder + "/" + key;
}

OSErr lastError() { return fileSystemErrorFromErrno(errno); }

// Finds the open fork for `call`: rfNumErr when the number is not open, or the failure a test
// injected for the call. The caller holds the table's lock.
OSErr lookUp(ForkTable& t, FSIORefNum refNum, ForkCall call, OpenFork** fork) {
  auto it = t.forks.find(refNum);
  if (it == t.forks.end()) return rfNumErr;
  OSErr error;
  if (injected(t, call, &error)) return error;
  *fork = &it->second;
  return noErr;
}

OSErr forkSize(const OpenFork& fork, std::int64_t* size) {
  struct stat info;
  if (fstat(fork.fd, &info) != 0) return lastError();
  *size = info.st_size;
  return noErr;
}

// The absolute position that `mode` and `offset` name; posErr before the start.
OSErr absolutePosition(const OpenFork& fork, std::uint16_t mode, std::int64_t offset,
                       std::int64_t* position) {
  std::int64_t base = 0;
  switch (mode) {
    case fsAtMark: offset = 0; [[fallthrough]];
    case fsFromMark: base = fork.mark; break;
    case fsFromStart: base = 0; break;
    case fsFromLEOF:
      if (OSErr e = forkSize(fork, &base)) return e;
      break;
    default: return OSErr(paramErr);
  }
  if (__builtin_add_overflow(base, offset, position) || *position < 0) return posErr;
  return noErr;
}

}  // namespace

OSErr FSGetDataForkName(HFSUniStr255* dataForkName) {
  if (!dataForkName) return paramErr;
  dataForkName->length = 0;
  return noErr;
}

OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName) {
  if (!resourceForkName) return paramErr;
  setName(resourceForkName, kResourceForkName);
  return noErr;
}

OSErr FSCreateFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName) {
  if (!ref || ref->path.empty() || (forkNameLength && !forkName)) return paramErr;
  if (forkNameLength == 0) return errFSForkExists;  // the data fork always exists
  if (forkNameLength > 255) return errFSBadForkName;
  std::string folder;
  const std::string path = forkHostPath(*ref, forkNameLength, forkName, &folder);
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return lastError();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? errFSForkExists : lastError();
  close(fd);
  return noErr;
}

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
                 std::int8_t permissions, FSIORefNum* forkRefNum) {
  if (!ref || ref->path.empty() || !forkRefNum || (forkNameLength && !forkName)) return paramErr;
  if (forkNameLength > 255) return errFSBadForkName;
  int flags;
  switch (permissions) {
    case fsRdPerm: flags = O_RDONLY; break;
    case fsWrPerm: flags = O_WRONLY; break;
    case fsRdWrPerm: flags = O_RDWR; break;
    default: return paramErr;
  }
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  OSErr error;
  if (injected(t, ForkCall::OpenFork, &error)) return error;
  std::string folder;
  const std::string path = forkHostPath(*ref, forkNameLength, forkName, &folder);
  // Opened without waiting, so that a pipe or a device never blocks the caller (nor, through
  // the table's lock, every other fork); only a plain file is kept open.
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return forkNameLength && errno == ENOENT ? errFSForkNotFound : lastError();
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const OSErr e = S_ISDIR(info.st_mode)    ? fileSystemErrorFromErrno(EISDIR)
                    : info.st_mode != 0     ? fileSystemErrorFromErrno(ENXIO)
                                            : lastError();
    close(fd);
    return e;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *forkRefNum = t.nextRefNum++;
  t.forks[*forkRefNum] = OpenFork{fd, 0};
  return noErr;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, std::int64_t* forkSize) {
  if (!forkSize) return paramErr;
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  OpenFork* fork = nullptr;
  OSErr error;
  if ((error = lookUp(t, forkRefNum, ForkCall::GetForkSize, &fork))) return error;
  return ::forkSize(*fork, forkSize);
}

OSErr FSSetForkSize(FSIORefNum forkRefNum, std::uint16_t positionMode, std::int64_t offset) {
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  OpenFork* fork = nullptr;
  OSErr error;
  if ((error = lookUp(t, forkRefNum, ForkCall::SetForkSize, &fork))) return error;
  std::int64_t size = 0;
  if ((error = absolutePosition(*fork, positionMode, offset, &size))) return error;
  if (ftruncate(fork->fd, size) != 0) return lastError();
  if (fork->mark > size) fork->mark = size;
  return noErr;
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, std::int64_t* position) {
  if (!position) return paramErr;
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  OpenFork* fork = nullptr;
  OSErr error;
  if ((error = lookUp(t, forkRefNum, ForkCall::GetForkPosition, &fork))) return error;
  *position = fork->mark;
  return noErr;
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, std::uint16_t positionMode, std::int64_t offset) {
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  OpenFork* fork = nullptr;
  OSErr error;
  if ((error = lookUp(t, forkRefNum, ForkCall::SetForkPosition, &fork))) return error;
  std::int64_t position = 0, size = 0;
  if ((error = absolutePosition(*fork, positionMode, offset, &position))) return error;
  if ((error = forkSize(*fork, &size))) return error;
  if (position > size) return eofErr;
  fork->mark = position;
  return noErr;
}

OSErr FSReadFork(FSIORefNum forkRefNum, std::uint16_t positionMode, std::int64_t positionOffset,
                 ByteCount requestCount, void* buffer, ByteCount* actualCount) {
  if (actualCount) *actualCount = 0;
  if (!buffer && requestCount) return paramErr;
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  OpenFork* fork = nullptr;
  OSErr error;
  if ((error = lookUp(t, forkRefNum, ForkCall::ReadFork, &fork))) return error;
  std::int64_t position;
  if ((error = absolutePosition(*fork, positionMode, positionOffset, &position))) return error;
  ByteCount done = 0;
  while (done < requestCount) {
    const ssize_t n = pread(fork->fd, static_cast<char*>(buffer) + done, requestCount - done,
                            position + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lastError();
    if (n == 0) break;
    done += static_cast<ByteCount>(n);
  }
  fork->mark = position + static_cast<std::int64_t>(done);
  if (actualCount) *actualCount = done;
  return done < requestCount ? eofErr : OSErr(noErr);
}

OSErr FSWriteFork(FSIORefNum forkRefNum, std::uint16_t positionMode, std::int64_t positionOffset,
                  ByteCount requestCount, const void* buffer, ByteCount* actualCount) {
  if (actualCount) *actualCount = 0;
  if (!buffer && requestCount) return paramErr;
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  OpenFork* fork = nullptr;
  OSErr error;
  if ((error = lookUp(t, forkRefNum, ForkCall::WriteFork, &fork))) return error;
  std::int64_t position;
  if ((error = absolutePosition(*fork, positionMode, positionOffset, &position))) return error;
  ByteCount done = 0;
  while (done < requestCount) {
    const ssize_t n = pwrite(fork->fd, static_cast<const char*>(buffer) + done, requestCount - done,
                             position + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = lastError();
      break;
    }
    done += static_cast<ByteCount>(n);
  }
  fork->mark = position + static_cast<std::int64_t>(done);
  if (actualCount) *actualCount = done;
  return error;
}

OSErr FSCloseFork(FSIORefNum forkRefNum) {
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.forks.find(forkRefNum);
  if (it == t.forks.end()) return rfNumErr;
  const int fd = it->second.fd;
  t.forks.erase(it);
  // Even a close that fails gives the fork up.
  OSErr error;
  if (injected(t, ForkCall::CloseFork, &error)) {
    close(fd);
    return error;
  }
  return close(fd) == 0 ? OSErr(noErr) : lastError();
}

void injectForkFailureForTesting(ForkCall call, int error, unsigned skipCalls, unsigned failCalls) {
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  t.injections[call] = Injection{error, skipCalls, failCalls};
}

void clearForkFailuresForTesting() {
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  t.injections.clear();
}

int openForkCountForTesting() {
  ForkTable& t = table();
  std::lock_guard lock(t.mutex);
  return static_cast<int>(t.forks.size());
}

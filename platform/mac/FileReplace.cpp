#include "mac/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Injection {
  int error = 0;
  unsigned skip = 0;
  unsigned fail = 0;
};

struct Injections {
  std::mutex mutex;
  std::map<FileReplaceCall, Injection> calls;
};

Injections& injections() {
  static Injections* instance = new Injections;
  return *instance;
}

// The errno to answer instead of running the call, or 0 to run it.
int injectedError(FileReplaceCall call) {
  Injections& all = injections();
  std::lock_guard<std::mutex> guard(all.mutex);
  auto it = all.calls.find(call);
  if (it == all.calls.end() || it->second.fail == 0) return 0;
  if (it->second.skip > 0) {
    --it->second.skip;
    return 0;
  }
  const int error = it->second.error;
  if (--it->second.fail == 0) all.calls.erase(it);
  return error;
}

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

void injectFileReplaceFailureForTesting(FileReplaceCall call, int error, unsigned skipCalls,
                                        unsigned failCalls) {
  Injections& all = injections();
  std::lock_guard<std::mutex> guard(all.mutex);
  all.calls[call] = Injection{error, skipCalls, failCalls};
}

void clearFileReplaceFailuresForTesting() {
  Injections& all = injections();
  std::lock_guard<std::mutex> guard(all.mutex);
  all.calls.clear();
}

// Where a solution file may lie, and what SQLite may open for it: the folder's owner and
// permissions against this process's user, and a wrapper around the open(2) that SQLite's
// Unix file layer calls.
#include "db/FilePlace.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include <sqlite3.h>

#include "db/SqlTokens.h"

namespace hostdb {

namespace {

std::mutex& lookupMutex() {
  static std::mutex mutex;
  return mutex;
}

GroupMembers& replacedMembers() {
  static GroupMembers members;
  return members;
}

// The system's answer: the user database is read in one pass (setpwent and its kin share one
// position in the process, so the pass holds the lock), the group's list by name.
std::vector<uid_t> systemGroupMembers(gid_t gid) {
  std::vector<uid_t> members;
  ::setpwent();
  while (const passwd* user = ::getpwent()) {
    if (user->pw_gid == gid) members.push_back(user->pw_uid);
  }
  ::endpwent();
  if (const group* g = ::getgrgid(gid)) {
    std::vector<std::string> names;
    for (char** name = g->gr_mem; name && *name; ++name) names.emplace_back(*name);
    for (const std::string& name : names) {
      const passwd* user = ::getpwnam(name.c_str());
      members.push_back(user ? user->pw_uid : static_cast<uid_t>(-1));
    }
  }
  return members;
}

std::string groupName(gid_t gid) {
  std::lock_guard lock(lookupMutex());
  const group* g = ::getgrgid(gid);
  return g ? "\"" + std::string(g->gr_name) + "\"" : std::to_string(gid);
}

// SQLite's own open, which the guard calls.
using OpenCall = int (*)(const char*, int, int);
OpenCall sqliteOpen = nullptr;

int guardedOpen(const char* path, int flags, int mode) {
  const int fd = sqliteOpen(path, flags | O_NONBLOCK, mode);
  if (fd < 0) return fd;
  struct stat info {};
  bool refused = ::fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) ||
                 (S_ISREG(info.st_mode) && info.st_nlink > 1);
  if (!refused && !(flags & O_NONBLOCK)) {
    const int status = ::fcntl(fd, F_GETFL);
    refused = status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0;
  }
  if (!refused) return fd;
  ::close(fd);
  errno = EACCES;
  return -1;
}

}  // namespace

void setGroupMembers(GroupMembers members) {
  std::lock_guard lock(lookupMutex());
  replacedMembers() = std::move(members);
}

std::string whyOthersMayChange(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return {};  // told when the file is reached
  const uid_t self = ::geteuid();
  if (info.st_uid != self && info.st_uid != 0) return "belongs to another user";
  if (info.st_mode & S_IWOTH) return "may be written by every user";
  if (info.st_mode & S_IWGRP) {
    std::vector<uid_t> members;
    {
      std::lock_guard lock(lookupMutex());
      members = replacedMembers() ? replacedMembers()(info.st_gid) : systemGroupMembers(info.st_gid);
    }
    for (uid_t member : members) {
      if (member != self) return "may be written by its group " + groupName(info.st_gid) + ", which has other members";
    }
  }
  return {};
}

std::string sharedFolderRefusal(const std::string& path, const std::string& folder, const std::string& verb) {
  const std::string why = whyOthersMayChange(folder);
  if (why.empty()) return {};
  return "The file " + detail::quoteName(path) + " cannot be " + verb + ": its folder " +
         detail::quoteName(folder.empty() ? "." : folder) + " " + why +
         ", and other users could put their own items where the file keeps its changes beside it; " +
         (verb == "made" ? "make it in" : "move it into") + " a folder only you may change.";
}

std::string kindOfItem(mode_t mode) {
  return S_ISFIFO(mode)                      ? "a pipe"
         : S_ISCHR(mode) || S_ISBLK(mode)    ? "a device"
         : S_ISSOCK(mode)                    ? "a socket"
         : S_ISDIR(mode)                     ? "a folder"
         : S_ISLNK(mode)                     ? "a symbolic link"
                                             : "a file";
}

void guardSqliteOpens() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall) return;
    sqliteOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    if (sqliteOpen) vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(guardedOpen));
  });
}

}  // namespace hostdb

// Where a solution file may lie, and what SQLite may open for it: the folder's owner and
// permissions against this process's user, and a wrapper around the open(2) that SQLite's
// Unix file layer calls.
#include "db/FilePlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "db/SqlTokens.h"
#include "mac/AccessControl.h"
#include "mac/UserGroups.h"

namespace hostdb {

namespace {

// The verdicts, worded as the plug-in words them where it judges a folder by the same rule.
constexpr char kAnotherUsers[] = "it belongs to another User";
constexpr char kOthersMayWrite[] = "others may change what is in it";
constexpr char kGroupMayWrite[] = "other members of its Group may change what is in it";
constexpr char kUnknownGroupMayWrite[] = "its Group, which the system does not know, may change what is in it";
constexpr char kListedUserMayWrite[] = "its access list lets another User change what is in it";
constexpr char kListedGroupMayWrite[] = "its access list lets a Group with other members change what is in it";
constexpr char kListUnread[] = "its access list cannot be read";
// What a refusal of a folder on the way adds to why it is not closed to others.
constexpr char kNotSticky[] = ", and it is not sticky";
constexpr char kItemAnotherUsers[] = " belongs to another User";

// `path` as one word of a shell command, so that a command told with it can be pasted as it is.
std::string shellWord(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("/._-+,:=@%", c));
  });
  if (plain) return path;
  std::string word = "'";
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// A user who may write a folder harmlessly: this one, or root, who may anyway.
bool harmlessUser(uid_t user) { return user == ::geteuid() || user == 0; }

// Whether `group` has a member other than this user and root, or may have (the system does not
// know it).
bool groupHasOthers(gid_t group, bool* unknown) {
  std::vector<uid_t> members;
  *unknown = !groupMembers(group, &members);
  return *unknown || !std::all_of(members.begin(), members.end(), harmlessUser);
}

// SQLite's own open and fstat, which the guard calls.
using OpenCall = int (*)(const char*, int, int);
OpenCall sqliteOpen = nullptr;
using FstatCall = int (*)(int, struct stat*);
FstatCall sqliteFstat = nullptr;

// The file the open under way on this thread must reach, if any.
thread_local ExpectedFile* expected = nullptr;

int guardedOpen(const char* path, int flags, int mode) {
  const int fd = sqliteOpen(path, flags | O_NONBLOCK, mode);
  if (fd < 0) return fd;
  struct stat info {};
  bool refused = ::fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) ||
                 (S_ISREG(info.st_mode) && info.st_nlink > 1);
  if (expected && !expected->seen()) {
    expected->see(info.st_dev, info.st_ino);
    refused = refused || !expected->reached();
  }
  if (!refused && !(flags & O_NONBLOCK)) {
    const int status = ::fcntl(fd, F_GETFL);
    refused = status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0;
  }
  if (!refused) return fd;
  ::close(fd);
  errno = EACCES;
  return -1;
}

// SQLite takes up a descriptor it kept from a connection to the same file, when it has one,
// instead of opening the file again; its first look at it is here.
int guardedFstat(int fd, struct stat* info) {
  const int result = sqliteFstat(fd, info);
  if (result == 0 && expected && !expected->seen()) expected->see(info->st_dev, info->st_ino);
  return result;
}

// The parts of a path between its slashes, empty ones left out.
std::deque<std::string> pathParts(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string joinedPath(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

bool userOrRoot(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The most links a way is followed through, as the system's own limit (ELOOP).
constexpr int kMostLinksOnAWay = 40;

}  // namespace

ExpectedFile::ExpectedFile(dev_t device, ino_t inode) : device_(device), inode_(inode), outer_(expected) {
  expected = this;
}

ExpectedFile::~ExpectedFile() { expected = outer_; }

void ExpectedFile::see(dev_t device, ino_t inode) {
  seen_ = true;
  seenDevice_ = device;
  seenInode_ = inode;
}

WayFault whyOthersMayMoveOnTheWay(const std::string& path) {
  if (path.empty()) return {};
  std::string start = path;
  if (path[0] != '/') {
    char* here = ::getcwd(nullptr, 0);
    if (!here) return {};
    start = std::string(here) + "/" + path;
    std::free(here);
  }
  std::deque<std::string> pending = pathParts(start);
  std::vector<std::string> way;  // the folders passed through, without links
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (!way.empty()) way.pop_back();
      continue;
    }
    const std::string folder = joinedPath(way);
    const std::string item = (way.empty() ? "" : folder) + "/" + name;
    struct stat info {};
    if (::lstat(item.c_str(), &info) != 0) return {};
    if (std::string why = whyOthersMayChange(folder); !why.empty()) {
      struct stat holder {};
      const bool sticky = ::stat(folder.c_str(), &holder) == 0 && (holder.st_mode & S_ISVTX);
      if (!userOrRoot(holder.st_uid)) return {folder, item, why, WayFault::Theirs};
      if (!sticky) return {folder, item, why + kNotSticky, WayFault::NotSticky};
      if (!userOrRoot(info.st_uid))
        return {folder, item, why + ", and " + detail::quoteName(item) + kItemAnotherUsers, WayFault::ItemTheirs};
    }
    if (S_ISLNK(info.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = ::readlink(item.c_str(), target, sizeof target);
      if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || ++links > kMostLinksOnAWay) return {};
      const std::string leads(target, static_cast<std::size_t>(length));
      if (leads[0] == '/') way.clear();
      const std::deque<std::string> parts = pathParts(leads);
      pending.insert(pending.begin(), parts.begin(), parts.end());
      continue;
    }
    way.push_back(name);
  }
  return {};
}

std::string whyOthersMayChange(const std::string& folder) {
  const std::string at = folder.empty() ? "." : folder;
  struct stat info {};
  if (::stat(at.c_str(), &info) != 0) return {};  // told when the file is reached
  if (!userOrRoot(info.st_uid)) return kAnotherUsers;
  if (info.st_mode & S_IWOTH) return kOthersMayWrite;
  AccessListWriters list;
  std::error_code ignored;
  if (accessListWritersOf(std::filesystem::absolute(at, ignored).c_str(), &list) != noErr) return kListUnread;
  if (!std::all_of(list.users.begin(), list.users.end(), harmlessUser)) return kListedUserMayWrite;
  // With a list, the mode's group bits are its mask, not what the folder's group may do.
  if (list.listed ? list.groupMayWrite : (info.st_mode & S_IWGRP) != 0) {
    bool unknown = false;
    if (groupHasOthers(info.st_gid, &unknown)) return unknown ? kUnknownGroupMayWrite : kGroupMayWrite;
  }
  for (const gid_t group : list.groups) {
    bool unknown = false;
    if (groupHasOthers(group, &unknown)) return kListedGroupMayWrite;
  }
  return {};
}

std::string sharedFolderRefusal(const std::string& path, const std::string& folder, const std::string& verb) {
  const std::string put = verb == "made" ? "make it in" : "move it into";
  if (const std::string why = whyOthersMayChange(folder); !why.empty()) {
    const std::string at = folder.empty() ? "." : folder;
    return "The file " + detail::quoteName(path) + " cannot be " + verb + ": its folder " + detail::quoteName(at) +
           "; " + why + ", and other users could put their own items where the file keeps its changes beside it: " +
           (why == kAnotherUsers ? "" : "chmod go-w " + shellWord(at) + ", or ") + put +
           " a folder only you may change.";
  }
  const WayFault fault = whyOthersMayMoveOnTheWay(path);
  if (fault.why.empty()) return {};
  const std::string word = shellWord(fault.folder);
  const std::string advice = fault.kind == WayFault::Theirs      ? ""
                             : fault.kind == WayFault::NotSticky ? "chmod go-w " + word +
                                                                       ", or, for a folder shared on purpose, chmod +t " +
                                                                       word + "; or "
                                                                 : "chmod go-w " + word + ", or ";
  return "The file " + detail::quoteName(path) + " cannot be " + verb + ": the folder " + detail::quoteName(fault.folder) +
         " on the way to it; " + fault.why + ", so other users could put an item of their own in place of " +
         detail::quoteName(fault.item) + " and lead the file's records into theirs: " + advice + put +
         " a folder on a way that only you and the system may change.";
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
    sqliteFstat = reinterpret_cast<FstatCall>(vfs->xGetSystemCall(vfs, "fstat"));
    if (sqliteFstat) vfs->xSetSystemCall(vfs, "fstat", reinterpret_cast<sqlite3_syscall_ptr>(guardedFstat));
  });
}

}  // namespace hostdb

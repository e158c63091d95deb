// Where a solution file may lie, and what SQLite may open for it.
//
// SQLite keeps a file's changes in items beside it (its write-ahead log, the log's shared
// memory, the rollback journal), which it opens by name, each time it needs them. A folder that
// other users may change lets them put something at those names between any check and SQLite's
// open: a pipe (whose open for reading waits for a writer for good) or a second name of a file
// of theirs (which then receives the log). So a solution file lies only in a folder that no
// other user may change, reached by a way on which no other user may rename or swap a folder
// (which would lead the open to a file of theirs), and SQLite, in this process, never opens a
// pipe or a socket, never a file that has a second name, and never another file than the one
// judged.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace hostdb {

// The users who belong to a group: those whose primary group it is and those its member list
// names. A name in the list that is no user's stands as (uid_t)-1.
using GroupMembers = std::function<std::vector<uid_t>(gid_t)>;

// Replaces how a group's members are found (the system's user and group database), for tests;
// null restores the system's.
void setGroupMembers(GroupMembers members);

// Why users other than this process's may add, remove or rename items in `folder` (which a link
// leads to): every user may write in it (sticky or not), its group has another member and may
// write in it, or another user owns it. Empty when none may. A folder whose group may write in
// it is private when the group has no member but this user.
std::string whyOthersMayChange(const std::string& folder);

// Why users other than this process's may put an item of theirs in place of one on the way to
// `path` (every item its name passes through, links followed as the system follows them): a
// folder on the way that others may change lets them rename or swap the next item, unless the
// folder is sticky and that item is this user's or root's (then only its owner may move it).
// The folder and the item in it, when so; empty when no item on the way may be moved by others,
// and where the way cannot be read (told when the file is reached).
struct WayFault {
  std::string folder;
  std::string item;
  std::string why;
};
WayFault whyOthersMayMoveOnTheWay(const std::string& path);

// The whole message for a solution file at `path` whose folder (`folder`) others may change, or
// on whose way others may move a folder, as `verb` ("opened", "made") fails for it: the folder,
// why, and what to do. Empty when they may not.
std::string sharedFolderRefusal(const std::string& path, const std::string& folder, const std::string& verb);

// What an item of this mode is, as a message names it: "a pipe", "a device", "a socket",
// "a folder", "a symbolic link" or "a file".
std::string kindOfItem(mode_t mode);

// From the first call on, every file SQLite opens in this process is opened without waiting and
// looked at on the descriptor SQLite holds: a pipe or a socket is closed again, and so is a plain
// file with more than one name, and SQLite is told the open failed. Called before any file is
// opened; later calls do nothing.
void guardSqliteOpens();

// While one is alive on a thread, the database file SQLite opens there first (the main one, which
// sqlite3_open_v2 opens) must be the file of this device and inode: another is closed again, and
// SQLite is told the open failed. Made around sqlite3_open_v2 alone, after guardSqliteOpens.
class ExpectedFile {
 public:
  ExpectedFile(dev_t device, ino_t inode);
  ~ExpectedFile();
  ExpectedFile(const ExpectedFile&) = delete;
  ExpectedFile& operator=(const ExpectedFile&) = delete;

  // Whether SQLite reached the expected file: false when it opened another, or none that the
  // guard saw.
  bool reached() const { return seen_ && device_ == seenDevice_ && inode_ == seenInode_; }
  // Whether SQLite came to open another item than the expected file.
  bool replaced() const { return seen_ && !reached(); }

  // The guard's note of the file SQLite holds, at its first look.
  void see(dev_t device, ino_t inode);
  bool seen() const { return seen_; }

 private:
  dev_t device_;
  ino_t inode_;
  bool seen_ = false;
  dev_t seenDevice_ = 0;
  ino_t seenInode_ = 0;
  ExpectedFile* outer_;
};

}  // namespace hostdb

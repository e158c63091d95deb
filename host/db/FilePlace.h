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

#include <string>
#include <vector>

namespace hostdb {

// Why users other than this process's (and root's) may add, remove or rename items in `folder`
// (which a link leads to), in the words the plug-in's owner rule uses for the same verdict:
// another user owns it, every user may write in it (sticky or not), or a group or user may
// write in it (by its mode bits or its access list) that has another member than this user
// and root, or that the system does not know. Empty when none may.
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
  // Whether the folder is another user's, this user's but not sticky, or sticky with the item
  // another user's: what would make it serve.
  enum Kind { Theirs, NotSticky, ItemTheirs } kind = Theirs;
};
WayFault whyOthersMayMoveOnTheWay(const std::string& path);

// The whole message for a solution file at `path` whose folder (`folder`) others may change, or
// on whose way others may move a folder, as `verb` ("opened", "made") fails for it: the folder,
// why, and what to do (chmod go-w, for a folder on the way shared on purpose chmod +t, or moving
// the file). Empty when they may not.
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

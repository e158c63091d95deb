// Where a solution file may lie, and what SQLite may open for it.
//
// SQLite keeps a file's changes in items beside it (its write-ahead log, the log's shared
// memory, the rollback journal), which it opens by name, each time it needs them. A folder that
// other users may change lets them put something at those names between any check and SQLite's
// open: a pipe (whose open for reading waits for a writer for good) or a second name of a file
// of theirs (which then receives the log). So a solution file lies only in a folder that no
// other user may change, and SQLite, in this process, never opens a pipe or a socket, and never
// a file that has a second name.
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

// The whole message for a solution file at `path` whose folder others may change, as `verb`
// ("opened", "made") fails for it: the folder, why, and what to do. Empty when they may not.
std::string sharedFolderRefusal(const std::string& path, const std::string& folder, const std::string& verb);

// What an item of this mode is, as a message names it: "a pipe", "a device", "a socket",
// "a folder", "a symbolic link" or "a file".
std::string kindOfItem(mode_t mode);

// From the first call on, every file SQLite opens in this process is opened without waiting and
// looked at on the descriptor SQLite holds: a pipe or a socket is closed again, and so is a plain
// file with more than one name, and SQLite is told the open failed. Called before any file is
// opened; later calls do nothing.
void guardSqliteOpens();

}  // namespace hostdb

// ItemOwnership: whose an item on the disk is, for the files that hold what the plug-in works on
// (the debug log, the preferences): they go only where no other user can read them, swap them
// or take them over.
//
// Write permission for a group is harmless when no one but this user and the superuser (who
// may do anything anyway) belongs to it: no other user has it as primary group and its member
// list names no one else, as on systems that give every user a group of their own (and a umask
// of 002). A group the system does not know is open to whoever holds its id. An item's access
// control list counts as its mode bits do: a user it lets write, other than this user and the
// superuser, opens the item to others, and so does a group with another member. Write
// permission for others is never accepted in an item that is used itself; a folder on the way
// to one is harmless all the same where it is sticky and the next item on the way is this
// user's or the superuser's (folderGuardsItem), as /tmp is for a folder of the user's in it.
//
// A verdict is worded one way wherever it is told (opennessText): after the item's path and
// "; ", followed by ": " and what to do.
//
// Paths are absolute POSIX paths in UTF-8; a symbolic link counts as the item it leads to.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>

#include "mac/AccessControl.h"

// Who an item lets change it: its owner, group and mode bits (as stat gives them) and the
// writers its access control list names.
struct ItemAccess {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  AccessListWriters list;
};

// The item that `info` describes, as if it had no access control list.
ItemAccess itemAccessOf(const struct stat& info);
// The item open as `fd` (fstat and its list), or at `path`. False when it cannot be looked
// at or its list cannot be read.
bool itemAccessAt(int fd, ItemAccess* access);
bool itemAccessAtPath(const std::string& path, ItemAccess* access);

// Who besides this user and the superuser belongs to a group.
enum class GroupMembership { NoOneElse, Others, Unknown };
// Unknown when the group is not known or cannot be looked up.
GroupMembership groupMembership(gid_t group);

// Who besides this user can change an item: no one (closed), or why not.
enum class ItemOpenness {
  Closed,
  AnotherUsers,
  OthersMayWrite,
  GroupMayWrite,
  UnknownGroupMayWrite,
  ListedUserMayWrite,
  ListedGroupMayWrite,
};
// The item must be this user's (or, when `superuserMayOwn`, the superuser's), others may not
// write it, and no group or user that may write it has anyone else in it. Says nothing of the
// item's kind: for a folder, whether no one else can put an item into it or take one out.
ItemOpenness itemOpenness(const ItemAccess& access, bool superuserMayOwn);
// The verdict as a refusal tells it ("others may change what is in it"); empty for Closed.
const char* opennessText(ItemOpenness openness);

// Whether no one but this user or the superuser can rename or remove an item of `itemOwner`
// in `folder`, or put another in its place.
bool folderGuardsItem(const ItemAccess& folder, uid_t itemOwner, bool superuserMayOwn);

// What to do about a folder at `path` refused for `openness`: "chmod go-w PATH, or move it
// away", or only moving it away where it is another user's. With `onTheWay` (a folder that
// serves where it is sticky and the next item is this user's), the sticky bit as well.
std::string opennessAdvice(ItemOpenness openness, const std::string& path, bool onTheWay);

// The folder at `path` judged by itemOpenness, for folders looked at again and again (the
// debug log judges its folder for every line): who is in a group, which may mean reading every
// user of the directory, is asked once for a folder, and again only when the folder's owner,
// group or mode changed since. A change of the group's members alone goes unseen until then,
// or until forget. False when it is no folder or cannot be looked at.
class FolderJudgements {
 public:
  bool closedToOthers(const std::string& path, bool superuserMayOwn);
  // Every folder is judged afresh from now on.
  void forget();

 private:
  struct Judged {
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::map<gid_t, GroupMembership> groups;  // those asked so far
  };
  std::mutex _mutex;
  std::map<std::string, Judged> _judged;
};

// `path` as one word of a shell command, so that a command told with it can be pasted as it is.
std::string shellWord(const std::string& path);

// What a refusal of the folder at `path` by itemOpenness tells the user: the path, "; ", why it
// is refused and what to do. Empty when the folder is not refused.
std::string folderRefusal(const std::string& path, bool superuserMayOwn);

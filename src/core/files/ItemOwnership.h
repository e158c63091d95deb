// ItemOwnership: whose an item on the disk is, for the files that hold what the plug-in works on
// (the debug log, the preferences): they go only where no other user can read them, swap them
// or take them over.
//
// Write permission for the item's group is harmless when the group is private to the item's
// owner: no other user has it as primary group and its member list names no one else, as on
// systems that give every user a group of their own (and a umask of 002). Write permission for
// others is never accepted in an item that is used itself; a folder on the way to one is
// harmless all the same where it is sticky and the next item on the way is this user's or the
// superuser's (folderGuardsItem), as /tmp is for a folder of the user's in it.
//
// Paths are absolute POSIX paths in UTF-8; a symbolic link counts as the item it leads to.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

// Whether no user but `user` belongs to `group`: no other user has it as primary group and its
// member list names no one else. False when the group is not known or cannot be looked up.
bool groupIsPrivate(gid_t group, uid_t user);

// Whether no one but this user can change the item that `info` describes (as stat, fstat or
// fstatat gave it): it is this user's (or, when `superuserMayOwn`, the superuser's, who may do
// anything anyway), others may not write it, and its group may write it only when the group
// is private to its owner. Says nothing of the item's kind: for a folder, whether no one else
// can put an item into it or take one out.
bool statClosedToOthers(const struct stat& info, bool superuserMayOwn);

// Whether no one but this user or the superuser can rename or remove the item `item` in the
// folder `folder` (both as stat, fstat or fstatat gave them), or put another in its place.
bool folderGuardsItem(const struct stat& folder, const struct stat& item, bool superuserMayOwn);

// statClosedToOthers for the folder at `path`. False when it is no folder or cannot be looked
// at.
bool folderClosedToOthers(const std::string& path, bool superuserMayOwn);

// folderClosedToOthers for folders looked at again and again (the debug log judges its folder
// for every line): who is in a folder's group, which may mean reading every user of the
// directory, is asked once, and again only when the folder's owner, group or mode changed
// since. A change of the group's members alone goes unseen until then, or until forget.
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
    std::optional<bool> groupPrivate;  // not yet asked while the group could not write
  };
  std::mutex _mutex;
  std::map<std::string, Judged> _judged;
};

// Whether the item at `path` belongs to this user. False when it cannot be looked at.
bool itemIsOwn(const std::string& path);

// Who besides this user can change the item that `info` describes, by the rule of
// statClosedToOthers: no one (closed), or why not.
enum class ItemOpenness { Closed, AnotherUsers, OthersMayWrite, GroupMayWrite };
ItemOpenness statOpenness(const struct stat& info, bool superuserMayOwn);

// `path` as one word of a shell command, so that a command told with it can be pasted as it is.
std::string shellWord(const std::string& path);

// What a refusal of the folder at `path` by folderClosedToOthers tells the user: the path, why
// it is refused and what to do ("chmod go-w PATH", or move it away). Empty when the folder is
// not refused.
std::string folderRefusal(const std::string& path, bool superuserMayOwn);

// The same for a refusal by statClosedToOthers of the item that `info` describes, named by
// `path`. Empty when the item is not refused.
std::string statRefusal(const std::string& path, const struct stat& info, bool superuserMayOwn);

/*
 * Reads who may change an item into an ItemAccess, from a descriptor or a path, and turns that
 * into one verdict, which is then worded as a reason and as advice. The template openness holds
 * the rule; itemOpenness feeds it fresh group lookups, FolderJudgements remembered ones.
 * folderGuardsItem adds the sticky exception on top of that verdict. What cannot be looked at or
 * looked up counts against the item. The only state kept between calls is the map in
 * FolderJudgements, under its mutex.
 */
#include "core/files/ItemOwnership.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "mac/FileSystem.h"
#include "mac/UserGroups.h"

namespace {

constexpr char kCannotBeLookedAt[] = "; it cannot be looked at";
constexpr char kNoFolder[] = "; it is no Folder: move it away";

bool ownerAccepted(uid_t owner, bool superuserMayOwn) {
  // The effective user counts, since that is whom the system checks file access against and gives
  // new files to.
  return owner == geteuid() || (superuserMayOwn && owner == 0);
}

// A user who may write an item harmlessly: this one, or the superuser, who may anyway.
bool harmlessUser(uid_t user) { return user == geteuid() || user == 0; }

// The one rule of every owner check; `membership` answers groupMembership.
template <typename Membership>
ItemOpenness openness(const ItemAccess& access, bool superuserMayOwn, Membership membership) {
  // The owner comes first because an owner can change the mode at will, whatever the bits say now.
  // The order also picks the reason told when several apply.
  if (!ownerAccepted(access.owner, superuserMayOwn)) return ItemOpenness::AnotherUsers;
  if ((access.mode & S_IWOTH) != 0) return ItemOpenness::OthersMayWrite;
  const AccessListWriters& list = access.list;
  if (!std::all_of(list.users.begin(), list.users.end(), harmlessUser))
    return ItemOpenness::ListedUserMayWrite;
  // With a list, the mode's group bits are its mask, not what the item's group may do.
  const bool groupMayWrite = list.listed ? list.groupMayWrite : (access.mode & S_IWGRP) != 0;
  // Mode 0775 without a list passes when the group has no other member. With a list, the same
  // group bits are ignored and list.groupMayWrite decides.
  if (groupMayWrite) {
    switch (membership(access.group)) {
      // Not yet a verdict: the groups the list names are still to be asked.
      case GroupMembership::NoOneElse: break;
      case GroupMembership::Others: return ItemOpenness::GroupMayWrite;
      case GroupMembership::Unknown: return ItemOpenness::UnknownGroupMayWrite;
    }
  }
  // A listed group the system cannot look up is refused too, and told as one with other members.
  for (const gid_t group : list.groups)
    if (membership(group) != GroupMembership::NoOneElse) return ItemOpenness::ListedGroupMayWrite;
  return ItemOpenness::Closed;
}

}  // namespace

ItemAccess itemAccessOf(const struct stat& info) {
  ItemAccess access;
  access.owner = info.st_uid;
  access.group = info.st_gid;
  access.mode = info.st_mode;
  return access;
}

// On false `*access` may already hold the owner and mode without the list, so it must not be
// judged.
bool itemAccessAt(int fd, ItemAccess* access) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  *access = itemAccessOf(info);
  return accessListWritersAt(fd, &access->list) == noErr;
}

// Starts from a fresh ItemAccess, so writers left from an earlier item in `*access` do not count
// for this one.
bool itemAccessAtPath(const std::string& path, ItemAccess* access) {
  FSRef ref;
  FSCatalogInfo info;
  if (FSPathMakeRef(path.c_str(), &ref, nullptr) != noErr ||
      FSGetCatalogInfo(&ref, &info, nullptr, nullptr) != noErr)
    return false;
  *access = ItemAccess{};
  access->owner = info.permissions.userID;
  access->group = info.permissions.groupID;
  access->mode = info.permissions.mode;
  return accessListWritersOf(path.c_str(), &access->list) == noErr;
}

GroupMembership groupMembership(gid_t group) {
  std::vector<uid_t> members;
  if (!groupMembers(group, &members)) return GroupMembership::Unknown;
  // A group without members gives NoOneElse, as all_of is true for an empty list.
  return std::all_of(members.begin(), members.end(), harmlessUser) ? GroupMembership::NoOneElse
                                                                   : GroupMembership::Others;
}

ItemOpenness itemOpenness(const ItemAccess& access, bool superuserMayOwn) {
  return openness(access, superuserMayOwn, groupMembership);
}

const char* opennessText(ItemOpenness openness) {
  switch (openness) {
    case ItemOpenness::Closed: return "";
    case ItemOpenness::AnotherUsers: return "it belongs to another User";
    case ItemOpenness::OthersMayWrite: return "others may change what is in it";
    case ItemOpenness::GroupMayWrite: return "other members of its Group may change what is in it";
    case ItemOpenness::UnknownGroupMayWrite:
      return "its Group, which the system does not know, may change what is in it";
    case ItemOpenness::ListedUserMayWrite:
      return "its access list lets another User change what is in it";
    case ItemOpenness::ListedGroupMayWrite:
      return "its access list lets a Group with other members change what is in it";
  }
  return "";
}

std::string opennessAdvice(ItemOpenness openness, const std::string& path, bool onTheWay) {
  if (openness == ItemOpenness::Closed) return {};
  // Changing the mode takes the owner or the superuser, so chmod is not offered here.
  if (openness == ItemOpenness::AnotherUsers) return "move it away";
  const std::string word = shellWord(path);
  return "chmod go-w " + word +
         (onTheWay ? ", or, for a Folder shared on purpose, chmod +t " + word + "; or move it away"
                   : ", or move it away");
}

std::string shellWord(const std::string& path) {
  // The cast keeps isalnum defined for the bytes of UTF-8 text, which can be negative as char. The
  // '\0' test is needed because strchr also finds the string's own end.
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           (c != '\0' && std::strchr("/._-+,:=@%", c));
  });
  if (plain) return path;
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote ends the word, adds \' and starts it
  // again: it's becomes 'it'\''s'. An empty path becomes ''.
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

bool folderGuardsItem(const ItemAccess& folder, uid_t itemOwner, bool superuserMayOwn) {
  if (itemOpenness(folder, superuserMayOwn) == ItemOpenness::Closed) return true;
  // In a sticky folder only the item's owner and the folder's may rename or remove the item.
  return ownerAccepted(folder.owner, superuserMayOwn) && (folder.mode & S_ISVTX) != 0 &&
         ownerAccepted(itemOwner, true);
}

// Owner, mode and access list are read anew at each call; what is remembered is only who is in a
// group. A user added to the list therefore counts at once, and a group added to it is looked up
// then.
bool FolderJudgements::closedToOthers(const std::string& path, bool superuserMayOwn) {
  ItemAccess access;
  if (!itemAccessAtPath(path, &access) || !S_ISDIR(access.mode)) return false;
  // The type bits are dropped, S_ISDIR having settled them; the set-id and sticky bits stay part
  // of the comparison.
  const mode_t mode = access.mode & 07777;
  // Held to the end, through the group lookups too, since `groups` below refers into the map,
  // which another thread could otherwise clear.
  std::lock_guard<std::mutex> guard(_mutex);
  // A judgement holds while the folder keeps the owner, group and mode it was judged on: one
  // whose mode went and came back is judged again.
  auto judged = _judged.find(path);
  if (judged != _judged.end() &&
      (judged->second.owner != access.owner || judged->second.group != access.group ||
       judged->second.mode != mode)) {
    _judged.erase(judged);
    judged = _judged.end();
  }
  if (judged == _judged.end()) {
    // A log that wanders through many folders keeps no more than a handful.
    if (_judged.size() >= 64) _judged.clear();
    judged = _judged.emplace(path, Judged{access.owner, access.group, mode, {}}).first;
  }
  std::map<gid_t, GroupMembership>& groups = judged->second.groups;
  return openness(access, superuserMayOwn, [&](gid_t group) {
           auto asked = groups.find(group);
           // Unknown is remembered like any other answer. superuserMayOwn need not be part of the
           // key, because no verdict is stored.
           if (asked == groups.end()) asked = groups.emplace(group, groupMembership(group)).first;
           return asked->second;
         }) == ItemOpenness::Closed;
}

void FolderJudgements::forget() {
  std::lock_guard<std::mutex> guard(_mutex);
  _judged.clear();
}

// Looks everything up afresh, past FolderJudgements. A result reads "/a; others may change what is
// in it: chmod go-w /a, or move it away".
std::string folderRefusal(const std::string& path, bool superuserMayOwn) {
  ItemAccess access;
  if (!itemAccessAtPath(path, &access)) return path + kCannotBeLookedAt;
  if (!S_ISDIR(access.mode)) return path + kNoFolder;
  const ItemOpenness openness = itemOpenness(access, superuserMayOwn);
  if (openness == ItemOpenness::Closed) return {};
  return path + "; " + opennessText(openness) + ": " + opennessAdvice(openness, path, false);
}

#include "core/files/ItemOwnership.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "mac/FileSystem.h"
#include "mac/UserGroups.h"

namespace {

bool permissionsOf(const std::string& path, FSPermissionInfo* permissions) {
  FSRef ref;
  FSCatalogInfo info;
  if (FSPathMakeRef(path.c_str(), &ref, nullptr) != noErr ||
      FSGetCatalogInfo(&ref, &info, nullptr, nullptr) != noErr)
    return false;
  *permissions = info.permissions;
  return true;
}

bool ownerAccepted(uid_t owner, bool superuserMayOwn) {
  return owner == geteuid() || (superuserMayOwn && owner == 0);
}

// The one rule of every owner check, on an item's owner, group and mode bits.
bool closedToOthers(uid_t owner, gid_t group, mode_t mode, bool superuserMayOwn) {
  if (!ownerAccepted(owner, superuserMayOwn) || (mode & S_IWOTH) != 0) return false;
  return (mode & S_IWGRP) == 0 || groupIsPrivate(group, owner);
}

}  // namespace

bool groupIsPrivate(gid_t group, uid_t user) {
  std::vector<uid_t> members;
  if (!groupMembers(group, &members)) return false;
  return std::all_of(members.begin(), members.end(), [user](uid_t member) { return member == user; });
}

bool statClosedToOthers(const struct stat& info, bool superuserMayOwn) {
  return closedToOthers(info.st_uid, info.st_gid, info.st_mode, superuserMayOwn);
}

bool folderClosedToOthers(const std::string& path, bool superuserMayOwn) {
  FSPermissionInfo info;
  if (!permissionsOf(path, &info)) return false;
  return S_ISDIR(info.mode) &&
         closedToOthers(info.userID, info.groupID, info.mode, superuserMayOwn);
}

bool itemIsOwn(const std::string& path) {
  FSPermissionInfo info;
  return permissionsOf(path, &info) && info.userID == geteuid();
}

std::string folderRefusal(const std::string& path, bool superuserMayOwn) {
  FSPermissionInfo info;
  if (!permissionsOf(path, &info)) return path + " cannot be looked at";
  if (!S_ISDIR(info.mode)) return path + " is no folder: move it away";
  if (!ownerAccepted(info.userID, superuserMayOwn))
    return path + " belongs to another user: move it away";
  if (closedToOthers(info.userID, info.groupID, info.mode, superuserMayOwn)) return {};
  if ((info.mode & S_IWOTH) != 0)
    return path + " may be changed by other users: chmod go-w " + path;
  return path + " may be changed by other members of its group: chmod go-w " + path;
}

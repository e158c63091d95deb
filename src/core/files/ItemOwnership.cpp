#include "core/files/ItemOwnership.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "mac/FileSystem.h"
#include "mac/UserGroups.h"

namespace {

// What a refusal tells after the folder's path.
constexpr char kCannotBeLookedAt[] = " cannot be looked at";
constexpr char kNoFolder[] = " is no folder: move it away";
constexpr char kAnotherUsers[] = " belongs to another user: move it away";
constexpr char kOthersMayWrite[] = " may be changed by other users: chmod go-w ";
constexpr char kGroupMayWrite[] = " may be changed by other members of its group: chmod go-w ";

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

// The one rule of every owner check, on an item's owner, group and mode bits; `privateGroup`
// answers groupIsPrivate.
template <typename PrivateGroup>
bool closedToOthers(uid_t owner, gid_t group, mode_t mode, bool superuserMayOwn,
                    PrivateGroup privateGroup) {
  if (!ownerAccepted(owner, superuserMayOwn) || (mode & S_IWOTH) != 0) return false;
  return (mode & S_IWGRP) == 0 || privateGroup(group, owner);
}

bool closedToOthers(uid_t owner, gid_t group, mode_t mode, bool superuserMayOwn) {
  return closedToOthers(owner, group, mode, superuserMayOwn, groupIsPrivate);
}

ItemOpenness openness(uid_t owner, gid_t group, mode_t mode, bool superuserMayOwn) {
  if (!ownerAccepted(owner, superuserMayOwn)) return ItemOpenness::AnotherUsers;
  if (closedToOthers(owner, group, mode, superuserMayOwn)) return ItemOpenness::Closed;
  return (mode & S_IWOTH) != 0 ? ItemOpenness::OthersMayWrite : ItemOpenness::GroupMayWrite;
}

// Why an item with this owner, group and mode is not closed to others, naming it by `path`,
// with what to do; empty when it is closed.
std::string refusal(const std::string& path, uid_t owner, gid_t group, mode_t mode,
                    bool superuserMayOwn) {
  switch (openness(owner, group, mode, superuserMayOwn)) {
    case ItemOpenness::Closed: return {};
    case ItemOpenness::AnotherUsers: return path + kAnotherUsers;
    case ItemOpenness::OthersMayWrite: return path + kOthersMayWrite + shellWord(path);
    case ItemOpenness::GroupMayWrite: return path + kGroupMayWrite + shellWord(path);
  }
  return {};
}

}  // namespace

bool groupIsPrivate(gid_t group, uid_t user) {
  std::vector<uid_t> members;
  if (!groupMembers(group, &members)) return false;
  return std::all_of(members.begin(), members.end(), [user](uid_t member) { return member == user; });
}

std::string shellWord(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           (c != '\0' && std::strchr("/._-+,:=@%", c));
  });
  if (plain) return path;
  std::string word = "'";
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

ItemOpenness statOpenness(const struct stat& info, bool superuserMayOwn) {
  return openness(info.st_uid, info.st_gid, info.st_mode, superuserMayOwn);
}

bool statClosedToOthers(const struct stat& info, bool superuserMayOwn) {
  return closedToOthers(info.st_uid, info.st_gid, info.st_mode, superuserMayOwn);
}

bool folderGuardsItem(const struct stat& folder, const struct stat& item, bool superuserMayOwn) {
  if (statClosedToOthers(folder, superuserMayOwn)) return true;
  // In a sticky folder only the item's owner and the folder's may rename or remove the item.
  return ownerAccepted(folder.st_uid, superuserMayOwn) && (folder.st_mode & S_ISVTX) != 0 &&
         ownerAccepted(item.st_uid, true);
}

bool folderClosedToOthers(const std::string& path, bool superuserMayOwn) {
  FSPermissionInfo info;
  if (!permissionsOf(path, &info)) return false;
  return S_ISDIR(info.mode) &&
         closedToOthers(info.userID, info.groupID, info.mode, superuserMayOwn);
}

bool FolderJudgements::closedToOthers(const std::string& path, bool superuserMayOwn) {
  FSPermissionInfo info;
  if (!permissionsOf(path, &info) || !S_ISDIR(info.mode)) return false;
  const mode_t mode = info.mode & 07777;
  std::lock_guard<std::mutex> guard(_mutex);
  // A judgement holds while the folder keeps the owner, group and mode it was judged on: one
  // whose mode went and came back is judged again.
  auto judged = _judged.find(path);
  if (judged != _judged.end() &&
      (judged->second.owner != info.userID || judged->second.group != info.groupID ||
       judged->second.mode != mode)) {
    _judged.erase(judged);
    judged = _judged.end();
  }
  if (judged == _judged.end()) {
    // A log that wanders through many folders keeps no more than a handful.
    if (_judged.size() >= 64) _judged.clear();
    judged = _judged.emplace(path, Judged{info.userID, info.groupID, mode, std::nullopt}).first;
  }
  std::optional<bool>& groupPrivate = judged->second.groupPrivate;
  return ::closedToOthers(info.userID, info.groupID, info.mode, superuserMayOwn,
                          [&](gid_t group, uid_t owner) {
                            if (!groupPrivate) groupPrivate = groupIsPrivate(group, owner);
                            return *groupPrivate;
                          });
}

void FolderJudgements::forget() {
  std::lock_guard<std::mutex> guard(_mutex);
  _judged.clear();
}

bool itemIsOwn(const std::string& path) {
  FSPermissionInfo info;
  return permissionsOf(path, &info) && info.userID == geteuid();
}

std::string folderRefusal(const std::string& path, bool superuserMayOwn) {
  FSPermissionInfo info;
  if (!permissionsOf(path, &info)) return path + kCannotBeLookedAt;
  if (!S_ISDIR(info.mode)) return path + kNoFolder;
  return refusal(path, info.userID, info.groupID, info.mode, superuserMayOwn);
}

std::string statRefusal(const std::string& path, const struct stat& info, bool superuserMayOwn) {
  return refusal(path, info.st_uid, info.st_gid, info.st_mode, superuserMayOwn);
}

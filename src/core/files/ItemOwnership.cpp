#include "core/files/ItemOwnership.h"

#include <sys/stat.h>
#include <unistd.h>

#include "mac/FileSystem.h"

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

}  // namespace

bool folderClosedToOthers(const std::string& path, bool superuserMayOwn) {
  FSPermissionInfo info;
  if (!permissionsOf(path, &info)) return false;
  const bool owned = info.userID == geteuid() || (superuserMayOwn && info.userID == 0);
  return S_ISDIR(info.mode) && owned && (info.mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool itemIsOwn(const std::string& path) {
  FSPermissionInfo info;
  return permissionsOf(path, &info) && info.userID == geteuid();
}

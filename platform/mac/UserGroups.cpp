#include "UserGroups.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

std::mutex testingMutex;
std::map<gid_t, std::optional<std::vector<uid_t>>>& groupsForTesting() {
  static auto* groups = new std::map<gid_t, std::optional<std::vector<uid_t>>>;
  return *groups;
}

std::mutex databaseMutex;

}  // namespace

bool groupMembers(gid_t group, std::vector<uid_t>* members) {
  if (!members) return false;
  {
    std::lock_guard<std::mutex> guard(testingMutex);
    auto it = groupsForTesting().find(group);
    if (it != groupsForTesting().end()) {
      if (!it->second) return false;
      *members = *it->second;
      return true;
    }
  }

  // The password database is walked by one cursor per process.
  std::lock_guard<std::mutex> guard(databaseMutex);
  std::vector<char> buffer(16384);
  struct group entry;
  struct group* foundGroup = nullptr;
  int error;
  while ((error = getgrgid_r(group, &entry, buffer.data(), buffer.size(), &foundGroup)) == ERANGE &&
         buffer.size() < (1u << 24))
    buffer.resize(buffer.size() * 2);
  if (error != 0 || !foundGroup) return false;
  std::vector<std::string> names;
  for (char* const* name = entry.gr_mem; name && *name; ++name) names.emplace_back(*name);

  std::vector<uid_t> found;
  for (const std::string& name : names) {
    struct passwd user;
    struct passwd* foundUser = nullptr;
    while ((error = getpwnam_r(name.c_str(), &user, buffer.data(), buffer.size(), &foundUser)) ==
               ERANGE &&
           buffer.size() < (1u << 24))
      buffer.resize(buffer.size() * 2);
    if (error != 0) return false;
    found.push_back(foundUser ? foundUser->pw_uid : static_cast<uid_t>(-1));
  }

  setpwent();
  for (;;) {
    struct passwd user;
    struct passwd* next = nullptr;
    error = getpwent_r(&user, buffer.data(), buffer.size(), &next);
    if (error == ERANGE && buffer.size() < (1u << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || !next) break;
    if (user.pw_gid == group) found.push_back(user.pw_uid);
  }
  endpwent();
  // ENOENT says the database has no more entries; anything else left part of it unread.
  if (error != 0 && error != ENOENT) return false;
  *members = std::move(found);
  return true;
}

void setGroupMembersForTesting(gid_t group, const std::vector<uid_t>& members) {
  std::lock_guard<std::mutex> guard(testingMutex);
  groupsForTesting()[group] = members;
}

void setGroupUnknownForTesting(gid_t group) {
  std::lock_guard<std::mutex> guard(testingMutex);
  groupsForTesting()[group] = std::nullopt;
}

void resetGroupMembersForTesting() {
  std::lock_guard<std::mutex> guard(testingMutex);
  groupsForTesting().clear();
}

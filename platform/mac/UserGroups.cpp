#include "UserGroups.h"

#include <grp.h>
#include <pwd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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
std::atomic<unsigned long> questions{0};
// Guarded by databaseMutex.
std::string& passwordFile() {
  static auto* path = new std::string;
  return *path;
}

// Calls `visit` with each user of the password database (or of the file standing in for it)
// until it answers false. ENOENT when the walk ended, at the last user or where `visit` asked;
// another error when the rest of the database could not be read. Called with databaseMutex held: the database is walked by one
// cursor per process.
template <typename Visit>
int eachUser(std::vector<char>* buffer, Visit visit) {
  FILE* file = nullptr;
  if (!passwordFile().empty()) {
    file = std::fopen(passwordFile().c_str(), "re");
    if (!file) return errno;
  } else {
    setpwent();
  }
  int error;
  for (;;) {
    struct passwd user;
    struct passwd* next = nullptr;
    error = file ? fgetpwent_r(file, &user, buffer->data(), buffer->size(), &next)
                 : getpwent_r(&user, buffer->data(), buffer->size(), &next);
    if (error == ERANGE && buffer->size() < (1u << 24)) {
      buffer->resize(buffer->size() * 2);
      continue;
    }
    if (error != 0 || !next) break;
    if (!visit(user)) break;
  }
  if (file)
    std::fclose(file);
  else
    endpwent();
  return error == 0 ? ENOENT : error;
}

// The user named `name`: its id, or (uid_t)-1 when no user has that name. An error when the
// database could not be read.
int userNamed(const std::string& name, std::vector<char>* buffer, uid_t* found) {
  *found = static_cast<uid_t>(-1);
  if (!passwordFile().empty()) {
    const int error = eachUser(buffer, [&](const struct passwd& user) {
      if (name != user.pw_name) return true;
      *found = user.pw_uid;
      return false;
    });
    return error == ENOENT ? 0 : error;
  }
  struct passwd user;
  struct passwd* foundUser = nullptr;
  int error;
  while ((error = getpwnam_r(name.c_str(), &user, buffer->data(), buffer->size(), &foundUser)) ==
             ERANGE &&
         buffer->size() < (1u << 24))
    buffer->resize(buffer->size() * 2);
  if (error == 0 && foundUser) *found = foundUser->pw_uid;
  return error;
}

}  // namespace

bool groupMembers(gid_t group, std::vector<uid_t>* members) {
  ++questions;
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
    uid_t user;
    if (userNamed(name, &buffer, &user) != 0) return false;
    found.push_back(user);
  }

  error = eachUser(&buffer, [&](const struct passwd& user) {
    if (user.pw_gid == group) found.push_back(user.pw_uid);
    return true;
  });
  // ENOENT says the database has no more entries; anything else left part of it unread.
  if (error != ENOENT) return false;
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

unsigned long groupMembersQuestionsForTesting() { return questions.load(); }

void setPasswordFileForTesting(const std::string& path) {
  std::lock_guard<std::mutex> guard(databaseMutex);
  passwordFile() = path;
}

// One table of cases for both owner rules: the plug-in's (core/files/ItemOwnership.h and the
// folders it opens) and the stand-in host's (a solution file's folder, db/FilePlace.h). Each
// case is a real folder with the owner, mode, group members and access list it names, and the
// verdict both rules give it, in the one wording both use (empty: no one else may change it).
// The group members are stated to the directory service's stand-in (mac/UserGroups.h), which
// both rules ask. Access lists are made with setfacl; a case that needs one is skipped, with a
// note, where the file system keeps none. A case owned by or judged as another user needs root.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "mac/UserGroups.h"

namespace owner_rule {

// Users and groups that no account of the machine needs to have.
constexpr uid_t kStranger = 4242;
constexpr uid_t kOtherStranger = 4243;
constexpr gid_t kTeam = 4321;      // the judge and another user
constexpr gid_t kJudgeOnly = 4322;  // the judge alone
constexpr gid_t kNobodyKnows = 4323;

// Who is who in a case, from the judging user's side.
enum class Who { Judge, Root, Stranger };
// The members of the folder's own group.
enum class Members { JudgeAlone, JudgeAndRoot, RootAlone, NoOne, WithOthers, NameOfNoUser, Unknown };

struct Case {
  const char* what;
  Who owner;
  bool rootsGroup;  // else the group the folder is made with
  mode_t mode;
  Members members;
  // setfacl -m entries, "{stranger}", "{judge}", "{team}", "{judgeOnly}" and "{nobodyKnows}"
  // standing for the ids.
  std::string acl;
  Who judge;
  std::string why;
};

inline const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"own, closed", Who::Judge, false, 0700, Members::WithOthers, "", Who::Judge, ""},
      {"own, others may read", Who::Judge, false, 0755, Members::WithOthers, "", Who::Judge, ""},
      {"own, 0775 with a group of the user alone", Who::Judge, false, 0775, Members::JudgeAlone, "",
       Who::Judge, ""},
      {"own, 0770 with a group of no one", Who::Judge, false, 0770, Members::NoOne, "", Who::Judge, ""},
      {"own, 0775 with a group of the user and root", Who::Judge, false, 0775, Members::JudgeAndRoot, "",
       Who::Judge, ""},
      {"own, 0775 with a group that has another member", Who::Judge, false, 0775, Members::WithOthers,
       "", Who::Judge, "other members of its Group may change what is in it"},
      {"own, 0775 with a member whose name no user has", Who::Judge, false, 0775, Members::NameOfNoUser,
       "", Who::Judge, "other members of its Group may change what is in it"},
      {"own, 0775 with a group the system does not know", Who::Judge, false, 0775, Members::Unknown, "",
       Who::Judge, "its Group, which the system does not know, may change what is in it"},
      {"own, 0755 with a group the system does not know", Who::Judge, false, 0755, Members::Unknown, "",
       Who::Judge, ""},
      {"own, every user may write", Who::Judge, false, 0777, Members::JudgeAlone, "", Who::Judge,
       "others may change what is in it"},
      {"own, every user may write, sticky", Who::Judge, false, 01777, Members::JudgeAlone, "", Who::Judge,
       "others may change what is in it"},
      {"another user's", Who::Stranger, false, 0755, Members::JudgeAlone, "", Who::Judge,
       "it belongs to another User"},
      {"root's, 0775, only root in root's group, judged by another user", Who::Root, true, 0775,
       Members::RootAlone, "", Who::Stranger, ""},
      {"root's, 0775, another user in root's group, judged by another user", Who::Root, true, 0775,
       Members::WithOthers, "", Who::Stranger, "other members of its Group may change what is in it"},
      // The ways a user shares a folder by its access list.
      {"shared with another user by the list", Who::Judge, false, 0755, Members::JudgeAlone,
       "u:{stranger}:rwx", Who::Judge, "its access list lets another User change what is in it"},
      {"shared with another user by the list, the group with others but without write", Who::Judge, false,
       0755, Members::WithOthers, "u:{stranger}:rwx", Who::Judge,
       "its access list lets another User change what is in it"},
      {"another user may only read by the list", Who::Judge, false, 0755, Members::WithOthers,
       "u:{stranger}:r-x", Who::Judge, ""},
      {"the list names the user itself, the group with others but without write", Who::Judge, false, 0755,
       Members::WithOthers, "u:{judge}:rwx", Who::Judge, ""},
      {"the list names root", Who::Judge, false, 0755, Members::WithOthers, "u:0:rwx", Who::Judge, ""},
      {"the list's mask takes another user's write away", Who::Judge, false, 0755, Members::WithOthers,
       "u:{stranger}:rwx,m::r-x", Who::Judge, ""},
      {"shared with a team by the list", Who::Judge, false, 0755, Members::JudgeAlone, "g:{team}:rwx",
       Who::Judge, "its access list lets a Group with other members change what is in it"},
      {"a group of the user alone named in the list", Who::Judge, false, 0755, Members::WithOthers,
       "g:{judgeOnly}:rwx", Who::Judge, ""},
      {"a group the system does not know named in the list", Who::Judge, false, 0755, Members::JudgeAlone,
       "g:{nobodyKnows}:rwx", Who::Judge,
       "its access list lets a Group with other members change what is in it"},
      {"the folder's own group may write by the list", Who::Judge, false, 0755, Members::WithOthers,
       "g::rwx,u:{stranger}:r-x", Who::Judge, "other members of its Group may change what is in it"},
      {"the folder's own group of the user alone may write by the list", Who::Judge, false, 0755,
       Members::JudgeAlone, "g::rwx,u:{stranger}:r-x", Who::Judge, ""},
  };
  return table;
}

inline uid_t idOf(Who who, uid_t judge) {
  return who == Who::Judge ? judge : who == Who::Root ? 0 : kStranger;
}

inline std::string replaced(std::string text, const std::string& name, unsigned id) {
  for (std::size_t at; (at = text.find(name)) != std::string::npos;)
    text.replace(at, name.size(), std::to_string(id));
  return text;
}

// `entries` with the ids standing in it, as the judge sees them.
inline std::string withIds(std::string entries, uid_t judge) {
  entries = replaced(entries, "{stranger}", kStranger);
  entries = replaced(entries, "{judge}", judge);
  entries = replaced(entries, "{team}", kTeam);
  entries = replaced(entries, "{judgeOnly}", kJudgeOnly);
  return replaced(entries, "{nobodyKnows}", kNobodyKnows);
}

// Adds `entries` (as setfacl -m takes them) to the access list of the item at `path`. False,
// with a note, where the file system keeps no access lists; a failure where setfacl is missing.
inline bool setAccessList(const std::string& path, const std::string& entries) {
  const std::string command = "setfacl -m '" + entries + "' '" + path + "' 2>/dev/null";
  if (std::system(command.c_str()) == 0) return true;
  EXPECT_EQ(std::system("command -v setfacl >/dev/null"), 0)
      << "setfacl is missing: install the package acl (scripts/setup)";
  std::cout << "this file system keeps no access lists\n";
  return false;
}

// The folders of the cases, each made afresh in a folder of its own that every user may pass
// through (a case may be judged by another user).
class Folders {
 public:
  Folders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ryx-owner-rule-XXXXXX").string();
    if (mkdtemp(pattern.data())) base_ = pattern;
    if (!base_.empty()) chmod(base_.c_str(), 0711);
  }
  ~Folders() {
    std::error_code ignored;
    if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
    resetGroupMembersForTesting();
  }

  // Lays out each case in turn and calls `judge` with it and the folder's path, as the case's
  // judge. Cases that cannot be laid out here are skipped with a note.
  void eachCase(const std::function<void(const Case&, const std::string&)>& judge) {
    ASSERT_FALSE(base_.empty());
    const uid_t self = geteuid();
    const bool root = self == 0;
    int listed = 0;
    for (const Case& c : cases()) {
      SCOPED_TRACE(c.what);
      if ((c.owner != Who::Judge || c.judge != Who::Judge || c.rootsGroup) && !root) {
        std::cout << "skipped (another user's folder needs root): " << c.what << "\n";
        continue;
      }
      const uid_t judgeId = c.judge == Who::Judge ? self : kStranger;
      const std::string folder = base_ + "/case" + std::to_string(++listed);
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      if (c.owner != Who::Judge || c.rootsGroup) {
        struct stat made {};
        ASSERT_EQ(stat(folder.c_str(), &made), 0);
        ASSERT_EQ(chown(folder.c_str(), idOf(c.owner, judgeId), c.rootsGroup ? 0 : made.st_gid), 0);
      }
      ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
      if (!c.acl.empty() && !setAccessList(folder, withIds(c.acl, judgeId))) {
        std::cout << "skipped: " << c.what << "\n";
        continue;
      }
      struct stat made {};
      ASSERT_EQ(stat(folder.c_str(), &made), 0);
      resetGroupMembersForTesting();
      switch (c.members) {
        case Members::JudgeAlone: setGroupMembersForTesting(made.st_gid, {judgeId, judgeId}); break;
        case Members::JudgeAndRoot: setGroupMembersForTesting(made.st_gid, {0, judgeId}); break;
        case Members::RootAlone: setGroupMembersForTesting(made.st_gid, {0}); break;
        case Members::NoOne: setGroupMembersForTesting(made.st_gid, {}); break;
        case Members::WithOthers:
          setGroupMembersForTesting(made.st_gid, {judgeId, kOtherStranger});
          break;
        case Members::NameOfNoUser:
          setGroupMembersForTesting(made.st_gid, {judgeId, static_cast<uid_t>(-1)});
          break;
        case Members::Unknown: setGroupUnknownForTesting(made.st_gid); break;
      }
      setGroupMembersForTesting(kTeam, {judgeId, kOtherStranger});
      setGroupMembersForTesting(kJudgeOnly, {judgeId});
      setGroupUnknownForTesting(kNobodyKnows);
      if (judgeId != self) {
        ASSERT_EQ(seteuid(judgeId), 0);
      }
      judge(c, folder);
      if (judgeId != self) {
        ASSERT_EQ(seteuid(self), 0);
      }
    }
  }

 private:
  std::string base_;
};

}  // namespace owner_rule

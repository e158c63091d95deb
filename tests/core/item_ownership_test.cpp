// The owner checks of the files the plug-in keeps: who may own a folder or file it uses, and
// when write permission for the item's group is harmless (a group no one else belongs to).
// The group memberships are stated to the directory service's stand-in, never taken from the
// machine, except where the machine's own databases are read back for this user.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/files/ClosedFolder.h"
#include "core/files/ItemOwnership.h"
#include "fileref_fixture.h"
#include "mac/UserGroups.h"
#include "support/owner_rule_cases.h"

namespace {

constexpr gid_t kGroup = 4321;
constexpr uid_t kStranger = 4242;
constexpr uid_t kUnknownName = static_cast<uid_t>(-1);

class ItemOwnershipTest : public FileRefMachine {
 protected:
  void TearDown() override {
    resetGroupMembersForTesting();
    FileRefMachine::TearDown();
  }
};

struct stat itemOf(uid_t owner, mode_t mode) {
  struct stat info {};
  info.st_uid = owner;
  info.st_gid = kGroup;
  info.st_mode = S_IFDIR | mode;
  return info;
}

TEST_F(ItemOwnershipTest, GroupWriteIsHarmlessOnlyWhereTheGroupIsTheOwnersAlone) {
  const uid_t me = geteuid();
  const uid_t someoneElse = me == 0 ? kStranger : 0;
  enum Members { kOwnerAlone, kNoOne, kAnother, kUnknownMember, kUnknownGroup };
  const struct {
    const char* what;
    uid_t owner;
    mode_t mode;
    Members members;
    bool superuserMayOwn;
    bool closed;
  } cases[] = {
      {"own, closed", me, 0700, kAnother, false, true},
      {"own, group may read", me, 0750, kAnother, false, true},
      {"own, 0775 with a group of the owner alone", me, 0775, kOwnerAlone, false, true},
      {"own, 0770 with a group of no one", me, 0770, kNoOne, false, true},
      {"own, 0775 with a group that has another member", me, 0775, kAnother, false, false},
      {"own, 0775 with a member whose name no user has", me, 0775, kUnknownMember, false, false},
      {"own, 0775 with a group the directory does not know", me, 0775, kUnknownGroup, false,
       false},
      {"own, open to others, group the owner's alone", me, 0757, kOwnerAlone, false, false},
      {"own, sticky and open to everyone", me, 01777, kOwnerAlone, false, false},
      {"another user's, closed", someoneElse, 0700, kOwnerAlone, false, false},
      {"the superuser's where it may own", 0, 0755, kAnother, true, true},
      {"the superuser's, 0775 with its own group, where it may own", 0, 0775, kOwnerAlone, true,
       true},
      {"the superuser's, 0775 with another member, where it may own", 0, 0775, kAnother, true,
       false},
      {"another user's though the superuser may own", kStranger, 0755, kOwnerAlone, true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    switch (c.members) {
      case kOwnerAlone: setGroupMembersForTesting(kGroup, {c.owner, c.owner}); break;
      case kNoOne: setGroupMembersForTesting(kGroup, {}); break;
      case kAnother: setGroupMembersForTesting(kGroup, {c.owner, kStranger + 1}); break;
      case kUnknownMember: setGroupMembersForTesting(kGroup, {c.owner, kUnknownName}); break;
      case kUnknownGroup: setGroupUnknownForTesting(kGroup); break;
    }
    EXPECT_EQ(itemOpenness(itemAccessOf(itemOf(c.owner, c.mode)), c.superuserMayOwn) ==
                  ItemOpenness::Closed,
              c.closed);
  }
}

// A folder on a way guards the next item on it where no one else can write the folder, or where
// the folder is sticky and the item is this user's or the superuser's: others may then neither
// rename nor remove the item.
TEST_F(ItemOwnershipTest, AStickyFolderGuardsOnlyTheItemsOfThisUserOrTheSuperuser) {
  const uid_t me = geteuid();
  setGroupMembersForTesting(kGroup, {me, kStranger});
  const struct {
    const char* what;
    uid_t folderOwner;
    mode_t folderMode;
    bool superuserMayOwn;
    uid_t itemOwner;
    bool guarded;
  } cases[] = {
      {"the user's closed folder, another user's item", me, 0755, false, kStranger, true},
      {"the superuser's sticky folder open to all, the user's item", 0, 01777, true, me, true},
      {"the superuser's sticky folder open to all, the superuser's item", 0, 01777, true, 0,
       true},
      {"the superuser's sticky folder open to all, another user's item", 0, 01777, true,
       kStranger, false},
      {"a folder open to all without the sticky bit, the user's item", 0, 0777, true, me, false},
      {"a sticky folder of another user, the user's item", kStranger, 01777, true, me, false},
      {"the user's sticky folder open to its group, the user's item", me, 01775, false, me, true},
      {"the user's sticky folder open to its group, another user's item", me, 01775, false,
       kStranger, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(folderGuardsItem(itemAccessOf(itemOf(c.folderOwner, c.folderMode)), c.itemOwner,
                               c.superuserMayOwn),
              c.guarded);
  }
}

// The same rule on a folder on the disk, whose refusal names it and says what to do.
TEST_F(ItemOwnershipTest, AFolderRefusedIsNamedWithWhatToDo) {
  const std::string folder = "/Users/user/Desktop";
  makeFolder(folder);
  makeFile("/Users/user/notes.txt");
  struct stat made {};
  ASSERT_EQ(stat(host(folder).c_str(), &made), 0);
  const struct {
    mode_t mode;
    bool groupShared;
    std::string refusal;
  } cases[] = {
      {0700, true, ""},
      {0775, false, ""},
      {0775, true,
       folder + "; other members of its Group may change what is in it: chmod go-w " + folder +
           ", or move it away"},
      {0777, false,
       folder + "; others may change what is in it: chmod go-w " + folder + ", or move it away"},
      {01777, false,
       folder + "; others may change what is in it: chmod go-w " + folder + ", or move it away"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    ASSERT_EQ(chmod(host(folder).c_str(), c.mode), 0);
    if (c.groupShared)
      setGroupMembersForTesting(made.st_gid, {made.st_uid, kStranger});
    else
      setGroupMembersForTesting(made.st_gid, {made.st_uid});
    EXPECT_EQ(folderRefusal(folder, false), c.refusal);
    EXPECT_EQ(FolderJudgements().closedToOthers(folder, false), c.refusal.empty());
    ClosedFolder opened;
    EXPECT_EQ(ucstringToUTF8String(opened.openFrom(folder, false)), c.refusal);
  }
  // The command is one to paste into a shell as it is.
  const std::string spaced = "/Users/user/Bob's Desktop";
  makeFolder(spaced);
  ASSERT_EQ(chmod(host(spaced).c_str(), 0777), 0);
  EXPECT_EQ(folderRefusal(spaced, false),
            spaced + "; others may change what is in it: chmod go-w '/Users/user/Bob'\\''s Desktop', or "
                     "move it away");
  EXPECT_EQ(folderRefusal("/Users/user/notes.txt", false),
            "/Users/user/notes.txt; it is no Folder: move it away");
  EXPECT_FALSE(FolderJudgements().closedToOthers("/Users/user/notes.txt", false));
  EXPECT_EQ(folderRefusal("/Users/user/gone", false), "/Users/user/gone; it cannot be looked at");
}

TEST_F(ItemOwnershipTest, AFolderOfAnotherUserIsRefusedWhateverItsMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder to another user";
  const std::string folder = "/Users/other";
  makeFolder(folder);
  ASSERT_EQ(chown(host(folder).c_str(), kStranger, kGroup), 0);
  setGroupMembersForTesting(kGroup, {kStranger});
  for (const mode_t mode : {0700, 0755}) {
    ASSERT_EQ(chmod(host(folder).c_str(), mode), 0);
    EXPECT_EQ(folderRefusal(folder, false), folder + "; it belongs to another User: move it away");
    EXPECT_EQ(folderRefusal(folder, true), folder + "; it belongs to another User: move it away");
  }
}

// The table both owner rules answer alike (the stand-in host's runs it too): wherever the
// plug-in judges a folder (the debug log by path, again and again; the preferences and the
// export on a folder they open), with the one wording of each verdict.
TEST(OwnerRuleTable, ThePlugInJudgesEachFolderAsTheTableSays) {
  owner_rule::Folders folders;
  folders.eachCase([](const owner_rule::Case& c, const std::string& folder) {
    const std::string advice =
        c.why == "it belongs to another User" ? "move it away" : "chmod go-w " + folder + ", or move it away";
    const std::string refusal = c.why.empty() ? "" : folder + "; " + c.why + ": " + advice;
    FolderJudgements judgements;
    EXPECT_EQ(judgements.closedToOthers(folder, true), c.why.empty());
    EXPECT_EQ(folderRefusal(folder, true), refusal);
    ClosedFolder opened;
    EXPECT_EQ(ucstringToUTF8String(opened.openFrom(folder, true)), refusal);
  });
}

// A folder refused stays refused, for the same reason, in whatever object takes it over.
TEST_F(ItemOwnershipTest, ARefusalGoesWithTheFolderWhereverItIsTaken) {
  const std::string folder = "/Users/user/Shared";
  makeFolder(folder);
  ASSERT_EQ(chmod(host(folder).c_str(), 0777), 0);
  const struct {
    const char* how;
    std::function<ClosedFolder(ClosedFolder&)> take;
  } ways[] = {
      {"moved", [](ClosedFolder& refused) { return ClosedFolder(std::move(refused)); }},
      {"moved over another",
       [](ClosedFolder& refused) {
         ClosedFolder other;
         other = std::move(refused);
         return other;
       }},
      {"duplicated", [](ClosedFolder& refused) { return refused.duplicate(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    ClosedFolder refused;
    ASSERT_FALSE(refused.openFrom(folder, false).empty());
    const ClosedFolder taken = way.take(refused);
    EXPECT_EQ(taken.refusal(), ClosedFolder::Refusal::NotClosed);
    EXPECT_FALSE(taken.isOpen());
    EXPECT_EQ(taken.path(), folder);
  }
}

// The directory service's answer for this user's primary group, read from the machine's
// databases: the user belongs to it.
TEST_F(ItemOwnershipTest, TheDatabasesNameThisUserInItsPrimaryGroup) {
  const struct passwd* user = getpwuid(geteuid());
  if (!user) GTEST_SKIP() << "this user has no entry in the password database";
  std::vector<uid_t> members;
  ASSERT_TRUE(groupMembers(user->pw_gid, &members));
  EXPECT_NE(std::find(members.begin(), members.end(), geteuid()), members.end());
}

}  // namespace

// The preferences and the folders that hold them, judged from the Preferences folder down: a
// folder of the user's whose group may write it serves where the group is the user's alone;
// one that others may change refuses the save with the folder and what to do; a folder put in
// the place of the judged one before the write receives nothing and gives nothing; a file or
// folder that is not the user's alone is not read, and the reason is told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "core/files/ItemOwnership.h"
#include "core/log/DebugLog.h"
#include "frame/PluginPrefs.h"
#include "frame/frame_machine.h"
#include "frame/prefs_describe.h"
#include "mac/FileReplace.h"
#include "mac/UserGroups.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";
// A user id no test machine gives anyone.
constexpr uid_t kSomeoneElse = 4242;
constexpr uid_t kNobody = 65534;

class PrefsOwnersTest : public FrameMachine {
 protected:
  void TearDown() override {
    PluginPrefs::setFoldersJudgedHookForTesting(nullptr);
    planting() = nullptr;
    resetGroupMembersForTesting();
    FrameMachine::TearDown();
  }

  static bool superuser() { return geteuid() == 0; }

  gid_t groupOf(const std::string& path) const {
    struct stat info {};
    EXPECT_EQ(stat(host(path).c_str(), &info), 0) << path;
    return info.st_gid;
  }

  // A pipe or a folder by its kind, a file by its content.
  std::string standing(const std::string& path) const {
    struct stat info {};
    if (lstat(host(path).c_str(), &info) != 0) return "nothing";
    if (S_ISFIFO(info.st_mode)) return "a pipe";
    if (S_ISDIR(info.st_mode)) return "a folder";
    return read(path);
  }

  std::set<std::string> everything(const std::string& folder) const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(host(folder)))
      found.insert(entry.path().filename().string());
    return found;
  }

  // What the hook of the save does, between the judging of the folders and the write.
  static std::function<void()>& planting() {
    static std::function<void()> plant;
    return plant;
  }
  static void plantBetweenCheckAndWrite(std::function<void()> plant) {
    planting() = std::move(plant);
    PluginPrefs::setFoldersJudgedHookForTesting(+[] {
      if (planting()) planting()();
    });
  }
};

// ---- Group write where the group is the user's alone ------------------------------------------

TEST_F(PrefsOwnersTest, AGroupWritableFolderServesWhereTheGroupIsTheUsersAlone) {
  struct Case {
    const char* what;
    std::string folder;                 // made 0775
    std::vector<uid_t> otherMembers;    // besides the user
    std::string error;                  // empty: the save goes through
  };
  const auto refusal = [](const std::string& folder) {
    return "Could not Save Prefs: The Prefs Folder is refused: " +
           folder + "; other members of its Group may change what is in it: chmod go-w " +
           shellWord(folder) + ", or move it away";
  };
  const Case cases[] = {
      {"the version folder, the group the user's alone", kVersionFolder, {}, ""},
      {"the product folder, the group the user's alone", kProductFolder, {}, ""},
      {"the version folder, the group with another member", kVersionFolder, {kSomeoneElse},
       refusal(kVersionFolder)},
      {"the product folder, the group with another member", kProductFolder, {kSomeoneElse},
       refusal(kProductFolder)},
      {"the company folder, the group with another member", kPrefsFolder + "/Ryx",
       {kSomeoneElse}, refusal(kPrefsFolder + "/Ryx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kPrefsFolder + "/Ryx"));
    makeFile(kPrefsFile, kMark + "a=\"1\"");
    ASSERT_EQ(chmod(host(c.folder).c_str(), 0775), 0);
    std::vector<uid_t> members = c.otherMembers;
    members.push_back(geteuid());
    setGroupMembersForTesting(groupOf(c.folder), members);

    PluginPrefs prefs;
    prefs.load(true);
    prefs.setStringPref(uc("a"), uc("2"));
    EXPECT_EQ(u8(prefs.save()), c.error);
    EXPECT_EQ(read(kPrefsFile), kMark + (c.error.empty() ? "a=\"2\"" : "a=\"1\""));
    // What the load tells of the same folder.
    if (c.error.empty())
      EXPECT_EQ(u8(prefs.unreadableReason()), "");
    else
      EXPECT_NE(u8(prefs.unreadableReason()).find("chmod go-w " + shellWord(c.folder)),
                std::string::npos)
          << u8(prefs.unreadableReason());
    resetGroupMembersForTesting();
  }
}

// ---- A folder swapped in between the check and the write -------------------------------------

// Someone who may write the product folder moves the judged version folder away after the check
// and puts a folder of theirs, holding a preferences file of theirs, in its place. The save goes
// on in the folder it judged, wherever that now is; the new one gets nothing, not even the lock
// or a temporary file, and nothing of theirs is taken into the set.
TEST_F(PrefsOwnersTest, AFolderSwappedInAfterTheCheckReceivesNothingAndGivesNothing) {
  const std::string moved = kProductFolder + "/2.1 moved";
  const std::string theirs = kMark + "token=\"theirs\"\rDebugMode=\"On\"";
  makeFile(kPrefsFile, kMark + "a=\"1\"");
  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));
  prefs.setStringPref(uc("a"), uc("2"));
  plantBetweenCheckAndWrite([&] {
    std::filesystem::rename(host(kVersionFolder), host(moved));
    makeFile(kPrefsFile, theirs);
    if (superuser()) {
      ASSERT_EQ(chown(host(kPrefsFile).c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chown(host(kVersionFolder).c_str(), kNobody, kNobody), 0);
    }
  });

  EXPECT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(everything(kVersionFolder), std::set<std::string>{"Ryx Tavrel Prefs"});
  EXPECT_EQ(read(kPrefsFile), theirs);
  EXPECT_EQ(read(moved + "/Ryx Tavrel Prefs"), kMark + "a=\"2\"");
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=str\"2\"");
  EXPECT_EQ(debugMode(), DebugModeTypeOff);
}

// The same swap when the set is blank: the file that goes is the user's own, in the folder
// judged; theirs stays.
TEST_F(PrefsOwnersTest, ABlankSetDeletesOnlyTheFileInTheFolderJudged) {
  const std::string moved = kProductFolder + "/2.1 moved";
  makeFile(kPrefsFile, kMark + "a=\"1\"");
  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));
  prefs.mutableSystemPrefs().mutableVariableArray().clear();
  plantBetweenCheckAndWrite([&] {
    std::filesystem::rename(host(kVersionFolder), host(moved));
    makeFile(kPrefsFile, kMark + "token=\"theirs\"");
  });

  EXPECT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "token=\"theirs\"");
  EXPECT_FALSE(exists(moved + "/Ryx Tavrel Prefs"));
}

// ---- What is not the user's alone is not read ---------------------------------------------

TEST_F(PrefsOwnersTest, AFileOrFolderThatIsNotTheUsersAloneIsNotRead) {
  const std::string theirs = kMark + "token=\"theirs\"\rDebugMode=\"On\"";
  const std::string folderRefused = "The Prefs Folder is refused: ";
  const std::string giveItBack =
      "; move it away, or give it back: sudo chown root " + shellWord(kPrefsFile);
  // A file of the user's that the user may not read; the superuser reads any file, so there
  // the refusal to open it is feigned.
  bool madeUnreadable = false;
  struct Case {
    const char* what;
    bool needsSuperuser;
    std::function<void()> plant;
    std::string reason;
    std::string standing;  // what stands at the file's name afterwards
  };
  const Case cases[] = {
      {"a version folder planted in a product folder open to others", false,
       [&] {
         ASSERT_EQ(chmod(host(kProductFolder).c_str(), 0777), 0);
         makeFile(kPrefsFile, theirs);
       },
       folderRefused + kProductFolder + "; others may change what is in it: chmod go-w " +
           shellWord(kProductFolder) + ", or move it away",
       theirs},
      {"another user's version folder", true,
       [&] {
         makeFile(kPrefsFile, theirs);
         ASSERT_EQ(chown(host(kVersionFolder).c_str(), kNobody, kNobody), 0);
       },
       folderRefused + kVersionFolder + "; it belongs to another User: move it away", theirs},
      {"another user's file in the user's folder", true,
       [&] {
         makeFile(kPrefsFile, theirs);
         ASSERT_EQ(chown(host(kPrefsFile).c_str(), kNobody, kNobody), 0);
       },
       "The Prefs File belongs to another User (nobody): " + kPrefsFile + giveItBack, theirs},
      {"a file of a user the system does not name", true,
       [&] {
         makeFile(kPrefsFile, theirs);
         ASSERT_EQ(chown(host(kPrefsFile).c_str(), kSomeoneElse, kSomeoneElse), 0);
       },
       "The Prefs File belongs to another User (uid 4242): " + kPrefsFile + giveItBack, theirs},
      {"a version folder whose group has another member", false,
       [&] {
         makeFile(kPrefsFile, theirs);
         ASSERT_EQ(chmod(host(kVersionFolder).c_str(), 0775), 0);
         setGroupMembersForTesting(groupOf(kVersionFolder), {geteuid(), kSomeoneElse});
       },
       folderRefused + kVersionFolder +
           "; other members of its Group may change what is in it: chmod go-w " +
           shellWord(kVersionFolder) + ", or move it away",
       theirs},
      {"another user's file with a second name in the user's folder", true,
       [&] {
         makeFile(kPrefsFile, theirs);
         ASSERT_EQ(chown(host(kPrefsFile).c_str(), kNobody, kNobody), 0);
         std::filesystem::create_hard_link(host(kPrefsFile), host(kVersionFolder + "/copy"));
       },
       "The Prefs File belongs to another User (nobody): " + kPrefsFile + giveItBack, theirs},
      {"a pipe at the file's name", false,
       [&] { ASSERT_EQ(mkfifo(host(kPrefsFile).c_str(), 0600), 0); },
       "The Prefs File is not a plain File: " + kPrefsFile + "; move it away", "a pipe"},
      {"a folder at the file's name", false, [&] { makeFolder(kPrefsFile); },
       "The Prefs File is a Folder: " + kPrefsFile + "; move it away", "a folder"},
      {"a file of the user's at mode 000", false,
       [&] {
         makeFile(kPrefsFile, theirs);
         ASSERT_EQ(chmod(host(kPrefsFile).c_str(), 0), 0);
         madeUnreadable = true;
         if (superuser())
           injectFileReplaceFailureForTesting(FileReplaceCall::Open, EACCES, 0, 1000);
       },
       "The Prefs File cannot be read: " + kPrefsFile + "; Permission Error: chmod u+r " +
           shellWord(kPrefsFile) + ", or move it away",
       theirs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsSuperuser && !superuser()) {
      std::cout << "skipped without the superuser: " << c.what << "\n";
      continue;
    }
    std::filesystem::remove_all(host(kPrefsFolder + "/Ryx"));
    std::filesystem::remove_all(host("/Users/user/elsewhere"));
    makeFolder(kVersionFolder);
    c.plant();

    PluginPrefs prefs;
    prefs.setStringPref(uc("mine"), uc("1"));
    prefs.load(true);
    EXPECT_EQ(describe(prefs.systemPrefs()), "mine=str\"1\"");
    EXPECT_EQ(debugMode(), DebugModeTypeOff);
    EXPECT_EQ(u8(prefs.unreadableReason()), c.reason);
    EXPECT_EQ(u8(prefs.notReadReason()), "The Prefs File was not read: " + c.reason)
        << "what Configure's GET and SET answer";
    // A file that was not read is not replaced.
    prefs.setStringPref(uc("mine"), uc("2"));
    EXPECT_NE(u8(prefs.save()), "");
    clearFileReplaceFailuresForTesting();
    if (madeUnreadable) {
      ASSERT_EQ(chmod(host(kPrefsFile).c_str(), 0600), 0);
    }
    madeUnreadable = false;
    EXPECT_EQ(standing(kPrefsFile), c.standing);
    EXPECT_EQ(everything(kVersionFolder).count("Ryx Tavrel Prefs.unreadable"), 0u)
        << "a file that was not read is not moved away either";
    resetGroupMembersForTesting();
  }
}

// ---- A second name, as a backup that hard-links the home gives every file ----------------------

// Only the user or the superuser can have put a name into folders closed to others, and the
// file is the user's: it is read, and the save keeps every setting. The save replaces the name
// in the preferences folder; the other name keeps what the file held.
TEST_F(PrefsOwnersTest, AFileOfTheUsersWithASecondNameIsReadAndTheSaveKeepsEverySetting) {
  const std::string before = kMark + "a=\"1\"\rb=\"2\"";
  struct Case {
    const char* what;
    std::string folder;  // made 0700 unless `openFolder`
    bool openFolder;
  };
  const Case cases[] = {
      {"a second name in a backup of the home", "/Users/user/Backup/daily.0", false},
      {"a second name beside it", kVersionFolder, false},
      {"a second name in a folder open to others", "/Users/Shared", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kPrefsFolder + "/Ryx"));
    std::filesystem::remove_all(host("/Users/user/Backup"));
    std::filesystem::remove_all(host("/Users/Shared"));
    makeFile(kPrefsFile, before);
    makeFolder(c.folder);
    ASSERT_EQ(chmod(host(c.folder).c_str(), c.openFolder ? 01777 : 0700), 0);
    const std::string other = c.folder + "/Ryx Tavrel Prefs.2";
    std::filesystem::create_hard_link(host(kPrefsFile), host(other));

    PluginPrefs prefs;
    ASSERT_TRUE(prefs.load(true));
    EXPECT_EQ(u8(prefs.unreadableReason()), "");
    EXPECT_EQ(u8(prefs.notReadReason()), "");
    EXPECT_EQ(describe(prefs.systemPrefs()), "a=str\"1\", b=str\"2\"");
    prefs.setStringPref(uc("c"), uc("3"));
    EXPECT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(u8(prefs.saveNotice()), "");
    EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"\rb=\"2\"\rc=\"3\"");
    EXPECT_EQ(read(other), before);
  }
}

// ---- Links on the way, taken as the system takes them ----------------------------------------

// Where a link of the user's leads the preferences, they are the user's own: a relative link is
// read against the folder that holds it as the system finds it (below a home that is itself a
// link, as when the home moved to another disk), and a sticky folder open to all on the way
// (/tmp) serves where the next item on it is the user's, which others can neither rename nor
// remove. Without the sticky bit, or with another user's item next, the way is refused.
TEST_F(PrefsOwnersTest, ALinkOnTheWayIsTakenAsTheSystemTakesIt) {
  const std::string link = kPrefsFolder + "/Ryx";
  const auto refused = [&](const std::string& onItsWay) {
    return "The Prefs Folder is refused: " + link + "; it is a Link, and on its way " + onItsWay + ": move the Link away";
  };
  struct Case {
    const char* what;
    bool needsSuperuser;
    std::function<void()> plant;  // lays out the way to "Ryx"
    mode_t tmp;                   // the mode of /tmp
    std::string ryx;              // where "Ryx" is, no link on its path
    std::string refusal;          // empty: the preferences are read and saved there
  };
  const Case cases[] = {
      {"a relative link with .. below a home moved to another disk", false,
       [&] {
         makeFolder("/Volumes/Data/user/Library/Preferences");
         std::filesystem::remove_all(host("/Users/user"));
         std::filesystem::create_symlink(host("/Volumes/Data/user"), host("/Users/user"));
         std::filesystem::create_symlink("../../../sync/Ryx", host(link));
       },
       01777, "/Volumes/Data/sync/Ryx", ""},
      {"a link into the user's own closed folder under a sticky /tmp", false,
       [&] { std::filesystem::create_symlink(host("/tmp/mine/Ryx"), host(link)); }, 01777,
       "/tmp/mine/Ryx", ""},
      {"a link through /tmp open to all without the sticky bit", false,
       [&] { std::filesystem::create_symlink(host("/tmp/mine/Ryx"), host(link)); }, 0777,
       "/tmp/mine/Ryx", refused("/tmp: others may change what is in it, and it is not sticky")},
      {"a link through an item of another user's in a sticky /tmp", true,
       [&] {
         std::filesystem::create_symlink(host("/tmp/theirs/Ryx"), host(link));
         std::filesystem::create_directory_symlink(host("/tmp/mine"), host("/tmp/theirs"));
         ASSERT_EQ(lchown(host("/tmp/theirs").c_str(), kNobody, kNobody), 0);
       },
       01777, "/tmp/mine/Ryx",
       refused("/tmp: others may change what is in it, and /tmp/theirs belongs to another User")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsSuperuser && !superuser()) {
      std::cout << "skipped without the superuser: " << c.what << "\n";
      continue;
    }
    for (const char* top : {"/Users", "/Volumes/Data", "/tmp"})
      std::filesystem::remove_all(host(top));
    makeFolder(kPrefsFolder);
    makeFolder("/tmp/mine");
    makeFolder("/Volumes/Data/sync");
    c.plant();
    const std::string file = c.ryx + "/Ryx Tavrel/2.1/Ryx Tavrel Prefs";
    makeFile(file, kMark + "a=\"1\"");
    // The modes meant, whatever the umask: the way is the user's and closed, /tmp sticky.
    for (const std::string& folder :
         std::vector<std::string>{"/Users", "/Volumes", "/Volumes/Data", "/Volumes/Data/sync",
                                  "/Volumes/Data/user", "/Volumes/Data/user/Library",
                                  "/Users/user/Library", kPrefsFolder}) {
      if (exists(folder)) {
        ASSERT_EQ(chmod(host(folder).c_str(), 0755), 0) << folder;
      }
    }
    for (const std::string& folder : std::vector<std::string>{
             "/tmp/mine", c.ryx, c.ryx + "/Ryx Tavrel", c.ryx + "/Ryx Tavrel/2.1"})
      ASSERT_EQ(chmod(host(folder).c_str(), 0700), 0) << folder;
    ASSERT_EQ(chmod(host("/tmp").c_str(), c.tmp), 0);

    PluginPrefs prefs;
    prefs.load(true);
    prefs.setStringPref(uc("a"), uc("2"));
    const std::string saved = u8(prefs.save());
    if (c.refusal.empty()) {
      EXPECT_EQ(u8(prefs.unreadableReason()), "");
      EXPECT_EQ(saved, "");
      EXPECT_EQ(read(file), kMark + "a=\"2\"");
      PluginPrefs again;
      again.load(true);
      EXPECT_EQ(describe(again.systemPrefs()), "a=str\"2\"");
    } else {
      EXPECT_EQ(u8(prefs.unreadableReason()), c.refusal);
      EXPECT_EQ(saved, "Could not Save Prefs: " + c.refusal);
      EXPECT_EQ(read(file), kMark + "a=\"1\"");
    }
  }
}

}  // namespace

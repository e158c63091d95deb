// The preferences file under faults: a file that could not be read whole is kept beside it
// before the first save that replaces it, as a copy where the file system has no hard links;
// a save keeps the file's permissions and writes through a symbolic link of the user's; only a
// plain file of the user's, in a folder no one else may change, is opened or replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/files/ItemOwnership.h"
#include "frame/PluginPrefs.h"
#include "frame/frame_machine.h"
#include "frame/prefs_describe.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kKept = kVersionFolder + "/Ryx Tavrel Prefs.unreadable";

class PrefsFaultTest : public FrameMachine {
 protected:
  // Every hard link fails with `error` from now on, as on a file system that has none.
  static void refuseLinks(int error) {
    injectFileReplaceFailureForTesting(FileReplaceCall::Link, error, 0, 1000);
    injectSharedFileFailureForTesting(SharedFileCall::Link, error, 0, 1000);
  }

  struct stat status(const std::string& path) const {
    struct stat info {};
    EXPECT_EQ(stat(host(path).c_str(), &info), 0) << path;
    return info;
  }
};

// ---- A file that could not be read whole ------------------------------------------------------

TEST_F(PrefsFaultTest, AFileNotReadWholeIsKeptBeforeTheFirstSaveThatReplacesIt) {
  const std::string good = kMark + "first=\"1\"\rsecond=\"2\"\rthird=\"3\"";
  struct Case {
    const char* what;
    std::string content;
    std::function<void()> plant;
    std::string reasonStart;
    std::string inMemory;  // what the load left in memory
  };
  const Case cases[] = {
      {"a read fails part-way", good + std::string(20000, ' '),
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Read, EIO, 1); },
       "Could not Read Prefs: ",
       "kept=str\"yes\""},
      {"a parse error part-way", kMark + "first=\"1\"\rfirst=\"2\"\rthird=\"3\"", [] {},
       "Error Parsing Prefs: ", "first=str\"1\""},
      // A Latin-1 byte written by hand: read as UTF-8 it would come back as "?" and be saved so.
      {"a value that is not UTF-8", kMark + "first=\"1\"\rTok=\"caf\xE9\"\rthird=\"3\"", [] {},
       "Error Parsing Prefs: Text not in UTF-8 on Line 2", "first=str\"1\""},
      {"a value that is not UTF-8, without a mark", "first=\"1\"\nTok=\"caf\xE9\"\nthird=\"3\"",
       [] {}, "Error Parsing Prefs: Text not in UTF-8 on Line 2", "first=str\"1\""},
      {"a line cut off in a character", kMark + "first=\"1\"\rTok=\"caf\xC3\"", [] {},
       "Error Parsing Prefs: Text not in UTF-8 on Line 2", "first=str\"1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kVersionFolder));
    makeFile(kPrefsFile, c.content);
    PluginPrefs prefs;
    prefs.setStringPref(uc("kept"), uc("yes"));
    c.plant();
    prefs.load(true);
    clearFileReplaceFailuresForTesting();
    const std::string reason = u8(prefs.unreadableReason());
    EXPECT_EQ(reason.substr(0, c.reasonStart.size()), c.reasonStart) << reason;
    EXPECT_EQ(describe(prefs.systemPrefs()), c.inMemory);

    prefs.setStringPref(uc("new"), uc("value"));
    ASSERT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(read(kKept), c.content) << "every earlier preference is still on the disk";
    EXPECT_EQ(u8(prefs.saveNotice()),
              "The Prefs File could not be read (" + reason +
                  "), so it was kept as \"Ryx Tavrel Prefs.unreadable\" before it was replaced.");
    EXPECT_EQ(u8(prefs.unreadableReason()), "");

    // Only the first save keeps it.
    prefs.setStringPref(uc("new"), uc("again"));
    ASSERT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(u8(prefs.saveNotice()), "");
    EXPECT_EQ(names(kVersionFolder),
              (std::set<std::string>{"Ryx Tavrel Prefs", "Ryx Tavrel Prefs.unreadable"}));
    EXPECT_EQ(read(kKept), c.content);
  }
}

TEST_F(PrefsFaultTest, AKeptCopyIsNeverOverwrittenByTheNextOne) {
  for (const bool linksRefused : {false, true}) {
    SCOPED_TRACE(linksRefused ? "without hard links" : "with hard links");
    std::filesystem::remove_all(host(kVersionFolder));
    makeFile(kKept, "an older unreadable file");
    makeFile(kPrefsFile, kMark + "a=1\ra=2");
    PluginPrefs prefs;
    prefs.load(true);
    ASSERT_NE(u8(prefs.unreadableReason()), "");
    if (linksRefused) refuseLinks(EPERM);
    ASSERT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(read(kKept), "an older unreadable file");
    EXPECT_EQ(read(kKept + " 2"), kMark + "a=1\ra=2");
    EXPECT_NE(u8(prefs.saveNotice()).find("\"Ryx Tavrel Prefs.unreadable 2\""), std::string::npos);
  }
}

TEST_F(PrefsFaultTest, ABlankSetDoesNotDeleteAnUnreadableFileUnkept) {
  makeFile(kPrefsFile, kMark + "a=1\ra=2");
  PluginPrefs prefs;
  prefs.load(true);
  prefs.mutableSystemPrefs().mutableVariableArray().clear();
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_FALSE(exists(kPrefsFile));
  EXPECT_EQ(read(kKept), kMark + "a=1\ra=2");
}

// On a file system without hard links (FAT and exFAT volumes, some network shares) the file is
// kept as a copy of its bytes, for its owner alone, and the save goes on; so it is when only
// the file's own link fails, for any reason.
TEST_F(PrefsFaultTest, WhereLinksAreRefusedTheUnreadableFileIsKeptAsACopy) {
  const std::string unreadable = "Bad=\"unterminated";
  struct Case {
    int error;
    bool everyLink;  // every link on the file system, else only the one of the file kept
  };
  const Case cases[] = {{EPERM, true}, {ENOTSUP, true}, {EOPNOTSUPP, true}, {EXDEV, true},
                        {EMLINK, true}, {EMLINK, false}, {EIO, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(std::strerror(c.error)) + (c.everyLink ? "" : ", the file's alone"));
    std::filesystem::remove_all(host(kVersionFolder));
    makeFile(kPrefsFile, unreadable);
    ASSERT_EQ(chmod(host(kPrefsFile).c_str(), 0640), 0);
    PluginPrefs prefs;
    prefs.load(true);
    const std::string reason = u8(prefs.unreadableReason());
    ASSERT_EQ(reason.rfind("Error Parsing Prefs: ", 0), 0u) << reason;
    prefs.setStringPref(uc("b"), uc("2"));
    if (c.everyLink)
      refuseLinks(c.error);
    else
      injectFileReplaceFailureForTesting(FileReplaceCall::Link, c.error);
    ASSERT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(u8(prefs.saveNotice()),
              "The Prefs File could not be read (" + reason +
                  "), so it was kept as \"Ryx Tavrel Prefs.unreadable\" before it was replaced.");
    EXPECT_EQ(read(kKept), unreadable);
    EXPECT_EQ(status(kKept).st_mode & 07777, 0600u);
    EXPECT_EQ(read(kPrefsFile), kMark + "b=\"2\"");
    EXPECT_EQ(status(kPrefsFile).st_mode & 07777, 0640u);
    EXPECT_EQ(names(kVersionFolder),
              (std::set<std::string>{"Ryx Tavrel Prefs", "Ryx Tavrel Prefs.unreadable"}));
  }
}

// Only when neither a second name nor a whole copy can be had does the save refuse, and then it
// replaces nothing and leaves nothing behind.
TEST_F(PrefsFaultTest, WhenTheFileCannotBeKeptByAnyRoadNothingIsReplaced) {
  const std::string unreadable = kMark + "a=1\ra=2";
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string macError;
  };
  const Case cases[] = {
      {"the file cannot be read for the copy",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Copy, EACCES); },
       "-54 (Permission Error)"},
      {"the copy cannot be made",
       [] { injectSharedFileFailureForTesting(SharedFileCall::Create, ENOSPC); },
       "-34 (Disk Full)"},
      {"the disk fills while the copy is written",
       [] { injectSharedFileFailureForTesting(SharedFileCall::Write, ENOSPC, 1); },
       "-34 (Disk Full)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kVersionFolder));
    makeFile(kPrefsFile, unreadable);
    PluginPrefs prefs;
    prefs.load(true);
    prefs.setStringPref(uc("b"), uc("2"));
    refuseLinks(EPERM);
    c.plant();
    EXPECT_EQ(u8(prefs.save()), "Could not Save Prefs: Could not Keep the Unreadable Prefs File: " +
                                    kPrefsFile + "; MacError: " + c.macError);
    EXPECT_EQ(u8(prefs.saveNotice()), "");
    EXPECT_EQ(read(kPrefsFile), unreadable);
    EXPECT_EQ(names(kVersionFolder), std::set<std::string>{"Ryx Tavrel Prefs"});

    // What was read before the parse error stays in the set.
    clearFileReplaceFailuresForTesting();
    clearSharedFileFailuresForTesting();
    ASSERT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(read(kKept), unreadable);
    EXPECT_EQ(read(kPrefsFile), kMark + "a=1\rb=\"2\"");
  }
}

TEST_F(PrefsFaultTest, AFileReadWholeLeavesNothingBehind) {
  makeFile(kPrefsFile, kMark + "a=1");
  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));
  EXPECT_EQ(u8(prefs.unreadableReason()), "");
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(u8(prefs.saveNotice()), "");
  EXPECT_EQ(names(kVersionFolder), std::set<std::string>{"Ryx Tavrel Prefs"});
}

// ---- Only a plain file ------------------------------------------------------------------------

TEST_F(PrefsFaultTest, APipeAtThePrefsPathIsNeitherOpenedNorReplaced) {
  makeFolder(kVersionFolder);
  ASSERT_EQ(mkfifo(host(kPrefsFile).c_str(), 0600), 0);
  PluginPrefs prefs;
  prefs.setStringPref(uc("kept"), uc("yes"));
  prefs.load(true);  // must come back: nobody ever writes into the pipe
  const std::string reason = "The Prefs File is not a plain File: " + kPrefsFile + "; move it away";
  EXPECT_EQ(u8(prefs.unreadableReason()), reason);
  EXPECT_EQ(u8(prefs.notReadReason()), "The Prefs File was not read: " + reason);
  EXPECT_EQ(describe(prefs.systemPrefs()), "kept=str\"yes\"");

  EXPECT_EQ(u8(prefs.save()), "Could not Save Prefs: Error Saving to " + kPrefsFile +
                                  "; The Path references neither a File nor a Folder.");
  struct stat info {};
  ASSERT_EQ(lstat(host(kPrefsFile).c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(names(kVersionFolder), std::set<std::string>{"Ryx Tavrel Prefs"});
}

// ---- What a save keeps ------------------------------------------------------------------------

TEST_F(PrefsFaultTest, ASaveKeepsTheFilesPermissions) {
  makeFile(kPrefsFile, kMark + "a=\"1\"");
  ASSERT_EQ(chmod(host(kPrefsFile).c_str(), 0640), 0);

  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));
  prefs.setStringPref(uc("a"), uc("2"));
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"2\"");
  const struct stat info = status(kPrefsFile);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_uid, geteuid());
}

// What another user planted where a save goes, between a load and the save: a file of theirs at
// the file's name or where a link there leads, a folder of theirs, or one open to others, that
// holds the file or that a link leads into. The save says so and leaves all of it as it was:
// nothing is written into their folder, no file of theirs is replaced, and no file of the
// user's is given to them.
TEST_F(PrefsFaultTest, NothingOfAnotherUsersIsSavedOverOrInto) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes the superuser";
  const uid_t nobody = 65534;
  const std::string theirs = "/Users/nobody";
  const std::string theirFile = theirs + "/prefs.txt";
  const std::string notOwn =
      "; The Folder is refused: " + kPrefsFile +
      "; it is a Link, and on its way " + theirs + ": it belongs to another User: move the Link away";
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string error;
    std::string untouched;  // a file that keeps "a=1", read directly
  };
  const Case cases[] = {
      {"their file at the file's name",
       [&] { ASSERT_EQ(chown(host(kPrefsFile).c_str(), nobody, nobody), 0); },
       "Error Saving to " + kPrefsFile + "; The File belongs to another User: move it away.", kPrefsFile},
      {"a second name of their file at the file's name",
       [&] {
         std::filesystem::remove(host(kPrefsFile));
         std::filesystem::create_hard_link(host(theirFile), host(kPrefsFile));
       },
       "Error Saving to " + kPrefsFile + "; The File belongs to another User: move it away.", theirFile},
      {"a link at the file's name to their file in their folder",
       [&] {
         std::filesystem::remove(host(kPrefsFile));
         std::filesystem::create_symlink(host(theirFile), host(kPrefsFile));
       },
       "Error Saving to " + theirFile + notOwn, theirFile},
      {"a link at the file's name into their folder where no file is",
       [&] {
         std::filesystem::remove(host(kPrefsFile));
         std::filesystem::create_symlink(host(theirs + "/new.txt"), host(kPrefsFile));
       },
       "Error Saving to " + theirs + "/new.txt" + notOwn, kPrefsFile + ".unused"},
      {"the version folder, a link to their folder",
       [&] {
         std::filesystem::remove_all(host(kVersionFolder));
         std::filesystem::create_symlink(host(theirs), host(kVersionFolder));
         std::filesystem::copy_file(host(theirFile), host(theirs + "/Ryx Tavrel Prefs"));
         ASSERT_EQ(chown(host(theirs + "/Ryx Tavrel Prefs").c_str(), nobody, nobody), 0);
       },
       "The Prefs Folder is refused: " + kVersionFolder + "; it is a Link, and on its way " + theirs +
           ": it belongs to another User: move the Link away",
       kPrefsFile},
      {"a link at the lock's name into their folder",
       [&] {
         std::filesystem::create_symlink(host(theirs + "/lock"),
                                         host(kVersionFolder + "/" + kPrefsLockFileName));
       },
       "Could not Lock the Prefs File: it is a link or no plain File: " + kVersionFolder + "/" +
           kPrefsLockFileName,
       kPrefsFile},
      {"the version folder open to everyone",
       [&] { ASSERT_EQ(chmod(host(kVersionFolder).c_str(), 0777), 0); },
       "The Prefs Folder is refused: " + kVersionFolder + "; others may change what is in it: chmod go-w " + shellWord(kVersionFolder) +
           ", or move it away",
       kPrefsFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kVersionFolder));
    std::filesystem::remove_all(host(theirs));
    makeFolder(theirs);
    makeFile(theirFile, kMark + "a=\"1\"");
    ASSERT_EQ(chown(host(theirs).c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(host(theirFile).c_str(), nobody, nobody), 0);
    makeFile(kPrefsFile, kMark + "a=\"1\"");
    PluginPrefs prefs;
    ASSERT_TRUE(prefs.load(true));
    c.plant();
    const auto everything = [&] {
      std::set<std::string> found;
      for (const auto& entry : std::filesystem::directory_iterator(host(theirs)))
        found.insert(entry.path().filename().string());
      return found;
    };
    const std::set<std::string> theirsBefore = everything();

    prefs.setStringPref(uc("a"), uc("2"));
    EXPECT_EQ(u8(prefs.save()), "Could not Save Prefs: " + c.error);
    if (c.untouched != kPrefsFile + ".unused") {
      EXPECT_EQ(read(c.untouched), kMark + "a=\"1\"");
    }
    EXPECT_EQ(everything(), theirsBefore);
    EXPECT_EQ(status(theirFile).st_uid, nobody);
  }
}

TEST_F(PrefsFaultTest, WhenThePermissionsCannotBeKeptTheOldFileStays) {
  makeFile(kPrefsFile, kMark + "a=\"1\"");
  ASSERT_EQ(chmod(host(kPrefsFile).c_str(), 0600), 0);
  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));
  prefs.setStringPref(uc("a"), uc("2"));
  injectFileReplaceFailureForTesting(FileReplaceCall::Mode, EIO);
  EXPECT_EQ(u8(prefs.save()), "Could not Save Prefs: Could not Keep the File's Permissions: " +
                                  kPrefsFile + "; MacError: -36");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"");
  EXPECT_EQ(names(kVersionFolder), std::set<std::string>{"Ryx Tavrel Prefs"});
}

TEST_F(PrefsFaultTest, ASaveWritesThroughASymbolicLink) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    std::string target;
  };
  const Case cases[] = {
      {"an absolute link", {{kPrefsFile, "/Users/user/Shared/prefs.txt"}},
       "/Users/user/Shared/prefs.txt"},
      {"a relative link", {{kPrefsFile, "../../../../../Shared/prefs.txt"}},
       "/Users/user/Shared/prefs.txt"},
      {"a link to a link",
       {{kPrefsFile, "/Users/user/Shared/link"}, {"/Users/user/Shared/link", "prefs.txt"}},
       "/Users/user/Shared/prefs.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kVersionFolder));
    std::filesystem::remove_all(host("/Users/user/Shared"));
    makeFolder(kVersionFolder);
    makeFile(c.target, kMark + "a=\"1\"");
    ASSERT_EQ(chmod(host(c.target).c_str(), 0640), 0);
    for (const auto& [link, named] : c.links) {
      const std::string text = named[0] == '/' ? host(named) : named;
      ASSERT_EQ(symlink(text.c_str(), host(link).c_str()), 0) << link;
    }

    PluginPrefs prefs;
    ASSERT_TRUE(prefs.load(true));
    EXPECT_EQ(describe(prefs.systemPrefs()), "a=str\"1\"");
    prefs.setStringPref(uc("a"), uc("2"));
    ASSERT_EQ(u8(prefs.save()), "");

    for (const auto& link : c.links)
      EXPECT_TRUE(std::filesystem::is_symlink(host(link.first))) << link.first;
    EXPECT_EQ(read(c.target), kMark + "a=\"2\"");
    EXPECT_EQ(status(c.target).st_mode & 07777, 0640u);
    EXPECT_EQ(names(kVersionFolder), std::set<std::string>{"Ryx Tavrel Prefs"});
  }
}

}  // namespace

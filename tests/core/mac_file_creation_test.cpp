// The macOS file stand-ins' calls that make items: the permissions a create hands over with its
// catalog information and the ones the catalog read gives back, the standard folders the lookup
// makes, the mode of a file made with its content, an append that reaches only a plain file,
// and the exclusive copy that stands in for a second name where the file system has no hard
// links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "fileref_fixture.h"
#include "mac/FileReplace.h"
#include "mac/FileSystem.h"
#include "mac/SharedFile.h"

namespace {

class MacFileCreation : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    savedMask_ = umask(022);
    makeFolder("/dir");
    ASSERT_EQ(FSPathMakeRef("/dir", &folder_, nullptr), noErr);
  }
  void TearDown() override {
    umask(savedMask_);
    clearFileReplaceFailuresForTesting();
    clearSharedFileFailuresForTesting();
    FileRefMachine::TearDown();
  }

  unsigned modeOf(const std::string& path) const {
    struct stat info {};
    EXPECT_EQ(lstat(host(path).c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  std::string contentOf(const std::string& path) const {
    std::ifstream in(host(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The items of /dir.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(host("/dir")))
      found.insert(entry.path().filename().string());
    return found;
  }

  FSRef folder_;
  mode_t savedMask_ = 022;
};

FSCatalogInfo withMode(std::uint16_t mode) {
  FSCatalogInfo info;
  info.permissions.mode = mode;
  return info;
}

TEST_F(MacFileCreation, ACreateMakesTheItemWithThePermissionsHandedOver) {
  struct Case {
    const char* what;
    bool folder;
    FSCatalogInfoBitmap which;
    std::uint16_t mode;
    mode_t umask;
    unsigned expected;
  };
  const Case cases[] = {
      {"a file as the platform makes it", false, kFSCatInfoNone, 0, 022, 0644},
      {"a folder as the platform makes it", true, kFSCatInfoNone, 0, 022, 0755},
      {"a private file", false, kFSCatInfoPermissions, 0600, 022, 0600},
      {"a private folder", true, kFSCatInfoPermissions, 0700, 022, 0700},
      {"a private file under a tight umask", false, kFSCatInfoPermissions, 0600, 077, 0600},
      {"a private folder under a tight umask", true, kFSCatInfoPermissions, 0700, 077, 0700},
      {"the umask takes bits away", false, kFSCatInfoPermissions, 0666, 027, 0640},
      {"the type bits of a mode are not permissions", true, kFSCatInfoPermissions,
       static_cast<std::uint16_t>(S_IFDIR | 0750), 022, 0750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host("/dir/new"));
    umask(c.umask);
    const FSCatalogInfo info = withMode(c.mode);
    const OSErr made = c.folder ? FSCreateDirectoryUnicode(&folder_, "new", c.which, &info)
                                : FSCreateFileUnicode(&folder_, "new", c.which, &info);
    umask(022);
    ASSERT_EQ(made, noErr);
    EXPECT_EQ(isFolder("/dir/new"), c.folder);
    EXPECT_EQ(modeOf("/dir/new"), c.expected);
  }
}

TEST_F(MacFileCreation, OnlyThePermissionsCanBeHandedOverToACreate) {
  const FSCatalogInfo info = withMode(0600);
  struct Case {
    const char* what;
    FSCatalogInfoBitmap which;
    const FSCatalogInfo* info;
  };
  const Case cases[] = {
      {"permissions without the information", kFSCatInfoPermissions, nullptr},
      {"another field", 0x00000040, &info},
      {"the permissions and another field", kFSCatInfoPermissions | 0x00000040, &info},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FSCreateFileUnicode(&folder_, "new", c.which, c.info), paramErr);
    EXPECT_EQ(FSCreateDirectoryUnicode(&folder_, "new", c.which, c.info), paramErr);
    EXPECT_FALSE(exists("/dir/new"));
  }
}

TEST_F(MacFileCreation, TheCatalogReadGivesTheOwnerAndTheMode) {
  makeFile("/dir/f", "f");
  ASSERT_EQ(chmod(host("/dir/f").c_str(), 0640), 0);
  ASSERT_EQ(chmod(host("/dir").c_str(), 0751), 0);
  for (const auto& [path, mode] : {std::pair<std::string, unsigned>{"/dir/f", S_IFREG | 0640},
                                   std::pair<std::string, unsigned>{"/dir", S_IFDIR | 0751}}) {
    SCOPED_TRACE(path);
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(path.c_str(), &ref, nullptr), noErr);
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(&ref, &info, nullptr, nullptr), noErr);
    struct stat status {};
    ASSERT_EQ(stat(host(path).c_str(), &status), 0);
    EXPECT_EQ(info.permissions.mode, mode);
    EXPECT_EQ(info.permissions.userID, status.st_uid);
    EXPECT_EQ(info.permissions.groupID, status.st_gid);
  }
}

// A file made with its content has the mode asked for, by a second name or, where the file
// system has none, in place.
TEST_F(MacFileCreation, AFileMadeWithItsContentHasTheModeAskedFor) {
  for (const bool linksRefused : {false, true}) {
    SCOPED_TRACE(linksRefused ? "in place" : "by a second name");
    std::filesystem::remove_all(host("/dir/log"));
    if (linksRefused) injectSharedFileFailureForTesting(SharedFileCall::Link, EPERM, 0, 1000);
    ASSERT_EQ(createItemWithContent("/dir/log", "line\r", 0600), noErr);
    clearSharedFileFailuresForTesting();
    EXPECT_EQ(contentOf("/dir/log"), "line\r");
    EXPECT_EQ(modeOf("/dir/log"), 0600u);
    EXPECT_EQ(names(), std::set<std::string>{"log"});
  }
}

// A standard folder that the lookup makes, with its missing parents, is its owner's alone
// whatever the umask, as the system's own are; one that is there keeps its permissions.
TEST_F(MacFileCreation, AStandardFolderMadeByTheLookupIsItsOwnersAlone) {
  makeFolder("/Users/user/Library");
  ASSERT_EQ(chmod(host("/Users/user/Library").c_str(), 0755), 0);
  umask(0);
  for (const OSType type : {kDesktopFolderType, kPreferencesFolderType, kTemporaryFolderType}) {
    FSRef found;
    ASSERT_EQ(FSFindFolder(kUserDomain, type, true, &found), noErr) << type;
  }
  for (const auto& [path, mode] : {std::pair<std::string, unsigned>{"/Users/user/Desktop", 0700},
                                   {"/Users/user/Library", 0755},
                                   {"/Users/user/Library/Preferences", 0700},
                                   {"/tmp/TemporaryItems", 0700}})
    EXPECT_EQ(modeOf(path), mode) << path;
}

// ---- Appending --------------------------------------------------------------------------------

// An append reaches a plain file at its name and nothing else: a symbolic link there is refused,
// not followed, whether it names a file or nothing, a pipe is refused rather than waited on, and
// a file that has a second name (a hard link to a file elsewhere) is refused under either name.
TEST_F(MacFileCreation, AnAppendReachesOnlyAPlainFileAtItsName) {
  makeFile("/dir/file", "theirs");
  makeFolder("/dir/folder");
  makeFile("/elsewhere", "named twice");
  ASSERT_EQ(symlink(host("/dir/file").c_str(), host("/dir/link").c_str()), 0);
  ASSERT_EQ(symlink(host("/dir/nowhere").c_str(), host("/dir/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(host("/dir/pipe").c_str(), 0600), 0);
  ASSERT_EQ(link(host("/elsewhere").c_str(), host("/dir/second").c_str()), 0);
  const struct {
    const char* path;
    OSErr expected;
  } cases[] = {
      {"/dir/link", paramErr},   {"/dir/dangling", paramErr}, {"/dir/folder", paramErr},
      {"/dir/pipe", paramErr},   {"/dir/missing", fnfErr},    {"dir/file", paramErr},
      {"/dir/second", paramErr}, {"/elsewhere", paramErr},    {"/dir/file", noErr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(appendToItem(c.path, "line\r"), c.expected);
  }
  EXPECT_EQ(contentOf("/dir/file"), "theirs" "line\r");
  EXPECT_EQ(contentOf("/elsewhere"), "named twice");
  EXPECT_EQ(names(),
            (std::set<std::string>{"dangling", "file", "folder", "link", "pipe", "second"}));
}

// A file that another process is giving its name has its passing name beside it for a moment:
// an append then still reaches it, as the file's one name to come. A second name of any other
// form, or a passing name in another folder, is a hard link and refused.
TEST_F(MacFileCreation, AnAppendReachesAFileStillBesideItsPassingName) {
  makeFolder("/other");
  const struct {
    const char* what;
    std::string secondName;
    OSErr expected;
  } cases[] = {
      {"its passing name beside it", "/dir/.log.4242.7.new", noErr},
      {"a passing name's form in another folder", "/other/.log.4242.7.new", paramErr},
      {"a passing name's form for another file", "/dir/.other.4242.7.new", paramErr},
      {"a name of another form beside it", "/dir/log.copy", paramErr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(host("/dir/log"));
    makeFile(c.secondName, "header\r");
    ASSERT_EQ(link(host(c.secondName).c_str(), host("/dir/log").c_str()), 0);
    EXPECT_EQ(appendToItem("/dir/log", "line\r"), c.expected);
    EXPECT_EQ(contentOf("/dir/log"), c.expected == noErr ? "header\rline\r" : "header\r");
    std::filesystem::remove(host(c.secondName));
  }
}

// An append reaches only a file of this user's: another user's file, even one that this user
// may write, is refused and keeps what it held.
TEST_F(MacFileCreation, AnAppendRefusesAnotherUsersFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
  makeFile("/dir/theirs", "theirs");
  ASSERT_EQ(chmod(host("/dir/theirs").c_str(), 0666), 0);
  ASSERT_EQ(chown(host("/dir/theirs").c_str(), 65534, 65534), 0);
  EXPECT_EQ(appendToItem("/dir/theirs", "line\r"), paramErr);
  EXPECT_EQ(contentOf("/dir/theirs"), "theirs");
}

// ---- The exclusive copy -----------------------------------------------------------------------

TEST_F(MacFileCreation, ACopyHoldsTheBytesWithTheModeAskedForByEitherRoad) {
  // Every byte value, and more than one read's worth.
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i % 256));
  makeFile("/dir/original", bytes);
  ASSERT_EQ(chmod(host("/dir/original").c_str(), 0644), 0);
  for (const bool linksRefused : {false, true}) {
    SCOPED_TRACE(linksRefused ? "made in place" : "made by a second name");
    std::filesystem::remove_all(host("/dir/copy"));
    if (linksRefused) injectSharedFileFailureForTesting(SharedFileCall::Link, EPERM, 0, 1000);
    ASSERT_EQ(copyItemExclusively("/dir/original", "/dir/copy", 0600), noErr);
    clearSharedFileFailuresForTesting();
    EXPECT_EQ(contentOf("/dir/copy"), bytes);
    EXPECT_EQ(modeOf("/dir/copy"), 0600u);
    EXPECT_EQ(contentOf("/dir/original"), bytes);
    EXPECT_EQ(modeOf("/dir/original"), 0644u);
    EXPECT_EQ(names(), (std::set<std::string>{"copy", "original"}));
  }
}

TEST_F(MacFileCreation, ACopyThatCannotBeMadeWholeLeavesNothing) {
  makeFile("/dir/original", "the original bytes");
  makeFolder("/dir/folder");
  ASSERT_EQ(mkfifo(host("/dir/pipe").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::function<void()> plant;
    OSErr expected;
  };
  const Case cases[] = {
      {"a relative path", "dir/original", "/dir/copy", [] {}, paramErr},
      {"a relative copy", "/dir/original", "dir/copy", [] {}, paramErr},
      {"nothing to copy", "/dir/missing", "/dir/copy", [] {}, fnfErr},
      {"a folder to copy", "/dir/folder", "/dir/copy", [] {}, paramErr},
      {"a pipe to copy, never waited on", "/dir/pipe", "/dir/copy", [] {}, paramErr},
      {"the original cannot be read",
       "/dir/original", "/dir/copy",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Copy, EIO); }, ioErr},
      {"the copy cannot be made", "/dir/original", "/dir/copy",
       [] { injectSharedFileFailureForTesting(SharedFileCall::Create, EACCES); }, permErr},
      {"the disk fills under the passing name", "/dir/original", "/dir/copy",
       [] { injectSharedFileFailureForTesting(SharedFileCall::Write, ENOSPC); }, dskFulErr},
      {"the disk fills in place", "/dir/original", "/dir/copy",
       [] {
         injectSharedFileFailureForTesting(SharedFileCall::Link, EPERM, 0, 1000);
         injectSharedFileFailureForTesting(SharedFileCall::Write, ENOSPC, 1);
       },
       dskFulErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    EXPECT_EQ(copyItemExclusively(c.from.c_str(), c.to.c_str(), 0600), c.expected);
    clearFileReplaceFailuresForTesting();
    clearSharedFileFailuresForTesting();
    EXPECT_EQ(names(), (std::set<std::string>{"folder", "original", "pipe"}));
    EXPECT_EQ(contentOf("/dir/original"), "the original bytes");
  }
}

// Nor is a symbolic link at the copy's name followed, whether it names a file or nothing.
TEST_F(MacFileCreation, ACopyNeverReplacesWhatIsThere) {
  makeFile("/dir/original", "the original bytes");
  makeFile("/dir/file", "theirs");
  makeFolder("/dir/folder");
  ASSERT_EQ(symlink("file", host("/dir/link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", host("/dir/dangling").c_str()), 0);
  for (const bool linksRefused : {false, true}) {
    for (const char* taken : {"/dir/file", "/dir/folder", "/dir/link", "/dir/dangling"}) {
      SCOPED_TRACE(std::string(taken) + (linksRefused ? ", made in place" : ""));
      if (linksRefused) injectSharedFileFailureForTesting(SharedFileCall::Link, EPERM, 0, 1000);
      EXPECT_EQ(copyItemExclusively("/dir/original", taken, 0600), dupFNErr);
      clearSharedFileFailuresForTesting();
      EXPECT_EQ(contentOf("/dir/file"), "theirs");
      EXPECT_TRUE(isFolder("/dir/folder"));
      EXPECT_EQ(names(), (std::set<std::string>{"dangling", "file", "folder", "link", "original"}));
    }
  }
}

}  // namespace

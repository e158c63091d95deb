// The file-system operations of RyxFileRef: each operation in each state of the reference,
// with and without a child name, with its exact message; creating missing parents; injected
// failures; dates; standard folders; subfolder selection; the error texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/files/RyxFileRef.h"
#include "fileref_fixture.h"

namespace {

// The folder /dir holds the folder sub and the file g.txt; /f.txt is a file; /new.txt is
// missing and /nowhere does not exist.
class FileRefOps : public FileRefMachine {
 protected:
  // The tables below also call this by hand between cases, so everything a case relies on has to
  // be made here.
  void SetUp() override {
    FileRefMachine::SetUp();
    makeFolder("/dir/sub");
    makeFile("/dir/g.txt", "g");
    makeFile("/f.txt", "f");
  }
};

// What the reference itself points at. Missing means that only the last item is absent and its
// folder exists; Invalid means that the folder is absent too. The numeric value, 0 to 3, appears
// in the failure labels.
enum class State { Invalid, Folder, File, Missing };
// What the child name refers to inside /dir. None passes no name at all, which is not the same
// argument as an empty name.
enum class Child { None, Missing, Folder, File };

// Builds the item list for a state. For Invalid both "nowhere" and "x" are absent, which sets it
// apart from Missing, where the parent is the root of HD.
std::vector<std::string> itemsOf(State state) {
  switch (state) {
    case State::Invalid:
      return {"Volumes", "HD", "nowhere", "x"};
    case State::Folder:
      return {"Volumes", "HD", "dir"};
    case State::File:
      return {"Volumes", "HD", "f.txt"};
    case State::Missing:
      return {"Volumes", "HD", "new.txt"};
  }
  // The switch covers each enumerator, so this is reached only with a value outside the
  // enumeration.
  return {};
}

// The names fit the contents of /dir. Combined with a File or Missing reference they are not found
// there either, but those cases fail on the parent before the child matters.
const char* childOf(Child child) {
  switch (child) {
    case Child::None:
      return nullptr;
    case Child::Missing:
      return "c";
    case Child::Folder:
      return "sub";
    case Child::File:
      return "g.txt";
  }
  return nullptr;
}

using Operation = std::function<bool(RyxFileRef&, const ucstring*)>;

// One row of the table: the operation, the situation it runs in, and what it must return, report
// and leave on disk. The message is only a pointer, so text built at run time has to outlive the
// table.
struct OpCase {
  const char* name;
  Operation run;
  State state;
  Child child;
  bool result;
  const char* message;
  const char* made = nullptr;  // a path that exists afterwards
  // Read only when made is set. It tells whether that path must be a folder or a file.
  bool madeFolder = false;
  const char* gone = nullptr;  // a path that no longer exists afterwards
};

// These wrappers give the operations one signature, so a single loop can run them. The child is
// passed on as a pointer because null has a meaning of its own.
const Operation fileExists = [](RyxFileRef& r, const ucstring* c) { return r.fileExists(c); };
const Operation dirExists = [](RyxFileRef& r, const ucstring* c) { return r.dirExists(c); };
const Operation createFile = [](RyxFileRef& r, const ucstring* c) { return r.createFile(c, false); };
// With true as the second argument an existing file counts as success; createFile above passes
// false and gets "File already exists". An existing folder of that name is an error in the false
// case.
const Operation createFileOrKeep = [](RyxFileRef& r, const ucstring* c) {
  return r.createFile(c, true);
};
const Operation createDir = [](RyxFileRef& r, const ucstring* c) { return r.createDir(c); };
const Operation removeFile = [](RyxFileRef& r, const ucstring* c) { return r.removeFile(c); };
// The date's failure shows only in the message.
const Operation modificationDate = [](RyxFileRef& r, const ucstring* c) {
  // The date itself is dropped. Success is read from an empty error text, which works only because
  // the operation clears the text left by an earlier call.
  r.modificationDate(c);
  return r.errorString().empty();
};

constexpr const char* kInvalid = "Path is invalid.";
// The tail of the message when a child is looked up and not found: the child's name, then the
// system's code with its text. The two existence tests share it.
constexpr const char* kCNotFound = "c; MacError: -43 (File Not Found)";

// Two character pointers cannot be joined with +, so the first is made a string.
std::string cat(const char* a, const char* b) { return std::string(a) + b; }

// Without a child the operation is judged by the reference itself. With one, the reference must be
// an existing folder, and failing that the message speaks of the "Parent Folder". createDir
// differs: from an Invalid reference it makes the whole chain, even with a child, giving
// /nowhere/x/c, but a Missing reference with a child is refused.
TEST_F(FileRefOps, EveryOperationInEveryState) {
  // The table keeps pointers into these two strings, so they must stay alive and unchanged until
  // the loop is done.
  const std::string fileNotFound = cat("File does not exist: ", kCNotFound);
  const std::string folderNotFound = cat("Folder does not exist: ", kCNotFound);
  // Messages name only the last item, "dir" and not its path. A missing child brings the system's
  // code in fileExists and dirExists, whereas removeFile and modificationDate report it without
  // one.
  const OpCase cases[] = {
      {"fileExists", fileExists, State::Invalid, Child::None, false, kInvalid},
      {"fileExists", fileExists, State::Invalid, Child::File, false, kInvalid},
      {"fileExists", fileExists, State::Folder, Child::None, false,
       "File is not a File (it's a Folder): dir"},
      {"fileExists", fileExists, State::Folder, Child::Missing, false, fileNotFound.c_str()},
      {"fileExists", fileExists, State::Folder, Child::Folder, false,
       "File is not a File (it's a Folder): sub"},
      {"fileExists", fileExists, State::Folder, Child::File, true, ""},
      {"fileExists", fileExists, State::File, Child::None, true, ""},
      {"fileExists", fileExists, State::File, Child::File, false,
       "Parent Folder is not a Folder (it's a File): f.txt"},
      {"fileExists", fileExists, State::Missing, Child::None, false,
       "File does not exist: new.txt"},
      {"fileExists", fileExists, State::Missing, Child::File, false,
       "Parent Folder does not exist: new.txt"},

      {"dirExists", dirExists, State::Invalid, Child::None, false, kInvalid},
      {"dirExists", dirExists, State::Folder, Child::None, true, ""},
      {"dirExists", dirExists, State::Folder, Child::Missing, false, folderNotFound.c_str()},
      {"dirExists", dirExists, State::Folder, Child::File, false,
       "Folder is not a Folder (it's a File): g.txt"},
      {"dirExists", dirExists, State::Folder, Child::Folder, true, ""},
      {"dirExists", dirExists, State::File, Child::None, false,
       "Folder is not a Folder (it's a File): f.txt"},
      {"dirExists", dirExists, State::File, Child::Folder, false,
       "Parent Folder is not a Folder (it's a File): f.txt"},
      {"dirExists", dirExists, State::Missing, Child::None, false,
       "Folder does not exist: new.txt"},
      {"dirExists", dirExists, State::Missing, Child::Folder, false,
       "Parent Folder does not exist: new.txt"},

      {"createFile", createFile, State::Invalid, Child::None, false, kInvalid},
      {"createFile", createFile, State::Folder, Child::None, false,
       "A Folder with that name already exists: dir"},
      {"createFile", createFile, State::Folder, Child::Folder, false,
       "A Folder with that name already exists: sub"},
      {"createFile", createFile, State::Folder, Child::File, false, "File already exists: g.txt"},
      {"createFile", createFileOrKeep, State::Folder, Child::File, true, ""},
      {"createFile", createFile, State::Folder, Child::Missing, true, "", "/dir/c"},
      {"createFile", createFile, State::File, Child::None, false, "File already exists: f.txt"},
      {"createFile", createFileOrKeep, State::File, Child::None, true, ""},
      {"createFile", createFile, State::File, Child::Missing, false,
       "Parent Folder is not a Folder (it's a File): f.txt"},
      {"createFile", createFile, State::Missing, Child::None, true, "", "/new.txt"},
      {"createFile", createFile, State::Missing, Child::Missing, false,
       "Parent Folder does not exist: new.txt"},

      {"createDir", createDir, State::Invalid, Child::None, true, "", "/nowhere/x", true},
      {"createDir", createDir, State::Invalid, Child::Missing, true, "", "/nowhere/x/c", true},
      {"createDir", createDir, State::Folder, Child::None, false, "Folder already exists: dir"},
      {"createDir", createDir, State::Folder, Child::Folder, false, "Folder already exists: sub"},
      {"createDir", createDir, State::Folder, Child::File, false,
       "A File with that name already exists: g.txt"},
      {"createDir", createDir, State::Folder, Child::Missing, true, "", "/dir/c", true},
      {"createDir", createDir, State::File, Child::None, false,
       "A File with that name already exists: f.txt"},
      {"createDir", createDir, State::File, Child::Missing, false,
       "Parent Folder is not a Folder (it's a File): f.txt"},
      {"createDir", createDir, State::Missing, Child::None, true, "", "/new.txt", true},
      {"createDir", createDir, State::Missing, Child::Missing, false,
       "Parent Folder does not exist: new.txt"},

      {"removeFile", removeFile, State::Invalid, Child::None, false, kInvalid},
      {"removeFile", removeFile, State::Folder, Child::None, false,
       "File is not a File (it's a Folder): dir"},
      {"removeFile", removeFile, State::Folder, Child::Missing, false, "File does not exist: c"},
      {"removeFile", removeFile, State::Folder, Child::Folder, false,
       "File is not a File (it's a Folder): sub", "/dir/sub", true},
      {"removeFile", removeFile, State::Folder, Child::File, true, "", nullptr, false,
       "/dir/g.txt"},
      {"removeFile", removeFile, State::File, Child::None, true, "", nullptr, false, "/f.txt"},
      {"removeFile", removeFile, State::File, Child::File, false,
       "Parent Folder is not a Folder (it's a File): f.txt"},
      {"removeFile", removeFile, State::Missing, Child::None, false,
       "File does not exist: new.txt"},
      {"removeFile", removeFile, State::Missing, Child::File, false,
       "Parent Folder does not exist: new.txt"},

      {"modificationDate", modificationDate, State::Invalid, Child::None, false, kInvalid},
      {"modificationDate", modificationDate, State::Folder, Child::None, true, ""},
      {"modificationDate", modificationDate, State::Folder, Child::Missing, false,
       "Item does not exist: c"},
      {"modificationDate", modificationDate, State::Folder, Child::Folder, true, ""},
      {"modificationDate", modificationDate, State::Folder, Child::File, true, ""},
      {"modificationDate", modificationDate, State::File, Child::None, true, ""},
      {"modificationDate", modificationDate, State::File, Child::File, false,
       "Parent Folder is not a Folder (it's a File): f.txt"},
      {"modificationDate", modificationDate, State::Missing, Child::None, false,
       "File or Directory does not exist: new.txt"},
      {"modificationDate", modificationDate, State::Missing, Child::File, false,
       "Parent Folder does not exist: new.txt"},
  };
  for (const OpCase& c : cases) {
    // Operations change the tree, so each case gets a new one. After removeFile on /f.txt, for
    // example, later cases in the File state would find nothing there.
    TearDown();
    SetUp();
    RyxFileRef ref = refOf(itemsOf(c.state));
    // An old message is put in on purpose: success must leave the text empty, and failure must
    // replace it, not add to it.
    ref.mutableErrorString() = uc("stale");
    const char* childName = childOf(c.child);
    // The string exists in either case, but its address is passed only when there is a name.
    // Otherwise the operation would get an empty child instead of none.
    const ucstring child = childName ? uc(childName) : ucstring();
    const std::string label = std::string(c.name) + " state " +
                              std::to_string(static_cast<int>(c.state)) + " child " +
                              (childName ? childName : "(none)");
    EXPECT_EQ(c.run(ref, childName ? &child : nullptr), c.result) << label;
    EXPECT_EQ(u8(ref.errorString()), c.message) << label;
    // A path here need not be new: removing the folder "sub" is refused, and its row uses this
    // check to see that /dir/sub is still there.
    if (c.made) {
      EXPECT_TRUE(exists(c.made)) << label;
      EXPECT_EQ(isFolder(c.made), c.madeFolder) << label;
    }
    if (c.gone) {
      EXPECT_FALSE(exists(c.gone)) << label;
    }
  }
}

// Were the empty name looked up as a child, /f.txt would be taken as the parent and the call would
// fail with "Parent Folder is not a Folder".
TEST_F(FileRefOps, AnEmptyChildNameMeansTheReferenceItself) {
  RyxFileRef ref = refOf(itemsOf(State::File));
  const ucstring empty;
  EXPECT_TRUE(ref.fileExists(&empty));
  EXPECT_EQ(u8(ref.errorString()), "");
}

// The slash in "a/b" belongs to the name and does not separate folders, so one file is made,
// stored on disk with a colon as "a:b". Split at the slash, the call would look for a folder "a"
// that does not exist.
TEST_F(FileRefOps, AChildNameIsOneItem) {
  RyxFileRef ref = refOf(itemsOf(State::Folder));
  const ucstring name = uc("a/b");
  EXPECT_TRUE(ref.createFile(&name, false));
  EXPECT_TRUE(exists("/dir/a:b"));
  // ".." is not escaped away: it leads to a folder that exists, and the refusal comes from its
  // kind, not from its name.
  const ucstring up = uc("..");
  EXPECT_FALSE(ref.removeFile(&up));
  EXPECT_EQ(u8(ref.errorString()), "File is not a File (it's a Folder): ..");
}

// Only the home folder exists beforehand. The three folders have to be made from the top down, as
// each is the parent of the next.
TEST_F(FileRefOps, CreateDirMakesEveryMissingParent) {
  RyxFileRef ref = refOf({"~", "a", "b", "c"});
  EXPECT_TRUE(ref.createDir());
  EXPECT_EQ(u8(ref.errorString()), "");
  EXPECT_TRUE(isFolder("/Users/user/a/b/c"));
}

// The access asked for goes to the item as it is made: a private one is never open to others,
// whatever the umask, and one already there keeps its permissions.
TEST_F(FileRefOps, ACreatedItemHasTheAccessAskedFor) {
  struct Case {
    const char* what;
    std::vector<std::string> items;
    // The access is a parameter, so that each way of creating runs with each access and umask
    // below.
    std::function<bool(RyxFileRef&, RyxFileAccess)> create;
    std::vector<std::string> made;  // each item made, all with the one mode
    bool folder;
  };
  // Two of the lambdas hold this by reference and pass on its address, so it has to outlive the
  // table.
  const ucstring child = u"c"_uc;
  const Case cases[] = {
      {"a file", itemsOf(State::Missing),
       [](RyxFileRef& r, RyxFileAccess a) { return r.createFile(nullptr, false, a); },
       {"/new.txt"}, false},
      {"a file in a folder", itemsOf(State::Folder),
       [&](RyxFileRef& r, RyxFileAccess a) { return r.createFile(&child, false, a); },
       {"/dir/c"}, false},
      {"a folder", itemsOf(State::Missing),
       [](RyxFileRef& r, RyxFileAccess a) { return r.createDir(nullptr, a); }, {"/new.txt"},
       true},
      {"a folder in a folder", itemsOf(State::Folder),
       [&](RyxFileRef& r, RyxFileAccess a) { return r.createDir(&child, a); }, {"/dir/c"}, true},
      {"a folder with its missing parents", {"~", "a", "b"},
       [](RyxFileRef& r, RyxFileAccess a) { return r.createDir(nullptr, a); },
       {"/Users/user/a", "/Users/user/a/b"}, true},
  };
  // The permission bits expected for a file and for a folder. Default starts from 0666 and 0777,
  // OwnerOnly from 0600 and 0700, and the umask is then taken off: 0666 without 002 is 0664, and
  // 0700 without 0277 is 0500.
  struct Access {
    RyxFileAccess access;
    mode_t umask;
    unsigned file;
    unsigned folder;
  };
  const Access accesses[] = {
      {RyxFileAccess::Default, 022, 0644, 0755},   {RyxFileAccess::Default, 002, 0664, 0775},
      {RyxFileAccess::Default, 077, 0600, 0700},   {RyxFileAccess::OwnerOnly, 022, 0600, 0700},
      {RyxFileAccess::OwnerOnly, 002, 0600, 0700}, {RyxFileAccess::OwnerOnly, 077, 0600, 0700},
      {RyxFileAccess::OwnerOnly, 0277, 0400, 0500},
  };
  // The umask can be read only by setting it, so the old value is kept here to be put back at the
  // end. It belongs to the whole process, not to this test.
  const mode_t saved = umask(022);
  for (const Case& c : cases) {
    for (const Access& a : accesses) {
      // The umask is printed in decimal, so 022 shows as 18 and 0277 as 191.
      SCOPED_TRACE(std::string(c.what) + (a.access == RyxFileAccess::OwnerOnly ? ", private" : "") +
                   ", umask " + std::to_string(a.umask));
      // What the previous round made has to go first, since an existing item would make the
      // creation fail. For the chain, the first removal takes the child along and the second finds
      // nothing, which is no error.
      for (const std::string& made : c.made) std::filesystem::remove_all(host(made));
      umask(a.umask);
      RyxFileRef ref = refOf(c.items);
      const bool created = c.create(ref, a.access);
      // The special umask is in force only around the creation, so it does not reach anything made
      // later in the loop.
      umask(022);
      // A umask that takes write permission from the owner leaves a parent just made closed to
      // its own child, for everyone but the superuser: the chain stops there.
      if (c.made.size() > 1 && (a.folder & S_IWUSR) == 0 && geteuid() != 0) {
        // Under 0277 the folder "a" is made with 0500, and making "b" inside it is refused. The
        // system's permission error shows as -54.
        EXPECT_FALSE(created);
        EXPECT_EQ(u8(ref.errorString()),
                  "Could not create Folder: b; MacError: -54 (Permission Error)");
        struct stat info {};
        ASSERT_EQ(stat(host(c.made[0]).c_str(), &info), 0);
        // The mask 07777 strips the file type from st_mode and leaves the permission bits together
        // with the setuid, setgid and sticky bits. The first folder stays behind with the access
        // asked for.
        EXPECT_EQ(info.st_mode & 07777, a.folder);
        EXPECT_FALSE(exists(c.made[1]));
        continue;
      }
      ASSERT_TRUE(created) << u8(ref.errorString());
      // A parent made on the way has to get the same access as the folder asked for, or a private
      // folder would sit in a more open one.
      for (const std::string& made : c.made) {
        struct stat info {};
        ASSERT_EQ(stat(host(made).c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 07777, c.folder ? a.folder : a.file) << made;
      }
    }
  }
  umask(saved);

  // An existing file that counts as made keeps its permissions.
  ASSERT_EQ(chmod(host("/f.txt").c_str(), 0644), 0);
  RyxFileRef file = refOf(itemsOf(State::File));
  // A file newly made with this access could not have 0644, so finding that mode afterwards shows
  // that the existing file was left alone.
  EXPECT_TRUE(file.createFile(nullptr, true, RyxFileAccess::OwnerOnly));
  struct stat info {};
  ASSERT_EQ(stat(host("/f.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// Here createDir returns false with an empty message, so a caller has to go by the result and
// cannot take an empty text for success.
TEST_F(FileRefOps, CreateDirBelowAFileOrANetworkRootFailsQuietly) {
  RyxFileRef network = refOf({"Network", "server", "share", "d"});
  EXPECT_FALSE(network.createDir());
  EXPECT_EQ(u8(network.errorString()), "");
  // Both "a" and "b" are missing, and the nearest existing item above them is a file, so there is
  // no folder from which the chain could start.
  RyxFileRef belowFile = refOf({"Volumes", "HD", "f.txt", "a", "b"});
  EXPECT_FALSE(belowFile.createDir());
  EXPECT_EQ(u8(belowFile.errorString()), "");
  // "/server" is how the network path begins in POSIX form. It must not turn up as an ordinary
  // folder on the boot volume.
  EXPECT_FALSE(exists("/server"));
}

// These are the items of the Invalid state, from which createDir otherwise makes /nowhere/x. The
// undefined flag alone stops it, and this time with a message.
TEST_F(FileRefOps, AnUndefinedReferenceCreatesNothing) {
  RyxFileRef ref = refOf({"Volumes", "HD", "nowhere", "x"});
  ref.setDefined(false);
  EXPECT_FALSE(ref.createDir());
  EXPECT_EQ(u8(ref.errorString()), kInvalid);
  EXPECT_FALSE(exists("/nowhere"));
}

// Each case makes one system call fail and checks the result, the message and the disk. The errors
// go in as errno values and come out as Mac codes: ENOSPC as -34, EROFS as -44, EACCES as -54, and
// EIO as -36, which has no text.
TEST_F(FileRefOps, InjectedFailuresAreReportedAndChangeNothing) {
  struct Case {
    const char* name;
    FileSystemCall call;
    int error;
    // How many calls of that kind succeed before the failure. With 1 in the chain case,
    // "/Users/user/a" is made and the making of "b" fails.
    unsigned skip;
    std::vector<std::string> items;
    Operation run;
    const char* message;
    // A path that must not exist afterwards, or null where there is nothing to check, as when
    // deleting fails.
    const char* absent;
    const char* kept = nullptr;
  };
  // In the two "gone" cases the first lookup succeeds and the next one fails, as if the item had
  // vanished between the check and its use. Their messages carry neither a name nor a code. The
  // chain fails with an empty message, like the quiet failures of createDir above.
  const Case cases[] = {
      {"disk full creating a file", FileSystemCall::CreateFile, ENOSPC, 0, itemsOf(State::Missing),
       createFile, "Could not create File: new.txt; MacError: -34 (Disk Full)", "/new.txt"},
      {"write-protected disk creating a folder", FileSystemCall::CreateDirectory, EROFS, 0,
       itemsOf(State::Missing), createDir,
       "Could not create Folder: new.txt; MacError: -44 (Disk is Write Protected)", "/new.txt"},
      {"disk full in the middle of a chain", FileSystemCall::CreateDirectory, ENOSPC, 1,
       {"~", "a", "b", "c"}, createDir, "", "/Users/user/a/b", "/Users/user/a"},
      {"parent folder gone", FileSystemCall::PathMakeRef, ENOENT, 1, itemsOf(State::Missing),
       createFile, "Could not make Parent Folder FSRef", "/new.txt"},
      {"file gone before deleting", FileSystemCall::PathMakeRef, ENOENT, 1, itemsOf(State::File),
       removeFile, "Could not make File Ref", nullptr},
      {"delete refused", FileSystemCall::DeleteObject, EACCES, 0, itemsOf(State::File), removeFile,
       "Could not delete File: f.txt; MacError: -54 (Permission Error)", nullptr},
      {"date unreadable", FileSystemCall::GetCatalogInfo, EIO, 0, itemsOf(State::File),
       modificationDate, "Could not get Modification Date: f.txt; MacError: -36", nullptr},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // Set after the tree is rebuilt and before the operation runs, so each case starts from
    // complete files with only its own failure pending.
    injectFileSystemFailureForTesting(c.call, c.error, c.skip);
    RyxFileRef ref = refOf(c.items);
    EXPECT_FALSE(c.run(ref, nullptr)) << c.name;
    EXPECT_EQ(u8(ref.errorString()), c.message) << c.name;
    if (c.absent) {
      EXPECT_FALSE(exists(c.absent)) << c.name;
    }
    // A chain keeps the folders it made before the failure.
    if (c.kept) {
      EXPECT_TRUE(isFolder(c.kept)) << c.name;
    }
    // The two files must survive each failure, and this includes /f.txt in the cases that tried to
    // delete it.
    for (const char* untouched : {"/f.txt", "/dir/g.txt"}) EXPECT_TRUE(exists(untouched)) << c.name;
  }
}

TEST_F(FileRefOps, ModificationDateIsTheLocalTimeOfTheFileDate) {
  const char* savedZone = std::getenv("TZ");
  // The value is copied because the pointer from getenv may no longer be good once setenv has
  // changed the variable.
  const std::optional<std::string> zone = savedZone ? std::optional<std::string>(savedZone)
                                                    : std::nullopt;
  // The date is given in local time, so the zone has to be fixed for the expected text to hold on
  // any machine. tzset makes the C library take up the new value.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2024-03-05 09:08:07 UTC
  const timespec times[2] = {{1709629687, 0}, {1709629687, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host("/f.txt").c_str(), times, 0), 0);
  RyxFileRef ref = refOf(itemsOf(State::File));
  EXPECT_EQ(ref.modificationDate().dateTimeString(true), "03/05/2024 09:08:07.000");
  // No date can be had for a missing file, and the result is the start of 1970 in UTC. Since that
  // is also a possible real date, the error text is what tells the two apart.
  RyxFileRef missing = refOf(itemsOf(State::Missing));
  EXPECT_EQ(missing.modificationDate().dateTimeString(true), "01/01/1970 00:00:00.000");
  // If TZ was not set before, it is removed again, as an empty TZ is not the same as none.
  if (zone)
    setenv("TZ", zone->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// Folders in the home are given by their full items from the volume down, not with "~". The call
// also makes an empty reference usable and clears the old error, and dirExists confirms that the
// folder is really on disk.
TEST_F(FileRefOps, StandardFolders) {
  struct Case {
    RyxFileRefSystemFolder folder;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {RyxFileRefSystemFolderDesktop, {"Volumes", "HD", "Users", "user", "Desktop"}},
      {RyxFileRefSystemFolderPreferences,
       {"Volumes", "HD", "Users", "user", "Library", "Preferences"}},
      {RyxFileRefSystemFolderApplicationSupport,
       {"Volumes", "HD", "Users", "user", "Library", "Application Support"}},
      {RyxFileRefSystemFolderDocuments, {"Volumes", "HD", "Users", "user", "Documents"}},
      {RyxFileRefSystemFolderTemporary, {"Volumes", "HD", "tmp", "TemporaryItems"}},
  };
  for (const Case& c : cases) {
    RyxFileRef ref;
    ref.mutableErrorString() = uc("stale");
    EXPECT_TRUE(ref.setToSystemFolder(c.folder)) << c.folder;
    EXPECT_EQ(u8(ref.pathList()), c.items) << c.folder;
    EXPECT_EQ(u8(ref.errorString()), "") << c.folder;
    EXPECT_TRUE(ref.dirExists()) << c.folder;
  }
  makeFolder("/Applications");
  RyxFileRef applications;
  EXPECT_TRUE(applications.setToSystemFolder(RyxFileRefSystemFolderApplications));
  EXPECT_EQ(u8(applications.pathList()), (std::vector<std::string>{"Volumes", "HD", "Applications"}));
}

// A failed call must leave the reference's path as it was, here "~", and only set the error text.
TEST_F(FileRefOps, AStandardFolderThatCannotBeHadIsAnError) {
  struct Case {
    // A plain int, so that a case can hand in a number such as -1 beside the named folders. It is
    // cast to the enumeration at the call.
    int folder;
    FileSystemCall injected;
    int error;
    const char* message;
  };
  const Case cases[] = {
      {11, FileSystemCall::PathMakeRef, 0, "Error getting System Folder: -43 (File Not Found)"},
      {-1, FileSystemCall::PathMakeRef, 0, "Error getting System Folder: -43 (File Not Found)"},
      {RyxFileRefSystemFolderSystem, FileSystemCall::PathMakeRef, 0,
       "Error getting System Folder: -43 (File Not Found)"},
      {RyxFileRefSystemFolderPreferences, FileSystemCall::FindFolder, EACCES,
       "Error getting System Folder: -54 (Permission Error)"},
  };
  for (const Case& c : cases) {
    // An error of 0 means that nothing is injected, and the call named in that row is then unused:
    // those folders fail by themselves with -43.
    if (c.error) injectFileSystemFailureForTesting(c.injected, c.error);
    RyxFileRef ref = refOf({"~"});
    EXPECT_FALSE(ref.setToSystemFolder(static_cast<RyxFileRefSystemFolder>(c.folder)));
    EXPECT_EQ(u8(ref.errorString()), c.message) << c.folder;
    EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"~"})) << c.folder;
  }
  // Asking for the system folder must not create it. Its presence decides which volume counts as
  // the boot volume.
  EXPECT_FALSE(exists("/System"));
}

// The number always comes first, with its sign, and a code without a known text is given as the
// number alone. That is why the unreadable date above ends in "MacError: -36" with no words after
// it.
TEST_F(FileRefOps, MacErrorTexts) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 (No Error)"},
      {-33, "-33 (Directory Full)"},
      {-34, "-34 (Disk Full)"},
      {-35, "-35 (No Such Volume)"},
      {-36, "-36"},
      {-42, "-42 (Too Many Files Open)"},
      {-43, "-43 (File Not Found)"},
      {-44, "-44 (Disk is Write Protected)"},
      {-45, "-45 (File is Locked)"},
      {-46, "-46 (Volume is Locked)"},
      {-47, "-47 (File/Folder is in use)"},
      {-48, "-48 (Duplicate Filename)"},
      {-50, "-50 (Parameter Error)"},
      {-53, "-53 (Volume was Ejected)"},
      {-54, "-54 (Permission Error)"},
      {-56, "-56 (No Such Drive)"},
      {-61, "-61 (Write Permission Error)"},
      {-120, "-120 (Folder Not Found)"},
      {-124, "-124 (Volume was Disconnected)"},
      {1, "1"},
      {-1417, "-1417"},
  };
  for (const Case& c : cases) EXPECT_EQ(u8(RyxFileRef::ucstringFromMacError(c.code)), c.text);
}

// With true the item itself is wanted and must exist. With false it is the folder that holds it,
// so a missing /new.txt still gives "/", the place where it could be made. When that folder is
// missing too, even false fails.
TEST_F(FileRefOps, NativeReferenceOfTheItemOrItsParent) {
  FSRef ref;
  const RyxFileRef missing = refOf(itemsOf(State::Missing));
  EXPECT_TRUE(missing.pathAsFSRef(&ref, false));
  EXPECT_EQ(ref.path, "/");
  EXPECT_FALSE(missing.pathAsFSRef(&ref, true));
  const RyxFileRef file = refOf({"Volumes", "HD", "dir", "g.txt"});
  EXPECT_TRUE(file.pathAsFSRef(&ref, true));
  EXPECT_EQ(ref.path, "/dir/g.txt");
  EXPECT_TRUE(file.pathAsFSRef(&ref, false));
  EXPECT_EQ(ref.path, "/dir");
  EXPECT_FALSE(refOf(itemsOf(State::Invalid)).pathAsFSRef(&ref, false));
}

// Success appends the subfolder to the path. Failure keeps the path but makes the reference
// undefined, so later operations on it are refused until it is set anew, and the error text tells
// why.
TEST_F(FileRefOps, SelectDirNameEntersAnExistingSubfolderOnly) {
  RyxFileRef ref = refOf(itemsOf(State::Folder));
  EXPECT_TRUE(ref.selectDirName(uc("sub")));
  EXPECT_TRUE(ref.defined());
  EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"Volumes", "HD", "dir", "sub"}));

  RyxFileRef other = refOf(itemsOf(State::Folder));
  EXPECT_FALSE(other.selectDirName(uc("x")));
  EXPECT_FALSE(other.defined());
  EXPECT_EQ(u8(other.pathList()), itemsOf(State::Folder));
  EXPECT_EQ(u8(other.errorString()), "Folder does not exist: x; MacError: -43 (File Not Found)");

  // The same name in its three spellings: "a:b" on disk, "a/b" as the caller gives it, and "a%2Fb"
  // in the item list. The name is escaped on the way in, so it stays one item.
  makeFolder("/dir/a:b");
  RyxFileRef escaped = refOf(itemsOf(State::Folder));
  EXPECT_TRUE(escaped.selectDirName(uc("a/b")));
  EXPECT_EQ(u8(escaped.pathList()), (std::vector<std::string>{"Volumes", "HD", "dir", "a%2Fb"}));
}

}  // namespace

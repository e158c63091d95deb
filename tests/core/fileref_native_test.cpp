// What RyxFileRef takes from the operating system: the volume list and its cache, the boot
// volume's name, native references, the POSIX and host text forms, and the existence test.
#include <gtest/gtest.h>

#include "core/threads/CoreConfig.h"
#include "core/files/RyxFileRef.h"
#include "core/threads/RyxLock.h"
#include "fileref_fixture.h"

namespace {

using FileRefNative = FileRefMachine;

// One path as its item list, with the text expected for it in three styles. Items are held
// escaped, so "a%2Fb.txt" is a single item whose name contains a slash, not two items.
struct FormCase {
  std::vector<std::string> items;
  const char* internal;
  const char* posix;
  const char* host;
};

// The first item decides how a path is rooted. HD is mounted at "/", so its name vanishes from the
// POSIX form, while Data keeps "/Volumes/Data". The internal form writes the items as they stand:
// "~" and ".." survive there, but the POSIX and host forms put in the home folder and fold "..",
// so "~/Documents/../a" becomes "/Users/user/a".
TEST_F(FileRefNative, EveryFormOfEveryRoot) {
  const FormCase cases[] = {
      {{"Volumes", "HD", "Users", "user", "a%2Fb.txt"},
       "/Volumes/HD/Users/user/a%2Fb.txt",
       "/Users/user/a:b.txt",
       "filemac:/HD/Users/user/a%2Fb.txt"},
      {{"Volumes", "HD"}, "/Volumes/HD", "/", "filemac:/HD"},
      {{"Volumes", "Data", "x"}, "/Volumes/Data/x", "/Volumes/Data/x", "filemac:/Data/x"},
      {{"~"}, "~", "/Users/user", "filemac:/HD/Users/user"},
      {{"~", "a"}, "~/a", "/Users/user/a", "filemac:/HD/Users/user/a"},
      {{"~", "Documents", "..", "a"}, "~/Documents/../a", "/Users/user/a",
       "filemac:/HD/Users/user/a"},
      {{"~", ".."}, "~/..", "/Users", "filemac:/HD/Users"},
      {{"Network", "server", "share", "x"}, "/Network/server/share/x", "/server/share/x",
       "filemac:/server/share/x"},
      {{}, "/", "/", "filemac:/"},
      // Escapes: the POSIX form shows every one, the host form only the backslash.
      {{"Volumes", "HD", "a%5Cb", "50%25"}, "/Volumes/HD/a%5Cb/50%25", "/a\\b/50%",
       "filemac:/HD/a\\b/50%25"},
  };
  for (const FormCase& c : cases) {
    RyxFileRef ref = refOf(c.items);
    // The host form begins with the protocol and a colon, so the expected texts hold only with
    // this set. The other styles take no notice of it.
    ref.mutableProtocol() = uc("filemac");
    const std::string name = c.internal;
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStyleInternal, true)), c.internal);
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStylePOSIX, true)), c.posix) << name;
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStyleHost, true)), c.host) << name;
    // The Windows style gives empty text for each of these lists, so a caller cannot use it here
    // to get a path.
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStyleWindows, true)), "") << name;
  }
}

// With false as the second argument the last item is left off, which gives the containing folder:
// {"~", "a"} becomes "~" internally and "/Users/user" in POSIX. The expected texts therefore
// belong to one item fewer than the list shows, except for the volume and server roots, where the
// styles differ.
TEST_F(FileRefNative, FormsWithoutTheLastItem) {
  const FormCase cases[] = {
      {{"Volumes", "HD", "Users", "user", "a"}, "/Volumes/HD/Users/user", "/Users/user",
       "filemac:/HD/Users/user"},
      {{"~", "a"}, "~", "/Users/user", "filemac:/HD/Users/user"},
      // A volume is always written in the POSIX form; the host form writes it too, as it is
      // the folder that holds the item.
      {{"Volumes", "Data"}, "/Volumes", "/Volumes/Data", "filemac:/"},
      {{"Volumes", "HD", "a"}, "/Volumes/HD", "/", "filemac:/HD"},
      {{"Network", "server"}, "/Network", "/server", "filemac:/"},
      {{"Network", "server", "share", "x"}, "/Network/server/share", "/server/share",
       "filemac:/server/share"},
  };
  for (const FormCase& c : cases) {
    RyxFileRef ref = refOf(c.items);
    ref.mutableProtocol() = uc("filemac");
    const std::string name = c.internal;
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStyleInternal, false)), c.internal);
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStylePOSIX, false)), c.posix) << name;
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStyleHost, false)), c.host) << name;
  }
}

// No protocol is set on this reference, so neither a prefix nor a colon appears. The host form
// also starts at the volume's name: the "Volumes" item is dropped and "/Data/x" remains.
TEST_F(FileRefNative, TheHostFormWithoutProtocolIsThePathAlone) {
  EXPECT_EQ(u8(refOf({"Volumes", "Data", "x"}).pathAsString(RyxFileRefPathStyleHost, true)),
            "/Data/x");
}

// A volume that is no longer mounted must not send operations relative to the working
// folder: its POSIX form stays absolute.
TEST_F(FileRefNative, AnUnmountedVolumeHasAnAbsolutePosixForm) {
  // "Other" is not in the volume list, so it has no mount path to look up and the text has to come
  // from the items themselves.
  const RyxFileRef ref = refOf({"Volumes", "Other", "x"});
  EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStylePOSIX, true)), "/Volumes/Other/x");
  EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStylePOSIX, false)), "/Volumes/Other");
  // A list without a root names folders from the boot volume's root.
  RyxFileRef rootless;
  // The first item here is a plain folder name, not one of the roots "Volumes", "~" or "Network".
  // The form still has to begin with a slash.
  rootless.addItem(uc("tmp"));
  rootless.addItem(uc("x"));
  EXPECT_EQ(u8(rootless.pathAsString(RyxFileRefPathStylePOSIX, true)), "/tmp/x");
  EXPECT_EQ(u8(rootless.pathAsString(RyxFileRefPathStylePOSIX, false)), "/tmp");
}

// The host form of a volume other than the boot volume reads back as that volume, also when
// its mount folder's name differs from its own.
TEST_F(FileRefNative, TheHostFormOfAnotherVolumeParsesBackToTheSameItems) {
  for (const char* mount : {"/Volumes/Data", "/Volumes/Data 1"}) {
    // This replaces the whole volume list, so HD has to be named again for there to be a boot
    // volume.
    setVolumesForTesting({{"HD", "/", kFSVolFlagDefaultVolumeMask}, {"Data", mount, 0}});
    RyxFileRef ref = refOf({"Volumes", "Data", "x"});
    ref.mutableProtocol() = uc("filemac");
    // The text is parsed by the constructor. With Data mounted at "/Volumes/Data 1" the result
    // must still name "Data", so the round trip goes by the volume's name and not by its mount
    // folder.
    const RyxFileRef back(ref.pathAsString(RyxFileRefPathStyleHost, true));
    EXPECT_TRUE(back.defined()) << mount;
    EXPECT_EQ(u8(back.pathList()), u8(ref.pathList())) << mount;
  }
}

TEST_F(FileRefNative, WithoutVolumesEveryItemIsAFolder) {
  // With an empty list "HD" matches no volume, so it is neither dropped from the POSIX form nor
  // shortened in the host form. Both write "/Volumes/HD/x" in full.
  setVolumesForTesting({});
  RyxFileRef ref = refOf({"Volumes", "HD", "x"});
  ref.mutableProtocol() = uc("filemac");
  EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStylePOSIX, true)), "/Volumes/HD/x");
  EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStyleHost, true)), "filemac:/Volumes/HD/x");
  EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStylePOSIX, false)), "/Volumes/HD");
}

// This is the way back from a native path to items. A path outside a mount folder is put under the
// boot volume, and characters special to the item form are escaped: "/50%/a\b" becomes "Volumes",
// "HD", "50%25", "a%5Cb", and a colon becomes "%2F". "/Volumes" itself stays one item without a
// volume name.
TEST_F(FileRefNative, NativeReferencesBecomeItems) {
  struct Case {
    const char* path;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"/", {"Volumes", "HD"}},
      {"/Users/user/a:b.txt", {"Volumes", "HD", "Users", "user", "a%2Fb.txt"}},
      {"/50%/a\\b", {"Volumes", "HD", "50%25", "a%5Cb"}},
      {"/Volumes/Data/x", {"Volumes", "Data", "x"}},
      {"/Volumes", {"Volumes"}},
  };
  RyxFileRef ref;
  for (const Case& c : cases) {
    ucstringlist items;
    ref.parseFSRef(FSRef{c.path}, &items);
    EXPECT_EQ(u8(items), c.items) << c.path;
  }
  ucstringlist home;
  // The home folder comes back as its full item list from the volume down, not as "~".
  ref.getUserPath(&home);
  EXPECT_EQ(u8(home), (std::vector<std::string>{"Volumes", "HD", "Users", "user"}));
  // An empty native reference must clear the list, otherwise the caller would go on with items of
  // an earlier path.
  ucstringlist none{uc("left over")};
  ref.parseFSRef(FSRef{}, &none);
  EXPECT_TRUE(none.empty());
}

TEST_F(FileRefNative, AVolumeMountedUnderAnotherFolderNameGoesByItsOwnName) {
  // The mount path "/Volumes/Data 1" is matched as a whole and replaced by the volume's own name,
  // so the folder name "Data 1" never reaches the items.
  setVolumesForTesting({{"HD", "/", kFSVolFlagDefaultVolumeMask}, {"Data", "/Volumes/Data 1", 0}});
  ucstringlist items;
  RyxFileRef().parseFSRef(FSRef{"/Volumes/Data 1/f.txt"}, &items);
  EXPECT_EQ(u8(items), (std::vector<std::string>{"Volumes", "Data", "f.txt"}));
}

// Setting from a native reference replaces the path, clears the error text and makes the reference
// defined again, but leaves the protocol alone. Each of these starts with a value that would show
// a missed step.
TEST_F(FileRefNative, SetPointsAtTheNativeReference) {
  RyxFileRef ref = refOf({"Volumes", "HD", "old"});
  ref.mutableErrorString() = uc("old error");
  ref.mutableProtocol() = uc("file");
  ref.setDefined(false);
  EXPECT_TRUE(ref.set(FSRef{"/Users/user"}));
  EXPECT_TRUE(ref.defined());
  EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"Volumes", "HD", "Users", "user"}));
  EXPECT_EQ(u8(ref.errorString()), "");
  EXPECT_EQ(u8(ref.protocol()), "file");
}

// A reference is valid when its item exists or when its parent is an existing folder, so
// "~/missing.txt" is valid with both flags false. "~/f.txt/x.txt" is not, because its parent is a
// file.
TEST_F(FileRefNative, IsValidTellsExistingItemsAndPlacesForNewOnes) {
  makeFile("/Users/user/f.txt");
  struct Case {
    std::vector<std::string> items;
    bool valid;
    bool folder;
    bool file;
  };
  const Case cases[] = {
      {{"Volumes", "HD"}, true, true, false},
      {{"~"}, true, true, false},
      {{"~", "f.txt"}, true, false, true},
      {{"~", "missing.txt"}, true, false, false},
      {{"~", "missing", "x.txt"}, false, false, false},
      {{"~", "f.txt", "x.txt"}, false, false, false},
      {{"Volumes", "HD", "top"}, true, false, false},
  };
  for (const Case& c : cases) {
    // Both flags start as true, so an expected false proves that the call wrote them, also when it
    // returns false.
    bool folder = true;
    bool file = true;
    EXPECT_EQ(refOf(c.items).isValid(&folder, &file), c.valid) << c.items.back();
    EXPECT_EQ(folder, c.folder) << c.items.back();
    EXPECT_EQ(file, c.file) << c.items.back();
  }
  // A default-constructed reference is not defined and so not valid. Both output pointers may be
  // null.
  RyxFileRef undefined;
  EXPECT_FALSE(undefined.isValid(nullptr, nullptr));
}

TEST_F(FileRefNative, TheBootVolumeHoldsTheSystemFolderElseItIsTheDefaultVolume) {
  // No system folder exists yet, so the default-volume flag decides and Data is taken although HD
  // is mounted at "/".
  setVolumesForTesting({{"HD", "/", 0}, {"Data", "/Volumes/Data", kFSVolFlagDefaultVolumeMask}});
  EXPECT_EQ(u8(RyxFileRef::rootVolumeName()), "Data");
  // This folder lies on HD, and it outweighs the flag that Data still carries.
  makeFolder("/System/Library/CoreServices");
  EXPECT_EQ(u8(RyxFileRef::rootVolumeName()), "HD");
  setVolumesForTesting({{"HD", "/", 0}});
  // With neither the folder nor a flagged volume left, the name is empty. Being mounted at "/" is
  // not enough.
  std::filesystem::remove_all(host("/System"));
  EXPECT_EQ(u8(RyxFileRef::rootVolumeName()), "");
}

TEST_F(FileRefNative, TheVolumeListStartsWithTheBootLine) {
  ucstringlist lines;
  // The result counts volumes, not lines: two volumes give three lines, as the boot line comes on
  // top. A volume mounted at "/" has nothing after its "=".
  EXPECT_EQ(RyxFileRef::volumeNames(&lines), 2u);
  EXPECT_EQ(u8(lines), (std::vector<std::string>{"HD=", "HD=", "Data=/Volumes/Data"}));
  EXPECT_EQ(RyxFileRef::volumeNames(nullptr), 2u);
}

// The count of volumes is not cut to 16 bits: 65536 volumes are not taken for none.
TEST_F(FileRefNative, ManyVolumesAreAllCounted) {
  std::vector<FileSystemVolume> volumes{{"HD", "/", kFSVolFlagDefaultVolumeMask}};
  // The loop starts at 1 because HD is already in the list, which makes 65536 in all, the first
  // count that 16 bits would hold as 0.
  for (int i = 1; i < 65536; ++i)
    volumes.push_back({"V" + std::to_string(i), "/Volumes/V" + std::to_string(i), 0});
  setVolumesForTesting(volumes);
  ucstringlist lines;
  EXPECT_EQ(RyxFileRef::volumeNames(&lines), 65536u);
  EXPECT_EQ(lines.size(), 65537u);
  EXPECT_EQ(u8(lines.back()), "V65535=/Volumes/V65535");
  // Parsing a path that names the last volume shows that the lookup reaches the end of the list as
  // well.
  EXPECT_EQ(u8(RyxFileRef(uc("/V65535/x")).pathList()),
            (std::vector<std::string>{"Volumes", "V65535", "x"}));
}

// A volume whose enumeration fails is left out; the list goes on with the next one.
TEST_F(FileRefNative, AVolumeThatCannotBeReadIsSkipped) {
  // With this folder in place HD is known as the boot volume without its default flag. The failure
  // then costs HD its own line and the count drops to 1, while the boot line stays.
  makeFolder("/System/Library/CoreServices");
  injectFileSystemFailureForTesting(FileSystemCall::GetVolumeInfo, EIO);
  ucstringlist lines;
  EXPECT_EQ(RyxFileRef::volumeNames(&lines), 1u);
  EXPECT_EQ(u8(lines), (std::vector<std::string>{"HD=", "Data=/Volumes/Data"}));
}

// The volume cache lives in the core configuration while the worker thread runs.
class FileRefVolumeCache : public FileRefMachine {
 protected:
  // The clock is fixed, so a cache's age in these tests changes only when a test sets a new time.
  void SetUp() override {
    FileRefMachine::SetUp();
    setCurrentAbsoluteTimeForTesting(700000000.0);
  }
  // The configuration is shut down while the multithreaded flag is still set, the reverse of
  // startWorker. This also runs after tests that never called ryxConfigInit.
  void TearDown() override {
    ryxConfigShutdown();
    setRyxMultiThreaded(false);
    setCurrentAbsoluteTimeForTesting(std::nullopt);
    FileRefMachine::TearDown();
  }
  // Both steps are needed for the cache: with the flag alone, volumeNames gives no list at all, as
  // NoLockNoList shows.
  void startWorker() {
    setRyxMultiThreaded(true);
    ryxConfigInit();
  }
  static std::vector<std::string> volumes() {
    ucstringlist lines;
    RyxFileRef::volumeNames(&lines);
    return u8(lines);
  }
  // The boot volume gets a new name and a third volume appears, so a stale answer shows both in
  // the list and in rootVolumeName.
  void mountExtra() {
    setVolumesForTesting({{"Boot", "/", kFSVolFlagDefaultVolumeMask}, {"Data", "/Volumes/Data", 0},
                          {"Extra", "/Volumes/Extra", 0}});
  }
};

// The list is read at 700000000. At 14 seconds the old one is still given out, at exactly 15 it is
// read again. The boot volume's name ages with it: it stays "HD" until the list is renewed.
TEST_F(FileRefVolumeCache, WhileTheWorkerRunsTheListIsReusedForFifteenSeconds) {
  startWorker();
  const std::vector<std::string> first = volumes();
  mountExtra();
  setCurrentAbsoluteTimeForTesting(700000014.0);
  EXPECT_EQ(volumes(), first);
  EXPECT_EQ(u8(RyxFileRef::rootVolumeName()), "HD");
  setCurrentAbsoluteTimeForTesting(700000015.0);
  EXPECT_EQ(volumes(), (std::vector<std::string>{"Boot=", "Boot=", "Data=/Volumes/Data",
                                                 "Extra=/Volumes/Extra"}));
  EXPECT_EQ(u8(RyxFileRef::rootVolumeName()), "Boot");
}

TEST_F(FileRefVolumeCache, WithoutTheWorkerEveryCallReadsTheVolumes) {
  // This first call would fill a cache if there were one. The clock does not move, yet the next
  // call sees the change: three volumes and the boot line make 4.
  volumes();
  mountExtra();
  EXPECT_EQ(volumes().size(), 4u);
  EXPECT_EQ(u8(RyxFileRef::rootVolumeName()), "Boot");
}

TEST_F(FileRefVolumeCache, NoLockNoList) {
  setRyxMultiThreaded(true);  // the worker's first step, before the store exists
  // When the list cannot be had, the caller's list is left as it was, not cleared, so only the
  // count of 0 tells of it.
  ucstringlist lines{uc("untouched")};
  EXPECT_EQ(RyxFileRef::volumeNames(&lines), 0u);
  EXPECT_EQ(u8(lines), (std::vector<std::string>{"untouched"}));
  EXPECT_EQ(u8(RyxFileRef::rootVolumeName()), "");
}

}  // namespace

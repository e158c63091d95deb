// RyxFileRefEx::listItems: every item of a folder in every path style, and each way the
// listing can fail.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/files/RyxFileRef.h"
#include "fileref_fixture.h"

namespace {

// Builds references to folders on the boot volume, which is why "/dir" is addressed as Volumes,
// HD, dir.
class FileRefListing : public FileRefMachine {
 protected:
  // refOf returns the base type, so only the base part of the RyxFileRefEx is assigned; the rest
  // stays as constructed.
  static RyxFileRefEx folderRef(const std::vector<std::string>& items) {
    RyxFileRefEx ref;
    static_cast<RyxFileRef&>(ref) = refOf(items);
    return ref;
  }
  // A folder lists its items in no promised order. Sorting goes by bytes, so the expected names
  // must be in that order too: '%' before digits, digits before letters.
  static std::vector<std::string> sorted(const ucstringlist& list) {
    std::vector<std::string> names = u8(list);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The file names hold the characters that the styles treat differently. The file really named
// "%2F" becomes "%252F" in the Internal style, so it can't be mistaken for the encoded separator
// in "c%2Fd". POSIX shows the names as they are on disk, and Windows puts '-' for the backslash
// and the colon.
TEST_F(FileRefListing, EveryStyleShowsTheNamesItsOwnWay) {
  makeFile("/dir/plain");
  makeFile("/dir/50%");
  makeFile("/dir/a\\b");
  makeFolder("/dir/c:d");
  makeFile("/dir/%2F");
  struct Case {
    RyxFileRefPathStyle style;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {RyxFileRefPathStyleInternal, {"%252F", "50%25", "a%5Cb", "c%2Fd", "plain"}},
      {RyxFileRefPathStylePOSIX, {"%2F", "50%", "a\\b", "c:d", "plain"}},
      {RyxFileRefPathStyleWindows, {"%2F", "50%", "a-b", "c-d", "plain"}},
      {RyxFileRefPathStyleHost, {"%252F", "50%25", "a\\b", "c%2Fd", "plain"}},
  };
  for (const Case& c : cases) {
    RyxFileRefEx ref = folderRef({"Volumes", "HD", "dir"});
    // The entry already in the list must be gone afterwards: a listing replaces the list's content
    // and doesn't append to it.
    ucstringlist names{uc("left over")};
    EXPECT_TRUE(ref.listItems(&names, c.style)) << c.style;
    EXPECT_EQ(sorted(names), c.names) << c.style;
    EXPECT_EQ(u8(ref.errorString()), "") << c.style;
  }
}

TEST_F(FileRefListing, AnEmptyFolderGivesAnEmptyList) {
  makeFolder("/empty");
  RyxFileRefEx ref = folderRef({"Volumes", "HD", "empty"});
  ucstringlist names{uc("left over")};
  EXPECT_TRUE(ref.listItems(&names, RyxFileRefPathStyleInternal));
  EXPECT_TRUE(names.empty());
}

// 70 items are more than the first two bulk reads deliver, so the listing has to go on asking
// until the folder is used up.
TEST_F(FileRefListing, ALargeFolderIsReadToItsEnd) {
  for (int i = 0; i < 70; ++i) makeFile("/many/item" + std::to_string(i));
  RyxFileRefEx ref = folderRef({"Volumes", "HD", "many"});
  ucstringlist names;
  EXPECT_TRUE(ref.listItems(&names, RyxFileRefPathStylePOSIX));
  EXPECT_EQ(names.size(), 70u);
}

// The names read before a failure stay in the list.
TEST_F(FileRefListing, AnErrorInTheMiddleOfAListing) {
  for (int i = 0; i < 70; ++i) makeFile("/many/item" + std::to_string(i));
  // Two bulk reads pass and the third fails. They delivered 64 of the 70 names, and those are kept
  // although the call returns false.
  injectFileSystemFailureForTesting(FileSystemCall::GetCatalogInfoBulk, EACCES, 2);
  RyxFileRefEx ref = folderRef({"Volumes", "HD", "many"});
  ucstringlist names;
  EXPECT_FALSE(ref.listItems(&names, RyxFileRefPathStylePOSIX));
  EXPECT_EQ(u8(ref.errorString()),
            "There was an error iterating the files; MacError: -54 (Permission Error)");
  EXPECT_EQ(names.size(), 64u);
}

TEST_F(FileRefListing, WhatCannotBeListed) {
  makeFile("/f.txt");
  makeFolder("/dir");
  struct Case {
    const char* name;
    std::vector<std::string> items;
    FileSystemCall call;
    int error;
    unsigned skip;
    const char* message;
  };
  // An error of 0 plants nothing, and the call named in that row is then unused. A missing last
  // item counts as a missing folder, while a missing parent makes the whole path invalid. The skip
  // of 1 lets the first PathMakeRef succeed, so the folder vanishes between the check and the
  // making of its reference.
  const Case cases[] = {
      {"a file", {"Volumes", "HD", "f.txt"}, FileSystemCall::PathMakeRef, 0, 0,
       "Folder is not a Folder (it's a File): f.txt"},
      {"a missing folder", {"Volumes", "HD", "x"}, FileSystemCall::PathMakeRef, 0, 0,
       "Folder does not exist: x"},
      {"an invalid path", {"Volumes", "HD", "nowhere", "x"}, FileSystemCall::PathMakeRef, 0, 0,
       "Path is Invalid: /Volumes/HD/nowhere/x"},
      {"a folder gone before it is read", {"Volumes", "HD", "dir"}, FileSystemCall::PathMakeRef,
       ENOENT, 1, "Could not make Folder Ref; MacError: -43 (File Not Found)"},
      {"a folder that cannot be opened", {"Volumes", "HD", "dir"}, FileSystemCall::OpenIterator,
       EACCES, 0, "Could not create File System Iterator; MacError: -54 (Permission Error)"},
      {"a folder whose first read fails", {"Volumes", "HD", "dir"},
       FileSystemCall::GetCatalogInfoBulk, EIO, 0,
       "There was an error iterating the files; MacError: -36"},
  };
  for (const Case& c : cases) {
    if (c.error) injectFileSystemFailureForTesting(c.call, c.error, c.skip);
    RyxFileRefEx ref = folderRef(c.items);
    ucstringlist names{uc("left over")};
    EXPECT_FALSE(ref.listItems(&names, RyxFileRefPathStyleInternal)) << c.name;
    EXPECT_EQ(u8(ref.errorString()), c.message) << c.name;
    // The old entry is dropped even when the listing fails before reading a name, so a caller
    // can't take stale names for results.
    EXPECT_TRUE(names.empty()) << c.name;
    // Keeps a planted failure from reaching the next row.
    clearFileSystemFailuresForTesting();
  }
}

// The refusal must leave the reference itself unchanged, so its path is compared as well.
TEST_F(FileRefListing, ANullListIsRefused) {
  RyxFileRefEx ref = folderRef({"Volumes", "HD"});
  EXPECT_FALSE(ref.listItems(nullptr, RyxFileRefPathStyleInternal));
  EXPECT_EQ(u8(ref.errorString()), "Output Item Name List is NULL.");
  EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"Volumes", "HD"}));
}

}  // namespace

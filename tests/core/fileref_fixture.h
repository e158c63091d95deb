// A machine laid out inside a temporary folder for the file-reference tests: the boot volume
// "HD" at the root, a volume "Data" mounted at /Volumes/Data, and the home folder /Users/user.
// Every path the tests use lies below the temporary folder, which goes away afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/files/RyxFileRef.h"
#include "core/text/ucstring.h"
#include "mac/FileSystem.h"

class FileRefMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ryx-fileref-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setFileSystemRootForTesting(root_);
    setVolumesForTesting({{"HD", "/", kFSVolFlagDefaultVolumeMask}, {"Data", "/Volumes/Data", 0}});
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    setenv("HOME", "/Users/user", 1);
    makeFolder("/Users/user");
    makeFolder("/Volumes/Data");
  }

  void TearDown() override {
    clearFileSystemFailuresForTesting();
    resetVolumesForTesting();
    setFileSystemRootForTesting("");
    if (savedHome_)
      setenv("HOME", savedHome_->c_str(), 1);
    else
      unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Where a path of the laid-out machine lies on this one.
  std::string host(const std::string& path) const { return fileSystemHostPathForTesting(path); }

  // The folders and files a test lays out are its user's, open to no one else, whatever the
  // umask: a folder made here (with its missing parents) is 0755, a file 0644. What is there
  // already keeps its mode.
  void makeFolder(const std::string& path) const { makeHostFolder(host(path)); }
  void makeFile(const std::string& path, const std::string& content = "") const {
    makeHostFolder(std::filesystem::path(host(path)).parent_path());
    const bool made = !std::filesystem::exists(host(path));
    std::ofstream(host(path), std::ios::binary) << content;
    if (made) std::filesystem::permissions(host(path), std::filesystem::perms(0644));
  }
  bool exists(const std::string& path) const { return std::filesystem::exists(host(path)); }
  bool isFolder(const std::string& path) const {
    return std::filesystem::is_directory(host(path));
  }

  // A defined reference holding exactly these items.
  static RyxFileRef refOf(const std::vector<std::string>& items) {
    RyxFileRef ref;
    for (const std::string& item : items) ref.mutablePathList().push_back(ucstringFromUTF8String(item));
    ref.setDefined(true);
    return ref;
  }

  std::string root_;
  std::optional<std::string> savedHome_;

 private:
  static void makeHostFolder(const std::filesystem::path& folder) {
    if (folder.empty() || std::filesystem::exists(folder)) return;
    makeHostFolder(folder.parent_path());
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
  }
};

// Texts in UTF-8 on the test side, so that expectations read plainly and failures print.
inline ucstring uc(const std::string& text) { return ucstringFromUTF8String(text); }
inline std::string u8(const ucstring& text) { return ucstringToUTF8String(text); }
inline std::vector<std::string> u8(const ucstringlist& list) {
  std::vector<std::string> out;
  for (const ucstring& item : list) out.push_back(ucstringToUTF8String(item));
  return out;
}

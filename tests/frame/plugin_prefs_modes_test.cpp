// Who may read the preferences: the folders and the file that the preferences make are their
// owner's alone, by every road that makes them (a save, a forced load, the start-up's folder,
// an import), whatever the umask; a folder or file that is there keeps its permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/PluginPrefs.h"
#include "frame/frame_machine.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kCompanyFolder = kPrefsFolder + "/Ryx";
const std::string kOlderFolder = kProductFolder + "/2.0";

// Permission bits as octal text, as ls and chmod show them.
std::string octal(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

class PrefsModesTest : public FrameMachine {
 protected:
  void SetUp() override {
    FrameMachine::SetUp();
    savedMask_ = umask(022);
  }
  void TearDown() override {
    umask(savedMask_);
    FrameMachine::TearDown();
  }

  // The permission bits as octal text; "missing" when nothing is there.
  std::string modeOf(const std::string& path) const {
    struct stat info {};
    if (lstat(host(path).c_str(), &info) != 0) return "missing";
    return octal(info.st_mode & 07777);
  }
  std::map<std::string, std::string> modesOf(const std::map<std::string, std::string>& like) const {
    std::map<std::string, std::string> found;
    for (const auto& entry : like) found[entry.first] = modeOf(entry.first);
    return found;
  }

  // A folder (no content) or a file, with these permissions.
  struct Item {
    std::string path;
    mode_t mode;
    std::optional<std::string> content;
  };
  void lay(const std::vector<Item>& items) const {
    for (const Item& item : items) {
      if (item.content)
        makeFile(item.path, *item.content);
      else
        makeFolder(item.path);
      ASSERT_EQ(chmod(host(item.path).c_str(), item.mode), 0) << item.path;
    }
  }

 private:
  mode_t savedMask_ = 022;
};

using Road = std::function<void(PluginPrefsEx&)>;

const Road save = [](PluginPrefsEx& prefs) {
  prefs.setStringPref(uc("a"), uc("1"));
  ASSERT_EQ(u8(prefs.save()), "");
};
const Road forcedLoad = [](PluginPrefsEx& prefs) { prefs.load(true); };
const Road startUpFolder = [](PluginPrefsEx& prefs) {
  RyxFileRef product;
  ASSERT_TRUE(prefs.getSystemPrefsPath(&product, false));
};
const Road import = [](PluginPrefsEx& prefs) {
  ASSERT_TRUE(prefs.load(true));
  ASSERT_EQ(u8(prefs.importedVersion()), "2.0");
};

TEST_F(PrefsModesTest, EveryRoadMakesWhatIsMissingForTheOwnerAlone) {
  const std::string older = kOlderFolder + "/Ryx Tavrel Prefs";
  struct Case {
    const char* what;
    std::vector<Item> before;
    Road road;
    std::map<std::string, std::string> after;
  };
  const Case cases[] = {
      {"a save in a fresh home", {}, save,
       {{kCompanyFolder, "0700"}, {kProductFolder, "0700"}, {kVersionFolder, "0700"},
        {kPrefsFile, "0600"}}},
      {"a forced load in a fresh home", {}, forcedLoad,
       {{kCompanyFolder, "0700"}, {kProductFolder, "0700"}, {kVersionFolder, "0700"},
        {kPrefsFile, "missing"}}},
      {"the start-up's folder in a fresh home", {}, startUpFolder,
       {{kCompanyFolder, "0700"}, {kProductFolder, "0700"}, {kVersionFolder, "0700"}}},
      {"an import from a folder open to everyone",
       {{kCompanyFolder, 0755, {}}, {kProductFolder, 0755, {}}, {kOlderFolder, 0755, {}},
        {older, 0644, kMark + "a=\"1\""}},
       import,
       {{kCompanyFolder, "0755"}, {kProductFolder, "0755"}, {older, "0644"},
        {kVersionFolder, "0700"}, {kPrefsFile, "0600"}}},
      {"a save below a company folder that is there", {{kCompanyFolder, 0750, {}}}, save,
       {{kCompanyFolder, "0750"}, {kProductFolder, "0700"}, {kVersionFolder, "0700"},
        {kPrefsFile, "0600"}}},
      {"a save into folders that are there",
       {{kCompanyFolder, 0711, {}}, {kProductFolder, 0755, {}}, {kVersionFolder, 0750, {}}},
       save,
       {{kCompanyFolder, "0711"}, {kProductFolder, "0755"}, {kVersionFolder, "0750"},
        {kPrefsFile, "0600"}}},
      {"a save below the older product folder",
       {{kCompanyFolder, 0755, {}}, {kPrefsFolder + "/Ryx/Ryx_Tavrel", 0750, {}}}, save,
       {{kPrefsFolder + "/Ryx/Ryx_Tavrel", "0750"},
        {kPrefsFolder + "/Ryx/Ryx_Tavrel/2.1", "0700"},
        {kPrefsFolder + "/Ryx/Ryx_Tavrel/2.1/Ryx Tavrel Prefs", "0600"},
        {kProductFolder, "missing"}}},
  };
  for (const mode_t mask : {022, 002, 077}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", umask " + octal(mask));
      std::filesystem::remove_all(host(kCompanyFolder));
      lay(c.before);
      umask(mask);
      PluginPrefsEx prefs;
      c.road(prefs);
      umask(022);
      EXPECT_EQ(modesOf(c.after), c.after);
    }
  }
}

// A save that replaces the file gives the new file the old one's permissions, whatever they
// are; a file that is written anew after the old one went is new again.
TEST_F(PrefsModesTest, AReplacedFileKeepsItsModeAndANewOneIsPrivate) {
  for (const mode_t mode : {0600, 0640, 0644, 0604, 0660}) {
    SCOPED_TRACE(octal(mode));
    std::filesystem::remove_all(host(kCompanyFolder));
    lay({{kPrefsFile, mode, kMark + "a=\"1\""}});
    PluginPrefsEx prefs;
    ASSERT_TRUE(prefs.load(true));
    prefs.setStringPref(uc("a"), uc("2"));
    ASSERT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(read(kPrefsFile), kMark + "a=\"2\"");
    EXPECT_EQ(modeOf(kPrefsFile), octal(mode));
  }

  // A set without lines deletes the file; the next one with lines makes it new.
  PluginPrefsEx prefs;
  ASSERT_TRUE(prefs.load(true));
  prefs.mutableSystemPrefs().mutableVariableArray().clear();
  ASSERT_EQ(u8(prefs.save()), "");
  ASSERT_FALSE(exists(kPrefsFile));
  prefs.setStringPref(uc("a"), uc("3"));
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(modeOf(kPrefsFile), "0600");
}

// A process that ended in the middle of a save leaves its temporary file behind, and a later
// process may get the same id: the new file is still made private, not taken over as it is.
TEST_F(PrefsModesTest, ATemporaryFileLeftBehindIsNotTakenOver) {
  const std::string leftover =
      kVersionFolder + "/.Ryx Tavrel Prefs." + std::to_string(getpid()) + ".tmp";
  lay({{kVersionFolder, 0700, {}}, {leftover, 0666, "half a file"}});
  PluginPrefsEx prefs;
  prefs.setStringPref(uc("a"), uc("1"));
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"1\"");
  EXPECT_EQ(modeOf(kPrefsFile), "0600");
  EXPECT_EQ(names(kVersionFolder), std::set<std::string>{"Ryx Tavrel Prefs"});
}

}  // namespace

// The preferences' folders and file as ryx-host leaves them in a home, read back without the
// plug-in: made for their owner alone whatever the umask, as they were when they were there
// already; and, where the file system has no hard links, a file that could not be read kept
// beside the new one byte for byte.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e_paths.h"
#include "plugin_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kUnreadable = "Bad=\"unterminated";
const char kLockFile[] = ".Ryx Tavrel Prefs.lock";

std::string shellQuoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The permission bits of an item; -1 when it is not there.
int modeOf(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

std::string octal(int mode) {
  if (mode < 0) return "missing";
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

std::string setPref(const std::string& name, const std::string& value) {
  return "RyxTavrel_Configure( \"SET\" ; \"" + name + "\" ; \"" + value + "\" )";
}

std::string getPref(const std::string& name) {
  return "RyxTavrel_Configure( \"GET\" ; \"" + name + "\" )";
}

// An item a case lays out beforehand, below the preferences folder: a folder when it has no
// content.
struct Item {
  std::string path;
  int mode;
  std::optional<std::string> content;
};

class PrefsFileModesTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    savedMask_ = umask(022);
  }
  void TearDown() override {
    umask(savedMask_);
    PluginTest::TearDown();
  }

  fs::path prefs() const { return home() / "Library/Preferences"; }

  void lay(const std::vector<Item>& items) const {
    for (const Item& item : items) {
      const fs::path path = prefs() / item.path;
      if (item.content) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << *item.content;
      } else {
        fs::create_directories(path);
      }
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(item.mode)), 0) << path;
    }
  }

  // ryx-host with these calculations in the temporary home, under the umask in force; its
  // output, or the failure's text.
  std::string run(const std::vector<std::string>& calculations, bool withoutHardLinks = false) {
    std::string command = "HOME=" + shellQuoted(home().string());
    if (withoutHardLinks) {
      std::string sanitizer = "verify_asan_link_order=0";
      if (const char* options = std::getenv("ASAN_OPTIONS")) sanitizer += std::string(":") + options;
      command += " LD_PRELOAD=" + shellQuoted(RYX_NO_HARD_LINKS_LIBRARY) +
                 " ASAN_OPTIONS=" + shellQuoted(sanitizer);
    }
    return runCommand(command + " " + shellQuoted(RYX_HOST_COMMAND), calculations);
  }

  // The same as the user `user`, from a copy of ryx-host that every user can reach.
  std::string runAs(uid_t user, const HostCopy& copy, const std::vector<std::string>& calculations) {
    std::string command = "HOME=" + shellQuoted(home().string()) +
                          " /usr/bin/setpriv --reuid=" + std::to_string(user) +
                          " --regid=" + std::to_string(user) + " --clear-groups";
    for (const std::string& word : copy.command()) command += " " + shellQuoted(word);
    return runCommand(command, calculations);
  }

  // What stands at `path`: a pipe or a folder by its kind, a file by its content.
  static std::string standing(const fs::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return "nothing";
    if (S_ISFIFO(info.st_mode)) return "a pipe";
    if (S_ISDIR(info.st_mode)) return "a folder";
    return content(path);
  }

 private:
  std::string runCommand(std::string command, const std::vector<std::string>& calculations) {
    for (const std::string& calculation : calculations) command += " " + shellQuoted(calculation);
    const fs::path out = home().string() + ".out";
    const fs::path err = home().string() + ".err";
    command += " </dev/null >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
    const int status = std::system(command.c_str());
    const std::string text = content(out);
    const std::string errors = content(err);
    fs::remove(out);
    fs::remove(err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text << errors;
    EXPECT_EQ(errors, "");
    return text;
  }

 protected:
  // The answer that ryx-host printed for the calculation.
  static std::string answer(const std::string& out, const std::string& calculation) {
    const std::string echo = "> " + calculation + "\n";
    const std::size_t at = out.find(echo);
    if (at == std::string::npos) return "(no answer in: " + out + ")";
    const std::size_t start = at + echo.size();
    return out.substr(start, out.find('\n', start) - start);
  }

  // The modes of these items below the preferences folder, as octal text.
  std::map<std::string, std::string> modes(const std::vector<std::string>& paths) const {
    std::map<std::string, std::string> found;
    for (const std::string& path : paths) found[path] = octal(modeOf(prefs() / path));
    return found;
  }

  std::set<std::string> names(const fs::path& folder) const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename() != kLockFile) found.insert(entry.path().filename().string());
    return found;
  }

 private:
  mode_t savedMask_ = 022;
};

const std::string kCompany = "Ryx";
const std::string kProduct = "Ryx/Ryx Tavrel";
const std::string kVersion = "Ryx/Ryx Tavrel/2.1";
const std::string kFile = "Ryx/Ryx Tavrel/2.1/Ryx Tavrel Prefs";

TEST_F(PrefsFileModesTest, AFreshHomeGetsFoldersAndAFileForTheOwnerAlone) {
  for (const mode_t mask : {022, 002, 077}) {
    SCOPED_TRACE("umask " + octal(static_cast<int>(mask)));
    fs::remove_all(home() / "Library");
    umask(mask);
    const std::string set = setPref("DBPassword", "x");
    EXPECT_EQ(answer(run({set}), set), "Preference set.");

    EXPECT_EQ(modes({kCompany, kProduct, kVersion, kFile}),
              (std::map<std::string, std::string>{
                  {kCompany, "0700"}, {kProduct, "0700"}, {kVersion, "0700"}, {kFile, "0600"}}));
    // What the answer claims, read directly and then through a new process.
    const std::string file = content(prefs() / kFile);
    EXPECT_EQ(file.rfind(kMark + "DBPassword=\"", 0), 0u) << file;
    EXPECT_EQ(file.find("\"x\""), std::string::npos) << file;
    EXPECT_EQ(answer(run({getPref("DBPassword")}), getPref("DBPassword")), "x");
  }
}

TEST_F(PrefsFileModesTest, WhatIsThereAlreadyKeepsItsModeAndWhatIsMissingIsMadePrivate) {
  const std::string good = kMark + "Colour=\"red\"";
  struct Case {
    const char* what;
    std::vector<Item> before;
    std::map<std::string, std::string> after;  // path below the preferences folder: mode
  };
  const Case cases[] = {
      {"the company folder alone",
       {{kCompany, 0755, {}}},
       {{kCompany, "0755"}, {kProduct, "0700"}, {kVersion, "0700"}, {kFile, "0600"}}},
      {"up to the product folder",
       {{kCompany, 0750, {}}, {kProduct, 0755, {}}},
       {{kCompany, "0750"}, {kProduct, "0755"}, {kVersion, "0700"}, {kFile, "0600"}}},
      {"every folder and the file",
       {{kCompany, 0711, {}}, {kProduct, 0750, {}}, {kVersion, 0755, {}}, {kFile, 0640, good}},
       {{kCompany, "0711"}, {kProduct, "0750"}, {kVersion, "0755"}, {kFile, "0640"}}},
      {"a file open to everyone",
       {{kVersion, 0700, {}}, {kFile, 0644, good}},
       {{kVersion, "0700"}, {kFile, "0644"}}},
      {"the older product folder",
       {{kCompany, 0755, {}}, {"Ryx/Ryx_Tavrel", 0750, {}}},
       {{"Ryx/Ryx_Tavrel", "0750"},
        {"Ryx/Ryx_Tavrel/2.1", "0700"},
        {"Ryx/Ryx_Tavrel/2.1/Ryx Tavrel Prefs", "0600"},
        {kProduct, "missing"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home() / "Library");
    lay(c.before);
    const std::string set = setPref("Shape", "round");
    EXPECT_EQ(answer(run({set}), set), "Preference set.");

    std::vector<std::string> paths;
    for (const auto& [path, mode] : c.after) paths.push_back(path);
    EXPECT_EQ(modes(paths), c.after);
    // The save's lock beside the file is the owner's alone too, even in a folder others may
    // enter: another user who could open it could hold it and keep every save waiting.
    const fs::path lock = prefs() / (c.after.count(kFile) ? kVersion : std::string("Ryx/Ryx_Tavrel/2.1")) / kLockFile;
    EXPECT_EQ(octal(modeOf(lock)), "0600");
    const std::string out = run({getPref("Shape")});
    EXPECT_EQ(answer(out, getPref("Shape")), "round");
  }
}

// An older version's file is taken over at the start: the current version's folder and file are
// new, so they are the owner's alone, whatever the older ones allow.
TEST_F(PrefsFileModesTest, AnImportedFileIsWrittenForTheOwnerAlone) {
  lay({{kCompany, 0755, {}},
       {kProduct, 0755, {}},
       {"Ryx/Ryx Tavrel/2.0", 0755, {}},
       {"Ryx/Ryx Tavrel/2.0/Ryx Tavrel Prefs", 0644, kMark + "Colour=\"red\""}});
  const std::string get = getPref("Colour");
  EXPECT_EQ(answer(run({get}), get), "red");
  EXPECT_EQ(modes({kCompany, kProduct, "Ryx/Ryx Tavrel/2.0/Ryx Tavrel Prefs", kVersion, kFile}),
            (std::map<std::string, std::string>{{kCompany, "0755"},
                                                {kProduct, "0755"},
                                                {"Ryx/Ryx Tavrel/2.0/Ryx Tavrel Prefs", "0644"},
                                                {kVersion, "0700"},
                                                {kFile, "0600"}}));
  EXPECT_EQ(content(prefs() / kFile), kMark + "Colour=\"red\"");
}

// On a file system without hard links (link(2) refused in the whole process), a file that cannot
// be read is kept as a copy of its bytes under the first free name, and the save goes on. A
// name that is taken is never written, not even through a link planted there.
TEST_F(PrefsFileModesTest, WithoutHardLinksAnUnreadableFileIsKeptAsACopyAndTheSaveGoesOn) {
  const std::string firstName = kVersion + "/Ryx Tavrel Prefs.unreadable";
  struct Case {
    const char* what;
    std::vector<Item> before;
    std::string linkAtFirstName;  // what a symbolic link there names, below the home
    std::string keptAs;
  };
  const Case cases[] = {
      {"the first name is free", {}, "", "Ryx Tavrel Prefs.unreadable"},
      {"the first name is taken", {{firstName, 0644, std::string("an older file")}}, "",
       "Ryx Tavrel Prefs.unreadable 2"},
      {"a link to another file at the first name", {}, ".profile",
       "Ryx Tavrel Prefs.unreadable 2"},
      {"a link to nothing at the first name", {}, "nowhere", "Ryx Tavrel Prefs.unreadable 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home() / "Library");
    fs::remove(home() / ".profile");
    lay({{kVersion, 0700, {}}, {kFile, 0640, kUnreadable}});
    lay(c.before);
    if (!c.linkAtFirstName.empty()) {
      std::ofstream(home() / ".profile") << "the user's own";
      fs::create_symlink(home() / c.linkAtFirstName, prefs() / firstName);
    }
    const std::string set = setPref("DBPassword", "x");
    const std::string said = answer(run({set}, true), set);
    const std::string start = "Preference set. The Prefs File could not be read (Error Parsing Prefs: ";
    const std::string end = "), so it was kept as \"" + c.keptAs + "\" before it was replaced.";
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    ASSERT_GE(said.size(), end.size()) << said;
    EXPECT_EQ(said.substr(said.size() - end.size()), end) << said;

    const fs::path folder = prefs() / kVersion;
    EXPECT_EQ(content(folder / c.keptAs), kUnreadable);
    EXPECT_EQ(octal(modeOf(folder / c.keptAs)), "0600");
    std::set<std::string> expected = {"Ryx Tavrel Prefs", c.keptAs};
    for (const Item& item : c.before) {
      expected.insert(fs::path(item.path).filename().string());
      EXPECT_EQ(content(prefs() / item.path), *item.content) << "never overwritten";
    }
    if (!c.linkAtFirstName.empty()) {
      expected.insert(fs::path(firstName).filename().string());
      EXPECT_EQ(fs::read_symlink(prefs() / firstName), home() / c.linkAtFirstName);
      EXPECT_EQ(content(home() / ".profile"), "the user's own");
      EXPECT_FALSE(fs::exists(home() / "nowhere"));
    }
    EXPECT_EQ(names(folder), expected) << "nothing left under a passing name";
    // The replaced file keeps the mode the old one had, and holds what the answer claims.
    EXPECT_EQ(octal(modeOf(prefs() / kFile)), "0640");
    const std::string file = content(prefs() / kFile);
    EXPECT_EQ(file.rfind(kMark + "DBPassword=\"", 0), 0u) << file;
    EXPECT_EQ(file.find("Bad"), std::string::npos) << file;

    const std::string again = setPref("DBPassword", "y");
    const std::string out = run({again, getPref("DBPassword")}, true);
    EXPECT_EQ(answer(out, again), "Preference set.");
    EXPECT_EQ(answer(out, getPref("DBPassword")), "y");
    EXPECT_EQ(content(folder / c.keptAs), kUnreadable);
  }
}

// A file with a second name, as a backup that hard-links the home gives every file, is read,
// and a save keeps every setting. Preferences that were not read say so to GET, with or
// without a default, and to SET, with why and what to do, and what stands at the file's name
// stays as it was: a folder refused, a file of another user's or of root's (as a run with sudo
// and the user's HOME leaves it, which the user cannot even open), a pipe or a folder.
TEST_F(PrefsFileModesTest, ASecondNameKeepsEverySettingAndPreferencesNotReadSaySo) {
  const std::string before = kMark + "Colour=\"red\"";
  const std::string version = (prefs() / kVersion).string();
  const std::string file = (prefs() / kFile).string();
  const std::string folderRefused = "The Prefs Folder is refused: " + version + "; ";
  const std::string fix = ": chmod go-w " + shellQuoted(version) + ", or move it away";
  const auto giveItBack = [&](const std::string& user) {
    return "; move it away, or give it back: sudo chown " + user + " " + shellQuoted(file);
  };
  const passwd* nobody = getpwnam("nobody");
  constexpr uid_t kUnnamed = 4242;  // a user id no test machine names
  struct Case {
    const char* what;
    bool needsSuperuser;
    std::function<void()> plant;
    std::string reason;  // empty: read
    uid_t runAs;         // the user ryx-host runs as, who owns the home; 0: this process's
    std::string standing;  // what stands at the file's name afterwards; empty: the file as before
  };
  const Case cases[] = {
      {"a second name in a backup of the home", false,
       [&] {
         fs::create_directories(home() / "Backup");
         fs::create_hard_link(file, home() / "Backup/Ryx Tavrel Prefs");
       },
       "", 0, ""},
      {"the version folder open to others", false,
       [&] { ASSERT_EQ(chmod(version.c_str(), 0777), 0); },
       folderRefused + "others may change what is in it" + fix, 0, ""},
      {"the version folder's group with another member", true,
       [&] {
         ASSERT_EQ(chown(version.c_str(), geteuid(), nobody->pw_gid), 0);
         ASSERT_EQ(chmod(version.c_str(), 0770), 0);
       },
       folderRefused + "other members of its Group may change what is in it" + fix, 0, ""},
      {"another user's file", true,
       [&] { ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0); },
       "The Prefs File belongs to another User (nobody): " + file + giveItBack("root"), 0, ""},
      {"another user's file at 0600, which the user cannot open", true,
       [&] { ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0); },
       "The Prefs File belongs to another User (nobody): " + file + giveItBack("4242"), kUnnamed,
       ""},
      {"root's file at 0600, left by a run with sudo and the user's HOME", true,
       [&] { ASSERT_EQ(chown(file.c_str(), 0, 0), 0); },
       "The Prefs File belongs to another User (root): " + file + giveItBack("nobody"), 65534,
       ""},
      // The superuser reads any file: there the user is one whom setpriv makes.
      {"the user's own file at 000, which the user cannot open", false,
       [&] { ASSERT_EQ(chmod(file.c_str(), 0), 0); },
       "The Prefs File cannot be read: " + file + "; Permission Error: chmod u+r " +
           shellQuoted(file) + ", or move it away",
       geteuid() == 0 ? kUnnamed : 0, ""},
      {"a pipe at the file's name", false,
       [&] {
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       "The Prefs File is not a plain File: " + file + "; move it away", 0, "a pipe"},
      {"a folder at the file's name", false,
       [&] {
         fs::remove(file);
         fs::create_directory(file);
       },
       "The Prefs File is a Folder: " + file + "; move it away", 0, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((c.needsSuperuser && (geteuid() != 0 || !nobody)) ||
        (c.runAs != 0 && access("/usr/bin/setpriv", X_OK) != 0)) {
      std::cout << "skipped without the superuser: " << c.what << "\n";
      continue;
    }
    fs::remove_all(home() / "Library");
    fs::remove_all(home() / "Backup");
    lay({{kVersion, 0700, {}}, {kFile, 0600, before}});
    std::optional<HostCopy> copy;
    if (c.runAs != 0) {
      // The home is the user's; only what the case plants is another's.
      copy.emplace();
      ASSERT_EQ(copy->error(), "");
      ASSERT_EQ(lchown(home().c_str(), c.runAs, c.runAs), 0);
      for (const auto& entry : fs::recursive_directory_iterator(home()))
        ASSERT_EQ(lchown(entry.path().c_str(), c.runAs, c.runAs), 0) << entry.path();
    }
    c.plant();
    const std::string get = getPref("Colour");
    const std::string getOrNone = "RyxTavrel_Configure( \"GET\" ; \"Size\" ; \"none\" )";
    const std::string set = setPref("Shape", "round");
    const std::string out =
        copy ? runAs(c.runAs, *copy, {get, getOrNone, set}) : run({get, getOrNone, set});
    if (c.reason.empty()) {
      EXPECT_EQ(answer(out, get), "red");
      EXPECT_EQ(answer(out, getOrNone), "none");
      EXPECT_EQ(answer(out, set), "Preference set.");
      EXPECT_EQ(content(file), before + "\rShape=\"round\"");
      EXPECT_EQ(content(home() / "Backup/Ryx Tavrel Prefs"), before);
    } else {
      const std::string notRead = "The Prefs File was not read: " + c.reason;
      EXPECT_EQ(answer(out, get), "ERROR: Configure: Could not get preference: " + notRead);
      EXPECT_EQ(answer(out, getOrNone), "ERROR: Configure: Could not get preference: " + notRead);
      EXPECT_EQ(answer(out, set), "ERROR: Configure: Could not set preference: " + notRead);
      // A file the user could not read is neither replaced nor moved away.
      EXPECT_EQ(names(version), std::set<std::string>{"Ryx Tavrel Prefs"});
      struct stat info {};
      if (lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0777) == 0) {
        ASSERT_EQ(chmod(file.c_str(), 0600), 0);
      }
      EXPECT_EQ(standing(file), c.standing.empty() ? before : c.standing);
    }
    if (c.runAs != 0) {
      ASSERT_EQ(lchown(home().c_str(), geteuid(), getegid()), 0);
    }
  }
}

}  // namespace

// The debug log as ryx-host leaves it in a home, read back without the plug-in: its lines carry
// the statements the plug-in sends, values included, so its folder and files are made for
// their owner alone whatever the umask, and a symbolic link or a second name of another file
// planted at a log file's name between two calculations is never written through, nor is a
// folder of another user's planted on the way to the log's files written into.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e_paths.h"
#include "plugin_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kDebugOn = "RyxTavrel_Configure( \"SET\" ; \"DebugMode\" ; 1 )";
const std::string kAddSecret = "RyxTavrel_AddRecord( \"Contacts\" ; \"Name=TopSecretValue\" )";
const std::string kAdded = "A record was added to \"Contacts\".";
const std::string kStatement = "INSERT INTO \"Contacts\" (\"Name\") VALUES ('TopSecretValue')";
const std::string kHeader = "ThreadID\tFMSessionID\tTimestamp\tFile\tLineNumber\tMessage";
const std::string kTheirs = "the user's own";

std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The permission bits of an item itself (a link's own, not its target's), as octal text.
std::string modeOf(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "missing";
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return text;
}

// The thread that wrote a log file: its name is the time of its first line, "-", the thread's
// id and ".txt".
std::string threadOf(const fs::path& file) {
  const std::string stem = file.stem().string();
  return stem.substr(stem.rfind('-') + 1);
}

// ryx-host running in a home, reading its calculations from a pipe one at a time, so that a
// test can change the home between two of them.
class Host {
 public:
  // `command`: the words that start ryx-host; the build's ryx-host by default.
  explicit Host(const fs::path& home, std::vector<std::string> command = {RYX_HOST_COMMAND})
      : errors_(home.string() + ".err") {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    // HOME is the test's temporary home already.
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    output_ = output[0];
    input_ = input[1];
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  ~Host() {
    if (pid_ > 0) finish();
  }

  // Hands over one calculation and waits for its answer; empty when none came.
  std::string answer(const std::string& calculation) {
    const std::string line = calculation + "\n";
    EXPECT_EQ(::write(input_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const std::string echo = "> " + calculation + "\n";
    for (;;) {
      const std::size_t at = text_.find(echo, read_);
      if (at != std::string::npos) {
        const std::size_t start = at + echo.size();
        const std::size_t end = text_.find('\n', start);
        if (end != std::string::npos) {
          read_ = end;
          return text_.substr(start, end - start);
        }
      }
      if (!readSome()) return std::string();
    }
  }

  // Ends the input and waits for the process: its exit code and standard error, -1 when it
  // did not exit.
  std::pair<int, std::string> finish() {
    close(input_);
    while (readSome()) {
    }
    close(output_);
    int status = 0;
    const bool exited = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status);
    pid_ = -1;
    const std::string errors = content(errors_);
    fs::remove(errors_);
    return {exited ? WEXITSTATUS(status) : -1, errors};
  }

 private:
  bool readSome() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(output_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      text_.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
  }

  fs::path errors_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string text_;
  std::size_t read_ = 0;
};

class DebugLogModesTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    savedMask_ = umask(022);
    // A host that ended early fails the test, not the program.
    signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    umask(savedMask_);
    PluginTest::TearDown();
  }

  fs::path logs() const { return home() / "Desktop/Ryx Tavrel Debug Logs"; }

  // The log files, by name, with their modes; links included.
  std::map<std::string, std::string> logFileModes() const {
    std::map<std::string, std::string> modes;
    for (const auto& entry : fs::directory_iterator(logs()))
      modes[entry.path().filename().string()] = modeOf(entry.path());
    return modes;
  }

  // The text of every plain file in the log folder.
  std::string plainLogText() const {
    std::string all;
    for (const auto& entry : fs::directory_iterator(logs()))
      if (!fs::is_symlink(entry.symlink_status())) all += content(entry.path());
    return all;
  }

 private:
  mode_t savedMask_ = 022;
};

TEST_F(DebugLogModesTest, AFreshHomeGetsALogForItsOwnerAloneHoldingWhatItHeld) {
  const struct {
    const char* what;
    mode_t mask;
    std::optional<fs::perms> folderThere;
    std::string folderMode;
  } cases[] = {
      {"umask 022", 022, std::nullopt, "0700"},
      {"umask 000", 0, std::nullopt, "0700"},
      // A folder that is there keeps its permissions; the files made in it are still private.
      {"umask 000, a folder others may read there", 0, fs::perms(0755), "0755"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home() / "Desktop");
    umask(022);
    if (c.folderThere) {
      fs::create_directories(logs());
      fs::permissions(logs(), *c.folderThere);
    }
    umask(c.mask);
    Host host(home());
    EXPECT_EQ(host.answer(kDebugOn).rfind("Debugging turned on; file location=", 0), 0u);
    EXPECT_EQ(host.answer(kAddSecret), kAdded);
    const auto [status, errors] = host.finish();
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(errors, "");

    // The desktop the log's folder stands in is private too, so that no one else can move
    // the log's folder away and put one of theirs in its place.
    if (!c.folderThere) {
      EXPECT_EQ(modeOf(home() / "Desktop"), "0700");
    }
    EXPECT_EQ(modeOf(logs()), c.folderMode);
    const std::map<std::string, std::string> modes = logFileModes();
    ASSERT_FALSE(modes.empty());
    for (const auto& [name, mode] : modes) EXPECT_EQ(mode, "0600") << name;
    const std::string text = plainLogText();
    EXPECT_NE(text.find(kStatement), std::string::npos) << text;
    EXPECT_EQ(text.rfind(kHeader + "\r", 0), 0u) << text;
  }
}

// Between two calculations every log file is replaced by a second name of a file that has its
// first name outside the log folder: the user's own, or another user's. The log writes only to a
// file of the user's that has one name, so what the next calculation logs never reaches the
// file: that thread's lines are dropped while it stands.
TEST_F(DebugLogModesTest, AHardLinkPlantedAtALogFilesNameIsNeverWrittenThrough) {
  // Another user's file last: where no file can be given to another user the test ends there.
  for (const bool anotherUsers : {false, true}) {
    SCOPED_TRACE(anotherUsers ? "another user's file" : "a file of the user's own");
    if (anotherUsers && geteuid() != 0)
      GTEST_SKIP() << "only the superuser can give a file to another user";
    fs::remove_all(home() / "Desktop");
    fs::remove_all(home() / "theirs");
    fs::create_directories(home() / "theirs");

    Host host(home());
    EXPECT_EQ(host.answer(kDebugOn).rfind("Debugging turned on; file location=", 0), 0u);
    std::map<std::string, fs::path> planted;  // name: the file's first name
    for (const auto& entry : fs::directory_iterator(logs())) {
      const fs::path file = entry.path();
      const fs::path first = home() / "theirs" / file.filename();
      std::ofstream(first, std::ios::binary) << kTheirs;
      if (anotherUsers) {
        ASSERT_EQ(chown(first.c_str(), 65534, 65534), 0);
      }
      // In one step, so that a line written meanwhile never finds the name free.
      const fs::path passing = logs() / ".planting";
      fs::create_hard_link(first, passing);
      fs::rename(passing, file);
      planted[file.filename().string()] = first;
    }
    ASSERT_FALSE(planted.empty());
    EXPECT_EQ(host.answer(kAddSecret), kAdded);
    EXPECT_EQ(host.answer("RyxTavrel_Configure( \"GET\" ; \"DebugMode\" )"), "Debugging is on.");
    const auto [status, errors] = host.finish();
    EXPECT_EQ(status, 0) << errors;

    for (const auto& [name, first] : planted) {
      SCOPED_TRACE(name);
      EXPECT_EQ(content(first), kTheirs);
      EXPECT_EQ(fs::hard_link_count(first), 2u);
      EXPECT_TRUE(fs::equivalent(first, logs() / name));
    }
  }
}

// Between two calculations the log's folder becomes one that another user made: a folder made
// by nobody and left open to everyone in the log folder's place, or a desktop that is a link to
// a folder of nobody's. The log uses no folder of another user's: the next calculation's lines
// go to the next place, the folder beside the plug-in, made for the user alone, and nobody's
// folder holds nothing of them.
TEST_F(DebugLogModesTest, AnotherUsersFolderPlantedOnTheWayIsNeverWrittenInto) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder to another user";
  const fs::path theirs = home() / "theirs";
  const struct {
    const char* what;
    fs::path planted;  // where nobody's folder stands in the home
    fs::perms mode;
  } cases[] = {
      {"the log folder, nobody's and open to everyone", logs(), fs::perms(0777)},
      {"the desktop, a link to nobody's folder", home() / "Desktop", fs::perms(0755)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home() / "Desktop");
    fs::remove_all(theirs);
    HostCopy copy;
    ASSERT_EQ(copy.error(), "");
    const fs::path beside = copy.folder() / "Ryx Tavrel Debug Logs";

    Host host(home(), copy.command());
    EXPECT_EQ(host.answer(kDebugOn).rfind("Debugging turned on; file location=", 0), 0u);
    ASSERT_FALSE(fs::is_empty(logs()));
    fs::remove_all(c.planted);
    fs::create_directory(theirs);
    fs::permissions(theirs, c.mode);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    if (c.planted == logs())
      fs::rename(theirs, logs());
    else
      fs::create_directory_symlink(theirs, c.planted);
    const fs::path nobodys = c.planted == logs() ? logs() : theirs;

    EXPECT_EQ(host.answer(kAddSecret), kAdded);
    EXPECT_EQ(host.answer("RyxTavrel_Configure( \"GET\" ; \"DebugMode\" )"), "Debugging is on.");
    const auto [status, errors] = host.finish();
    EXPECT_EQ(status, 0) << errors;

    EXPECT_TRUE(fs::is_empty(nobodys));
    struct stat info {};
    ASSERT_EQ(stat(nobodys.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(fs::status(nobodys).permissions(), c.mode);

    ASSERT_EQ(modeOf(beside), "0700");
    std::string text;
    for (const auto& entry : fs::directory_iterator(beside)) {
      EXPECT_EQ(modeOf(entry.path()), "0600") << entry.path();
      EXPECT_EQ(content(entry.path()).rfind(kHeader + "\r", 0), 0u) << entry.path();
      text += content(entry.path());
    }
    EXPECT_NE(text.find(kStatement), std::string::npos) << text;
  }
}

// Between two calculations every log file is replaced by a link: to a file of the user's, or
// to nothing. What the next calculation logs never reaches the link's target. A link to a file
// counts as the thread's file, which cannot be opened, so that thread's lines are dropped while
// it stands; a link to nothing counts as no file, so a line in a later second starts a new one.
TEST_F(DebugLogModesTest, ALinkPlantedAtALogFilesNameIsNeverWrittenThrough) {
  for (const bool targetThere : {true, false}) {
    SCOPED_TRACE(targetThere ? "a link to a file" : "a link to nothing");
    fs::remove_all(home() / "Desktop");
    const fs::path target = home() / "target.txt";
    fs::remove(target);
    if (targetThere) std::ofstream(target, std::ios::binary) << kTheirs;

    Host host(home());
    EXPECT_EQ(host.answer(kDebugOn).rfind("Debugging turned on; file location=", 0), 0u);
    std::map<std::string, std::string> planted;  // name: its thread
    for (const auto& entry : fs::directory_iterator(logs())) {
      const fs::path file = entry.path();
      // In one step, so that a line written meanwhile never finds the name free.
      const fs::path passing = logs() / ".planting";
      fs::create_symlink(target, passing);
      fs::rename(passing, file);
      planted[file.filename().string()] = threadOf(file);
    }
    ASSERT_FALSE(planted.empty());
    EXPECT_EQ(host.answer(kAddSecret), kAdded);
    EXPECT_EQ(host.answer("RyxTavrel_Configure( \"GET\" ; \"DebugMode\" )"), "Debugging is on.");
    const auto [status, errors] = host.finish();
    EXPECT_EQ(status, 0) << errors;

    if (targetThere) {
      EXPECT_EQ(content(target), kTheirs);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    for (const auto& [name, thread] : planted) {
      SCOPED_TRACE(name);
      EXPECT_EQ(fs::read_symlink(logs() / name), target);
      for (const auto& entry : fs::directory_iterator(logs())) {
        if (fs::is_symlink(entry.symlink_status()) || threadOf(entry.path()) != thread) continue;
        // Only a link to nothing lets the thread start a new file, with its header first.
        EXPECT_FALSE(targetThere) << entry.path();
        EXPECT_EQ(content(entry.path()).rfind(kHeader + "\r", 0), 0u) << entry.path();
      }
    }
    for (const auto& [name, mode] : logFileModes()) {
      if (!planted.count(name)) {
        EXPECT_EQ(mode, "0600") << name;
      }
    }
  }
}

}  // namespace

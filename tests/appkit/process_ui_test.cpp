// The script file of the process's scripted user: lines that are steps, and the reason the
// first line that is not a step is refused (nothing queued then); the UTF-8 of titles and
// texts, and the pictures and reports of modal runs, whose titles keep their letters.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appkit/ProcessUI.h"
#include "appkit/Text.h"
#include "appkit/render/WindowRenderer.h"

using namespace appkit;

namespace {

TEST(ProcessUIScript, StepsAndRefusals) {
  struct Case {
    const char* text;
    long steps;
    std::string error;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"# only a comment\n\n", 0, ""},
      {"click \"OK\"\ncheck 204\nuncheck \"Include # Extra\"\n", 3, ""},
      {"type 206 \"/Users/a b\"\ntype \"x\"\npress return\npress shift-tab\n", 4, ""},
      {"click \"OK\" # done\n", 1, ""},
      {"click\n", 0, "line 1: click needs a \"title\" or a tag"},
      {"click OK\n", 0, "line 1: click needs a \"title\" or a tag"},
      {"click \"OK\"\npress space\n", 0, "line 2: press takes return, escape, tab or shift-tab"},
      {"type unquoted\n", 0, "line 1: the text to type is written in quotes"},
      {"type 5 six\n", 0, "line 1: type takes a target and a \"text\""},
      {"click \"OK\" \"Cancel\"\n", 0, "line 1: more than one step on the line"},
      {"click \"OK\n", 0, "line 1: click needs a \"title\" or a tag"},
      {"wiggle 3\n", 0, "line 1: unknown step wiggle"},
  };
  for (const Case& c : cases) {
    UIScript script;
    EXPECT_EQ(parseUIScript(c.text, &script), c.error) << c.text;
    EXPECT_EQ(script.remaining(), c.steps) << c.text;
  }
}

TEST(ProcessUIText, UTF8BothWays) {
  struct Case {
    String text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"OK", "OK"},
      {u"R\u00e9glages \u2013 Ryx", "R\xc3\xa9glages \xe2\x80\x93 Ryx"},
      {u"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
      {u"a\U0001F642b", "a\xf0\x9f\x99\x82" "b"},
      {u"\u007f\u0080\u07ff\u0800\uffff", "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8FromString(c.text), c.utf8) << c.utf8;
    EXPECT_EQ(stringFromUTF8(c.utf8), c.text) << c.utf8;
  }
  // What is no character becomes U+FFFD, once for each longest start of a character that
  // cannot be completed, as the host reads the same bytes.
  const String lone = u"x" + String(1, char16_t(0xD83D)) + u"y" + String(1, char16_t(0xDE42));
  EXPECT_EQ(utf8FromString(lone), "x\xef\xbf\xbdy\xef\xbf\xbd");
  struct Broken {
    std::string utf8;
    String text;
  };
  const String r = u"\ufffd";
  const Broken broken[] = {
      {"a\x80" "b", u"a" + r + u"b"},                    // a continuation byte alone
      {"a\xc3", u"a" + r},                               // cut short at the end
      {"\xe2\x80" "b", r + u"b"},                        // cut short before a plain letter
      {"\xe2\x82'", r + u"'"},                           // cut short before a quote
      {"\xc0\xaf", r + r},                               // overlong "/": no lead byte
      {"\xc0\xa7", r + r},                               // overlong quote
      {"\xe0\x80\xaf", r + r + r},                       // overlong in three bytes
      {"\xf0\x80\x80\xa7", r + r + r + r},               // overlong in four bytes
      {"\xed\xa0\x80", r + r + r},                       // an encoded surrogate
      {"\xed\xa0\xbd\xed\xb8\x80", r + r + r + r + r + r},  // a surrogate pair written as two
      {"\xf4\x90\x80\x80", r + r + r + r},               // past U+10FFFF
      {"\xf8\x88\x80\x80\x80", r + r + r + r + r},       // no lead byte
      {"\xff", r},
      {"\xef\xbf\xbd", r},                               // the replacement character itself
      {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},               // the last character
      {"\xed\x9f\xbf", u"\ud7ff"},                       // the last before the surrogates
  };
  for (const Broken& b : broken) EXPECT_EQ(stringFromUTF8(b.utf8), b.text) << testing::PrintToString(b.utf8);
}

// Modal runs of windows with these titles in a process that asks for pictures and reports.
class ProcessUIRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::shared().resetForTesting();
    folder_ = std::filesystem::temp_directory_path() / ("ryx-process-ui-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    setenv("RYX_UI_REPORT", "1", 1);
    setenv("RYX_UI_SNAPSHOTS", folder_.c_str(), 1);
    setWindowSnapshotter(&renderWindowToPNG);
  }
  void TearDown() override {
    unsetenv("RYX_UI_REPORT");
    unsetenv("RYX_UI_SNAPSHOTS");
    Application::shared().resetForTesting();
    std::filesystem::remove_all(folder_);
  }
  // Runs a window with `title` modally without a script; answers what it wrote on standard
  // error.
  static std::string runUnscripted(const String& title) {
    Window* w = make<Window>(Rect{0, 0, 120, 40}, kTitledWindowMask, 2, true);
    w->setTitle(title);
    testing::internal::CaptureStderr();
    Application::shared().runModalForWindow(w);
    w->release();
    return testing::internal::GetCapturedStderr();
  }
  // The names of the pictures, with their window numbers taken off; the folder is emptied.
  std::vector<std::string> takePictureNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      const bool numbered = name.size() > 3 && std::isdigit(static_cast<unsigned char>(name[0])) &&
                            std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == ' ';
      names.push_back(numbered ? name.substr(3) : "unnumbered: " + name);
      std::filesystem::remove(entry.path());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path folder_;
};

TEST_F(ProcessUIRunTest, PicturesAndReportsKeepTheTitleInUTF8) {
  struct Case {
    String title;
    std::string shown;     // in the report
    std::string fileName;  // of the picture, without its number and ending
  };
  const Case cases[] = {
      {u"Ryx Tavrel - A FileMaker Pro Plug-in", "Ryx Tavrel - A FileMaker Pro Plug-in",
       "Ryx Tavrel - A FileMaker Pro Plug-in"},
      {u"R\u00e9glages \u2013 Ryx \u65e5\u672c \U0001F642", "R\u00e9glages \u2013 Ryx \u65e5\u672c \U0001F642",
       "R\u00e9glages \u2013 Ryx \u65e5\u672c \U0001F642"},
      // Path separators and control characters (C0, DEL, C1) become blanks in the file name only.
      {u"In/Out\tA\u007fB\u0085\u00c7", "In/Out\tA\u007fB\u0085\u00c7", "In Out A B \u00c7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(runUnscripted(c.title),
              "ryx-host: the modal window \"" + c.shown + "\" was cancelled as soon as it was shown (no --ui script)\n");
    EXPECT_EQ(takePictureNames(), (std::vector<std::string>{c.fileName + " end.png", c.fileName + ".png"}));
  }
  // A picture that cannot be written is reported with the title as it is.
  setenv("RYX_UI_SNAPSHOTS", (folder_ / "missing").c_str(), 1);
  const std::string report = runUnscripted(u"\u00c9tat");
  EXPECT_NE(report.find("ryx-host: no picture of \"\u00c9tat\": "), std::string::npos) << report;
}

// A modal run inside another: each end picture carries its own window's number.
TEST_F(ProcessUIRunTest, AnOuterWindowsEndPictureKeepsItsNumberAcrossAnInnerRun) {
  takePictureNames();
  UIScript user;
  user.call("run an inner window",
               [](Window*) {
                 Window* inner = make<Window>(Rect{0, 0, 80, 30}, kTitledWindowMask, 2, true);
                 inner->setTitle(u"Inner");
                 Application::shared().runModalForWindow(inner);
                 inner->release();
               })
      .call("end the inner run", [](Window*) { Application::shared().stopModal(); })
      .call("end the outer run", [](Window*) { Application::shared().stopModal(); });
  Application::shared().setUIScript(&user);
  Window* outer = make<Window>(Rect{0, 0, 120, 40}, kTitledWindowMask, 2, true);
  outer->setTitle(u"Outer");
  testing::internal::CaptureStderr();
  Application::shared().runModalForWindow(outer);
  testing::internal::GetCapturedStderr();
  outer->release();
  Application::shared().setUIScript(nullptr);
  EXPECT_EQ(user.error(), "");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);
  const std::string outerNumber = names[0].substr(0, 3);
  const std::string innerNumber = names[2].substr(0, 3);
  EXPECT_NE(outerNumber, innerNumber);
  EXPECT_EQ(names, (std::vector<std::string>{outerNumber + "Outer end.png", outerNumber + "Outer.png",
                                             innerNumber + "Inner end.png", innerNumber + "Inner.png"}));
}

// What a host program learns of the script's failures through RYX_UI_FAILURES_FD: a line for
// each modal run or session a failed script ended, nothing for runs that went as written or
// had no script to follow.
TEST_F(ProcessUIRunTest, AFailedScriptIsNotedForTheHostProgram) {
  const int fd = memfd_create("failures", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  setenv("RYX_UI_FAILURES_FD", std::to_string(fd).c_str(), 1);
  unsetenv("RYX_UI_SNAPSHOTS");
  // What was noted since the last call.
  const auto noted = [fd] {
    std::string text(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    if (!text.empty()) {
      EXPECT_EQ(pread(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    }
    EXPECT_EQ(ftruncate(fd, 0), 0);
    lseek(fd, 0, SEEK_SET);
    return text;
  };
  const auto runScripted = [](UIScript* user, bool session) {
    Application::shared().setUIScript(user);
    Window* w = make<Window>(Rect{0, 0, 120, 40}, kTitledWindowMask, 2, true);
    w->setTitle(u"Choose");
    testing::internal::CaptureStderr();
    if (session) {
      ModalSession* run = Application::shared().beginModalSession(w);
      Application::shared().runModalSession(run);
      Application::shared().endModalSession(run);
    } else {
      Application::shared().runModalForWindow(w);
    }
    testing::internal::GetCapturedStderr();
    w->release();
    Application::shared().setUIScript(nullptr);
  };
  struct Case {
    const char* name;
    std::function<void(UIScript&)> steps;
    bool session;
    std::string noted;  // followed by the script's error and a line end; empty: nothing noted
  };
  const Case cases[] = {
      {"ended by a step", [](UIScript& u) { u.call("end", [](Window*) { Application::shared().stopModal(); }); }, false, ""},
      {"a step that finds nothing", [](UIScript& u) { u.click(u"Nowhere"); }, false,
       "the modal window \"Choose\" ended: "},
      {"a script that runs out", [](UIScript&) {}, false, "the modal window \"Choose\" ended: "},
      {"a step that finds nothing in a session", [](UIScript& u) { u.click(u"Nowhere"); }, true,
       "the modal session of \"Choose\" ended: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UIScript user;
    c.steps(user);
    runScripted(&user, c.session);
    EXPECT_EQ(user.failed(), !c.noted.empty()) << user.error();
    EXPECT_EQ(noted(), c.noted.empty() ? "" : c.noted + user.error() + "\n");
  }
  runUnscripted(u"Choose");
  EXPECT_EQ(noted(), "") << "without a script the run is cancelled, as the host program asked";
  // A descriptor that is not a number, or none, is not written to.
  for (const char* value : {"", "x", "-1", "3x"}) {
    setenv("RYX_UI_FAILURES_FD", value, 1);
    UIScript user;
    user.click(u"Nowhere");
    runScripted(&user, false);
    EXPECT_EQ(noted(), "") << value;
  }
  unsetenv("RYX_UI_FAILURES_FD");
  close(fd);
}

}  // namespace

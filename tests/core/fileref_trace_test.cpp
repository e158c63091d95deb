// The file references' trace lines while debug mode is on, exactly as the log writes them,
// and none of them from the log's own folder and file operations; and volumes whose names
// hold the characters that items escape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/threads/CoreConfig.h"
#include "fileref_fixture.h"
#include "mac/SystemLog.h"

namespace {

// The log names its folder after the application name given to setDebugMode and puts it on the
// Desktop, so this text has to agree with the "Ryx Tavrel" passed in tracesOf.
const std::string kLogs = "/Users/user/Desktop/Ryx Tavrel Debug Logs";

// Logging state is global. TearDown switches debug mode off, empties the folder name and drops the
// cached log variables before the base fixture is torn down, so that neither the teardown nor a
// later test writes to this test's log.
class FileRefTraceTest : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    setSystemLogCaptureForTesting(true);
    // The log folder is made inside the Desktop folder, and one test lists that folder, so it
    // starts with nothing else in it.
    makeFolder("/Users/user/Desktop");
    makeFile("/Users/user/there.txt", "x");
  }
  void TearDown() override {
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setSystemLogCaptureForTesting(false);
    FileRefMachine::TearDown();
  }

  // The messages `action` wrote, each with its indentation folded to one blank.
  std::vector<std::string> tracesOf(const std::function<void()>& action) {
    // Each call starts from an empty log. The old folder is removed, and the folder name and the
    // cache are reset along with it so that the log does not go on with what it knew of the
    // deleted one. One test can therefore call this many times without seeing the lines of earlier
    // actions.
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
    std::filesystem::remove_all(host(kLogs));
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    // Marks where the action begins, so that whatever the log writes on being opened can be told
    // apart from the action's own lines.
    debugOutput("Test.cpp", 1, std::string("--start--"), 0);
    action();
    // Logging stops before the files are read, so the list is complete and nothing is added to it
    // meanwhile.
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);

    std::vector<std::string> messages;
    bool started = false;
    for (const auto& entry : std::filesystem::directory_iterator(host(kLogs))) {
      std::ifstream in(entry.path());
      // The log ends its lines with a carriage return, so the default newline would not split
      // them.
      for (std::string line; std::getline(in, line, '\r');) {
        // The message is the last field after a tab. In a line without tabs rfind gives npos,
        // which wraps to 0 when 1 is added, so the whole line is taken.
        const std::string message = line.substr(line.rfind('\t') + 1);
        // A blank is kept only directly after another character. Leading blanks therefore vanish,
        // a run of them becomes one, and the loop after this removes a single one left at the end.
        // Expected lines can then ignore how deeply the log indents nested calls.
        std::string folded;
        for (char c : message)
          if (c != ' ' || (!folded.empty() && folded.back() != ' ')) folded += c;
        while (!folded.empty() && folded.back() == ' ') folded.pop_back();
        // Storing comes before the test for the marker, so the marker itself is not in the result
        // and the next line is the first one kept.
        if (started) messages.push_back(folded);
        if (folded == "--start--") started = true;
      }
    }
    return messages;
  }
};

// The actions capture nothing and build their own references, so each one runs only when tracesOf
// calls it, with logging already on.
struct TraceCase {
  const char* what;
  std::function<void()> action;
  // These, in this order; the lines of the operations they call in turn (the home folder's
  // native reference, say) may stand between them.
  std::vector<std::string> lines;
};

// The lines of `wanted` that `lines` does not hold in that order, from the first missing one.
std::vector<std::string> missing(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& wanted) {
  // Walks both lists once, moving on in `wanted` at each match and passing over other lines. With
  // the lines A, X, B, wanting A, B leaves nothing, while wanting B, A leaves A. A line wanted
  // twice has to be there twice.
  std::size_t next = 0;
  for (const std::string& line : lines)
    if (next < wanted.size() && line == wanted[next]) ++next;
  // The count of matches cannot exceed the size of `wanted`, so the range is valid, and it is
  // empty when everything was found. The cast is there because iterator offsets are signed.
  return std::vector<std::string>(wanted.begin() + static_cast<std::ptrdiff_t>(next), wanted.end());
}

TEST_F(FileRefTraceTest, EachOperationWritesItsTraceLines) {
  // The cases share one fixture and run in this order, which matters for new.txt: isValid expects
  // it to be absent, and createFile makes it later. The "==>>" and "<<==" lines frame an
  // operation, and the closing one is expected on failures too, as in parsing nothing. No location
  // callbacks are registered in this fixture, so "file:a" fails to find the database and then the
  // host, and is resolved from the root.
  const TraceCase cases[] = {
      {"addItem", [] { refOf({"~"}).addItem(u"a/b"_uc); },
       {"RyxFileRef::addItem: Adding: a%2Fb"}},
      {"getLastItem", [] { refOf({"~", "a%2Fb"}).getLastItem(RyxFileRefPathStylePOSIX); },
       {"RyxFileRef::getLastItem: a:b"}},
      {"a Windows path",
       [] { refOf({"~"}).pathAsString(RyxFileRefPathStyleWindows, true); },
       {"RyxFileRef::pathAsString: Cannot return Windows style paths on Mac."}},
      {"isValid", [] { refOf({"~", "new.txt"}).isValid(nullptr, nullptr); },
       {"RyxFileRef::isValid: Checking Full Path: /Users/user/new.txt",
        "RyxFileRef::isValid: Parent: Yes; IsDir: No; IsFile: No"}},
      {"fileExists with a child",
       [] {
         // The child is passed by pointer, so it needs a named string that outlives the call. The
         // folder is checked first and the child after it, which is why lines from isValid come
         // before those of fileExists.
         RyxFileRef home = refOf({"~"});
         const ucstring child = u"a.txt"_uc;
         home.fileExists(&child);
       },
       {"RyxFileRef::isValid: Checking Full Path: /Users/user",
        "RyxFileRef::isValid: Parent: Yes; IsDir: Yes; IsFile: No",
        "RyxFileRef::fileExists: Checking /Users/user/a.txt",
        "RyxFileRef::fileExists: File does not exist: a.txt; MacError: -43 (File Not Found)"}},
      {"dirExists", [] { refOf({"~"}).dirExists(); },
       {"RyxFileRef::isValid: Checking Full Path: /Users/user",
        "RyxFileRef::isValid: Parent: Yes; IsDir: Yes; IsFile: No",
        "RyxFileRef::dirExists: Yes"}},
      {"createFile",
       [] {
         // createFile wants an existing folder and a child that is not there yet. The file it
         // makes stays for the rest of this test.
         RyxFileRef home = refOf({"~"});
         const ucstring child = u"new.txt"_uc;
         home.createFile(&child, false);
       },
       {"RyxFileRef::createFile: ==>>",
        "RyxFileRef::isValid: Checking Full Path: /Users/user",
        "RyxFileRef::isValid: Parent: Yes; IsDir: Yes; IsFile: No",
        "RyxFileRef::createFile: Checking /Users/user/new.txt",
        "RyxFileRef::createFile: Success", "RyxFileRef::createFile: <<=="}},
      {"removeFile of a folder",
       [] { refOf({"Volumes", "HD", "Users", "user"}).removeFile(); },
       {"RyxFileRef::removeFile: ==>>",
        "RyxFileRef::isValid: Checking Full Path: /Users/user",
        "RyxFileRef::isValid: Parent: Yes; IsDir: Yes; IsFile: No",
        "RyxFileRef::getLastItem: user",
        "RyxFileRef::removeFile: File is not a File (it's a Folder): user",
        "RyxFileRef::removeFile: <<=="}},
      {"modificationDate of a missing item",
       [] { refOf({"~", "nope"}).modificationDate(); },
       {"RyxFileRef::modificationDate: ==>>",
        "RyxFileRef::isValid: Checking Full Path: /Users/user/nope",
        "RyxFileRef::isValid: Parent: Yes; IsDir: No; IsFile: No",
        "RyxFileRef::getLastItem: nope",
        "RyxFileRef::modificationDate: File or Directory does not exist: nope",
        "RyxFileRef::modificationDate: <<=="}},
      {"a standard folder that cannot be found",
       [] { RyxFileRef().setToSystemFolder(static_cast<RyxFileRefSystemFolder>(11)); },
       {"RyxFileRef::setToSystemFolder: Error getting System Folder: -43 (File Not Found)"}},
      {"parsePath",
       [] { RyxFileRef().parsePath(u"filemac:/HD/x"_uc); },
       {"RyxFileRef::parsePath: ==>>", "RyxFileRef::parsePath: Attempting to parse: \"filemac:/HD/x\"",
        "RyxFileRef::parsePath: Found FM protocol:filemac",
        "RyxFileRef::parsePath: Transformed path: \"/HD/x\"",
        "RyxFileRef::parsePath: Final Path: /Volumes/HD/x", "RyxFileRef::parsePath: <<=="}},
      {"parsePath of nothing",
       [] { RyxFileRef().parsePath(u""_uc); },
       {"RyxFileRef::parsePath: ==>>", "RyxFileRef::parsePath: Attempting to parse: \"\"",
        "RyxFileRef::parsePath: Error: No path or file name was specified.",
        "RyxFileRef::parsePath: <<=="}},
      {"a relative host path without a base",
       [] { RyxFileRef().parsePath(u"file:a"_uc); },
       {"RyxFileRef::parsePath: ==>>", "RyxFileRef::parsePath: Attempting to parse: \"file:a\"",
        "RyxFileRef::parsePath: Found FM protocol:file",
        "RyxFileRef::parsePath: Attempting to resolve relative filemaker path",
        "RyxFileRef::parsePath: Could not get Front Database Location",
        "RyxFileRef::parsePath: Could not get FM App Location; using Root.",
        "RyxFileRef::parsePath: Transformed path: \"/a\"",
        "RyxFileRef::parsePath: Final Path: /Volumes/HD/a", "RyxFileRef::parsePath: <<=="}},
      {"parseFSRef",
       [] {
         // The items go into the caller's list, so an empty temporary reference is enough to make
         // the call on.
         ucstringlist items;
         RyxFileRef().parseFSRef(FSRef{"/Users/user"}, &items);
       },
       {"RyxFileRef::parseFSRef: ==>>",
        "RyxFileRef::parseFSRef: Passed in path is \"/Users/user\"",
        "RyxFileRef::parseFSRef: <<=="}},
      {"the core configuration made without the worker",
       [] {
         // The shutdown undoes the initialization at once, so no configuration is left for the
         // cases and tests that follow.
         ryxConfigInit();
         ryxConfigShutdown();
       },
       {"ryxConfigInit called, but ryxMultiThreaded is false; this is an error!"}},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = tracesOf(c.action);
    // On a failure the left side shows the first expected line that was not found and those after
    // it, and the printed list shows what was really logged.
    EXPECT_EQ(missing(lines, c.lines), std::vector<std::string>{}) << ::testing::PrintToString(lines);
  }
}

TEST_F(FileRefTraceTest, SelectingAFolderAndListingItTraceTheirSteps) {
  const std::vector<std::string> lines = tracesOf([] {
    RyxFileRefEx home;
    home.parsePath(u"~"_uc);
    // The folder exists since SetUp, hence the "DirName Existed" line. The call also moves the
    // reference into it, as the path examined by listItems shows.
    home.selectDirName(u"Desktop"_uc);
    ucstringlist names;
    // The one item found is the log's own folder, which the start marker created on the otherwise
    // empty Desktop.
    home.listItems(&names, RyxFileRefPathStyleInternal);
  });
  const std::vector<std::string> wanted = {
      "RyxFileRef::selectDirName: Selecting: Desktop",
      "RyxFileRef::selectDirName: DirName Existed",
      "RyxFileRefEx::listItems (ucstringlist result): ==>>",
      "RyxFileRefEx::listItems (ucstringlist result): Examining Path: /Users/user/Desktop",
      "RyxFileRefEx::listItems (ucstringlist result): Found 1 Files.",
      "RyxFileRefEx::listItems (ucstringlist result): <<=="};
  EXPECT_EQ(missing(lines, wanted), std::vector<std::string>{});
}

TEST_F(FileRefTraceTest, TheLogsOwnFileOperationsWriteNoTraceLines) {
  // The first line searches for the folder and makes it and the file: none of that shows.
  const std::vector<std::string> lines =
      tracesOf([] { debugOutput("Test.cpp", 2, std::string("one line"), 0); });
  // Compared for equality and not through missing(), which passes over additional lines; here a
  // single additional line has to fail the test.
  EXPECT_EQ(lines, std::vector<std::string>{"one line"});
}

TEST_F(FileRefTraceTest, NothingIsTracedWhileDebugModeIsOff) {
  // SetUp leaves debug mode alone and this test does not go through tracesOf, so the mode is off.
  // The same kind of call writes several lines when it is on.
  RyxFileRef ref(u"/Users/user/there.txt"_uc);
  EXPECT_TRUE(ref.fileExists());
  // The log makes its folder with the first line it writes, so a missing folder means that nothing
  // was written.
  EXPECT_FALSE(exists(kLogs));
}

// ---- Volumes whose names hold the characters that items escape -------------------------------

class EscapedVolumeTest : public FileRefMachine {
 protected:
  // The volume list is set after the base SetUp so that it replaces the fixture's usual one. A
  // name and its mount folder can differ: macOS shows a slash in a name as a colon in POSIX paths,
  // so "Disk/One" is mounted at "/Volumes/Disk:One". The folders are made as well, because the
  // test later creates files in them.
  void SetUp() override {
    FileRefMachine::SetUp();
    setVolumesForTesting({{"HD", "/", kFSVolFlagDefaultVolumeMask},
                          {"50%", "/Volumes/50%", 0},
                          {"A\\B", "/Volumes/A\\B", 0},
                          {"Disk/One", "/Volumes/Disk:One", 0},
                          {"C:D", "/Volumes/C:D", 0}});
    for (const char* folder : {"/Volumes/50%", "/Volumes/A\\B", "/Volumes/Disk:One", "/Volumes/C:D"})
      makeFolder(folder);
  }
};

TEST_F(EscapedVolumeTest, PathsOnSuchVolumesComeOutRight) {
  struct Case {
    std::string posix;                 // a path on the volume
    std::vector<std::string> items;    // what it parses to
    std::string host;                  // the host form
  };
  // The item holds the escaped volume name, and each form then decodes it in its own way. A%5CB
  // appears with a real backslash in the host form, while %25 and %2F stay escaped there, so that
  // "filemac:/Disk%2FOne/x" is not read as a volume Disk with a folder One.
  const Case cases[] = {
      {"/Volumes/50%/x", {"Volumes", "50%25", "x"}, "filemac:/50%25/x"},
      {"/Volumes/A\\B/x", {"Volumes", "A%5CB", "x"}, "filemac:/A\\B/x"},
      {"/Volumes/Disk:One/x", {"Volumes", "Disk%2FOne", "x"}, "filemac:/Disk%2FOne/x"},
      {"/Volumes/C:D/x", {"Volumes", "C%2FD", "x"}, "filemac:/C%2FD/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posix);
    RyxFileRef parsed(ucstringFromUTF8String(c.posix));
    // Stops this test at once, since an undefined reference gives empty paths and the checks below
    // would only repeat the same failure.
    ASSERT_TRUE(parsed.defined()) << u8(parsed.errorString());
    EXPECT_EQ(u8(parsed.pathList()), c.items);
    EXPECT_EQ(u8(parsed.pathAsString(RyxFileRefPathStylePOSIX, true)), c.posix);

    // The host form reads back to the same items.
    parsed.mutableProtocol() = u"filemac"_uc;
    const std::string hostForm = u8(parsed.pathAsString(RyxFileRefPathStyleHost, true));
    EXPECT_EQ(hostForm, c.host);
    // Reading the text again shows that a raw backslash after the first slash is taken as part of
    // the name and not as a Windows delimiter.
    RyxFileRef again(ucstringFromUTF8String(hostForm));
    EXPECT_EQ(u8(again.pathList()), c.items);

    // A native reference to the same place gives the same items.
    ucstringlist fromNative;
    // Uses the POSIX path directly in a native reference, so the escaping done there has to agree
    // with that of parsePath.
    RyxFileRef().parseFSRef(FSRef{c.posix}, &fromNative);
    EXPECT_EQ(u8(fromNative), c.items);

    // And the file operations find it.
    makeFile(c.posix, "here");
    // Needs the file made just before, and shows that the escaped items are turned back into the
    // real path on disk.
    EXPECT_TRUE(parsed.fileExists()) << u8(parsed.errorString());
  }
}

TEST_F(EscapedVolumeTest, ABootVolumeNameIsAnItemToo) {
  // Replaces the list from SetUp, so that the volume at "/" is now the one whose name needs
  // escaping.
  setVolumesForTesting({{"Mac%HD", "/", kFSVolFlagDefaultVolumeMask}});
  RyxFileRef top(u"/"_uc);
  EXPECT_EQ(u8(top.pathList()), (std::vector<std::string>{"Volumes", "Mac%25HD"}));
  // The boot volume is left out of POSIX paths: its two items give just "/", and the percent sign
  // in its name does not show up in the path.
  EXPECT_EQ(u8(top.pathAsString(RyxFileRefPathStylePOSIX, true)), "/");
  RyxFileRef file(u"/Users/user/there.txt"_uc);
  EXPECT_EQ(u8(file.pathList()),
            (std::vector<std::string>{"Volumes", "Mac%25HD", "Users", "user", "there.txt"}));
  EXPECT_EQ(u8(file.pathAsString(RyxFileRefPathStylePOSIX, true)), "/Users/user/there.txt");
}

}  // namespace

// The certificate-bundle export: the exact file it writes, the replaced copy, and the text of
// every step that can fail, from a test bundle of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "core/files/ItemOwnership.h"
#include "frame/CertificateExport.h"
#include "frame/PluginConfig.h"
#include "frame/PluginConfigStartup.h"
#include "frame/frame_machine.h"
#include "mac/SystemLog.h"

namespace {

// Exports the certificate resource of a test bundle into the product folder and compares the file
// left there, the path handed back and the error text. The fixture registers the bundle and writes
// its resource, so a test starts from an export that can succeed and then disturbs something on
// the way. Failures are planted ahead of the call and cleared after it, because one that is not
// used up stays armed. The last test goes through the plug-in's start instead and takes the reason
// for a refusal from the captured system log.
const std::string kBundle = "/Applications/Host/Extensions/Ryx Tavrel.fmplugin";
const std::string kResource = kBundle + "/Contents/Resources/curl-ca-bundle.crt";
const std::string kCopy = kProductFolder + "/curl-ca-bundle.crt";
// The line ends are mixed: LF after the BEGIN line and after xyz, CRLF after MIIB. The expected
// copy thus shows that a lone LF becomes CRLF while an existing CRLF is not doubled.
const std::string kResourceText =
    "-----BEGIN CERTIFICATE-----\nMIIB\r\nxyz\n-----END CERTIFICATE-----\n";
// The resource's final LF has no counterpart here: the copy ends right after the last dash, with
// no closing line end.
const std::string kCopyText =
    "## Installed by Ryx Tavrel.\r\n"
    "## Any changes made to this file, will be overwritten on startup.\r\n"
    "-----BEGIN CERTIFICATE-----\r\nMIIB\r\nxyz\r\n-----END CERTIFICATE-----";

class CertificateTest : public FrameMachine {
 protected:
  // The base set-up comes first because it prepares the temporary root that the file and folder
  // are then made in. No tear-down is needed here, as FrameMachine's clears the registered
  // bundles.
  void SetUp() override {
    FrameMachine::SetUp();
    makeFile(kResource, kResourceText);
    makeFolder(kProductFolder);
    setBundleForTesting(u8(pluginBundleIdentifier()), kBundle);
  }

  // The check is an EXPECT because gtest's ASSERT macros return without a value, which a function
  // that returns a reference cannot do. A path that does not parse fails the test, but the call
  // still goes ahead.
  static RyxFileRef folder(const std::string& path) {
    RyxFileRef ref;
    EXPECT_TRUE(ref.parsePath(uc(path)));
    return ref;
  }
};

TEST_F(CertificateTest, WritesTheResourceBehindTwoHeaderLines) {
  // The starting text tells a path that was set from one left alone; the failure tests rely on the
  // same mark.
  std::string path = "untouched";
  ASSERT_EQ(u8(exportCURLCAFile(folder(kProductFolder), &path)), "");
  EXPECT_EQ(path, kCopy);
  EXPECT_EQ(read(kCopy), kCopyText);
  // The set must match exactly, so a temporary file left beside the copy would fail here.
  EXPECT_EQ(names(kProductFolder), std::set<std::string>{"curl-ca-bundle.crt"});
}

TEST_F(CertificateTest, EveryRunReplacesTheCopy) {
  makeFile(kCopy, "changed by hand\r\n");
  ASSERT_EQ(u8(exportCURLCAFile(folder(kProductFolder), nullptr)), "");
  EXPECT_EQ(read(kCopy), kCopyText);
  // This run meets a copy that is already right, while the first one met foreign text; the content
  // must come out the same either way.
  ASSERT_EQ(u8(exportCURLCAFile(folder(kProductFolder), nullptr)), "");
  EXPECT_EQ(read(kCopy), kCopyText);
}

// A copy that already holds exactly what would be written is kept (no write, no sync of the
// disk); anything else is replaced, also when only its line endings or one byte differ.
TEST_F(CertificateTest, AnIdenticalCopyIsKeptAndAnyOtherReplaced) {
  ASSERT_EQ(u8(exportCURLCAFile(folder(kProductFolder), nullptr)), "");
  const std::filesystem::file_time_type written =
      std::filesystem::last_write_time(fileSystemHostPathForTesting(kCopy));
  injectFileReplaceFailureForTesting(FileReplaceCall::Rename, EIO);  // a write would fail
  std::string path;
  EXPECT_EQ(u8(exportCURLCAFile(folder(kProductFolder), &path)), "");
  // The kept copy never reached the rename, so the planted failure is still armed. Without this
  // line it would strike the first replacement in the loop below.
  clearFileReplaceFailuresForTesting();
  EXPECT_EQ(path, kCopy);
  EXPECT_EQ(read(kCopy), kCopyText);
  EXPECT_EQ(std::filesystem::last_write_time(fileSystemHostPathForTesting(kCopy)), written);

  std::string oneByte = kCopyText;
  // The text ends in five dashes, so size() - 3 is the middle one. The length stays the same,
  // which means that a comparison of sizes alone would take this copy for identical.
  oneByte[oneByte.size() - 3] = 'X';
  std::string lineFeeds = kCopyText;
  // Each pass erases only the CR of the first CRLF found, so that pair cannot match again and the
  // loop ends once no CRLF is left.
  for (std::size_t at = lineFeeds.find("\r\n"); at != std::string::npos; at = lineFeeds.find("\r\n"))
    lineFeeds.erase(at, 1);
  // In turn: equal length with another byte, shorter, longer by one line end, and an empty file,
  // which exists but holds nothing.
  for (const std::string& other : {oneByte, lineFeeds, kCopyText + "\r\n", std::string()}) {
    makeFile(kCopy, other);
    ASSERT_EQ(u8(exportCURLCAFile(folder(kProductFolder), nullptr)), "");
    EXPECT_EQ(read(kCopy), kCopyText);
  }
}

TEST_F(CertificateTest, AMissingTargetFolderLeavesTheBundleAlone) {
  // The target folder has to be checked before the bundle. In the other order this first call
  // would use up the failure and return the bundle's error in place of the folder's.
  injectBundleFailureForTesting(BundleCall::GetBundleWithIdentifier);
  std::string path = "untouched";
  EXPECT_EQ(u8(exportCURLCAFile(folder(kPrefsFolder + "/Ryx/Missing"), &path)),
            "Path does not exist: " + kPrefsFolder + "/Ryx/Missing");
  EXPECT_EQ(path, "untouched");
  // The planted failure is still waiting: the bundle was not asked.
  EXPECT_EQ(u8(exportCURLCAFile(folder(kProductFolder), nullptr)), "Could not get Bundle Ref");
}

TEST_F(CertificateTest, EachFailingStepHasItsText) {
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string error;  // a leading part of it for the stream's own texts
  };
  // The cases follow the export's own order: find the bundle, find the resource, get its path,
  // check it, open it, write the copy, rename it into place. The last two also show error numbers
  // being translated, ENOSPC to -34 and EIO to -36.
  const Case cases[] = {
      {"no bundle of the plug-in's identifier", [] { clearBundlesForTesting(); },
       "Could not get Bundle Ref"},
      {"the bundle lacks the resource",
       [] { std::filesystem::remove(fileSystemHostPathForTesting(kResource)); },
       "Could not make URL for Resource"},
      {"the resource's URL gives no path",
       [] { injectBundleFailureForTesting(BundleCall::URLCopyFileSystemPath); },
       "Could not create Path to Resource"},
      {"the resource is a folder",
       [] {
         // The file has to go before a folder can take its name. The folder is still found as a
         // resource, so the error comes from the later check of the path.
         std::filesystem::remove(fileSystemHostPathForTesting(kResource));
         std::filesystem::create_directory(fileSystemHostPathForTesting(kResource));
       },
       "Path doesn't exist"},
      {"the resource cannot be read",
       [] { injectForkFailureForTesting(ForkCall::OpenFork, EACCES); },
       "Could not Open File for Reading: " + kResource + "; "},
      {"the copy cannot be written",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Write, ENOSPC); },
       "Could not write to file; MacError: -34 (Disk Full)"},
      {"the copy cannot be put in place",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Rename, EIO); },
       "Could not Replace File: " + kCopy + "; MacError: -36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resource, bundle and old copy are set up afresh before each plant, because an earlier case
    // may have removed the resource or the bundle registration.
    makeFile(kResource, kResourceText);
    setBundleForTesting(u8(pluginBundleIdentifier()), kBundle);
    makeFile(kCopy, "the copy of an earlier start");
    c.plant();
    std::string path = "untouched";
    const std::string error = u8(exportCURLCAFile(folder(kProductFolder), &path));
    // All three kinds are cleared whichever one was planted, so a failure that was not used up
    // cannot reach the next case.
    clearForkFailuresForTesting();
    clearBundleFailuresForTesting();
    clearFileReplaceFailuresForTesting();
    // Compares only as many characters as the case gives, since a full text may go on with the
    // stream's own wording. An error shorter than that still fails, and the whole text is printed.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    EXPECT_EQ(path, "untouched");
    // The old copy went first; a failure leaves no certificate file, nor a half-written one.
    EXPECT_EQ(names(kProductFolder), std::set<std::string>{});
    // One case leaves a folder under this name; removing it with its content lets the next round
    // write a plain file there.
    std::filesystem::remove_all(host(kResource));
  }
}

// At start the bundle goes where the preferences go, along the way they judge: where that way is
// refused, nothing is made or written on it (no version folder, no copy, an older copy left as
// it is), and the debug log says why.
TEST_F(CertificateTest, TheStartUpExportsOnlyAlongTheWayThePreferencesJudge) {
  // An owner other than uid 0: the cases that use it run only as the superuser, who is needed to
  // give files away.
  constexpr uid_t kNobody = 65534;
  const std::string theirs = "/Users/other";
  const std::string refusedPrefix = "The Prefs Folder is refused: ";
  const std::string plantedLink = refusedPrefix + kProductFolder +
                                  "; it is a Link, and on its way " + theirs +
                                  ": it belongs to another User: move the Link away";
  // Puts a link to another user's folder where the product folder was. An ASSERT that fails in
  // here leaves only the lambda, not the test, although the test is still marked as failed.
  const auto linkToTheirs = [&](bool withVersionFolder) {
    std::filesystem::remove_all(host(kProductFolder));
    makeFolder(theirs);
    if (withVersionFolder) {
      makeFolder(theirs + "/2.1");
      makeFile(theirs + "/curl-ca-bundle.crt", "theirs");
      for (const std::string& item : {theirs + "/2.1", theirs + "/curl-ca-bundle.crt"})
        ASSERT_EQ(chown(host(item).c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chown(host(theirs).c_str(), kNobody, kNobody), 0);
    // Open to everyone, so that the folder's permissions cannot be what keeps the export out; the
    // refusal has to come from judging the owner.
    ASSERT_EQ(chmod(host(theirs).c_str(), 0777), 0);
    std::filesystem::create_directory_symlink(host(theirs), host(kProductFolder));
    // lchown changes the link itself; chown would follow it and change the folder behind it.
    ASSERT_EQ(lchown(host(kProductFolder).c_str(), kNobody, kNobody), 0);
  };
  struct Case {
    const char* what;
    bool needsSuperuser;
    std::function<void()> plant;
    std::string folder;                 // what the way leads to
    std::set<std::string> afterwards;   // what it holds after the start
    std::string why;
  };
  const Case cases[] = {
      {"a link another user planted at the product folder", true, [&] { linkToTheirs(false); },
       theirs, {}, plantedLink},
      {"the same where their folder holds a version folder and a copy", true,
       [&] { linkToTheirs(true); }, theirs, {"2.1", "curl-ca-bundle.crt"}, plantedLink},
      {"a company folder that others may change", false,
       [&] { ASSERT_EQ(chmod(host(kPrefsFolder + "/Ryx").c_str(), 0777), 0); }, kProductFolder,
       {"2.1", "curl-ca-bundle.crt"},
       refusedPrefix + kPrefsFolder + "/Ryx; others may change what is in it: chmod go-w " +
           shellWord(kPrefsFolder + "/Ryx") + ", or move it away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Skips the one case rather than the whole test, because the company folder case needs no
    // special rights and should still run.
    if (c.needsSuperuser && geteuid() != 0) {
      std::cout << "skipped without the superuser: " << c.what << "\n";
      continue;
    }
    std::filesystem::remove_all(host(kPrefsFolder + "/Ryx"));
    // Needs its own removal: remove_all on the company folder deletes a link inside it but does
    // not follow the link to this folder.
    std::filesystem::remove_all(host(theirs));
    makeFolder(kVersionFolder);
    makeFile(kCopy, "the copy of an earlier start");
    // The modes meant, whatever the umask: the way is the user's and closed.
    for (const std::string& folder : std::vector<std::string>{
             "/Users", "/Users/user", "/Users/user/Library", kPrefsFolder})
      ASSERT_EQ(chmod(host(folder).c_str(), 0755), 0);
    for (const std::string& folder : {kPrefsFolder + "/Ryx", kProductFolder, kVersionFolder})
      ASSERT_EQ(chmod(host(folder).c_str(), 0700), 0);
    // Comes after the modes are set, since the chmod calls above would otherwise undo the open
    // mode that the last case plants.
    c.plant();
    // Read before the start, and only where a copy is expected to survive. The first case expects
    // an empty folder, so its text stays empty and the comparison further down is skipped.
    const std::string before = c.afterwards.count("curl-ca-bundle.crt") != 0
                                   ? read(c.folder + "/curl-ca-bundle.crt")
                                   : std::string();
    setSystemLogCaptureForTesting(true);
    // Logging has to be on before the start, because the reason for the refusal is read from the
    // log afterwards.
    setDebugMode(DebugModeTypeOn, uc("Ryx Tavrel"), uc("2.1.0"), uc("5.4.4.1"));
    setUseSystemLog(true);

    pluginConfigInit(56, 1, uc("16.0.2"));
    RyxVariableList::const_iterator found;
    // A refused export must not publish a path, so the variable has to be absent, not merely
    // empty.
    EXPECT_EQ(u8(getPluginConfigVar(uc("CURLCAPath"), &found)),
              "Plugin Config Variable not found.");
    pluginConfigShutdown();
    debugOff();

    // Lists the folder directly because names() leaves out the preferences' lock file, and here a
    // lock file would count as something made on a refused way.
    std::set<std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator(host(c.folder)))
      held.insert(entry.path().filename().string());
    EXPECT_EQ(held, c.afterwards);
    if (!before.empty()) {
      EXPECT_EQ(read(c.folder + "/curl-ca-bundle.crt"), before);
    }
    const std::string said = "Could not export cURL CA file: ";
    // Stands unless a matching line is found, so a missing log line shows up as such in the
    // failure. If several lines match, the last one counts.
    std::string why = "(no line)";
    for (const SystemLogMessage& message : capturedSystemLogForTesting())
      if (message.text.find(said) != std::string::npos)
        why = message.text.substr(message.text.find(said) + said.size());
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace

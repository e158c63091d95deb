// The host locations, fmVersion, and what pluginInstallHostServices hands to the path parser
// and the debug log. The front database's location comes from the stand-in host's recording
// engine; paths of the laid-out machine lie in a temporary root.
#include "frame/HostLocations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/fileref_fixture.h"
#include "frame/PluginConfig.h"
#include "mac/Bundle.h"
#include "mac/DateTimeServices.h"
#include "sdk/HostControl.h"

namespace {

using ryxhost::EvalAnswer;
using ryxhost::HostValue;

// --- fmVersion ---------------------------------------------------------------------------------

class FMVersionTest : public ::testing::Test {
 protected:
  // The host facts are process-wide, so they go back to zero and empty for whatever test runs
  // next.
  void TearDown() override { setPluginHostFacts(0, 0, u""_uc); }
};

TEST_F(FMVersionTest, ReadsTheNumbersOfTheHostsVersionText) {
  const struct {
    const char16_t* versionText;
    std::string result;
    unsigned short major, minor, patch;
  } cases[] = {
      {u"Pro 12.0v5", "12.0.5", 12, 0, 5},
      {u"ProAdvanced 16.0.2", "16.0.2", 16, 0, 2},
      {u"8.0v3", "8.0.3", 8, 0, 3},
      // Below 14 the minor number ends at 'v', from 14 on at '.'.
      {u"13.0v9", "13.0.9", 13, 0, 9},
      {u"ProAdvanced 14.0.1", "14.0.1", 14, 0, 1},
      {u"Pro Advanced 19.4.2.204", "19.4.2", 19, 4, 2},
      {u"", "0.0.0", 0, 0, 0},
      {u"Pro", "0.0.0", 0, 0, 0},
  };
  for (const auto& c : cases) {
    setPluginHostFacts(56, 1, ucstring(reinterpret_cast<const unichar*>(c.versionText)));
    SCOPED_TRACE(c.result);
    // No case expects 99, so an output that fmVersion leaves unwritten shows up even where the
    // right answer is 0.
    unsigned short major = 99, minor = 99, patch = 99;
    EXPECT_EQ(ucstringToUTF8String(fmVersion(&major, &minor, &patch)), c.result);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(patch, c.patch);
  }
}

// Each output is optional by itself, and the returned text is the same whichever of them are asked
// for.
TEST_F(FMVersionTest, NullOutputsAreSkipped) {
  setPluginHostFacts(56, 1, u"Pro 12.0v5"_uc);
  unsigned short minor = 99;
  EXPECT_EQ(fmVersion(nullptr, &minor, nullptr), u"12.0.5"_uc);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(fmVersion(nullptr, nullptr, nullptr), u"12.0.5"_uc);
}

// --- Locations ---------------------------------------------------------------------------------

TEST(HostLocationsTest, ANullReferenceIsRefused) {
  EXPECT_FALSE(fmAppLocation(nullptr));
  EXPECT_FALSE(pluginLocation(nullptr));
  EXPECT_FALSE(frontDatabaseLocation(nullptr));
}

// This test program holds the plug-in's code, so it is both the host and the plug-in here.
TEST(HostLocationsTest, TheApplicationAndThePluginAreTheRunningProgram) {
  // /proc/self/exe is a link to the running program; canonical resolves it, so the comparison is
  // between real paths.
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  RyxFileRef application;
  ASSERT_TRUE(fmAppLocation(&application));
  EXPECT_EQ(ucstringToUTF8String(application.pathAsString(RyxFileRefPathStylePOSIX, true)),
            program);
  // A test program lies in no bundle, so the plug-in has no location.
  RyxFileRef plugin(u"/left/over"_uc);
  // The reference starts with a path in it, so this tells a failed call that empties it from one
  // that leaves the old path behind.
  EXPECT_FALSE(pluginLocation(&plugin));
  EXPECT_FALSE(plugin.defined());
}

// Registered bundles and injected failures outlive a test. Clearing them keeps a later test that
// expects no bundle from finding this one.
class PluginLocationTest : public FileRefMachine {
 protected:
  void TearDown() override {
    clearBundlesForTesting();
    clearBundleFailuresForTesting();
    FileRefMachine::TearDown();
  }
};

// The bundle, not the library inside it: the debug log may go into the folder holding it.
TEST_F(PluginLocationTest, ThePluginsLocationIsItsBundle) {
  const std::string bundle = "/Users/user/Plug-Ins/Ryx Tavrel.fmplugin";
  makeFolder(bundle + "/Contents/MacOS");
  makeFile(bundle + "/Contents/MacOS/Ryx Tavrel", "library");
  setBundleForTesting("com.ryx.Ryx-Tavrel", bundle);
  RyxFileRef plugin(u"/left/over"_uc);
  ASSERT_TRUE(pluginLocation(&plugin));
  EXPECT_EQ(ucstringToUTF8String(plugin.pathAsString(RyxFileRefPathStylePOSIX, true)), bundle);
  EXPECT_EQ(ucstringToUTF8String(plugin.getLastItem(RyxFileRefPathStylePOSIX)),
            "Ryx Tavrel.fmplugin");
  // Built from a plain path, the reference has no protocol, unlike the front database's, which
  // takes "file" from the host's answer.
  EXPECT_TRUE(plugin.protocol().empty());

  // The location needs both bundle calls. Each fails alone here, and the failure is cleared within
  // the loop so that the second round tests its own call.
  for (const BundleCall call : {BundleCall::GetBundleWithIdentifier, BundleCall::CopyBundleURL}) {
    injectBundleFailureForTesting(call);
    EXPECT_FALSE(pluginLocation(&plugin));
    clearBundleFailuresForTesting();
  }
}

// Gives each test a host that can answer Get(FilePath), and afterwards takes back the process-wide
// state: debug log, host facts, clock, time zone, call pointer and installed services.
class FrontDatabaseTest : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    ryxhost::resetHost();
    // Counted after the reset, and compared after the second reset in TearDown, so a host object
    // that a test leaks fails that test.
    liveAtStart_ = ryxhost::liveObjects();
    gFMX_ExternCallPtr = callStruct_.get();
    makeFolder("/Users/user/Sol");
    // Copied into a string because setenv may invalidate the pointer from getenv. An empty
    // optional means TZ was not set, and TearDown then unsets it.
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
  }
  void TearDown() override {
    // Off before the root goes back to the real one.
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setPluginHostFacts(0, 0, u""_uc);
    setCurrentAbsoluteTimeForTesting(std::nullopt);
    if (savedZone_)
      setenv("TZ", savedZone_->c_str(), 1);
    else
      unsetenv("TZ");
    // The C library takes over the restored TZ when tzset runs.
    tzset();
    gFMX_ExternCallPtr = nullptr;
    // Undoes pluginInstallHostServices, so that later path parsing or logging does not call into a
    // host that is gone.
    setRyxFileRefHostLocations(nullptr, nullptr);
    setDebugLogHostServices(DebugLogHostServices());
    ryxhost::resetHost();
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_);
    FileRefMachine::TearDown();
  }

  static void hostAnswers(const std::u16string& path) {
    ryxhost::recordingEngine().answerCalculation(u"Get(FilePath)",
                                                 EvalAnswer{0, HostValue::fromText(path)});
  }
  static std::string internal(const RyxFileRef& ref) {
    return ucstringToUTF8String(ref.pathAsString(RyxFileRefPathStyleInternal, true));
  }

  ryxhost::HostCallStruct callStruct_ = ryxhost::newCallStruct(56);
  long liveAtStart_ = 0;
  std::optional<std::string> savedZone_;
};

TEST_F(FrontDatabaseTest, TheHostsFilePathNamesTheDatabase) {
  hostAnswers(u"file:/HD/Users/user/Sol/db.fmp12");
  RyxFileRef front;
  ASSERT_TRUE(frontDatabaseLocation(&front));
  // The host's path starts with the volume name, which lands below "Volumes". Only the folder Sol
  // was created, not db.fmp12, so the database file itself need not exist.
  EXPECT_EQ(u8(front.pathList()),
            (std::vector<std::string>{"Volumes", "HD", "Users", "user", "Sol", "db.fmp12"}));
  EXPECT_EQ(ucstringToUTF8String(front.protocol()), "file");
  EXPECT_EQ(ryxhost::recordingEngine().calculations(),
            std::vector<std::u16string>{u"Get(FilePath)"});
}

TEST_F(FrontDatabaseTest, NoContextNoAnswerOrNoPlaceGivesFalse) {
  RyxFileRef front;
  // Without a current environment the answer is false before anything is evaluated, hence the
  // empty list of calculations.
  ryxhost::setNoCurrentEnvironment(3);
  EXPECT_FALSE(frontDatabaseLocation(&front));
  EXPECT_TRUE(ryxhost::recordingEngine().calculations().empty());
  ryxhost::setCurrentEnvironment(1);

  // The evaluation itself reports error 1224, which must leave the reference undefined.
  ryxhost::recordingEngine().answerNextEvaluation(EvalAnswer{1224, HostValue::fromText(u"")});
  EXPECT_FALSE(frontDatabaseLocation(&front));
  EXPECT_FALSE(front.defined());

  // A file in a folder that does not exist is no place.
  hostAnswers(u"file:/HD/Nowhere/db.fmp12");
  EXPECT_FALSE(frontDatabaseLocation(&front));

  gFMX_ExternCallPtr = nullptr;
  EXPECT_FALSE(frontDatabaseLocation(&front));
}

// A fault in either host call, evaluating or constructing the environment, must come back as a
// plain false.
TEST_F(FrontDatabaseTest, AHostFaultGivesFalse) {
  RyxFileRef front;
  ryxhost::failNextCall(fmx::kHostFailure, "FM_ExprEnv_Evaluate");
  EXPECT_FALSE(frontDatabaseLocation(&front));
  ryxhost::failNextCall(fmx::kOutOfMemory, "FM_ExprEnv_Constructor1");
  EXPECT_FALSE(frontDatabaseLocation(&front));
}

TEST_F(FrontDatabaseTest, RelativeHostPathsResolveAgainstTheFrontDatabase) {
  pluginInstallHostServices();
  hostAnswers(u"file:/HD/Users/user/Sol/db.fmp12");
  // The database's own name is dropped and the relative part is added to its folder:
  // .../Sol/db.fmp12 with Sub/other.fmp12 gives .../Sol/Sub/other.fmp12.
  const RyxFileRef ref(u"file:Sub/other.fmp12"_uc);
  EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"Volumes", "HD", "Users", "user", "Sol",
                                                          "Sub", "other.fmp12"}));
}

// A host that answers a relative path would send the parser back to the front database for
// ever; the second question on the same thread is refused, so the path lies at the root.
TEST_F(FrontDatabaseTest, ARelativeAnswerDoesNotLoop) {
  pluginInstallHostServices();
  hostAnswers(u"file:db.fmp12");
  RyxFileRef front;
  ASSERT_TRUE(frontDatabaseLocation(&front));
  EXPECT_EQ(u8(front.pathList()), (std::vector<std::string>{"Volumes", "HD", "db.fmp12"}));
  // One calculation shows that the nested question was turned down before it reached the host.
  EXPECT_EQ(ryxhost::recordingEngine().calculations().size(), 1u);
}

// The debug log's header and session column come from the host facts and the host.
TEST_F(FrontDatabaseTest, TheDebugLogTakesTheHostServices) {
  setenv("TZ", "UTC", 1);
  tzset();
  // The clock counts seconds from 2001-01-01 UTC: 8459 days of 86400 seconds plus 47655 for
  // 13:14:15. The fixed zone above keeps the expected timestamps the same on every machine.
  setCurrentAbsoluteTimeForTesting(730905255.0);  // 2024-02-29 13:14:15 UTC
  setPluginHostFacts(56, 1, u"ProAdvanced 16.0.2"_uc);
  pluginInstallHostServices();
  cleanupDebugVarsCache();
  // Session 7 is current while setDebugMode writes the header. It is taken away before
  // debugOutput, so the same column then reads "Undefined".
  ryxhost::setCurrentEnvironment(7);
  setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  ryxhost::setNoCurrentEnvironment(3);
  debugOutput("Test.cpp", 1, std::string("no context"), 0);

  // Collects the lines of every file in the log folder, so text in a second log would break the
  // count of ten. Lines end in a carriage return, which is why getline splits there.
  std::vector<std::string> lines;
  for (const auto& file : std::filesystem::directory_iterator(
           host("/Users/user/Desktop/Ryx Tavrel Debug Logs"))) {
    std::ifstream in(file.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line, '\r')) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "ThreadID\tFMSessionID\tTimestamp\tFile\tLineNumber\tMessage");
  const std::string thread = std::to_string(static_cast<long>(pthread_self()));
  EXPECT_EQ(lines[5], thread + "\t7\t02/29/2024 13:14:15\tDebugLog.cpp\t0\tFileMaker API Version: 56");
  EXPECT_EQ(lines[6], thread + "\t7\t02/29/2024 13:14:15\tDebugLog.cpp\t0\tFileMaker Product: 1");
  EXPECT_EQ(lines[7], thread +
                          "\t7\t02/29/2024 13:14:15\tDebugLog.cpp\t0\tFileMaker Version Str: "
                          "ProAdvanced 16.0.2");
  EXPECT_EQ(lines[9], thread + "\tUndefined\t02/29/2024 13:14:15\tTest.cpp\t1\tno context");
}

}  // namespace

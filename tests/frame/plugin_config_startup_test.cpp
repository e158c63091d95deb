// The configuration store's start-up and tear-down: the host facts, the variables in their
// order with the objects behind them, the preferences loaded (or imported) at start, the
// certificate export, and nothing left after the tear-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/threads/RyxLock.h"
#include "frame/CertificateExport.h"
#include "frame/PluginConfig.h"
#include "frame/PluginConfigStartup.h"
#include "frame/PluginPrefs.h"
#include "frame/PluginScripts.h"
#include "frame/PluginVariables.h"
#include "frame/frame_machine.h"

namespace {

const std::string kBundle = "/Applications/Host/Extensions/Ryx Tavrel.fmplugin";
// The UTF-8 byte order mark, put at the start of the preference files written by these tests.
const std::string kMark = "\xEF\xBB\xBF";

// Lays out a plug-in bundle with a certificate file, so that a normal start finds something to
// export. TearDown shuts the store down even when a failed ASSERT ended the test early; a second
// shutdown does no harm.
class StartupTest : public FrameMachine {
 protected:
  void SetUp() override {
    FrameMachine::SetUp();
    makeFile(kBundle + "/Contents/Resources/curl-ca-bundle.crt", "CERT\n");
    setBundleForTesting(u8(pluginBundleIdentifier()), kBundle);
  }
  void TearDown() override {
    pluginConfigShutdown();
    setRyxMultiThreaded(false);
    FrameMachine::TearDown();
  }

  // Name and type of every variable, in order.
  static std::string layout() {
    // Types appear as their numbers: 1 for the variables read as text, 5 for the SQLQueue array,
    // 10 for those that hold an object's address.
    std::string out;
    for (const RyxVariable& v : pluginConfig()->variableArray())
      out += (out.empty() ? "" : ", ") + u8(v.name()) + ":" + std::to_string(v.type());
    return out;
  }

  // The variable keeps the object's address as an integer, which is cast back here without a
  // check, so the caller must name the right T. An unknown name or a missing store gives nullptr.
  template <typename T>
  static T* object(const char16_t* name) {
    RyxVariableList::const_iterator found;
    if (!getPluginConfigVar(ucstring(reinterpret_cast<const unichar*>(name)), &found).empty())
      return nullptr;
    return reinterpret_cast<T*>(found->integerValue());
  }

  // Returns the look-up's error text in place of a value, so one comparison covers both outcomes.
  static std::string text(const char16_t* name) {
    RyxVariableList::const_iterator found;
    const ucstring error =
        getPluginConfigVar(ucstring(reinterpret_cast<const unichar*>(name)), &found);
    return error.empty() ? u8(found->variableAsString()) : u8(error);
  }

  // What locking answers while locks are in use.
  static std::string lockWhileMultiThreaded() {
    // With the flag off, locking reports success without touching the lock, so it is raised for
    // this call. The unlock comes before the flag goes down, in the same state the lock was taken
    // in.
    setRyxMultiThreaded(true);
    const ucstring error = lockPluginConfigLock(0);
    if (error.empty()) unlockPluginConfigLock();
    setRyxMultiThreaded(false);
    return u8(error);
  }
};

TEST_F(StartupTest, TheStoreHoldsItsVariablesInOrder) {
  pluginConfigInit(56, 1, u"ProAdvanced 16.0.2"_uc);
  EXPECT_EQ(constFMAPIVersion(), 56);
  EXPECT_EQ(constFMProduct(), 1);
  EXPECT_EQ(u8(constFMVersionStr()), "ProAdvanced 16.0.2");

  ASSERT_NE(pluginConfig(), nullptr);
  EXPECT_EQ(layout(),
            "PluginVarsCache:10, CURLCAPath:1, PluginPrefs:10, FMPScripts:10, "
            "FMPScriptLastUserName:1, FMPScriptLastUserData:1, SQLQueue:5");
  ASSERT_NE(object<PluginVariablesList>(u"PluginVarsCache"), nullptr);
  EXPECT_TRUE(object<PluginVariablesList>(u"PluginVarsCache")->empty());
  EXPECT_EQ(text(u"CURLCAPath"), kProductFolder + "/curl-ca-bundle.crt");
  // The bundle's file holds "CERT" and a newline. The export puts its own two lines in front,
  // ended by CR LF, and drops the final newline.
  EXPECT_EQ(read(kProductFolder + "/curl-ca-bundle.crt"),
            "## Installed by Ryx Tavrel.\r\n"
            "## Any changes made to this file, will be overwritten on startup.\r\nCERT");
  ASSERT_NE(object<PluginPrefs>(u"pluginprefs"), nullptr);
  EXPECT_TRUE(isFolder(kVersionFolder));
  ASSERT_NE(object<FMPScriptList>(u"FMPScripts"), nullptr);
  EXPECT_TRUE(object<FMPScriptList>(u"FMPScripts")->immediateQueue().empty());
  EXPECT_TRUE(object<FMPScriptList>(u"FMPScripts")->timedQueue().empty());
  EXPECT_EQ(text(u"FMPScriptLastUserName"), "");
  EXPECT_EQ(text(u"FMPScriptLastUserData"), "");
  RyxVariableList::const_iterator queue;
  // The queue is an array, so it is looked up directly and checked through arrayValue rather than
  // with text().
  ASSERT_EQ(u8(getPluginConfigVar(u"SQLQueue"_uc, &queue)), "");
  EXPECT_TRUE(queue->arrayValue().variableArray().empty());
  EXPECT_EQ(lockWhileMultiThreaded(), "");

  pluginConfigShutdown();
  EXPECT_EQ(pluginConfig(), nullptr);
  EXPECT_EQ(text(u"PluginPrefs"), "Plugin Config Variables are NULL.");
  // The shutdown takes the lock away together with the store.
  EXPECT_EQ(lockWhileMultiThreaded(), "Plugin Config Lock not created.");
  // The host facts outlive the store.
  EXPECT_EQ(constFMAPIVersion(), 56);
}

TEST_F(StartupTest, AFailedExportLeavesOutOnlyItsPath) {
  struct Case {
    const char* what;
    bool bundle;
    bool prefsFolderBlocked;
  };
  const Case cases[] = {
      {"no bundle", false, false},
      {"no preferences folder", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.bundle) clearBundlesForTesting();
    if (c.prefsFolderBlocked) makeFile(kPrefsFolder + "/Ryx", "not a folder");
    pluginConfigInit(56, 1, u"16.0.2"_uc);
    // When the export fails, CURLCAPath is left out altogether rather than stored empty. A look-up
    // then says "not found", and the other variables keep their order.
    EXPECT_EQ(layout(),
              "PluginVarsCache:10, PluginPrefs:10, FMPScripts:10, FMPScriptLastUserName:1, "
              "FMPScriptLastUserData:1, SQLQueue:5");
    EXPECT_EQ(text(u"CURLCAPath"), "Plugin Config Variable not found.");
    EXPECT_NE(object<PluginPrefs>(u"PluginPrefs"), nullptr);
    pluginConfigShutdown();
  }
}

TEST_F(StartupTest, ThePreferencesAreLoadedFromDiskAtStart) {
  struct Case {
    const char* what;
    std::string file;
    bool addHelp;
    std::string imported;
  };
  const Case cases[] = {
      {"the current file", kVersionFolder + "/Ryx Tavrel Prefs", false, ""},
      {"an older version's file", kProductFolder + "/2.0/Ryx Tavrel Prefs", false, "2.0"},
      {"no file", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a clean folder: the current file left by the first case would otherwise
    // still be there when the older version's file is to be imported.
    std::filesystem::remove_all(host(kPrefsFolder));
    if (!c.file.empty()) makeFile(c.file, kMark + "AddHelp=0");
    pluginConfigInit(56, 1, u"16.0.2"_uc);
    auto* prefs = object<PluginPrefsEx>(u"PluginPrefs");
    ASSERT_NE(prefs, nullptr);
    // The default passed in is true, so false can come only from the AddHelp=0 in a file that was
    // really read.
    EXPECT_EQ(prefs->booleanPref(u"AddHelp"_uc, true), c.addHelp);
    // Names the version folder that the file came from, here "2.0"; it is empty for the current
    // file and when there is no file.
    EXPECT_EQ(u8(prefs->importedVersion()), c.imported);
    pluginConfigShutdown();
  }
}

// With a lock but no store, the shutdown leaves the lock in place, as the successful locking
// afterwards shows. The test therefore destroys the lock itself.
TEST_F(StartupTest, ShutdownWithoutAStoreDoesNothing) {
  createPluginConfigLock();
  pluginConfigShutdown();
  EXPECT_EQ(pluginConfig(), nullptr);
  EXPECT_EQ(lockWhileMultiThreaded(), "");
  destroyPluginConfigLock();
}

}  // namespace

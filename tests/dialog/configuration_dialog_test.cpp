// The configuration dialog at work: the tab it opens by name and with Shift and Control, the
// stored "AddHelp" shown and saved only on OK, the debug switches acting at once, the
// configuration lock free during every modal run (the dialog's own and its failure
// messages), a failed save told to the user, and nothing shown on server products. Modal runs
// are played by a script of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <future>
#include <optional>

#include "appkit/UIScript.h"
#include "appkit/render/WindowRenderer.h"
#include "cocoa_support.h"
#include "core/threads/RyxLock.h"
#include "dialog/ConfigurationDialog.h"
#include "dialog/ConfigurationDialogLayout.h"
#include "frame/PluginConfig.h"
#include "frame/PluginConfigStartup.h"
#include "frame/PluginPrefs.h"
#include "frame/frame_machine.h"
#include "mac/FileReplace.h"
#include "mac/SystemInfo.h"
#include "core/text/StringConcatenator.h"
#include "scripted_peer.h"
#include "support/pictures.h"

namespace {

// Drives the configuration dialog from inside its modal runs and checks the results after show
// returns. A test pushes steps into script_ and calls show; the scripted peers hand the running
// window to the next step, which copies what it sees into locals or clicks buttons. The second
// fixture replaces those peers with Cocoa windows and lets a UIScript act by control titles, so
// pictures and sent Apple events can be checked too. Key states, injected failures and the
// configuration store outlive a single dialog, so SetUp and TearDown bracket each test with them.
class ConfigurationDialogTest : public CocoaPeerTest {
 protected:
  void SetUp() override {
    CocoaPeerTest::SetUp();
    makeFolder(kPrefsFolder);
    pluginConfigInit(56, 1, u"ProAdvanced 16.0.2"_uc);
    factory_ = std::make_unique<ScriptedPeerFactory>(&script_);
  }
  void TearDown() override {
    // The factory holds a pointer to script_, so it goes before the rest is taken down. The
    // on-screen fixture has already emptied it, and a second reset does nothing.
    factory_.reset();
    releaseAllKeysForTesting();
    clearFileReplaceFailuresForTesting();
    pluginConfigShutdown();
    setRyxMultiThreaded(false);
    CocoaPeerTest::TearDown();
  }

  // The store keeps the address of the preferences as an integer variable, cast back here. A
  // non-empty result from the lookup is an error and gives null. Callers use the pointer
  // unchecked, so call this only between pluginConfigInit and pluginConfigShutdown.
  static PluginPrefs* prefs() {
    std::list<RyxVariable>::const_iterator found;
    if (!getPluginConfigVar(u"PluginPrefs"_uc, &found).empty()) return nullptr;
    return reinterpret_cast<PluginPrefs*>(found->integerValue());
  }
  // Whether another thread can take the configuration lock at once.
  static bool lockIsFree() {
    // The launch policy matters: std::launch::async forces a separate thread, while the default
    // policy could defer the work to the calling thread inside get(), and the answer would then
    // say nothing about other threads.
    return std::async(std::launch::async, [] {
             const bool free = lockPluginConfigLock(0).empty();
             // Released only if it was taken, and on the thread that took it.
             if (free) unlockPluginConfigLock();
             return free;
           }).get();
  }
  // A missing object gives -1, so it cannot pass for an unticked box (0) or a ticked one (1).
  static int value(DynamicWindow* w, int id) {
    bool found = false;
    const DWLayoutIterator it = w->layout()->findLayoutObjectWithID(id, &found);
    return found ? it->value() : -1;
  }
  static bool has(DynamicWindow* w, int id) {
    bool found = false;
    w->layout()->findLayoutObjectWithID(id, &found);
    return found;
  }
  bool called(const std::string& call) const {
    return std::find(script_.calls.begin(), script_.calls.end(), call) != script_.calls.end();
  }

  ModalScript script_;
  // Declared after script_, so it is destroyed first and its pointer to the script never dangles.
  std::unique_ptr<ScriptedPeerFactory> factory_;
};

struct TabCase {
  const char16_t* name;  // null: no name
  bool shiftAndControl;
  // The value of layout object 701 during the run.
  int tab;
  bool debugTab;
  // What show returns. A name that matches comes back exactly as passed in, spaces and case
  // included; an unknown one comes back empty.
  const char16_t* result;
};

TEST_F(ConfigurationDialogTest, TheTabOpenedByNameAndByShiftAndControl) {
  // Matching ignores case and surrounding spaces: " about " opens tab 2. An unknown name gives tab
  // 0, while no name or an empty one gives tab 1. The keys add the Debug tab without selecting it:
  // no name with both keys held still opens tab 1.
  const TabCase cases[] = {
      {nullptr, false, 1, false, u""},         {u"", false, 1, false, u""},
      {u"basics", false, 1, false, u"basics"}, {u" about ", false, 2, false, u" about "},
      {u"Debug", false, 3, true, u"Debug"},    {u"nonsense", false, 0, false, u""},
      {nullptr, true, 1, true, u""},           {u"About", true, 2, true, u"About"},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name ? u8(uc16(c.name)) : "(null)");
    // Key code 56 is Shift and 59 is Control. Both are set in each case, so a key held in one case
    // is not still down in the next.
    setKeyDownForTesting(56, c.shiftAndControl);
    setKeyDownForTesting(59, c.shiftAndControl);
    int tab = -1;
    bool debugTab = false, debugRow = false, plainRow = false;
    // The step captures this iteration's locals by reference, so the show below must use it up
    // before the iteration ends.
    script_.steps.push_back([&](DynamicWindow* w) {
      tab = value(w, 701);
      debugTab = has(w, 204);
      debugRow = has(w, 723) && has(w, 724);
      // plainRow also serves as the lookup's found flag; the assignment happens after the right
      // side is evaluated and overwrites the flag. When 723 is present, 719 is not looked up at
      // all.
      plainRow = !has(w, 723) && w->layout()->findLayoutObjectWithID(719, &plainRow)->type() ==
                                     DWLOTypeHBox;
    });
    ConfigurationDialog dialog;
    ucstring name = c.name ? uc16(c.name) : ucstring();
    EXPECT_EQ(dialog.show(c.name ? &name : nullptr), uc16(c.result));
    EXPECT_EQ(tab, c.tab);
    EXPECT_EQ(debugTab, c.debugTab);
    EXPECT_EQ(debugRow, c.debugTab);
    EXPECT_EQ(plainRow, !c.debugTab);
    EXPECT_EQ(dialog.configDialog(), nullptr);
  }
  // Shift alone is not enough.
  setKeyDownForTesting(56, true);
  setKeyDownForTesting(59, false);
  // Starts at the wrong value, so a step that never ran fails the test.
  bool debugTab = true;
  script_.steps.push_back([&](DynamicWindow* w) { debugTab = has(w, 204); });
  ConfigurationDialog().show(nullptr);
  EXPECT_FALSE(debugTab);
}

TEST_F(ConfigurationDialogTest, AddHelpIsShownAsStoredAndSavedOnlyOnOK) {
  struct Case {
    // Empty means the preference is not in the store at all, which the dialog shows as ticked.
    std::optional<bool> stored;
    bool click;     // the box is clicked to the other state
    int button;     // 100 OK, 101 Cancel
    // Compared only for OK; after Cancel the test expects the value that was shown.
    bool expected;  // "AddHelp" afterwards
  };
  // For example {true, true, 100, false}: the box opens ticked, the click sends false, OK writes
  // the file, and "AddHelp" reads false afterwards.
  const Case cases[] = {
      {std::nullopt, false, 100, true}, {false, false, 100, false}, {true, true, 101, true},
      {true, true, 100, false},         {false, true, 100, true},
  };
  for (const Case& c : cases) {
    // Both the file and the preferences in memory are emptied, or the case before would supply the
    // stored value.
    std::filesystem::remove(host(kPrefsFile));
    prefs()->mutableSystemPrefs() = RyxVariableArray();
    if (c.stored) prefs()->setBooleanPref(u"AddHelp"_uc, *c.stored);
    const bool shown = c.stored.value_or(true);
    int boxValue = -1;
    bool fileDuringRun = true;
    script_.steps.push_back([&](DynamicWindow* w) {
      boxValue = value(w, kConfigAddHelpCheckBoxID);
      if (c.click) w->checkBoxClick(kConfigAddHelpCheckBoxID, !shown);
      w->buttonClick(c.button);
      // Read straight after the button click, while the window is still in its modal run: OK must
      // not have written anything yet.
      fileDuringRun = exists(kPrefsFile);
    });
    ConfigurationDialog().show(nullptr);
    EXPECT_EQ(boxValue, shown ? 1 : 0);
    EXPECT_FALSE(fileDuringRun) << "saved only after the window closed";
    EXPECT_EQ(exists(kPrefsFile), c.button == 100);
    // Both numbers grow by one per case, so they stay equal only if no run beyond the dialog's own
    // took place.
    EXPECT_EQ(script_.modalRuns, int(script_.steps.size())) << "no failure message";
    EXPECT_EQ(prefs()->booleanPref(u"AddHelp"_uc, true), c.button == 100 ? c.expected : shown);
  }
}

TEST_F(ConfigurationDialogTest, OKSavesOnceAndCancelNever) {
  startDebugCapture(false);
  script_.steps.push_back([](DynamicWindow* w) { w->buttonClick(kConfigOKButtonID); });
  script_.steps.push_back([](DynamicWindow* w) { w->buttonClick(kConfigCancelButtonID); });
  // One dialog object serves both runs, so the second show must replace the accepted state left by
  // the first.
  ConfigurationDialog dialog;
  dialog.show(nullptr);
  EXPECT_TRUE(dialog.configAccepted());
  EXPECT_EQ(loggedCount("Saving Prefs to HD"), 1);
  dialog.show(nullptr);
  EXPECT_FALSE(dialog.configAccepted());
  // The count is cumulative: still 1 means that Cancel added no save.
  EXPECT_EQ(loggedCount("Saving Prefs to HD"), 1);
}

TEST_F(ConfigurationDialogTest, DebugSwitchesActAtOnceAndOutliveCancel) {
  setDebugLogFolderName(u"/Users/user/Desktop/Logs"_uc);
  bool onDuringRun = false, extraDuringRun = false, offDuringRun = true;
  // Starts at -1, so a step that never ran is not mistaken for a disabled box.
  int extraEnabledAtOpen = -1;
  script_.steps.push_back([&](DynamicWindow* w) {
    bool found = false;
    extraEnabledAtOpen = w->layout()->findLayoutObjectWithID(205, &found)->enabled();
    w->checkBoxClick(kConfigDebugModeCheckBoxID, true);
    onDuringRun = debugMode();
    w->checkBoxClick(kConfigExtraInfoCheckBoxID, true);
    extraDuringRun = extraDebugInfo();
    w->checkBoxClick(kConfigDebugModeCheckBoxID, false);
    offDuringRun = debugMode();
    // Switched on once more before Cancel, so that the state kept afterwards differs from the one
    // at opening.
    w->checkBoxClick(kConfigDebugModeCheckBoxID, true);
    w->buttonClick(kConfigCancelButtonID);
  });
  ucstring tab = u"debug"_uc;
  ConfigurationDialog().show(&tab);
  EXPECT_EQ(extraEnabledAtOpen, 0) << "extra information is off while debug mode is off";
  EXPECT_TRUE(onDuringRun);
  EXPECT_TRUE(extraDuringRun);
  EXPECT_FALSE(offDuringRun);
  EXPECT_TRUE(debugMode()) << "Cancel keeps the switch";
  EXPECT_TRUE(extraDebugInfo());
  EXPECT_FALSE(exists(kPrefsFile));
  // enable, disable, enable the extra box; the folder refreshed after each debug click
  std::vector<std::string> switches;
  for (const std::string& call : script_.calls)
    if (call == "enable 205" || call == "disable 205" || call == "updateEditText 206")
      switches.push_back(call);
  // Three clicks on debug mode give three pairs, each with the enable or disable first. The click
  // on the extra box between them adds nothing.
  EXPECT_EQ(switches, (std::vector<std::string>{"enable 205", "updateEditText 206", "disable 205",
                                                "updateEditText 206", "enable 205",
                                                "updateEditText 206"}));
}

// What the Debug tab shows at OK is the user's word on the switches, even where it is what the
// dialog found and another process has changed the file meanwhile; without the tab, the
// switches are the file's, as for any save.
TEST_F(ConfigurationDialogTest, TheDebugTabsSwitchesAtOKOutweighAnotherProcesssSave) {
  for (const bool debugTab : {true, false}) {
    SCOPED_TRACE(debugTab ? "with the Debug tab" : "without it");
    // The pass without the tab ends with both switches on, so each pass sets its own starting
    // point.
    setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
    setExtraDebugInfo(false);
    std::filesystem::remove(host(kPrefsFile));
    prefs()->mutableSystemPrefs() = RyxVariableArray();
    // Writes a file with both switches off first, so the one written during the run is a real
    // change behind the dialog's back.
    ASSERT_EQ(u8(prefs()->save()), "");
    script_.steps.push_back([&](DynamicWindow* w) {
      EXPECT_EQ(has(w, kConfigDebugModeCheckBoxID), debugTab);
      // Written after the dialog has opened and before OK. The literal is split after the byte
      // order mark because the D of DebugMode is a hex digit and would otherwise be read as part
      // of the \xBF escape.
      makeFile(kPrefsFile, "\xEF\xBB\xBF" "DebugMode=\"On\"\rExtraDebugInfo=\"On\"");
      w->buttonClick(kConfigOKButtonID);
    });
    ucstring tab = debugTab ? u"Debug"_uc : u"Basics"_uc;
    ConfigurationDialog().show(&tab);
    std::ifstream in(host(kPrefsFile), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With the tab, its unticked boxes win and "On" is gone from the file; without it, the other
    // process's "On" survives the save.
    EXPECT_EQ(file.find("DebugMode=\"On\"") != std::string::npos, !debugTab) << file;
    EXPECT_EQ(file.find("ExtraDebugInfo=\"On\"") != std::string::npos, !debugTab) << file;
    // The other process's file had no AddHelp, so this line shows that the dialog's own setting
    // was still merged in.
    EXPECT_NE(file.find("AddHelp=1"), std::string::npos) << file;
    // The switches in memory must agree with the file: without the tab, the save also turns them
    // on in this process.
    EXPECT_EQ(debugMode() == DebugModeTypeOn, !debugTab);
    EXPECT_EQ(extraDebugInfo(), !debugTab);
  }
}

TEST_F(ConfigurationDialogTest, TheLockIsFreeDuringEveryModalRun) {
  setRyxMultiThreaded(true);  // the lock is real only then
  createDebugLock();
  std::vector<bool> free;
  // One step serves both kinds of window. The configuration dialog is known by its OK button and a
  // first layout object with ID 700; otherwise the window is taken for a message and closed with
  // button 1.
  auto probe = [&](DynamicWindow* w) {
    free.push_back(lockIsFree());
    w->buttonClick(has(w, kConfigOKButtonID) && w->layout()->layout().begin()->objectID() == 700
                       ? kConfigOKButtonID
                       : 1);
  };
  // The dialog itself, then the message of a failed save.
  script_.steps = {probe, probe};
  injectFileReplaceFailureForTesting(FileReplaceCall::Rename, EIO, 0, 10);
  ConfigurationDialog().show(nullptr);
  // A build failure's message.
  script_.failingBuilds = 1;
  script_.steps.push_back(probe);
  ConfigurationDialog().show(nullptr);
  EXPECT_EQ(free, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(script_.modalRuns, 3);
}

TEST_F(ConfigurationDialogTest, AFailedSaveIsLoggedAndShown) {
  startDebugCapture(false);
  injectFileReplaceFailureForTesting(FileReplaceCall::Rename, EIO, 0, 10);
  ucstring message;
  script_.steps.push_back([](DynamicWindow* w) { w->buttonClick(kConfigOKButtonID); });
  script_.steps.push_back([&](DynamicWindow* w) {
    bool found = false;
    message = w->layout()->findLayoutObjectWithID(101, &found)->text();
    w->buttonClick(1);
  });
  ConfigurationDialog().show(nullptr);
  EXPECT_EQ(script_.modalRuns, 2);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // message depends on the error.
  EXPECT_EQ(u8(message).rfind("Could not Save Prefs: ", 0), 0u) << u8(message);
  EXPECT_EQ(loggedCount("Message Dialog: " + u8(message)), 1);
  EXPECT_GE(loggedCount(u8(message)), 2) << "the dialog's own debug line as well";
  EXPECT_FALSE(exists(kPrefsFile));
}

TEST_F(ConfigurationDialogTest, BuildFailureIsShownAndLeavesNoWindow) {
  script_.failingBuilds = 1;
  ucstring message;
  script_.steps.push_back([&](DynamicWindow* w) {
    bool found = false;
    message = w->layout()->findLayoutObjectWithID(101, &found)->text();
    w->buttonClick(1);
  });
  ConfigurationDialog dialog;
  ucstring tab = u"About"_uc;
  // The result follows from the name, not from a window having been shown: "About" is returned
  // although the build failed.
  EXPECT_EQ(dialog.show(&tab), tab);
  EXPECT_EQ(message, u"Could not build configuration dialog."_uc);
  EXPECT_EQ(dialog.configDialog(), nullptr);
  EXPECT_FALSE(exists(kPrefsFile));
}

TEST_F(ConfigurationDialogTest, ServerProductsAndMissingPreferencesShowNothing) {
  // SetUp has already opened a store as another product, so it is closed before each new start.
  pluginConfigShutdown();
  pluginConfigInit(56, 3, u"Server 16.0.2"_uc);
  ucstring tab = u"Debug"_uc;
  EXPECT_TRUE(ConfigurationDialog().show(&tab).empty());
  pluginConfigShutdown();
  pluginConfigInit(56, 4, u"Web 16.0.2"_uc);
  EXPECT_TRUE(ConfigurationDialog().show(nullptr).empty());
  // No peer was created, so no window was even begun, not merely left unshown.
  EXPECT_EQ(script_.peersMade, 0);

  pluginConfigShutdown();  // no store: the preferences cannot be reached
  // These are the product facts with which the dialog does open elsewhere, so the empty result
  // here comes from the missing store and not from the product.
  setPluginHostFacts(56, 1, u"ProAdvanced 16.0.2"_uc);
  EXPECT_TRUE(ConfigurationDialog().show(&tab).empty());
  EXPECT_EQ(script_.peersMade, 0);
  // Opens a store again for TearDown to shut down.
  pluginConfigInit(56, 1, u"ProAdvanced 16.0.2"_uc);
}

// The dialog on the window toolkit, used by a scripted person.
class ConfigurationDialogOnScreenTest : public ConfigurationDialogTest {
 protected:
  void SetUp() override {
    ConfigurationDialogTest::SetUp();
    // The scripted factory must be gone before the Cocoa peers are put in its place.
    factory_.reset();
    useCocoaWindowPeers();
    clearSentAppleEventsForTesting();
  }
  void TearDown() override {
    // The shared application outlives the fixture, and user_ dies with it, so the pointer is
    // withdrawn first.
    appkit::Application::shared().setUIScript(nullptr);
    ConfigurationDialogTest::TearDown();
  }
  appkit::UIScript user_;

  // The control of a check box of the dialog being shown.
  static appkit::Button* box(ConfigurationDialog& dialog, int id) {
    // The dialog has a window only while show runs, so call this from a script step. Null comes
    // back when there is no peer or the control is not a button.
    DynamicCocoaWindow_Ryx_Tavrel* peer = peerOf(dialog.configDialog());
    return peer ? dynamic_cast<appkit::Button*>(peer->control(id)) : nullptr;
  }
  // A missing file reads as empty text, so tests that look for an absent entry first assert that
  // the file exists.
  std::string prefsText() const {
    std::ifstream in(host(kPrefsFile), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The darkest green level in the picture of a control: its text, black when it is enabled and
// grey when it is not.
int darkestIn(const PictureFile& picture, const appkit::View* control, double titleBar) {
  // The frame is measured from the top of the content, but the picture includes the title bar, so
  // rows are moved down by its height: a control at 10 under a bar of 22 starts at row 32. An
  // empty frame gives 255.
  const appkit::Rect f = appkit::frameInAncestorFromTop(control, nullptr);
  int darkest = 255;
  for (int y = int(f.y + titleBar); y < int(f.y + titleBar + f.height); ++y)
    for (int x = int(f.x); x < int(f.x + f.width); ++x)
      darkest = std::min(darkest, int((picture.pixel(x, y) >> 8) & 0xFF));
  return darkest;
}

TEST_F(ConfigurationDialogOnScreenTest, TheLinkOnTheAboutTabOpensTheMakersAddressInTheBrowser) {
  const appkit::String address = kConfigMakerWebAddress;
  std::vector<SentAppleEvent> sentBeforeClick;
  bool stillShown = false;
  // The events are copied before the click, so that one sent by merely opening the dialog would
  // not pass for the link's.
  user_.call("look", [&](appkit::Window*) { sentBeforeClick = sentAppleEventsForTesting(); })
      .click(u"About")
      .click(address)
      .call("look again", [&](appkit::Window* w) { stillShown = w->isVisible(); })
      .click(u"Cancel");
  appkit::Application::shared().setUIScript(&user_);
  ConfigurationDialog().show(nullptr);
  EXPECT_EQ(user_.error(), "");
  EXPECT_TRUE(sentBeforeClick.empty());
  EXPECT_TRUE(stillShown) << "a click on the link leaves the dialog open";
  const std::vector<SentAppleEvent> sent = sentAppleEventsForTesting();
  ASSERT_EQ(sent.size(), 1u);
  // GURL/GURL is the standard "get URL" Apple event, which carries the address as its direct
  // object.
  EXPECT_EQ(sent[0].eventClass, fourCharCode("GURL"));
  EXPECT_EQ(sent[0].eventID, fourCharCode("GURL"));
  ASSERT_EQ(sent[0].parameters.size(), 1u);
  EXPECT_EQ(sent[0].parameters[0].keyword, keyDirectObject);
  EXPECT_EQ(sent[0].parameters[0].data, "https://www.ryx-tavrel.example/");
  EXPECT_FALSE(exists(kPrefsFile));
}

// With debug mode off, "Include Extra Information" is disabled in the window, not only in the
// layout, and drawn grey; a scripted tick fails and leaves the setting off.
TEST_F(ConfigurationDialogOnScreenTest, IncludeExtraInformationIsDisabledWhileDebugModeIsOff) {
  std::filesystem::create_directories(RYX_PICTURES_DIR);
  const std::string path = std::string(RYX_PICTURES_DIR) + "/configuration_dialog_debug_off.png";
  ucstring debugTab = u"Debug"_uc;
  // Declared outside the script, because the steps reach the window's controls through it while
  // show is running.
  ConfigurationDialog dialog;
  bool extraEnabled = true, debugEnabled = false;
  int extraDarkest = 0, debugDarkest = 255;
  user_.call("look", [&](appkit::Window* w) {
         extraEnabled = box(dialog, kConfigExtraInfoCheckBoxID)->isEnabled();
         debugEnabled = box(dialog, kConfigDebugModeCheckBoxID)->isEnabled();
         // An ASSERT inside the lambda leaves only the lambda. The starting values 0 and 255 then
         // fail the colour checks below, so a missing picture cannot pass.
         ASSERT_EQ(appkit::renderWindowToPNG(*w, path), "");
         const PictureFile picture(path);
         ASSERT_TRUE(picture.loaded());
         extraDarkest = darkestIn(picture, box(dialog, kConfigExtraInfoCheckBoxID), w->titleBarHeight());
         debugDarkest = darkestIn(picture, box(dialog, kConfigDebugModeCheckBoxID), w->titleBarHeight());
       })
      .check(u"Include Extra Information")
      .click(u"OK");
  appkit::Application::shared().setUIScript(&user_);
  dialog.show(&debugTab);
  EXPECT_FALSE(extraEnabled);
  EXPECT_TRUE(debugEnabled);
  EXPECT_GT(extraDarkest, 120) << "grey";
  EXPECT_LT(debugDarkest, 60) << "black";
  // Steps count from 1: "look" is 1 and the tick is 2. The click on OK is never played, which is
  // why no file is saved.
  EXPECT_EQ(user_.error(),
            "step 2, check \"Include Extra Information\": \"Include Extra Information\" is disabled");
  EXPECT_FALSE(extraDebugInfo());
  EXPECT_FALSE(exists(kPrefsFile)) << "the failed step ended the run as Cancel would";
}

// A click on the disabled box itself changes nothing, and OK saves no extra information. With
// debug mode ticked the box takes the click, and it is disabled again when that is unticked.
TEST_F(ConfigurationDialogOnScreenTest, OnlyDebugModeLetsIncludeExtraInformationBeTicked) {
  // The host's own menu, which the host holds and each dialog with an Edit puts back when it
  // closes.
  auto* hostMenu = appkit::make<appkit::Menu>(u"Host");
  appkit::Application::shared().setMainMenu(hostMenu);
  ucstring debugTab = u"Debug"_uc;
  ConfigurationDialog dialog;
  bool stateAfterClick = true;
  user_.call("click the box", [&](appkit::Window*) {
         appkit::Button* extra = box(dialog, kConfigExtraInfoCheckBoxID);
         // Clicks the control directly. A check step would report the disabled box as an error and
         // end the script before OK.
         extra->performClick();
         stateAfterClick = extra->state() == appkit::kOnState;
       })
      .click(u"OK");
  appkit::Application::shared().setUIScript(&user_);
  dialog.show(&debugTab);
  EXPECT_EQ(user_.error(), "");
  EXPECT_FALSE(stateAfterClick);
  EXPECT_FALSE(extraDebugInfo());
  ASSERT_TRUE(exists(kPrefsFile));
  EXPECT_EQ(prefsText().find("ExtraDebugInfo"), std::string::npos) << prefsText();

  // The application still points at user_, so emptying and refilling it is enough for the next
  // show.
  user_.clear();
  bool enabledWithDebug = false, enabledAfterUntick = true;
  user_.check(u"Enable Debug Mode")
      .call("look", [&](appkit::Window*) { enabledWithDebug = box(dialog, kConfigExtraInfoCheckBoxID)->isEnabled(); })
      .check(u"Include Extra Information")
      .click(u"OK");
  dialog.show(&debugTab);
  EXPECT_EQ(user_.error(), "");
  EXPECT_TRUE(enabledWithDebug);
  EXPECT_TRUE(extraDebugInfo());
  EXPECT_NE(prefsText().find("ExtraDebugInfo=\"On\""), std::string::npos) << prefsText();
  user_.clear();
  // The OK before left debug mode on, so this run opens with the box ticked and has something to
  // untick.
  user_.check(u"Enable Debug Mode", false)
      .call("look", [&](appkit::Window*) { enabledAfterUntick = box(dialog, kConfigExtraInfoCheckBoxID)->isEnabled(); })
      .click(u"Cancel");
  dialog.show(&debugTab);
  EXPECT_EQ(user_.error(), "");
  EXPECT_FALSE(enabledAfterUntick);
  // Checked after three shows, each of which had to put the host's menu back.
  EXPECT_EQ(appkit::Application::shared().mainMenu(), hostMenu);
  // The application lets go of the menu before the test gives up its own reference from make.
  appkit::Application::shared().setMainMenu(nullptr);
  hostMenu->release();
}

}  // namespace

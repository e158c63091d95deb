// The window controller against a fake peer: building and the registry, showing and closing,
// per-object operations, value reads (a failed read changes nothing), every forwarder with
// its object change, handler call and presets, collapsing through the controller, and the
// controller's debug lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fileref_fixture.h"
#include "core/log/DebugLog.h"
#include "dialog/DWWindow.h"
#include "dialog/dialog_fixture.h"
#include "dialog/fake_peer.h"
#include "mac/SystemInfo.h"
#include "mac/SystemLog.h"

namespace {

struct RecordingHandler : DWEvents {
  std::vector<std::string> calls;
  DynamicWindow* window = nullptr;
  std::function<void(bool*)> onClose;   // buttonClick's close flag
  std::function<void(ucstring*)> onUrl;
  std::function<void(bool*)> onAccept;  // key presses
  bool allow = true;
  bool handlingSeen = false;

  void note(const std::string& call) {
    calls.push_back(call);
    if (window) handlingSeen = window->handlingEvent();
  }
  void windowShow() override { note("windowShow"); }
  void windowCloseBoxClick(bool* a) override {
    note("windowCloseBoxClick");
    *a = allow;
  }
  void contextualMenuClick(int id, const ucstring name, const ucstring value) override {
    note("contextualMenuClick " + std::to_string(id) + " " + show(name) + "=" + show(value));
  }
  void radioControllerChange(int id) override { note("radioControllerChange " + std::to_string(id)); }
  void buttonClick(int id, bool* close) override {
    note("buttonClick " + std::to_string(id) + (*close ? " closes" : " stays"));
    if (onClose) onClose(close);
  }
  void hyperlinkClick(int id, ucstring* url) override {
    note("hyperlinkClick " + std::to_string(id) + " " + show(*url));
    if (onUrl) onUrl(url);
  }
  void editChange(int id) override { note("editChange " + std::to_string(id)); }
  void editKeyPress(int id, unsigned short c, short m, bool* accept) override {
    note("editKeyPress " + std::to_string(id) + " " + std::to_string(c) + " " + std::to_string(m) +
         (*accept ? " accept" : " refuse"));
    if (onAccept) onAccept(accept);
  }
  void checkBoxChange(int id) override { note("checkBoxChange " + std::to_string(id)); }
  void radioGroupChange(int id) override { note("radioGroupChange " + std::to_string(id)); }
  void comboBoxChange(int id) override { note("comboBoxChange " + std::to_string(id)); }
  void comboBoxKeyPress(int id, unsigned short c, short m, bool* accept) override {
    note("comboBoxKeyPress " + std::to_string(id) + " " + std::to_string(c) + " " +
         std::to_string(m) + (*accept ? " accept" : " refuse"));
    if (onAccept) onAccept(accept);
  }
  void listBoxChange(int id, int row, bool multiple) override {
    note("listBoxChange " + std::to_string(id) + " " + std::to_string(row) + (multiple ? " +" : ""));
  }
  void listBoxDoubleClick(int id, int row, bool multiple) override {
    note("listBoxDoubleClick " + std::to_string(id) + " " + std::to_string(row) +
         (multiple ? " +" : ""));
  }
  void cameraViewDevicesChanged(int id) override {
    note("cameraViewDevicesChanged " + std::to_string(id));
  }
  void cameraViewNewFrame(int id, int w, int h, unsigned char*) override {
    note("cameraViewNewFrame " + std::to_string(id) + " " + std::to_string(w) + "x" +
         std::to_string(h));
  }
};

// A window with one object of each kind the forwarders act on.
class WindowTest : public FixedMetricsTest {
 protected:
  void SetUp() override {
    FixedMetricsTest::SetUp();
    clearSentAppleEventsForTesting();
    root = layout.setupLayout(700, true);
    add(DWLOTypeButton, 1, u"Close", DWLOButtonCloses);
    add(DWLOTypeButton, 2, u"Stay", 0);
    add(DWLOTypeSmallButton, 3, u"S", 0);
    add(DWLOTypeLabel, 4, u"https://example.org/", DWLOLabelHyperlink);
    add(DWLOTypeLabel, 5, u"plain", 0);
    add(DWLOTypeEdit, 6, u"old", 0);
    add(DWLOTypeEdit, 7, u"", DWLOEditMultiLine)->mutableItems() = {uc(u"x"), uc(u"y")};
    add(DWLOTypeCheckBox, 8, u"Check", 0);
    add(DWLOTypeRadioGroup, 9, u"", 0)->mutableItems() = {uc(u"a"), uc(u"b"), uc(u"c")};
    const auto controller = add(DWLOTypeRadioController, 10, u"", 0);
    controller->mutableItems() = {uc(u"11"), uc(u"12")};
    add(DWLOTypeRadioButton, 11, u"R1", 0)->setAssociateID(10);
    add(DWLOTypeRadioButton, 12, u"R2", 0)->setAssociateID(10);
    add(DWLOTypeRadioButton, 13, u"Stray", 0)->setAssociateID(10);
    add(DWLOTypeRadioButton, 14, u"Unlinked", 0)->setAssociateID(0);
    add(DWLOTypeComboBox, 15, u"", 0)->mutableItems() = {uc(u"Red"), uc(u"Green"), uc(u"Blue")};
    add(DWLOTypeListBox, 16, u"", 0)->mutableItems() = {uc(u"one"), uc(u"two")};
    add(DWLOTypeCameraView, 17, u"", 0);
    add(DWLOTypeProgressBar, 18, u"", 0);
    window = std::make_unique<DynamicWindow>();
    window->setType(1);
    handler.window = window.get();
    window->setEventsHandler(&handler);
  }
  void TearDown() override {
    window.reset();
    FixedMetricsTest::TearDown();
  }

  DWLayoutIterator add(DWLOType type, int id, const char16_t* text, short features) {
    DWLayoutObject o;
    o.setType(type);
    o.setObjectID(id);
    o.mutableText() = uc(text);
    o._setFeatures(features);
    return layout.mutableLayout().append_child(root, o);
  }
  DWLayoutIterator object(int id) {
    bool found = false;
    const auto it = layout.findLayoutObjectWithID(id, &found);
    EXPECT_TRUE(found) << id;
    return it;
  }
  void build() {
    ASSERT_TRUE(window->buildWindow(&layout, 0, 0, 0, 0));
    script.calls.clear();
  }

  FakePeerScript script;
  FakePeerFactory factory{&script};
  DWLayout layout;
  DWLayoutIterator root;
  RecordingHandler handler;
  std::unique_ptr<DynamicWindow> window;
};

using Calls = std::vector<std::string>;

TEST_F(WindowTest, ANewControllerHasItsDefaults) {
  DynamicWindow w;
  EXPECT_FALSE(w.buildingWindow() || w.closingWindow() || w.isOpen() || w.suppressKeyEvents() ||
               w.handlingEvent());
  EXPECT_EQ(w.layout(), nullptr);
  EXPECT_EQ(w.eventsHandler(), nullptr);
  EXPECT_EQ(w.type(), 0);
  EXPECT_EQ(w.features(), 0);
  EXPECT_EQ(w.cameraBoxLeft() | w.cameraBoxTop() | w.cameraBoxWidth() | w.cameraBoxHeight(), 0);
}

TEST_F(WindowTest, BuildingFilesThePeerAndDestroyingReleasesIt) {
  ASSERT_TRUE(window->buildWindow(&layout, 0, 0, 0, 0));
  EXPECT_EQ(window->layout(), &layout);
  EXPECT_FALSE(window->buildingWindow());
  EXPECT_EQ(DWCocoaWindows->count(reinterpret_cast<long long>(window.get())), 1u);
  EXPECT_GT(layout.width(), 0);  // the peer laid the layout out
  // A second build answers false and leaves the first peer alone.
  EXPECT_FALSE(window->buildWindow(&layout, 0, 0, 0, 0));
  EXPECT_EQ(script.peersMade, 1);
  EXPECT_EQ(script.calls, (Calls{"buildWindow 0,0,0,0"}));
  window.reset();
  EXPECT_EQ(script.calls, (Calls{"buildWindow 0,0,0,0", "destroyWindow", "released"}));
  EXPECT_EQ(DWCocoaWindows->size(), 0u);
}

TEST_F(WindowTest, FailedBuilds) {
  EXPECT_FALSE(window->buildWindow(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(script.peersMade, 0);
  script.buildAnswer = false;
  EXPECT_FALSE(window->buildWindow(&layout, 1, 2, 3, 4));
  EXPECT_EQ(script.calls, (Calls{"buildWindow 1,2,3,4", "released"}));
  EXPECT_EQ(window->layout(), &layout);  // stays set
  EXPECT_FALSE(window->buildingWindow());
  setDWWindowPeerFactory([](DynamicWindow*) { return std::unique_ptr<DWWindowPeer>(); });
  EXPECT_FALSE(window->buildWindow(&layout, 0, 0, 0, 0));
  // Without a peer the window operations send nothing.
  script.calls.clear();
  window->dwShow();
  window->dwClose();
  window->setWindowSize(1, 1, true);
  window->updateFocus(1);
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(WindowTest, ShowingAndClosing) {
  build();
  window->dwShow();
  window->dwClose();
  EXPECT_EQ(script.calls, (Calls{"showWindow modal", "saveValues 700", "hideWindow",
                                 "saveValues 700"}));
  script.calls.clear();
  window->setType(0);
  window->dwShow();
  window->setWindowSize(300, 200, false);
  window->setWindowSize(-5, 10, true);
  EXPECT_EQ(script.calls,
            (Calls{"showWindow", "setWindowSize 300,200", "setRelativeWindowSize -5,10"}));
}

TEST_F(WindowTest, PerObjectOperationsSendOnlyChanges) {
  build();
  window->enableLayoutObject(8);  // already enabled
  window->disableLayoutObject(8);
  window->disableLayoutObject(8);
  window->enableLayoutObject(8);
  window->updateLabelText(5, uc(u"plain"));  // the same text
  window->updateLabelText(5, uc(u"new"));
  window->updateLabelText(1, uc(u"not a label"));
  window->updateButtonLabel(3, uc(u"S2"));
  window->updateButtonLabel(99, uc(u"no object"));
  window->updateFocus(6);
  EXPECT_EQ(script.calls, (Calls{"disable 8", "enable 8", "updateLabelText 5",
                                 "updateButtonLabel 3", "focus 6"}));
  EXPECT_EQ(show(object(5)->text()), "new");
  EXPECT_EQ(show(object(3)->text()), "S2");
  EXPECT_EQ(show(object(1)->text()), "Close");
}

TEST_F(WindowTest, EditTexts) {
  build();
  window->updateEditText(7, uc(u"a\r\nb"));
  EXPECT_EQ(show(object(7)->items()), "[a][b]");
  window->updateEditText(6, uc(u"old"));  // always sent
  ucstring out = uc(u"untouched");
  window->copyEditText(7, &out);
  EXPECT_EQ(show(out), "a\\u000Db");
  window->copyEditText(6, &out);
  EXPECT_EQ(show(out), "c");
  window->copyEditText(6, nullptr);
  EXPECT_EQ(script.calls, (Calls{"updateEditText 7", "updateEditText 6", "copyEditText 7",
                                 "copyEditText 6", "copyEditText 6"}));
}

TEST_F(WindowTest, ValueReadsByType) {
  build();
  struct Case {
    int id;
    int read;
    int stored;
    const char* call;
  } const cases[] = {
      {8, 1, 1, "isCheckBoxChecked 8"},
      {9, 2, 2, "getRadioGroupValue 9"},
      {11, 1, 1, "isRadioButtonChecked 11"},
      {15, 2, 2, "getComboBoxValue 15"},
      {16, 2, 1, "getListBoxSelection from -1 16"},  // clamped to the two items
      {18, 2, 2, "getProgressBarValue 18"},
      {5, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    script.calls.clear();
    EXPECT_EQ(window->getLayoutObjectValue(c.id), c.read) << c.id;
    EXPECT_EQ(object(c.id)->value(), c.stored) << c.id;
    EXPECT_EQ(script.calls, c.call ? Calls{c.call} : Calls{}) << c.id;
  }
  EXPECT_EQ(window->getLayoutObjectValue(99), 0);
}

// Mend: a read that fails (or finds no peer) leaves the object as it is.
TEST_F(WindowTest, AFailedReadKeepsTheModel) {
  object(8)->setValue(1);
  object(9)->setValue(1);
  window->_setLayout(&layout);  // a layout, but no peer yet
  EXPECT_EQ(window->getLayoutObjectValue(8), 1);
  EXPECT_EQ(object(8)->value(), 1);
  build();
  script.readsFail = true;
  EXPECT_EQ(window->getLayoutObjectValue(8), 1);
  EXPECT_EQ(object(8)->value(), 1);
  EXPECT_EQ(window->getLayoutObjectValue(9), 1);
  EXPECT_EQ(object(9)->value(), 1);
}

TEST_F(WindowTest, Forwarders) {
  build();
  struct Case {
    const char* what;
    std::function<void()> act;
    Calls handlerCalls;
    std::function<void()> check;  // the object's change
    Calls peerCalls;
  };
  const Case cases[] = {
      {"window shown", [&] { window->windowShow(); }, {"windowShow"}, nullptr, {}},
      {"closing button", [&] { window->buttonClick(1); }, {"buttonClick 1 closes"}, nullptr,
       {"hideWindow", "saveValues 700"}},
      {"plain button", [&] { window->buttonClick(2); }, {"buttonClick 2 stays"}, nullptr, {}},
      {"small button", [&] { window->buttonClick(3); }, {"buttonClick 3 stays"}, nullptr, {}},
      {"a label is no button", [&] { window->buttonClick(5); }, {}, nullptr, {}},
      {"unknown id", [&] { window->buttonClick(99); }, {}, nullptr, {}},
      {"hyperlink", [&] { window->hyperlinkClick(4); }, {"hyperlinkClick 4 https://example.org/"},
       nullptr, {}},
      {"a plain label is no link", [&] { window->hyperlinkClick(5); }, {}, nullptr, {}},
      {"edit changed", [&] { window->editExit(6, uc(u"new")); }, {"editChange 6"},
       [&] { EXPECT_EQ(show(object(6)->text()), "new"); }, {}},
      {"edit unchanged", [&] { window->editExit(6, uc(u"new")); }, {}, nullptr, {}},
      {"lines to a single-line edit", [&] { window->editExit(6, ucstringlist{uc(u"z")}); }, {},
       [&] { EXPECT_EQ(show(object(6)->text()), "new"); }, {}},
      {"multi-line edit changed", [&] { window->editExit(7, ucstringlist{uc(u"x")}); },
       {"editChange 7"}, [&] { EXPECT_EQ(show(object(7)->items()), "[x]"); }, {}},
      {"multi-line edit unchanged", [&] { window->editExit(7, ucstringlist{uc(u"x")}); }, {},
       nullptr, {}},
      {"text to a multi-line edit", [&] { window->editExit(7, uc(u"q")); }, {}, nullptr, {}},
      {"contextual menu", [&] { window->contextualMenuClick(99, uc(u"n"), uc(u"v")); },
       {"contextualMenuClick 99 n=v"}, nullptr, {}},
      {"check box", [&] { window->checkBoxClick(8, true); }, {"checkBoxChange 8"},
       [&] { EXPECT_EQ(object(8)->value(), 1); }, {}},
      {"check box off", [&] { window->checkBoxClick(8, false); }, {"checkBoxChange 8"},
       [&] { EXPECT_EQ(object(8)->value(), 0); }, {}},
      {"radio group", [&] { window->radioGroupClick(9, 7); }, {"radioGroupChange 9"},
       [&] { EXPECT_EQ(object(9)->value(), 2); }, {}},
      {"radio button", [&] { window->radioButtonClick(12); }, {"radioControllerChange 10"},
       [&] { EXPECT_EQ(object(10)->value(), 1); }, {}},
      {"the chosen radio button", [&] { window->radioButtonClick(12); }, {}, nullptr, {}},
      {"a radio button its controller does not list", [&] { window->radioButtonClick(13); },
       {"radioControllerChange 10"}, [&] { EXPECT_EQ(object(10)->value(), 0); }, {}},
      {"an unlinked radio button", [&] { window->radioButtonClick(14); }, {}, nullptr, {}},
      {"combo box text", [&] { window->comboBoxChange(15, uc(u"green")); }, {"comboBoxChange 15"},
       [&] {
         EXPECT_EQ(object(15)->value(), 1);
         EXPECT_EQ(show(object(15)->text()), "green");
       },
       {}},
      {"the same combo box text", [&] { window->comboBoxChange(15, uc(u"green")); },
       {"comboBoxChange 15"}, nullptr, {}},
      {"combo box index", [&] { window->comboBoxChange(15, 2); }, {"comboBoxChange 15"},
       [&] { EXPECT_EQ(show(object(15)->text()), "Blue"); }, {}},
      {"combo box index beyond", [&] { window->comboBoxChange(15, 5); }, {"comboBoxChange 15"},
       [&] {
         EXPECT_EQ(object(15)->value(), 2);
         EXPECT_EQ(show(object(15)->text()), "Blue");
       },
       {}},
      {"combo box no choice", [&] { window->comboBoxChange(15, -1); }, {"comboBoxChange 15"},
       [&] {
         EXPECT_EQ(object(15)->value(), -1);
         EXPECT_EQ(show(object(15)->text()), "");
       },
       {}},
      {"list box", [&] { window->listBoxChange(16, 1, true); }, {"listBoxChange 16 1 +"}, nullptr,
       {}},
      {"list box double click", [&] { window->listBoxDoubleClick(16, 0, false); },
       {"listBoxDoubleClick 16 0"}, nullptr, {}},
      {"list box forwarder on a combo box", [&] { window->listBoxChange(15, 1, false); }, {},
       nullptr, {}},
      {"camera devices", [&] { window->cameraViewDevicesChanged(17); },
       {"cameraViewDevicesChanged 17"}, nullptr, {}},
      {"camera frame", [&] { window->cameraViewNewFrame(17, 4, 3, nullptr); },
       {"cameraViewNewFrame 17 4x3"}, nullptr, {}},
      {"close box", [&] { EXPECT_TRUE(window->windowCloseBoxClick()); }, {"windowCloseBoxClick"},
       nullptr, {}},
  };
  for (const Case& c : cases) {
    handler.calls.clear();
    handler.handlingSeen = false;
    script.calls.clear();
    c.act();
    EXPECT_EQ(handler.calls, c.handlerCalls) << c.what;
    EXPECT_EQ(handler.handlingSeen, !c.handlerCalls.empty()) << c.what;
    EXPECT_FALSE(window->handlingEvent()) << c.what;
    EXPECT_EQ(script.calls, c.peerCalls) << c.what;
    if (c.check) c.check();
  }
  ASSERT_EQ(sentAppleEventsForTesting().size(), 1u);  // the hyperlink opened its text
}

TEST_F(WindowTest, HandlersChangeThePresets) {
  build();
  handler.onClose = [](bool* close) { *close = false; };
  window->buttonClick(1);
  handler.onClose = [](bool* close) { *close = true; };
  window->buttonClick(2);
  EXPECT_EQ(script.calls, (Calls{"hideWindow", "saveValues 700"}));

  handler.onUrl = [](ucstring* url) { url->clear(); };
  window->hyperlinkClick(4);
  EXPECT_TRUE(sentAppleEventsForTesting().empty());

  handler.allow = false;
  EXPECT_FALSE(window->windowCloseBoxClick());
  window->setClosingWindow(true);
  handler.calls.clear();
  EXPECT_TRUE(window->windowCloseBoxClick());
  EXPECT_TRUE(handler.calls.empty());

  handler.onAccept = [](bool* accept) { *accept = false; };
  bool accept = true;
  window->editKeyPress(6, 'x', 0, &accept);
  EXPECT_FALSE(accept);
  accept = false;
  handler.onAccept = nullptr;
  window->comboBoxKeyPress(15, 'y', 0, &accept);  // the preset reaches the handler
  EXPECT_FALSE(accept);
  EXPECT_EQ(handler.calls.back(), "comboBoxKeyPress 15 121 0 refuse");
  window->editKeyPress(6, 'z', 0, nullptr);  // treated as accepted
  EXPECT_EQ(handler.calls.back(), "editKeyPress 6 122 0 accept");
  accept = false;
  window->editKeyPress(15, 'x', 0, &accept);  // not an edit: no call, the flag written back
  EXPECT_FALSE(accept);
}

TEST_F(WindowTest, WithoutAHandlerThePresetsStand) {
  window->setEventsHandler(nullptr);
  build();
  window->buttonClick(1);  // closes by its features
  EXPECT_EQ(script.calls, (Calls{"hideWindow", "saveValues 700"}));
  window->hyperlinkClick(4);  // the label's own text is opened
  EXPECT_EQ(sentAppleEventsForTesting().size(), 1u);
  EXPECT_TRUE(window->windowCloseBoxClick());
  bool accept = false;
  window->editKeyPress(6, 'x', 0, &accept);
  EXPECT_FALSE(accept);
  window->checkBoxClick(8, true);  // the object is still updated
  EXPECT_EQ(object(8)->value(), 1);
  window->listBoxChange(16, 0, false);
  window->cameraViewDevicesChanged(17);
  EXPECT_FALSE(window->handlingEvent());
}

TEST_F(WindowTest, WithoutALayoutTheObjectForwardersDoNothing) {
  handler.calls.clear();
  window->buttonClick(1);
  window->checkBoxClick(8, true);
  window->cameraViewNewFrame(17, 1, 1, nullptr);
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_EQ(object(8)->value(), 0);
  bool accept = false;
  window->editKeyPress(6, 'x', 0, &accept);
  EXPECT_FALSE(accept);
}

// A window with a box to collapse: a label, a box holding two buttons (one of them hidden by
// its owner), and the OK button.
class CollapseWindowTest : public FixedMetricsTest {
 protected:
  void SetUp() override {
    FixedMetricsTest::SetUp();
    const auto r = layout.setupLayout(1, true);
    layout.addLabel(r, 2, uc(u"Options"));
    box = layout.addVBox(r, 3);
    layout.addButton(box, 4, uc(u"Shown"));
    layout.addButton(box, 5, uc(u"Hidden"))->setVisible(false);
    ok = layout.addButton(r, 100, uc(u"OK"));
    ASSERT_TRUE(window.buildWindow(&layout, 0, 0, 0, 0));
    script.calls.clear();
  }
  FakePeerScript script;
  FakePeerFactory factory{&script};
  DWLayout layout;
  DWLayoutIterator box, ok;
  DynamicWindow window;
};

TEST_F(CollapseWindowTest, CollapsingHidesTheBoxContentsAndResizesWithoutAutoresizing) {
  const int height = layout.height();
  const int width = layout.width();
  // The box and the gap below it (52 + 20) leave; the widest remaining object is OK (68, the
  // box was 70).
  window.collapseBox(3);
  // The box has no border, so no control of its own: its contents are hidden.
  EXPECT_EQ(script.calls,
            (Calls{"hide 4", "hide 5", "autoresizing off", "positionLayoutObject 2",
                   "positionLayoutObject 100", "setRelativeWindowSize -2,-72", "autoresizing on"}));
  EXPECT_EQ(script.autoresizingAtResize, std::vector<bool>{false});
  EXPECT_EQ(layout.height(), height - 72);
  EXPECT_EQ(layout.width(), width - 2);
  EXPECT_EQ(ok->shownTop(), 14 + 16 + 20);

  script.calls.clear();
  window.expandBox(3);
  EXPECT_EQ(script.calls,
            (Calls{"autoresizing off", "positionLayoutObject 2", "positionLayoutObject 4",
                   "positionLayoutObject 5", "positionLayoutObject 3",
                   "positionLayoutObject 100", "setRelativeWindowSize 2,72", "autoresizing on",
                   "show 4", "hide 5"}));
  EXPECT_EQ(layout.height(), height);
  EXPECT_EQ(layout.width(), width);
  EXPECT_EQ(ok->shownTop(), ok->top());
}

TEST_F(CollapseWindowTest, ABorderedBoxHidesItsOwnControlFirstAndShowsItLast) {
  box->_setFeatures(DWLOBoxBordered);
  window.collapseBox(3);
  ASSERT_GE(script.calls.size(), 3u);
  EXPECT_EQ(script.calls[0], "hide 3");
  EXPECT_FALSE(box->visible());
  script.calls.clear();
  window.expandBox(3);
  EXPECT_EQ(script.calls.back(), "show 3");
  EXPECT_TRUE(box->visible());
}

TEST_F(CollapseWindowTest, ATabControlInsideHidesWithItsOwnControl) {
  const auto tabs = layout.addTabControl(box, 30);
  layout.addTab(tabs, 31, uc(u"Page"), true);
  window.collapseBox(3);
  EXPECT_EQ(std::vector<std::string>(script.calls.begin(), script.calls.begin() + 3),
            (Calls{"hide 4", "hide 5", "hide 30"}));
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "hide 31"), 0);
}

TEST_F(CollapseWindowTest, OnlyBoxesInTheRightStateAndWithAPeer) {
  window.collapseBox(100);
  window.expandBox(3);
  EXPECT_TRUE(script.calls.empty());
  DynamicWindow unbuilt;
  layout.mutableLayout();  // the same layout, but no peer: nothing happens
  unbuilt.collapseBox(3);
  EXPECT_FALSE(box->collapsed());
}

// The controller's debug lines, in a machine of its own (the debug log lives in its home),
// read from the log's system-log copy as "File: message". Every situation starts from no
// registry of peers; the registry of the other tests is put back afterwards.
class ControllerMessagesTest : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    setDWTextMeasurer(std::make_shared<DWFixedTextMeasurer>(7, 16));
    saved_ = std::exchange(DWCocoaWindows, nullptr);
    const auto root = layout.setupLayout(1, true);
    layout.addButton(root, 2, uc(u"OK"));
  }
  void TearDown() override {
    stopDebug();
    setUseSystemLog(false);
    setDebugLogFolderName(uc(u""));
    cleanupDebugVarsCache();
    destroyDebugLock();
    setSystemLogCaptureForTesting(false);
    dropRegistry();
    DWCocoaWindows = saved_;
    setDWWindowPeerFactory(nullptr);
    setDWTextMeasurer(nullptr);
    FileRefMachine::TearDown();
  }
  static void dropRegistry() {
    delete DWCocoaWindows;
    DWCocoaWindows = nullptr;
  }
  // Debug mode as asked, with an empty record of lines.
  static void startDebug(bool on) {
    setSystemLogCaptureForTesting(true);
    setUseSystemLog(true);
    setDebugMode(on ? DebugModeTypeOn : DebugModeTypeOff, uc(u"Ryx Tavrel"), uc(u"1.0"), uc(u"1.0"));
    setSystemLogCaptureForTesting(true);
  }
  static void stopDebug() { setDebugMode(DebugModeTypeOff, uc(u""), uc(u""), uc(u"")); }
  // The recorded lines without their line numbers.
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const auto& m : capturedSystemLogForTesting()) {
      const auto file = m.text.find(": ");
      const auto number = m.text.find(": ", file + 2);
      out.push_back(m.text.substr(0, file) + ": " + m.text.substr(number + 2));
    }
    return out;
  }

  FakePeerScript script;
  DWLayout layout;
  DWCocoaWindowsMap* saved_ = nullptr;
};

TEST_F(ControllerMessagesTest, EachSituationWritesItsLineOnlyInDebugMode) {
  enum Situation { NoRegistry, NoPeer, Built, PeerNotMade };
  struct Row {
    const char* what;
    Situation situation;
    std::function<void(DynamicWindow&, DWLayout&)> act;
    std::vector<std::string> expected;
  };
  const std::string noRegistry = "DW_Window_Mac: DWCocoaWindows has not been allocated.";
  const std::string noPeer = "DW_Window_Mac: Cocoa Window is not allocated.";
  const Row rows[] = {
      {"show before any window was built", NoRegistry, [](auto& w, auto&) { w.dwShow(); }, {noRegistry}},
      {"close before any window was built", NoRegistry, [](auto& w, auto&) { w.dwClose(); }, {noRegistry}},
      {"resize before any window was built", NoRegistry,
       [](auto& w, auto&) { w.setWindowSize(1, 1, true); }, {noRegistry}},
      {"destroy before any window was built", NoRegistry, [](auto& w, auto&) { w.destroyWindow(); },
       {noRegistry}},
      {"no registry to be had", NoRegistry,
       [](auto& w, auto& l) {
         DWWindowInternal::failNextRegistryAllocation();
         w.buildWindow(&l, 0, 0, 0, 0);
       },
       {"DW_Window_Mac: Could not allocate memory for DWCocoaWindows."}},
      {"a build without a layout", NoRegistry, [](auto& w, auto&) { w.buildWindow(nullptr, 0, 0, 0, 0); },
       {"DW_Window_Mac: buildWindow called with a NULL layout."}},
      {"show of a window never built", NoPeer, [](auto& w, auto&) { w.dwShow(); }, {noPeer}},
      {"position of a window never built", NoPeer,
       [](auto& w, auto& l) { w.positionLayoutObject(l.mutableLayout().begin()); }, {noPeer}},
      {"a second build", Built, [](auto& w, auto& l) { w.buildWindow(&l, 0, 0, 0, 0); },
       {"DW_Window_Mac: buildWindow called, but cocoaWindow is not nil ... already built??"}},
      {"show of a built window", Built, [](auto& w, auto&) { w.dwShow(); }, {}},
      {"no peer to be made", NoRegistry,
       [](auto& w, auto& l) {
         setDWWindowPeerFactory([](DynamicWindow*) { return std::unique_ptr<DWWindowPeer>(); });
         w.buildWindow(&l, 0, 0, 0, 0);
       },
       {"DW_Window_Mac: Could not allocate memory for new Cocoa Window"}},
      {"a value read after a failed build", PeerNotMade, [](auto& w, auto&) { w.getLayoutObjectValue(2); },
       {noPeer}},
      {"disabling after a failed build", PeerNotMade, [](auto& w, auto&) { w.disableLayoutObject(2); },
       {noPeer}},
      {"focus after a failed build", PeerNotMade, [](auto& w, auto&) { w.updateFocus(2); }, {noPeer}},
      {"an unknown id after a failed build", PeerNotMade, [](auto& w, auto&) { w.updateFocus(99); }, {}},
      {"the resize hooks without a peer", NoRegistry,
       [](auto& w, auto&) {
         w.resizePrepare();
         w.resizeComplete();
       },
       {}},
      {"a forwarder without a peer", PeerNotMade, [](auto& w, auto&) { w.buttonClick(2); }, {}},
      {"the base handler's frame", NoRegistry,
       [](auto&, auto&) {
         DWEvents base;
         base.cameraViewNewFrame(1, 2, 2, nullptr);
       },
       {"DW_Window: base handler called"}},
  };
  for (bool debug : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (debug ? "" : ", debug mode off"));
      dropRegistry();
      FakePeerFactory factory(&script);
      auto window = std::make_unique<DynamicWindow>();
      if (row.situation == NoPeer) DWCocoaWindows = new DWCocoaWindowsMap;
      if (row.situation == Built) { ASSERT_TRUE(window->buildWindow(&layout, 0, 0, 0, 0)); }
      if (row.situation == PeerNotMade) {
        setDWWindowPeerFactory([](DynamicWindow*) { return std::unique_ptr<DWWindowPeer>(); });
        ASSERT_FALSE(window->buildWindow(&layout, 0, 0, 0, 0));
        bool found = false;
        layout.findLayoutObjectWithID(2, &found)->setEnabled(true);  // a row may have disabled it
      }
      startDebug(debug);
      row.act(*window, layout);
      EXPECT_EQ(lines(), debug ? row.expected : std::vector<std::string>{});
      stopDebug();
      window.reset();
    }
  }
}

TEST_F(ControllerMessagesTest, ARegistryThatCannotBeMadeFailsTheBuildUntilItCanBe) {
  FakePeerFactory factory(&script);
  DynamicWindow window;
  DWWindowInternal::failNextRegistryAllocation();
  EXPECT_FALSE(window.buildWindow(&layout, 0, 0, 0, 0));
  EXPECT_EQ(DWCocoaWindows, nullptr);
  EXPECT_EQ(window.layout(), nullptr);  // it failed before the layout was taken
  EXPECT_EQ(script.peersMade, 0);
  EXPECT_TRUE(window.buildWindow(&layout, 0, 0, 0, 0));
  ASSERT_NE(DWCocoaWindows, nullptr);
  EXPECT_EQ(DWCocoaWindows->size(), 1u);
}

}  // namespace

// Built windows driven by a scripted user: events reaching the handler in order, window
// operations, per-control operations, combo and list boxes, quick menus, and the mended faults.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appkit/UIScript.h"
#include "cocoa_support.h"
#include "core/text/StringList.h"
#include "mac/SystemInfo.h"

using namespace appkit;

namespace {

std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }

// Writes every event it hears as one line, and every question about a key in `keys`; a
// button's click closes when `closeOn` names it, and the keys in `refuse` are refused.
struct Recorder : DWEvents {
  std::vector<std::string> lines;
  std::vector<std::string> keys;
  DynamicWindow* controller = nullptr;
  int closeOn = 0;
  std::vector<unsigned short> refuse;

  int valueOf(int id) const {
    bool found = false;
    auto it = controller->layout()->findLayoutObjectWithID(id, &found);
    return found ? it->value() : -99;
  }
  void windowShow() override { lines.push_back("windowShow"); }
  void windowCloseBoxClick(bool*) override { lines.push_back("closeBox"); }
  void contextualMenuClick(int id, const ucstring name, const ucstring value) override {
    lines.push_back("menu " + std::to_string(id) + " " + utf8(name) + "=" + utf8(value));
  }
  void radioControllerChange(int id) override { lines.push_back("radioController " + std::to_string(id)); }
  void buttonClick(int id, bool* close) override {
    lines.push_back("buttonClick " + std::to_string(id));
    if (id == closeOn) *close = true;
  }
  void hyperlinkClick(int id, ucstring* url) override {
    lines.push_back("hyperlink " + std::to_string(id) + " " + utf8(*url));
  }
  void editChange(int id) override { lines.push_back("editChange " + std::to_string(id)); }
  void editKeyPress(int id, unsigned short c, short modifiers, bool* accept) override {
    keys.push_back("key " + std::to_string(id) + " " + std::to_string(c) + " " + std::to_string(modifiers));
    for (unsigned short r : refuse)
      if (c == r) *accept = false;
  }
  void checkBoxChange(int id) override {
    lines.push_back("checkBox " + std::to_string(id) + " " + std::to_string(valueOf(id)));
  }
  void radioGroupChange(int id) override {
    lines.push_back("radioGroup " + std::to_string(id) + " " + std::to_string(valueOf(id)));
  }
  void comboBoxChange(int id) override {
    bool found = false;
    auto it = controller->layout()->findLayoutObjectWithID(id, &found);
    lines.push_back("combo " + std::to_string(id) + " " + utf8(it->text()) + " " + std::to_string(it->value()));
  }
  void listBoxChange(int id, int row, bool multiple) override {
    lines.push_back("list " + std::to_string(id) + " " + std::to_string(row) + (multiple ? " multiple" : ""));
  }
  void listBoxDoubleClick(int id, int row, bool multiple) override {
    lines.push_back("double " + std::to_string(id) + " " + std::to_string(row) + (multiple ? " multiple" : ""));
  }
};

class WindowRunTest : public CocoaPeerTest {
 protected:
  void TearDown() override {
    Application::shared().setUIScript(nullptr);
    CocoaPeerTest::TearDown();
  }
  // Builds the last layout as a window of `type` with the recorder as handler.
  DynamicCocoaWindow_Ryx_Tavrel* start(int type = 1) {
    auto* peer = build(type);
    if (!peer) return nullptr;
    lastController()->setEventsHandler(&recorder);
    recorder.controller = lastController();
    return peer;
  }
  // Shows the window modally under the script; the run must end by the script's own steps.
  void runModally() {
    Application::shared().setUIScript(&user);
    lastController()->dwShow();
  }
  DWLayoutIterator object(int id) {
    bool found = false;
    auto it = layouts_.back()->findLayoutObjectWithID(id, &found);
    EXPECT_TRUE(found) << id;
    return it;
  }
  template <class T>
  T* controlOf(DynamicCocoaWindow_Ryx_Tavrel* peer, long key) {
    return dynamic_cast<T*>(peer->control(key));
  }

  Recorder recorder;
  UIScript user;
};

TEST_F(WindowRunTest, AnEditedFieldReportsItsChangeBeforeTheButtonsClick) {
  newLayout();
  add(DWLOTypeEdit, 10);
  add(DWLOTypeButton, 20, u"OK"_uc, DWLOButtonDefault | DWLOButtonCloses);
  ASSERT_NE(start(), nullptr);
  user.type(10, u"Alice").click(u"OK");
  runModally();
  EXPECT_EQ(user.error(), "");
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"windowShow", "editChange 10", "buttonClick 20"}));
  EXPECT_EQ(utf8(object(10)->text()), "Alice");
  // Return presses the default button the same way.
  recorder.lines.clear();
  user.type(10, u"Bob").pressReturn();
  runModally();
  EXPECT_EQ(user.error(), "");
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"windowShow", "editChange 10", "buttonClick 20"}));
}

TEST_F(WindowRunTest, ClicksOnCheckBoxesRadioCellsAndLinksReachTheHandler) {
  newLayout();
  add(DWLOTypeCheckBox, 80, u"Remember"_uc);
  add(DWLOTypeRadioGroup, 90, u"Size"_uc, 0, {u"Small"_uc, u"Medium"_uc, u"Large"_uc}, -1);
  add(DWLOTypeLabel, 70, u"https://www.ryx-tavrel.example/help"_uc, DWLOLabelHyperlink);
  add(DWLOTypeLabel, 71, u"Plain text"_uc);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  peer->showWindow(false);
  recorder.lines.clear();
  clearSentAppleEventsForTesting();
  ASSERT_TRUE(user.click(u"Remember").click(u"Large").click(u"Small").click(u"Small").click(u"Remember")
                  .click(u"Plain text").click(u"https://www.ryx-tavrel.example/help").performAll())
      << user.error();
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"checkBox 80 1", "radioGroup 90 2", "radioGroup 90 0",
                                                      "radioGroup 90 0", "checkBox 80 0",
                                                      "hyperlink 70 https://www.ryx-tavrel.example/help"}));
  // The link's address went to the browser.
  const std::vector<SentAppleEvent> sent = sentAppleEventsForTesting();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].parameters.size(), 1u);
  EXPECT_EQ(sent[0].parameters[0].data, "https://www.ryx-tavrel.example/help");
}

TEST_F(WindowRunTest, AMultiLineEditAsksBeforeEachChangeAndReportsItsLinesWhenLeft) {
  struct Case {
    const char* name;
    std::vector<unsigned short> refuse;
    const char16_t* shown;  // the text view's text when OK is clicked
    ucstringlist lines;     // the object's lines afterwards
    std::vector<std::string> events;
  } cases[] = {
      {"accepted", {}, u"abc\ne", {u"abc"_uc, u"e"_uc},
       {"windowShow", "editChange 12", "buttonClick 20"}},
      // The handler is asked about a space whatever the change: refusing it refuses them all.
      {"refused", {0x20}, u"a", {u"a"_uc}, {"windowShow", "buttonClick 20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newLayout();
    add(DWLOTypeEdit, 12, {}, DWLOEditMultiLine, {u"a"_uc});
    add(DWLOTypeButton, 20, u"OK"_uc, DWLOButtonDefault | DWLOButtonCloses);
    auto* peer = start();
    ASSERT_NE(peer, nullptr);
    recorder.lines.clear();
    recorder.keys.clear();
    recorder.refuse = c.refuse;
    String shown;
    // Return and Delete are changes of the text as well: six in all.
    user.clear();
    user.type(12, u"bc").pressReturn().type(u"d").pressDelete().type(u"e")
        .call("look", [&](Window*) { shown = controlOf<TextView>(peer, 12)->string(); })
        .click(u"OK");
    runModally();
    EXPECT_EQ(user.error(), "");
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(object(12)->items(), c.lines);
    EXPECT_EQ(recorder.lines, c.events);
    EXPECT_EQ(recorder.keys, std::vector<std::string>(6, "key 12 32 0"));
  }
}

TEST_F(WindowRunTest, ShowingAndHidingRunsAndEndsTheModalLoop) {
  newLayout();
  add(DWLOTypeButton, 20, u"OK"_uc, DWLOButtonCloses);
  auto* peer = start();
  ASSERT_NE(peer, nullptr);
  bool modalDuringRun = false;
  user.call("look", [&](Window*) { modalDuringRun = peer->isRunningModal() && peer->windowShown(); }).click(u"OK");
  runModally();
  EXPECT_EQ(user.error(), "");
  EXPECT_TRUE(modalDuringRun);
  EXPECT_FALSE(peer->isRunningModal());
  EXPECT_FALSE(peer->windowShown());
  EXPECT_TRUE(peer->windowClosing());
  EXPECT_FALSE(peer->window()->isVisible());
  // Not modal: returns at once, shown and key.
  peer->showWindow(false);
  EXPECT_FALSE(peer->isRunningModal());
  EXPECT_TRUE(peer->window()->isKeyWindow());
  EXPECT_TRUE(peer->windowShown());
  peer->hideWindow();
  EXPECT_FALSE(peer->window()->isVisible());
}

TEST_F(WindowRunTest, TheCloseBoxEndsAModalRun) {
  newLayout();
  add(DWLOTypeButton, 20, u"OK"_uc);
  auto* peer = start(1);
  ASSERT_NE(peer, nullptr);
  peer->window()->standardWindowButton(kWindowCloseButton)->setEnabled(true);
  user.clickCloseBox();
  runModally();
  EXPECT_EQ(user.error(), "the script ran out while the window \"\" was still running modally (after step 1)")
      << "a window without the close-box feature ignores the click";
  user.clear();
  windows_.clear();
  newLayout();
  add(DWLOTypeButton, 20, u"OK"_uc);
  auto window = std::make_unique<DynamicWindow>();
  window->setType(1);
  window->setFeatures(1);
  ASSERT_TRUE(window->buildWindow(layouts_.back().get(), 0, 0, 0, 0));
  window->setEventsHandler(&recorder);
  windows_.push_back(std::move(window));
  user.clickCloseBox();
  runModally();
  EXPECT_EQ(user.error(), "");
  EXPECT_EQ(recorder.lines.back(), "closeBox");
}

TEST_F(WindowRunTest, ModalSessionsBeginOnceAndEndWithoutReusingTheSession) {
  newLayout();
  add(DWLOTypeButton, 20, u"OK"_uc);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  peer->endModalSession();  // none open: only the flag
  EXPECT_FALSE(peer->isRunningModalSession());
  peer->beginModalSession();
  ModalSession* session = peer->modalSession();
  ASSERT_NE(session, nullptr);
  peer->beginModalSession();
  EXPECT_EQ(peer->modalSession(), session) << "no second session";
  Application::shared().setUIScript(&user);
  user.call("one turn", [](Window*) {});
  peer->runModalSession();
  EXPECT_EQ(user.performed(), 1);
  peer->hideWindow();
  EXPECT_FALSE(peer->isRunningModalSession());
  EXPECT_EQ(peer->modalSession(), nullptr);
  peer->runModalSession();
  peer->endModalSession();
  EXPECT_EQ(Application::shared().modalWindow(), nullptr);
  // Not while a modal loop runs.
  peer->setIsRunningModal(true);
  peer->beginModalSession();
  EXPECT_FALSE(peer->isRunningModalSession());
  peer->setIsRunningModal(false);
}

TEST_F(WindowRunTest, PlacementAndSizeOnTheDefaultScreen) {
  DWLayout& layout = newLayout();
  add(DWLOTypeButton, 20, u"OK"_uc);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  Window* w = peer->window();
  w->setFrame({0, 0, 400, 300});
  struct Case {
    long left, top, wantLeft, wantTop;
  } cases[] = {{-1, -1, 520, 300}, {1300, -1, 1040, 300}, {-1, 10, 520, 22}, {100, 800, 100, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
    peer->setWindowPosition(c.left, c.top);
    EXPECT_EQ(peer->getWindowPositionLeft(), c.wantLeft);
    EXPECT_EQ(peer->getWindowPositionTop(), c.wantTop);
    EXPECT_EQ(w->frame().y + w->frame().height, 900 - c.wantTop);
  }
  // A probe point on no screen works with a screen of zeros: the corner goes to (0, 0).
  peer->setWindowPosition(5000, 100);
  EXPECT_EQ(w->frame().x, 0);
  EXPECT_EQ(w->frame().y + w->frame().height, 0);
  EXPECT_EQ(peer->getWindowWidth(), 400);
  EXPECT_EQ(peer->getWindowHeight(), 300);

  const Rect before = w->contentRect();
  const double top = w->frame().y + w->frame().height;
  peer->setWindowSize(0, 250);
  EXPECT_EQ(w->contentRect().size(), (Size{before.width, 250}));
  EXPECT_EQ(w->frame().y + w->frame().height, top);
  EXPECT_EQ(w->contentMinSize(), (Size{before.width, 250}));
  EXPECT_EQ(w->contentMaxSize(), (Size{before.width, 250})) << "not resizable: fixed";
  peer->setRelativeWindowSize(0, -40);
  EXPECT_EQ(w->contentRect().height, 210);
  EXPECT_EQ(w->frame().y + w->frame().height, top);
  layout.setResizableDown(true);
  peer->setWindowSize(300, 0);
  EXPECT_EQ(w->contentMaxSize(), (Size{300, 2000}));
  peer->setWindowTitle(u"New");
  EXPECT_EQ(w->title(), u"New");
}

TEST_F(WindowRunTest, ControlsFollowTheirMasksWhenTheWindowGrowsUnlessAutoresizingIsOff) {
  DWLayout& layout = newLayout();
  DWLayoutIterator edit = add(DWLOTypeEdit, 10);
  DWLayoutIterator ok = add(DWLOTypeButton, 20, u"OK"_uc);
  layout.setResizableRight(true);
  layout.setResizableDown(true);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  // The layout settles its own flags while it lays out; the masks follow these.
  edit->setExpandableRight(true);
  edit->setExpandableDown(false), edit->setMoveableDown(false), edit->setMoveableRight(false);
  ok->setExpandableRight(false), ok->setExpandableDown(false);
  ok->setMoveableRight(true);
  ok->setMoveableDown(true);
  peer->setResizingMask(root());
  auto* field = controlOf<TextField>(peer, 10);
  auto* button = controlOf<Button>(peer, 20);
  EXPECT_EQ(field->autoresizingMask(), unsigned(kViewWidthSizable | kViewMaxYMargin));
  EXPECT_EQ(button->autoresizingMask(), unsigned(kViewMinXMargin | kViewMinYMargin));
  const Rect f = field->frame(), b = button->frame();
  peer->setRelativeWindowSize(50, 30);
  EXPECT_EQ(field->frame(), (Rect{f.x, f.y, f.width + 50, f.height}));
  EXPECT_EQ(button->frame(), (Rect{b.x + 50, b.y + 30, b.width, b.height}));
  peer->setAutoresizesControls(false);
  peer->setRelativeWindowSize(-50, -30);
  EXPECT_EQ(button->frame(), (Rect{b.x + 50, b.y + 30, b.width, b.height}));
  peer->setAutoresizesControls(true);
}

TEST_F(WindowRunTest, ARadioControllerKeepsItsButtonsExclusive) {
  newLayout();
  add(DWLOTypeRadioButton, 11, u"A"_uc)->setAssociateID(30);
  add(DWLOTypeRadioButton, 12, u"B"_uc)->setAssociateID(30);
  add(DWLOTypeRadioController, 30, {}, 0, {u"11"_uc, u"12"_uc}, 0);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  peer->showWindow(false);
  ASSERT_TRUE(user.click(u"B").performAll()) << user.error();
  EXPECT_EQ(controlOf<Button>(peer, 11)->state(), kOffState);
  EXPECT_EQ(controlOf<Button>(peer, 12)->state(), kOnState);
  EXPECT_EQ(object(30)->value(), 1);
  EXPECT_EQ(recorder.lines.back(), "radioController 30");
  object(30)->_setValue(-1);
  peer->setRadioButtons(object(30));
  EXPECT_EQ(controlOf<Button>(peer, 12)->state(), kOffState);
}

TEST_F(WindowRunTest, TabAndShiftTabWithAndWithoutTheTypesTabFlag) {
  newLayout();
  add(DWLOTypeEdit, 10);
  add(DWLOTypeEdit, 11, {}, DWLOEditTypesTab);
  add(DWLOTypeEdit, 12, {}, DWLOEditMultiLine);
  add(DWLOTypeEdit, 13, {}, DWLOEditMultiLine | DWLOEditTypesTab);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  peer->showWindow(false);
  Window* w = peer->window();
  auto focusIs = [&](long key) {
    return [=](Window* window) {
      if (window->firstResponder() != dynamic_cast<DynamicCocoaWindow_Ryx_Tavrel*>(peer)->control(key))
        throw std::runtime_error("the focus is not on #" + std::to_string(key));
    };
  };
  user.click(10).pressTab().call("on 11", focusIs(11))   // plain field: Tab moves on
      .pressTab().pressShiftTab().call("still 11", focusIs(11))  // 0x10: a tab typed, Shift-Tab ignored
      .click(12).pressTab().call("on 13", focusIs(13))    // multi-line without 0x10 moves on
      .pressTab().call("still 13", focusIs(13))            // with 0x10 the text view types it
      .pressShiftTab().call("still 13", focusIs(13))
      .click(12).pressShiftTab().call("back on 11", focusIs(11));
  ASSERT_TRUE(user.performAll(w)) << user.error();
  EXPECT_EQ(controlOf<TextField>(peer, 11)->stringValue(), u"\t");
  EXPECT_EQ(controlOf<TextView>(peer, 13)->string(), u"\t");
  EXPECT_EQ(controlOf<TextView>(peer, 12)->string(), u"");
}

class ComboTest : public WindowRunTest {
 protected:
  DynamicCocoaWindow_Ryx_Tavrel* startCombo(short features, const ucstringlist& items, const ucstring& text = {}) {
    newLayout();
    add(DWLOTypeEdit, 10);
    add(DWLOTypeComboBox, 40, text, features, items, -1);
    auto* peer = start(0);
    if (peer) peer->showWindow(false);
    recorder.lines.clear();
    return peer;
  }
  const ucstringlist fruit{u"Apple"_uc, u"Apricot"_uc, u"Banana"_uc};
};

TEST_F(ComboTest, ARestrictedCompletingBoxFallsBackToTheFirstItemUnlessSomeButNotAllMatch) {
  const short restricted = DWLOComboEditable | DWLOComboAutoComplete | DWLOComboRestricted;
  struct Case {
    const char16_t* typed;
    const char16_t* after;
  } cases[] = {{u"ap", u"ap"}, {u"xyz", u"Apple"}, {u"", u"Apple"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    windows_.clear();
    auto* peer = startCombo(restricted, fruit);
    ASSERT_NE(peer, nullptr);
    auto* combo = controlOf<ComboBox>(peer, 40);
    combo->setCompletes(false);  // the text as typed, for the table
    combo->setStringValue(u"");
    user.clear();
    user.click(40);
    if (*c.typed) user.type(c.typed);
    user.pressReturn();
    ASSERT_TRUE(user.performAll()) << user.error();
    EXPECT_EQ(combo->stringValue(), c.after);
    EXPECT_EQ(recorder.lines.back(), "combo 40 " + std::string(c.after, c.after + std::char_traits<char16_t>::length(c.after)) +
                                         (std::u16string(c.after) == u"Apple" ? " 0" : " -1"));
  }
}

TEST_F(ComboTest, ARestrictedCompletingBoxWithoutItemsLeavesTheTextOnReturnAndTab) {
  auto* peer = startCombo(DWLOComboEditable | DWLOComboAutoComplete | DWLOComboRestricted, {});
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(user.type(40, u"free").pressReturn().pressTab().performAll()) << user.error();
  EXPECT_EQ(controlOf<ComboBox>(peer, 40)->stringValue(), u"free");
  EXPECT_EQ(utf8(object(40)->text()), "free");
}

TEST_F(ComboTest, TypingCompletesAndNarrowsTheList) {
  auto* peer = startCombo(DWLOComboEditable | DWLOComboAutoComplete, fruit);
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(user.type(40, u"ba").performAll()) << user.error();
  auto* combo = controlOf<ComboBox>(peer, 40);
  EXPECT_EQ(combo->stringValue(), u"Banana");
  EXPECT_EQ(combo->selectedRange(), (Range{2, 4}));
  EXPECT_EQ(combo->listItems(), (std::vector<String>{u"Banana"}));
  EXPECT_EQ(peer->comboBoxIndexOfItemWithStringValue(combo, u"Banana"), 0);
  EXPECT_EQ(peer->comboBoxIndexOfItemWithStringValue(combo, u"Apple"), -1);
}

TEST_F(ComboTest, AnEntryChosenInANarrowedOrSortedListReportsThatEntry) {
  // Narrowed: "an" leaves Banana alone in the list, at index 0.
  auto* peer = startCombo(DWLOComboEditable | DWLOComboAutoComplete, fruit);
  ASSERT_NE(peer, nullptr);
  auto* combo = controlOf<ComboBox>(peer, 40);
  combo->setCompletes(false);
  ASSERT_TRUE(user.type(40, u"an").pickComboEntry(40, u"Banana").performAll()) << user.error();
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"combo 40 Banana 2", "combo 40 Banana 2"}));
  // Sorted: the list shows b, c, a's order while the items keep theirs.
  windows_.clear();
  recorder.lines.clear();
  user.clear();
  peer = startCombo(DWLOComboEditable | DWLOComboSorted, {u"cherry"_uc, u"apple"_uc, u"banana"_uc});
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(user.pickComboEntry(40, u"apple").performAll()) << user.error();
  EXPECT_EQ(recorder.lines.front(), "combo 40 apple 1");
}

TEST_F(ComboTest, PopUpChoicesAndComboListOperations) {
  auto* peer = startCombo(0, {u"a"_uc, u"b"_uc, u"c"_uc});
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(user.pickComboEntry(40, u"c").performAll()) << user.error();
  EXPECT_EQ(recorder.lines.back(), "combo 40 c 2");
  auto* popUp = controlOf<PopUpButton>(peer, 40);
  DWLayoutIterator o = object(40);
  // Out-of-range selections and removals are ignored.
  for (int value : {3, -2, 99}) {
    o->_setValue(value);
    peer->updateComboBoxSelection(o);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
  }
  for (long index : {-1L, 3L}) {
    peer->removeItemFromComboBox(index, o);
    EXPECT_EQ(popUp->numberOfItems(), 3);
  }
  o->_setValue(-1);
  peer->updateComboBoxSelection(o);
  peer->getComboBoxValue(o);
  EXPECT_EQ(o->value(), -1);
  EXPECT_EQ(utf8(o->text()), "");
  peer->addTextToComboBox(u"d", o);
  peer->removeItemFromComboBox(0, o);
  EXPECT_EQ(popUp->itemTitles(), (std::vector<String>{u"b", u"c", u"d"}));
  peer->clearComboBox(o);
  EXPECT_EQ(popUp->numberOfItems(), 0);
  EXPECT_EQ(o->items().size(), 3u) << "the object's items stay";
}

TEST_F(ComboTest, EditableComboListOperations) {
  auto* peer = startCombo(DWLOComboEditable, {u"Alpha"_uc, u"Beta"_uc});
  ASSERT_NE(peer, nullptr);
  auto* combo = controlOf<ComboBox>(peer, 40);
  DWLayoutIterator o = object(40);
  combo->setStringValue(u"beta");
  peer->getComboBoxValue(o);
  EXPECT_EQ(utf8(o->text()), "beta");
  EXPECT_EQ(o->value(), 1);
  combo->setStringValue(u"Gamma");
  peer->getComboBoxValue(o);
  EXPECT_EQ(o->value(), -1);
  o->mutableText().clear();
  o->_setValue(5);
  peer->updateComboBoxSelection(o);
  EXPECT_EQ(combo->stringValue(), u"Gamma");
  peer->addTextToComboBox(u"Delta", o);
  EXPECT_EQ(combo->listItems().back(), u"Delta");
  EXPECT_EQ(o->items().size(), 2u);
  for (long index : {-1L, 3L}) peer->removeItemFromComboBox(index, o);
  EXPECT_EQ(combo->listItems().size(), 3u);
  peer->removeItemFromComboBox(0, o);
  EXPECT_EQ(combo->listItems(), (std::vector<String>{u"Beta", u"Delta"}));
  peer->addItemsToComboBox({u"X"_uc, u"Y"_uc}, o);
  EXPECT_EQ(combo->listItems().size(), 4u);
  peer->clearComboBox(o);
  EXPECT_EQ(combo->stringValue(), u"");
  EXPECT_TRUE(combo->listItems().empty());
}

class ListTest : public WindowRunTest {
 protected:
  DynamicCocoaWindow_Ryx_Tavrel* startList(short features) {
    newLayout();
    add(DWLOTypeListBox, 50, {}, features, {u"a"_uc, u"b"_uc, u"c"_uc, u"d"_uc, u"e"_uc});
    auto* peer = start(0);
    if (peer) peer->showWindow(false);
    recorder.lines.clear();
    return peer;
  }
};

TEST_F(ListTest, ClicksMultipleSelectionsAndDoubleClicksReachTheHandler) {
  auto* peer = startList(0x01);
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(user.selectRows(50, {3}).selectRows(50, {1, 4}).doubleClickRow(50, 2).performAll()) << user.error();
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"list 50 3", "list 50 1 multiple", "list 50 2", "double 50 2"}));
  EXPECT_EQ(lastController()->getLayoutObjectValue(50), 2);
}

TEST_F(ListTest, TheSelectionWalkAndTheRemovalOfSelectedRows) {
  auto* peer = startList(0x01);
  ASSERT_NE(peer, nullptr);
  auto* table = controlOf<TableView>(peer, 50);
  DWLayoutIterator o = object(50);
  table->selectRows({0, 3, 4});
  std::vector<long> walk;
  for (long row = peer->getListBoxSelection(o, -1L); row != -1; row = peer->getListBoxSelection(o, row)) walk.push_back(row);
  EXPECT_EQ(walk, (std::vector<long>{0, 3, 4}));
  EXPECT_EQ(peer->getListBoxSelectedItemCount(o), 3);
  EXPECT_EQ(peer->getListBoxSelectedItems(o), (ucstringlist{u"a"_uc, u"d"_uc, u"e"_uc}));
  peer->removeSelectedItemsFromListBox(o);
  EXPECT_EQ(o->items(), (ucstringlist{u"b"_uc, u"c"_uc}));
  EXPECT_EQ(table->numberOfRows(), 2);
  EXPECT_EQ(table->selectedRows(), (std::vector<long>{0})) << "rows that remain stay selected";
  // Rows that do not exist are not selected; -1 clears.
  o->_setValue(1);
  peer->setListBoxSelection(o);
  for (int value : {2, 7}) {
    o->_setValue(value);
    peer->setListBoxSelection(o);
    EXPECT_EQ(table->selectedRows(), (std::vector<long>{1}));
  }
  o->_setValue(-1);
  peer->setListBoxSelection(o);
  EXPECT_TRUE(table->selectedRows().empty());
  EXPECT_EQ(peer->getListBoxSelection(o, -1L), -1);
  peer->removeSelectedItemsFromListBox(o);
  EXPECT_EQ(o->items().size(), 2u);
}

TEST_F(WindowRunTest, QuickMenuLinesAndTheirRecords) {
  newLayout();
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  struct Case {
    ucstringlist lines;
    std::string shape;
  } cases[] = {
      {{u"Format > Size > Large ; 18"_uc, u"Format > Size > Small ; 10"_uc, u"Format > Bold"_uc},
       "[Format[Size[Large=18,Small=10],Bold=]]"},
      {{u"Tags <1> > Bold"_uc}, "[Tags <1>[Bold=]]"},
      {{u"A -> B"_uc}, "[A -[B=]]"},
      {{u"> Name"_uc}, "[Name=]"},
      {{u"Name >"_uc}, "[Name[=]]"},
      {{u"Sub > -"_uc}, "[Sub[-]]"},
      {{u"Name;"_uc}, "[Name=]"},
      {{u"a;b;c"_uc}, "[a=b;c]"},
  };
  for (const Case& c : cases) {
    Menu* menu = make<Menu>(u"");
    peer->addMenuItems(c.lines, menu, 7, true);
    std::function<std::string(Menu*)> shape = [&](Menu* m) {
      std::string out = "[";
      for (MenuItem* item : m->items()) {
        if (out.size() > 1) out += ",";
        if (item->isSeparatorItem()) {
          out += "-";
          continue;
        }
        out += std::string(item->title().begin(), item->title().end());
        if (item->submenu()) {
          out += shape(item->submenu());
        } else {
          auto it = peer->menuItems().find(item->hash());
          out += it == peer->menuItems().end() ? "?" : "=" + utf8(it->second->getItemValue());
        }
      }
      return out + "]";
    };
    EXPECT_EQ(shape(menu), c.shape);
    peer->removeMenuItemsForMenu(menu);
    for (MenuItem* item : menu->items())
      if (item->submenu()) peer->removeMenuItemsForMenu(item->submenu());
    menu->release();
  }
  EXPECT_EQ(findSubMenuMarker(u""_uc), ucstring::npos);
  EXPECT_EQ(findSubMenuMarker(u"a<b>c>d"_uc), 5u);
}

TEST_F(WindowRunTest, AButtonsQuickMenuReportsTheChosenEntryAndDropsItsRecords) {
  newLayout();
  DWLayoutIterator button = add(DWLOTypeButton, 20, u"Style"_uc);
  button->mutableContextualMenu() = {u"Format > Size > Large ; 18"_uc, u"Format > Size > Small ; 10"_uc,
                                     u"Format > Bold"_uc};
  add(DWLOTypeButton, 21, u"Plain"_uc)->mutableContextualMenu() = {u""_uc};
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  peer->showWindow(false);
  ASSERT_TRUE(user.click(u"Plain").click(u"Style").performAll()) << user.error();
  EXPECT_EQ(recorder.lines.back(), "buttonClick 21") << "a blank menu clicks; a menu pops up instead";
  Menu* open = Application::shared().openMenu();
  ASSERT_NE(open, nullptr);
  auto* b = controlOf<Button>(peer, 20);
  EXPECT_EQ(Application::shared().openMenuLocation(), (Point{b->frame().x + 6, b->frame().y + b->frame().height - 3}));
  EXPECT_EQ(open->minimumWidth(), long(b->frame().width) - 14);
  EXPECT_EQ(peer->menuItems().size(), 3u);
  ASSERT_TRUE(user.chooseMenuItem({u"Format", u"Size", u"Large"}).performAll()) << user.error();
  EXPECT_EQ(recorder.lines.back(), "menu 20 Large=18");
  EXPECT_EQ(peer->menuItems().size(), 0u) << "Size's and Format's records go; Bold's was in Format";
  EXPECT_EQ(Application::shared().openMenu(), nullptr);
}

TEST_F(WindowRunTest, AnEditsContextualMenuGetsTheQuickEntries) {
  newLayout();
  add(DWLOTypeEdit, 10)->mutableContextualMenu() = {u"Insert name ; {name}"_uc};
  add(DWLOTypeEdit, 11, {}, DWLOEditMultiLine)->mutableContextualMenu() = {u"Clear"_uc};
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  peer->showWindow(false);
  ASSERT_TRUE(user.openContextMenu(10).chooseMenuItem({u"Insert name"}).openContextMenu(11)
                  .chooseMenuItem({u"Clear"}).performAll())
      << user.error();
  EXPECT_EQ(recorder.lines[recorder.lines.size() - 2], "menu 10 Insert name={name}");
  EXPECT_EQ(recorder.lines.back(), "menu 11 Clear=");
}

TEST_F(WindowRunTest, PerControlOperations) {
  newLayout();
  add(DWLOTypeButton, 20, u"OK"_uc);
  add(DWLOTypeComboBox, 40, {}, 0, {u"a"_uc});
  add(DWLOTypeEdit, 10, {}, DWLOEditMultiLine);
  add(DWLOTypeEdit, 11);
  add(DWLOTypeProgressBar, 60, {}, 0, {}, -1);
  add(DWLOTypeWebView, 70);
  add(DWLOTypeCheckBox, 80, u"Check"_uc);
  add(DWLOTypeRadioGroup, 90, u"Group"_uc, 0, {u"x"_uc, u"y"_uc}, -1);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);

  // Bounds round trip through the type's inset.
  struct Case {
    int id;
    Rect frame;
  } cases[] = {{20, {14, 8, 80, 32}}, {40, {17, 11, 106, 26}}};
  for (const Case& c : cases) {
    DWLayoutIterator o = object(c.id);
    o->setRLeft(20), o->setRTop(14), o->setRWidth(c.id == 20 ? 68 : 100), o->setRHeight(20);
    o->setRBoundsSet(true);
    peer->positionLayoutObject(o);
    EXPECT_EQ(controlOf<View>(peer, c.id)->frame(), c.frame);
    Rect bounds{1, 1, 1, 1};
    EXPECT_FALSE(peer->getLayoutObjectBounds(o, &bounds, false));
    EXPECT_EQ(bounds, (Rect{20, 14, c.id == 20 ? 68.0 : 100.0, 20}));
  }
  EXPECT_FALSE(peer->getLayoutObjectBounds(object(20), nullptr, false));

  // Multi-line text: split at CR, LF and CRLF; joined with CR.
  DWLayoutIterator multi = object(10);
  auto* text = controlOf<TextView>(peer, 10);
  struct Split {
    const char16_t* shown;
    ucstringlist lines;
  } splits[] = {{u"", {u""_uc}}, {u"a\r\nb", {u"a"_uc, u"b"_uc}}, {u"a\n", {u"a"_uc, u""_uc}}};
  for (const Split& s : splits) {
    text->setString(s.shown);
    peer->copyEditText(multi);
    EXPECT_EQ(multi->items(), s.lines);
  }
  multi->mutableItems() = {u"a"_uc, u"b"_uc};
  peer->updateEditText(multi);
  EXPECT_EQ(text->string(), u"a\rb");
  peer->clearEditText(multi);
  EXPECT_EQ(text->string(), u"");
  EXPECT_EQ(multi->items().size(), 2u);
  peer->updateEditText(multi);
  EXPECT_EQ(text->string(), u"a\rb");
  peer->setControlVisible(multi, false);
  EXPECT_TRUE(text->isHidden());
  EXPECT_FALSE(controlOf<View>(peer, 10 + DynamicCocoaWindow_Ryx_Tavrel::kMultiLineScrollOffset)->isHidden());

  // A single-line edit takes inserted text only while it is being edited.
  DWLayoutIterator single = object(11);
  peer->insertTextInEdit(u"x", single);
  EXPECT_EQ(utf8(single->text()), "");
  peer->showWindow(false);
  peer->setKeyboardFocusToControl(single);
  peer->insertTextInEdit(u"xy", single);
  EXPECT_EQ(utf8(single->text()), "xy");

  // Progress: an indeterminate bar reads 0, a bar at 42.9 reads 42.
  DWLayoutIterator bar = object(60);
  EXPECT_EQ(lastController()->getLayoutObjectValue(60), 0);
  bar->_setValue(42);
  peer->setProgressBarValue(bar);
  controlOf<ProgressIndicator>(peer, 60)->setDoubleValue(42.9);
  EXPECT_EQ(lastController()->getLayoutObjectValue(60), 42);

  // Web views: blank items load about:blank, two empty lines an HTML text of one CR.
  DWLayoutIterator web = object(70);
  auto* webView = controlOf<WebView>(peer, 70);
  web->mutableItems() = {u""_uc};
  peer->updateWebViewContent(web);
  web->mutableItems() = {u""_uc, u""_uc};
  peer->updateWebViewContent(web);
  web->mutableText() = u"https://example.com"_uc;
  peer->updateWebViewURL(web);
  peer->printWebView(web);
  const std::vector<WebView::Load> loads(webView->loads().end() - 3, webView->loads().end());
  EXPECT_EQ(loads, (std::vector<WebView::Load>{{WebView::Load::URL, u"about:blank", u""},
                                                          {WebView::Load::HTML, u"\r", u""},
                                                          {WebView::Load::URL, u"https://example.com", u""}}));
  EXPECT_EQ(webView->printCount(), 1);

  // Check boxes and radio groups.
  DWLayoutIterator check = object(80);
  check->_setValue(1);
  peer->updateCheckBoxChecked(check);
  EXPECT_EQ(lastController()->getLayoutObjectValue(80), 1);
  EXPECT_EQ(peer->getRadioGroupValue(object(90)), -1);
  object(90)->_setValue(1);
  peer->updateRadioGroupValue(object(90));
  EXPECT_EQ(peer->getRadioGroupValue(object(90)), 1);

  // Enabling.
  lastController()->disableLayoutObject(20);
  EXPECT_FALSE(controlOf<Button>(peer, 20)->isEnabled());
  lastController()->enableLayoutObject(20);
  EXPECT_TRUE(controlOf<Button>(peer, 20)->isEnabled());
}

// A control whose object is disabled stays disabled whatever its tab view or page does: on a
// page, in a box without a border there and in a tab view on a page; a bordered box's controls
// are not reached by the tab view at all. A person's click on it changes nothing.
TEST_F(WindowRunTest, ATabViewEnablesOnlyTheControlsWhoseObjectsAreEnabled) {
  newLayout();
  DWLayout& layout = *layouts_.back();
  DWLayoutIterator tabs = add(DWLOTypeTabControl, 30, {}, 0, {}, 1);
  DWLayoutIterator page = layout.addTab(tabs, 31, u"One"_uc, true);
  layout.addButton(page, 40, u"Go"_uc);
  layout.addCheckBox(page, 41, u"Off box"_uc)->setEnabled(false);
  DWLayoutIterator row = layout.addHBox(page, 42);
  layout.addCheckBox(row, 43, u"Off in a row"_uc)->setEnabled(false);
  layout.addEdit(row, 44);
  DWLayoutIterator bordered = layout.addVBox(page, 45);
  bordered->_setFeatures(DWLOBoxBordered);
  layout.addButton(bordered, 46, u"Off in a border"_uc)->setEnabled(false);
  DWLayoutIterator inner = layout.addTabControl(page, 47);
  layout.addButton(layout.addTab(inner, 48, u"Inner"_uc, true), 49, u"Inner on"_uc);
  DWLayoutIterator innerOff = layout.addTabControl(page, 50);
  innerOff->setEnabled(false);
  layout.addButton(layout.addTab(innerOff, 51, u"Inner off"_uc, true), 52, u"Under a disabled tab view"_uc);
  DWLayoutIterator second = layout.addTab(tabs, 32, u"Two"_uc, true);
  add(DWLOTypeRadioGroup, 53, u"Size"_uc, 0, {u"S"_uc, u"M"_uc}, 0, second)->setEnabled(false);
  add(DWLOTypeComboBox, 54, {}, 0, {u"x"_uc, u"y"_uc}, 0, second);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  const long ids[] = {40, 41, 43, 44, 46, 49, 52, 53, 54};
  auto enabled = [&] {
    std::vector<int> states;
    for (long id : ids) states.push_back(controlOf<Control>(peer, id)->isEnabled());
    return states;
  };
  const std::vector<int> asBuilt{1, 0, 0, 1, 0, 1, 0, 0, 1};
  EXPECT_EQ(enabled(), asBuilt);
  DynamicWindow* w = lastController();
  w->disableLayoutObject(30);
  EXPECT_EQ(enabled(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
  w->enableLayoutObject(30);
  EXPECT_EQ(enabled(), asBuilt);
  w->disableLayoutObject(31);
  EXPECT_EQ(enabled(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
  w->enableLayoutObject(31);
  EXPECT_EQ(enabled(), asBuilt);
  w->enableLayoutObject(50);
  w->enableLayoutObject(41);
  w->disableLayoutObject(30);
  w->enableLayoutObject(30);
  EXPECT_EQ(enabled(), (std::vector<int>{1, 1, 0, 1, 0, 1, 1, 0, 1}));

  w->disableLayoutObject(41);
  peer->showWindow(false);
  recorder.lines.clear();
  EXPECT_FALSE(user.check(u"Off box").performAll());
  EXPECT_EQ(user.error(), "step 1, check \"Off box\": \"Off box\" is disabled");
  EXPECT_EQ(controlOf<Button>(peer, 41)->state(), kOffState);
  EXPECT_EQ(object(41)->value(), 0);
  EXPECT_EQ(recorder.lines, std::vector<std::string>{});
}

TEST_F(WindowRunTest, TabSelectionIgnoresPagesThatDoNotExist) {
  newLayout();
  DWLayoutIterator tabs = add(DWLOTypeTabControl, 30);
  auto page1 = layouts_.back()->addTab(tabs, 31, u"One"_uc, true);
  layouts_.back()->addButton(page1, 33, u"A"_uc);
  auto page2 = layouts_.back()->addTab(tabs, 32, u"Two"_uc, true);
  layouts_.back()->addButton(page2, 34, u"B"_uc);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  auto* view = controlOf<TabView>(peer, 30);
  peer->showTab(2, object(30));
  EXPECT_EQ(view->indexOfSelectedTabViewItem(), 1);
  for (long page : {0L, 3L, -1L}) {
    EXPECT_NO_THROW(peer->showTab(page, object(30)));
    EXPECT_EQ(view->indexOfSelectedTabViewItem(), 1);
  }
  peer->showWindow(false);
  ASSERT_TRUE(user.click(u"One").click(u"A").performAll()) << user.error();
  EXPECT_EQ(recorder.lines.back(), "buttonClick 33");
}

TEST_F(WindowRunTest, TheKeyFilterKeepsTheSelectionInsideTheShortenedText) {
  newLayout();
  add(DWLOTypeEdit, 10);
  ASSERT_NE(start(0), nullptr);
  lastController()->dwShow();
  recorder.refuse = {u'1', u'2'};
  ASSERT_TRUE(user.type(10, u"ab12").type(u"c").performAll()) << user.error();
  auto* field = controlOf<TextField>(peerOf(lastController()), 10);
  EXPECT_EQ(field->stringValue(), u"abc");
  EXPECT_EQ(field->selectedRange(), (Range{3, 0}));
  // Pasting a refused unit before the caret moves the caret back by one.
  KeyFilter_Ryx_Tavrel* filter = dynamic_cast<KeyFilter_Ryx_Tavrel*>(field->formatter());
  String partial = u"a1bc";
  Range selection{4, 0};
  EXPECT_FALSE(filter->isPartialStringValid(&partial, &selection, u"abc", {3, 0}, nullptr));
  EXPECT_EQ(partial, u"abc");
  EXPECT_EQ(selection, (Range{3, 0}));
  selection = Range{2, 9};
  partial = u"1111";
  EXPECT_FALSE(filter->isPartialStringValid(&partial, &selection, u"", {}, nullptr));
  EXPECT_EQ(selection, (Range{0, 0}));
}

TEST_F(WindowRunTest, ShowingAgainKeepsTheHostsMenu) {
  newLayout();
  add(DWLOTypeEdit, 10);
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  Menu* host = make<Menu>(u"Host");
  Application::shared().setMainMenu(host);
  peer->showWindow(false);
  EXPECT_EQ(Application::shared().mainMenu(), peer->mainMenu());
  peer->showWindow(false);  // our own menu is current now
  EXPECT_EQ(peer->fileMakerMainMenu(), host);
  peer->hideWindow();
  EXPECT_EQ(Application::shared().mainMenu(), host);
  Application::shared().setMainMenu(nullptr);
  host->release();
}

// Two dialogs with an Edit, one after the other, each freed after its run, under no main menu
// and under the host's: however a run ends, the window is closed, no longer key, and the menu
// that was there before (none included) is the application's again. The second dialog must
// not put back the first one's menu, which the first one's peer no longer holds.
TEST_F(WindowRunTest, EveryEndOfAModalRunPutsBackTheMenuThatWasThere) {
  struct Case {
    const char* name;
    std::function<void(UIScript&)> steps;
    bool scripted;        // false: no script at all, the run is cancelled as soon as shown
    const char* failure;  // what the script reports, when the run was not ended by a step
  } cases[] = {
      {"Cancel", [](UIScript& u) { u.click(u"Cancel"); }, true, ""},
      {"the close box", [](UIScript& u) { u.type(10, u"x").clickCloseBox(); }, true, ""},
      {"a step that fails", [](UIScript& u) { u.click(u"Nothing"); }, true,
       "step 1, click \"Nothing\": no visible control"},
      {"a script that runs out", [](UIScript& u) { u.type(10, u"x"); }, true,
       "the script ran out while the window"},
      {"no script", [](UIScript&) {}, false, ""},
  };
  for (bool hostMenu : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (hostMenu ? ", host menu" : ", no main menu"));
      Menu* host = hostMenu ? make<Menu>(u"Host") : nullptr;
      Application::shared().setMainMenu(host);
      if (host) host->release();  // the application holds the host's menu
      for (int dialog = 1; dialog <= 2; ++dialog) {
        SCOPED_TRACE(dialog);
        newLayout();
        add(DWLOTypeEdit, 10);
        add(DWLOTypeButton, 20, u"Cancel"_uc, DWLOButtonCancel | DWLOButtonCloses);
        auto* peer = build(1, 1);  // with its close box
        ASSERT_NE(peer, nullptr);
        lastController()->setEventsHandler(&recorder);
        recorder.controller = lastController();
        Window* window = peer->window();
        window->retain();  // to look at it after the peer is gone
        user.clear();
        c.steps(user);
        Application::shared().setUIScript(c.scripted ? &user : nullptr);
        lastController()->dwShow();
        EXPECT_NE(user.error().find(c.failure), std::string::npos) << user.error();
        EXPECT_FALSE(window->isVisible());
        EXPECT_NE(Application::shared().keyWindow(), window);
        EXPECT_EQ(Application::shared().mainMenu(), host);
        windows_.pop_back();  // the dialog is freed, as its owner frees it
        EXPECT_EQ(Application::shared().mainMenu(), host);
        window->release();
      }
      Application::shared().setMainMenu(nullptr);
    }
  }
}

TEST_F(WindowRunTest, ListCellEditsReplaceOrAppendItems) {
  newLayout();
  add(DWLOTypeListBox, 50, {}, 0, {u"a"_uc});
  auto* peer = start(0);
  ASSERT_NE(peer, nullptr);
  auto* table = controlOf<TableView>(peer, 50);
  peer->tableViewSetObjectValue(table, u"A", 0);
  peer->tableViewSetObjectValue(table, u"B", 5);
  EXPECT_EQ(object(50)->items(), (ucstringlist{u"A"_uc, u"B"_uc}));
  peer->reloadListBox(object(50));
  EXPECT_EQ(table->numberOfRows(), 2);
}

}  // namespace

namespace {

TEST_F(WindowRunTest, ResizingMasksByFlagsAndTheTabPagesEachSelectedOnce) {
  struct Mask {
    bool expandRight, moveRight, expandDown, moveDown;
    unsigned mask;
  } masks[] = {
      {false, false, false, false, kViewMaxXMargin | kViewMaxYMargin},
      {true, true, false, false, kViewWidthSizable | kViewMaxYMargin},
      {false, true, false, true, kViewMinXMargin | kViewMinYMargin},
      {false, false, true, true, kViewMaxXMargin | kViewHeightSizable},
  };
  for (const Mask& m : masks) {
    newLayout();
    DWLayoutIterator button = add(DWLOTypeButton, 20, u"OK"_uc);
    auto* peer = start(0);
    ASSERT_NE(peer, nullptr);
    button->setExpandableRight(m.expandRight), button->setMoveableRight(m.moveRight);
    button->setExpandableDown(m.expandDown), button->setMoveableDown(m.moveDown);
    peer->setResizingMask(root());
    EXPECT_EQ(controlOf<View>(peer, 20)->autoresizingMask(), m.mask);
  }
  for (int value : {0, -1, 1, 3}) {
    SCOPED_TRACE(value);
    DWLayout& layout = newLayout();
    DWLayoutIterator tabs = add(DWLOTypeTabControl, 30, {}, 0, {}, value);
    for (int page = 0; page < 3; ++page)
      layout.addButton(layout.addTab(tabs, 31 + page, u"Page"_uc, true), 40 + page, u"B"_uc);
    auto* peer = start(0);
    ASSERT_NE(peer, nullptr);
    auto* view = controlOf<TabView>(peer, 30);
    const long shown = std::max(value, 1) - 1;
    // The first page shows when it is added, then the value's page; setting the masks shows
    // each page in order and ends on the value's (a page already showing is not shown again).
    std::vector<long> history = view->selectionHistory();
    history.erase(history.begin());
    const std::vector<long> expected = value == 3 ? std::vector<long>{2, 0, 1, 2} : std::vector<long>{1, 2, 0};
    EXPECT_EQ(history, expected);
    EXPECT_EQ(view->indexOfSelectedTabViewItem(), shown);
  }
}

}  // namespace

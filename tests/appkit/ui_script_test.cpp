// The scripted user of the window-toolkit stand-in: steps on a plain window with a recording
// target and delegate, runs that end and runs that fail, the field editor with its formatter,
// the key-view loop, key equivalents, menus, combo boxes and lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/UIScript.h"

using namespace appkit;

namespace {

std::string narrow(const String& text) { return std::string(text.begin(), text.end()); }

// Target and delegate of every control; writes what it hears.
class Recorder : public Object,
                 public ActionTarget,
                 public ComboBoxDelegate,
                 public TextViewDelegate,
                 public ComboBoxDataSource {
 public:
  std::vector<std::string> log;
  std::vector<String> items{u"Apple", u"Apricot", u"Banana"};
  bool stopOnOK = true;
  bool handleTab = false;

  void performAction(const Selector& action, Object* sender) override {
    std::string line = action;
    if (auto* b = dynamic_cast<Button*>(sender)) line += " " + narrow(b->title());
    if (auto* m = dynamic_cast<MenuItem*>(sender)) line += " " + narrow(m->title());
    if (auto* t = dynamic_cast<TableView*>(sender)) {
      for (long row : t->selectedRows()) line += " " + std::to_string(row);
    }
    if (auto* f = dynamic_cast<TextField*>(sender)) line += " " + narrow(f->stringValue());
    log.push_back(line);
    if (stopOnOK && line == "press: OK") Application::shared().stopModal();
  }
  void controlTextDidEndEditing(Control* c) override {
    log.push_back("end " + narrow(c->stringValue()));
  }
  bool controlTextViewDoCommandBySelector(Control*, TextView*, const Selector& command) override {
    log.push_back("command " + command);
    return handleTab && command == "insertTab:";
  }
  void comboBoxWillPopUp(ComboBox*) override { log.push_back("popup"); }
  void comboBoxSelectionDidChange(ComboBox* c) override {
    log.push_back("selection " + std::to_string(c->indexOfSelectedItem()));
  }
  long numberOfItemsInComboBox(ComboBox*) override { return long(items.size()); }
  String comboBoxObjectValueForItemAtIndex(ComboBox*, long i) override { return items[i]; }
  String comboBoxCompletedString(ComboBox*, const String& typed) override {
    for (const String& item : items)
      if (item.size() >= typed.size() && narrow(item).rfind(narrow(typed), 0) == 0) return item;
    return {};
  }
  bool textViewShouldChangeText(TextView*, Range, const String& text) override { return text != u"!"; }
  void textDidEndEditing(TextView* v) override { log.push_back("text end " + narrow(v->string())); }
};

// Refuses digits: answers the text without them and a caret at its end.
class NoDigits : public Formatter {
 public:
  bool isPartialStringValid(String* partial, Range* selection, const String&, Range, String*) const override {
    String kept;
    for (char16_t c : *partial)
      if (c < u'0' || c > u'9') kept += c;
    if (kept == *partial) return true;
    *partial = kept;
    *selection = Range{long(kept.size()), 0};
    return false;
  }
};

class UIScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    Application::shared().resetForTesting();
    recorder = make<Recorder>();
    window = make<Window>(Rect{0, 0, 300, 200}, kTitledWindowMask | kClosableWindowMask, 2, true);
    window->setTitle(u"Test");
    content = make<View>(Rect{0, 0, 300, 200});
    window->setContentView(content);
    content->release();
    name = addField(1, 10);
    city = addField(2, 40);
    ok = addButton(u"OK", 100, u"\r");
    cancel = addButton(u"Cancel", 100, u"\x1b");
    cancel->setFrameOrigin({200, 100});
  }
  void TearDown() override {
    Application::shared().resetForTesting();
    window->release();
    recorder->release();
  }
  // Fields are placed top-down: y counts from the bottom of the unflipped content view.
  TextField* addField(long tag, double top) {
    auto* field = make<TextField>(Rect{10, 200 - top - 20, 100, 20});
    field->setTag(tag);
    field->setDelegate(recorder);
    content->addSubview(field);
    field->release();
    return field;
  }
  Button* addButton(const String& title, double top, const String& key) {
    auto* button = make<Button>(Rect{10, 200 - top - 20, 80, 20});
    button->setTitle(title);
    button->setKeyEquivalent(key);
    button->setTarget(recorder);
    button->setAction("press:");
    content->addSubview(button);
    button->release();
    return button;
  }
  long run() {
    Application::shared().setUIScript(&user);
    return Application::shared().runModalForWindow(window);
  }

  UIScript user;
  Recorder* recorder = nullptr;
  Window* window = nullptr;
  View* content = nullptr;
  TextField* name = nullptr;
  TextField* city = nullptr;
  Button* ok = nullptr;
  Button* cancel = nullptr;
};

TEST_F(UIScriptTest, StepsRunUntilAStepEndsTheModalRun) {
  user.type(1, u"Alice").pressTab().type(u"Paris").click(u"OK").click(u"Cancel");
  EXPECT_EQ(run(), kModalResponseStop);
  EXPECT_EQ(user.error(), "");
  EXPECT_EQ(user.remaining(), 1);  // the step after the run's end waits for the next run
  EXPECT_EQ(name->stringValue(), u"Alice");
  EXPECT_EQ(city->stringValue(), u"Paris");
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"command insertTab:", "end Alice", "press: OK"}));
}

TEST_F(UIScriptTest, AScriptThatRunsOutFailsInsteadOfHanging) {
  user.type(1, u"x");
  EXPECT_EQ(run(), kModalResponseAbort);
  EXPECT_EQ(user.error(), "the script ran out while the window \"Test\" was still running modally (after step 1)");
  // A failed script fails every later run at once.
  user.click(u"OK");
  EXPECT_EQ(run(), kModalResponseAbort);
  EXPECT_EQ(user.remaining(), 1);
}

TEST_F(UIScriptTest, StepsNamingWhatIsNotThereFailTheRun) {
  struct Case {
    std::function<void(UIScript&)> queue;
    std::string error;
  } cases[] = {
      {[](UIScript& s) { s.click(u"Nope"); }, "step 1, click \"Nope\": no visible control \"Nope\" in the window \"Test\""},
      {[](UIScript& s) { s.click(9); }, "step 1, click #9: no visible control #9 in the window \"Test\""},
      {[](UIScript& s) { s.selectRows(1, {0}); }, "step 1, select rows 0 of #1: #1 is no list"},
      {[](UIScript& s) { s.chooseMenuItem({u"File"}); }, "step 1, choose the menu item \"File\": no menu is open"},
      {[](UIScript& s) { s.call("boom", [](Window*) { throw std::out_of_range("index 3"); }); },
       "step 1, boom: index 3"},
  };
  for (const Case& c : cases) {
    user.clear();
    c.queue(user);
    EXPECT_EQ(run(), kModalResponseAbort);
    EXPECT_EQ(user.error(), c.error);
  }
  user.clear();
  ok->setHidden(true);  // hidden controls cannot be clicked
  user.click(u"OK");
  run();
  EXPECT_NE(user.error().find("no visible control \"OK\""), std::string::npos);
}

// A disabled control takes no click, typing or choice, as from a person: the step changes
// nothing, fails with what it met, and the rest of the script is not taken.
TEST_F(UIScriptTest, AStepOnADisabledControlChangesNothingAndFails) {
  auto* box = make<Button>(Rect{150, 150, 100, 20});
  box->setTitle(u"Remember");
  box->setButtonType(kSwitchButton);
  box->setTarget(recorder);
  box->setAction("press:");
  ButtonCell* prototype = make<ButtonCell>();
  prototype->setButtonType(kRadioButton);
  auto* radios = make<Matrix>(Rect{150, 120, 100, 20}, kRadioModeMatrix, prototype, 1, 2);
  prototype->release();
  radios->cells()[0]->setTitle(u"Left");
  radios->cells()[1]->setTitle(u"Right");
  radios->setTarget(recorder);
  radios->setAction("radio:");
  auto* popUp = make<PopUpButton>(Rect{150, 90, 100, 20}, false);
  popUp->setTag(6);
  popUp->addItemWithTitle(u"One");
  popUp->addItemWithTitle(u"Two");
  popUp->setTarget(recorder);
  popUp->setAction("popUp:");
  auto* slider = make<Slider>(Rect{150, 60, 100, 20});
  slider->setTag(7);
  slider->setTarget(recorder);
  slider->setAction("slide:");
  struct Rows : Object, TableViewDataSource {
    long numberOfRowsInTableView(TableView*) override { return 2; }
    String tableViewObjectValue(TableView*, TableColumn*, long) override { return u"row"; }
  };
  auto* rows = make<Rows>();
  auto* table = make<TableView>(Rect{150, 10, 100, 40});
  table->setTag(8);
  table->setDataSource(rows);
  table->setTarget(recorder);
  table->setAction("click:");
  table->reloadData();
  for (Control* v : std::initializer_list<Control*>{box, radios, popUp, slider, table}) {
    v->setEnabled(false);
    content->addSubview(v);
    v->release();
  }
  name->setEnabled(false);
  ok->setEnabled(false);
  struct Case {
    std::function<void(UIScript&)> queue;
    std::string error;
  } cases[] = {
      {[](UIScript& s) { s.click(u"OK"); }, "step 1, click \"OK\": \"OK\" is disabled"},
      {[](UIScript& s) { s.check(u"Remember"); }, "step 1, check \"Remember\": \"Remember\" is disabled"},
      {[](UIScript& s) { s.click(u"Right"); }, "step 1, click \"Right\": \"Right\" is disabled"},
      {[](UIScript& s) { s.type(1, u"Alice"); }, "step 1, type \"Alice\" into #1: #1 is disabled"},
      {[](UIScript& s) { s.pickComboEntry(6, u"Two"); }, "step 1, pick \"Two\" in #6: #6 is disabled"},
      {[](UIScript& s) { s.slide(7, 0.5); }, "step 1, slide #7 to 0.500000: #7 is disabled"},
      {[](UIScript& s) { s.selectRows(8, {1}); }, "step 1, select rows 1 of #8: #8 is disabled"},
      {[](UIScript& s) { s.doubleClickRow(8, 1); }, "step 1, double-click row 1 of #8: #8 is disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    user.clear();
    c.queue(user);
    user.click(u"Cancel");
    EXPECT_EQ(run(), kModalResponseAbort);
    EXPECT_EQ(user.error(), c.error);
    EXPECT_EQ(user.remaining(), 1) << "the steps after the failed one are not taken";
  }
  EXPECT_EQ(recorder->log, std::vector<std::string>{});
  EXPECT_EQ(box->state(), kOffState);
  EXPECT_EQ(radios->selectedCell(), nullptr);
  EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
  EXPECT_EQ(slider->doubleValue(), 0);
  EXPECT_TRUE(table->selectedRows().empty());
  EXPECT_EQ(name->stringValue(), u"");
  table->setDataSource(nullptr);
  rows->release();
}

TEST_F(UIScriptTest, ReturnAndEscapeReachTheFieldDelegateThenTheDefaultAndCancelButtons) {
  recorder->stopOnOK = false;
  user.type(2, u"Rome").pressReturn().pressEscape().call("stop", [](Window*) { Application::shared().stopModal(); });
  run();
  EXPECT_EQ(user.error(), "");
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"command insertNewline:", "press: OK",
                                                     "command cancelOperation:", "press: Cancel"}));
  EXPECT_EQ(window->firstResponder(), city);  // Return leaves the focus where it is
}

TEST_F(UIScriptTest, TabWalksTheKeyViewLoopTopDownAndRoundTheEnd) {
  std::vector<Responder*> seen;
  UIScript interleaved;
  interleaved.click(1).call("", [&](Window* w) { seen.push_back(w->firstResponder()); });
  for (auto press : {&UIScript::pressTab, &UIScript::pressTab, &UIScript::pressShiftTab}) {
    (interleaved.*press)();
    interleaved.call("", [&](Window* w) { seen.push_back(w->firstResponder()); });
  }
  window->makeKeyAndOrderFront(nullptr);
  ASSERT_TRUE(interleaved.performAll(window)) << interleaved.error();
  EXPECT_EQ(seen, (std::vector<Responder*>{name, city, name, city}));
  city->setEnabled(false);  // disabled fields leave the loop
  EXPECT_EQ(window->keyViewLoop(), (std::vector<View*>{name}));
}

TEST_F(UIScriptTest, TheFormatterJudgesEachTypedCharacter) {
  name->setFormatter(make<NoDigits>());
  name->formatter()->release();
  window->makeKeyAndOrderFront(nullptr);
  ASSERT_TRUE(user.type(1, u"a1b2").pressDelete().type(u"c").performAll(window)) << user.error();
  EXPECT_EQ(name->stringValue(), u"ac");
  EXPECT_EQ(name->selectedRange(), (Range{2, 0}));
}

TEST_F(UIScriptTest, AFormatterSelectionPastTheEndOfItsTextFailsTheStep) {
  class Bad : public Formatter {
    bool isPartialStringValid(String* partial, Range* selection, const String&, Range, String*) const override {
      *partial = u"";
      *selection = Range{1, 0};
      return false;
    }
  };
  name->setFormatter(make<Bad>());
  name->formatter()->release();
  window->makeKeyAndOrderFront(nullptr);
  EXPECT_FALSE(user.type(1, u"x").performAll(window));
  EXPECT_EQ(user.error(), "step 1, type \"x\" into #1: proposed selection outside the formatter's text");
}

TEST_F(UIScriptTest, KeyEquivalentsAndMenuItemsTravelTheResponderChainToTheWindowDelegate) {
  window->setDelegate(recorder);
  auto* menu = make<Menu>(u"Main");
  auto* file = make<Menu>(u"File");
  auto* top = make<MenuItem>(u"File", "", u"");
  top->setSubmenu(file);
  menu->addItem(top);
  auto* save = make<MenuItem>(u"Save", "save:", u"s");
  file->addItem(save);
  Application::shared().setMainMenu(menu);
  for (Object* o : std::initializer_list<Object*>{menu, file, top, save}) o->release();

  user.pressKey(u"s", kCommandKeyMask).chooseMenuItem({u"File", u"Save"}).pressKey(u"S", kCommandKeyMask);
  window->makeKeyAndOrderFront(nullptr);
  ASSERT_TRUE(user.performAll(window)) << user.error();
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"save: Save", "save: Save"}));
}

TEST_F(UIScriptTest, EditMenuActionsWorkOnTheFocusedField) {
  auto* menu = make<Menu>(u"Main");
  auto* edit = make<Menu>(u"Edit");
  auto* top = make<MenuItem>(u"Edit", "", u"");
  top->setSubmenu(edit);
  menu->addItem(top);
  for (auto [title, action, key] : {std::tuple{u"Copy", "copy:", u"c"}, {u"Paste", "paste:", u"v"},
                                    {u"Select All", "selectAll:", u"a"}}) {
    auto* item = make<MenuItem>(title, action, key);
    edit->addItem(item);
    item->release();
  }
  Application::shared().setMainMenu(menu);
  for (Object* o : std::initializer_list<Object*>{menu, edit, top}) o->release();
  window->makeKeyAndOrderFront(nullptr);
  user.type(1, u"abc").pressKey(u"a", kCommandKeyMask).pressKey(u"c", kCommandKeyMask).type(2, u"x");
  user.pressKey(u"v", kCommandKeyMask);
  ASSERT_TRUE(user.performAll(window)) << user.error();
  EXPECT_EQ(city->stringValue(), u"xabc");
  EXPECT_EQ(Application::shared().pasteboard(), u"abc");
}

TEST_F(UIScriptTest, CombosCompleteWhileTypingAndReportTheChosenEntry) {
  auto* combo = make<ComboBox>(Rect{10, 10, 100, 20});
  combo->setTag(5);
  combo->setUsesDataSource(true);
  combo->setDataSource(recorder);
  combo->setDelegate(recorder);
  combo->setCompletes(true);
  combo->setTarget(recorder);
  combo->setAction("combo:");
  content->addSubview(combo);
  combo->release();
  window->makeKeyAndOrderFront(nullptr);
  ASSERT_TRUE(user.type(5, u"Ba").pickComboEntry(5, u"Apricot").performAll(window)) << user.error();
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"popup", "selection 1", "combo: Apricot"}));
  EXPECT_EQ(combo->stringValue(), u"Apricot");
  user.clear();
  combo->setStringValue(u"");
  combo->setSelectedRange({});
  ASSERT_TRUE(user.type(u"Ba").performAll(window));
  EXPECT_EQ(combo->stringValue(), u"Banana");
  EXPECT_EQ(combo->selectedRange(), (Range{2, 4}));
  EXPECT_FALSE(user.pickComboEntry(5, u"Cherry").performAll(window));
}

TEST_F(UIScriptTest, ListsTakeSingleAndMultipleSelectionsAndDoubleClicks) {
  struct Rows : Object, TableViewDataSource {
    long numberOfRowsInTableView(TableView*) override { return 3; }
    String tableViewObjectValue(TableView*, TableColumn*, long row) override { return String(1, u'a' + row); }
  };
  auto* rows = make<Rows>();
  auto* table = make<TableView>(Rect{150, 10, 100, 60});
  table->setTag(8);
  table->setDataSource(rows);
  table->setTarget(recorder);
  table->setAction("click:");
  table->setDoubleAction("double:");
  table->reloadData();
  content->addSubview(table);
  table->release();
  window->makeKeyAndOrderFront(nullptr);
  ASSERT_TRUE(user.selectRows(8, {2}).doubleClickRow(8, 0).performAll(window)) << user.error();
  EXPECT_FALSE(user.selectRows(8, {0, 1}).performAll(window));
  EXPECT_EQ(user.error(), "step 3, select rows 0,1 of #8: #8 takes one row at a time");
  user.clear();
  table->setAllowsMultipleSelection(true);
  EXPECT_TRUE(user.selectRows(8, {0, 1}).performAll(window));
  EXPECT_FALSE(user.selectRows(8, {3}).performAll(window));
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"click: 2", "click: 0", "double: 0", "click: 0 1"}));
  table->setDataSource(nullptr);
  rows->release();
}

TEST_F(UIScriptTest, TheCloseBoxAsksTheDelegateAndNestedRunsTakeTheFollowingSteps) {
  struct Closer : Object, WindowDelegate {
    bool allow = false;
    bool windowShouldClose(Window*) override {
      if (allow) Application::shared().stopModal();
      return allow;
    }
  } closer;
  window->setDelegate(&closer);
  window->setReleasedWhenClosed(false);
  auto* inner = make<Window>(Rect{0, 0, 50, 50}, kTitledWindowMask, 2, true);
  inner->setTitle(u"Inner");
  user.call("open the inner dialog", [&](Window*) { Application::shared().runModalForWindow(inner); })
      .call("end the inner dialog", [](Window* w) {
        EXPECT_EQ(narrow(w->title()), "Inner");
        Application::shared().stopModal();
      })
      .clickCloseBox()
      .call("allow", [&](Window*) { closer.allow = true; })
      .call("key again", [&](Window*) { window->makeKeyWindow(); })
      .clickCloseBox();
  EXPECT_EQ(run(), kModalResponseStop);
  EXPECT_EQ(user.error(), "");
  EXPECT_FALSE(window->isVisible());
  window->setDelegate(nullptr);
  inner->release();
}

TEST_F(UIScriptTest, ModalSessionsTakeOneStepATurnAndAbortWhenTheScriptRunsOut) {
  Application::shared().setUIScript(&user);
  user.type(1, u"a").type(u"b");
  ModalSession* session = Application::shared().beginModalSession(window);
  EXPECT_EQ(Application::shared().runModalSession(session), kModalResponseContinue);
  EXPECT_EQ(Application::shared().runModalSession(session), kModalResponseContinue);
  EXPECT_EQ(Application::shared().runModalSession(session), kModalResponseAbort);
  EXPECT_TRUE(user.failed());
  Application::shared().endModalSession(session);
  EXPECT_EQ(name->stringValue(), u"ab");
}

TEST_F(UIScriptTest, TextViewsAskTheirDelegateBeforeEachChange) {
  auto* view = make<TextView>(Rect{150, 100, 100, 60});
  view->setDelegate(recorder);
  content->addSubview(view);
  view->release();
  window->makeKeyAndOrderFront(nullptr);
  window->makeFirstResponder(view);
  ASSERT_TRUE(user.type(u"hi!").pressReturn().pressTab().click(1).performAll(window)) << user.error();
  EXPECT_EQ(view->string(), u"hi\n\t");
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"text end hi\n\t"}));
}

}  // namespace

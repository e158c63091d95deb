// The helper controls: the key filter, the hyperlink label, the focus-ring scroll view, the
// custom text field's focus, the tab views' enabling and the combo box's filter.
#include <gtest/gtest.h>

#include "appkit/Window.h"
#include "dialog/CocoaHelperControls_Ryx_Tavrel.h"
#include "dialog/DWLayout.h"
#include "dialog/DWWindow.h"

using namespace appkit;

namespace {

// A handler that refuses the units it lists and records what it was offered.
struct Refuser : DWEvents {
  // Units the handler turns down; with an empty string nothing is refused, because find then gives
  // npos for the units it is asked about.
  String refused;
  std::vector<std::pair<int, unsigned short>> offered;
  void editKeyPress(int id, unsigned short c, short, bool* accept) override { judge(id, c, accept); }
  void comboBoxKeyPress(int id, unsigned short c, short, bool* accept) override { judge(id, c, accept); }
  // Both key events end here, so edits and combo boxes are judged alike. The unit is recorded
  // before the verdict, which keeps refused units in the list too. *accept is written only to
  // refuse, so the true that stands for acceptance has to be there before the call.
  void judge(int id, unsigned short c, bool* accept) {
    offered.emplace_back(id, c);
    if (refused.find(char16_t(c)) != String::npos) *accept = false;
  }
};

// Runs a proposed text through the filter and checks the return value, the rewritten text and the
// caret together. With "a" refused, "banana" becomes "bnn" and the answer is false, since the text
// had to change. With nothing refused the text stays and the answer is true.
TEST(KeyFilter, RemovesEveryRefusedUnitAndKeepsTheRestInOrder) {
  struct Case {
    String refused;
    int type;
    String proposed, shown;
    bool valid;
  } cases[] = {
      {u"", 4, u"abc", u"abc", true},
      {u"a", 4, u"banana", u"bnn", false},
      {u"an", 8, u"banana", u"b", false},
      {u"xyz", 4, u"zzz", u"", false},
      {u"a", 9, u"banana", u"banana", true},  // another type asks nobody
  };
  // The controller asks the handler about objects of the filter's type: an Edit 5, a ComboBox 6.
  DWLayout layout;
  DWLayoutIterator root = layout.setupLayout(1, true);
  layout.addEdit(root, 5);
  // addButton followed by setType turns the new object into a combo box, so id 6 matches the
  // filter of type 8.
  layout.addButton(root, 6, u""_uc)->setType(DWLOTypeComboBox);
  for (const Case& c : cases) {
    Refuser handler;
    handler.refused = c.refused;
    // Declared after the handler and inside the layout's scope, so the window is destroyed first
    // and the two objects it was given outlive it.
    DynamicWindow window;
    window._setLayout(&layout);
    window.setEventsHandler(&handler);
    auto* filter = make<KeyFilter_Ryx_Tavrel>();
    filter->setController(&window);
    filter->setObjectType(c.type);
    filter->setObjectID(c.type == 8 ? 6 : 5);
    String text = c.proposed;
    // A caret behind the last unit with nothing selected: {6, 0} for "banana". Once three units
    // are dropped it has to be {3, 0}, or it would point past the end.
    Range selection{long(text.size()), 0};
    EXPECT_EQ(filter->isPartialStringValid(&text, &selection, u"", {}, nullptr), c.valid);
    EXPECT_EQ(text, c.shown);
    // The caret at the end stays at the end of what is left.
    EXPECT_EQ(selection, (Range{long(c.shown.size()), 0}));
    // Every unit is offered, the earlier typed ones too.
    EXPECT_EQ(handler.offered.size(), c.type == 9 ? 0u : c.proposed.size());
    filter->release();
  }
}

// Covers the two ways in which the filter has nobody to ask: no controller at all, and a
// controller with the object id left at 0. The handler refuses "a", so a single question would
// show up as a shortened "aaa" or an entry in offered.
TEST(KeyFilter, WithoutControllerOrIdEveryTextIsAcceptedUnasked) {
  Refuser handler;
  handler.refused = u"a";
  DynamicWindow window;
  window.setEventsHandler(&handler);
  for (bool withController : {false, true}) {
    auto* filter = make<KeyFilter_Ryx_Tavrel>();
    EXPECT_EQ(filter->objectType(), 4);
    if (withController) filter->setController(&window);  // the id stays 0
    String text = u"aaa";
    // The selection is null here, so accepting a text must work without one.
    EXPECT_TRUE(filter->isPartialStringValid(&text, nullptr, u"", {}, nullptr));
    EXPECT_EQ(text, u"aaa");
    filter->release();
  }
  EXPECT_TRUE(handler.offered.empty());
}

// The listener is both a toolkit Object, which setDelegate and release need, and an implementer of
// the click interface, which is what lets the label reach it.
struct LinkListener : Object, HyperlinkLabelDelegate_Ryx_Tavrel {
  int clicks = 0;
  void hyperlinkLabelClick_Ryx_Tavrel(HyperlinkLabel_Ryx_Tavrel*) override { ++clicks; }
};

TEST(HyperlinkLabel, FiresOnMouseUpOnlyAndOnlyToADelegateThatListens) {
  auto* label = make<HyperlinkLabel_Ryx_Tavrel>(Rect{0, 0, 80, 16});
  EXPECT_FALSE(label->isEditable());
  EXPECT_FALSE(label->isSelectable());
  label->setStringValue(u"https://example.org");
  EXPECT_EQ(label->textAttributes(), (TextAttributes{Color::blue(), 1}));
  auto* listener = new LinkListener;
  label->setDelegate(listener);
  label->mouseDown();
  EXPECT_EQ(listener->clicks, 0);
  label->mouseUp();
  EXPECT_EQ(listener->clicks, 1);
  Object* deaf = make<Formatter>();  // answers no hyperlink clicks
  label->setDelegate(deaf);
  // Two things are checked by the unchanged count: the replaced listener gets no more clicks, and
  // a delegate without the click interface is passed over without failing.
  label->mouseUp();
  EXPECT_EQ(listener->clicks, 1);
  label->resetCursorRects();
  EXPECT_EQ(label->cursorRect(), label->bounds());
  // The label goes first, while the delegate it was last given still exists.
  label->release(), listener->release(), deaf->release();
}

// Focus selects {0, 5}, all of "hello", when autoSelect is on, which is the default. When it is
// off the selection is {5, 0}: empty, with the caret behind the last letter.
TEST(CustomTextField, AutoSelectDecidesBetweenWholeTextAndCaretAtTheEnd) {
  for (bool autoSelect : {true, false}) {
    auto* field = make<CustomTextField_Ryx_Tavrel>();
    EXPECT_TRUE(field->autoSelect());
    field->setAutoSelect(autoSelect);
    field->setStringValue(u"hello");
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->selectedRange(), autoSelect ? (Range{0, 5}) : (Range{5, 0}));
    field->release();
  }
}

TEST(FocusScrollView, RingFollowsTheKeyWindowsFirstResponderAndTheBorderLeavesRoom) {
  Application::shared().resetForTesting();
  auto* window = make<Window>(Rect{0, 0, 200, 200}, kTitledWindowMask, 2, true);
  // The window must not release itself on closing, because the test gives up its own reference at
  // the end.
  window->setReleasedWhenClosed(false);
  auto* scroll = make<FocusScrollView_Ryx_Tavrel>(Rect{10, 10, 100, 80});
  auto* text = make<TextView>(Rect{0, 0, 100, 80});
  auto* other = make<TextView>(Rect{0, 100, 100, 20});
  scroll->setDocumentView(text);
  // One unit is kept free on each side for the border: 100 by 80 leaves 98 by 78, starting at (1,
  // 1).
  EXPECT_EQ(scroll->clipFrame(), (Rect{1, 1, 98, 78}));
  window->contentView()->addSubview(scroll);
  window->contentView()->addSubview(other);
  window->makeKeyAndOrderFront(nullptr);

  window->makeFirstResponder(text);
  // Clears the ordinary redraw flag, so a true answer further down comes from the focus tracking
  // and not from an earlier request to draw.
  scroll->setNeedsDisplay(false);
  EXPECT_FALSE(scroll->needsDisplay()) << "no ring while the flag is off";
  EXPECT_FALSE(scroll->shouldDrawFocusRing());
  scroll->setShowsFocusRing(true);
  // Asking has a side effect: the view compares the current responder with the one it remembers
  // and takes over the new one. That is why the same question gets false a few lines later, and
  // why the order of these checks matters.
  EXPECT_TRUE(scroll->needsDisplay());
  EXPECT_TRUE(scroll->shouldDrawFocusRing());
  EXPECT_EQ(scroll->lastResponder(), text);
  EXPECT_FALSE(scroll->needsDisplay()) << "same responder: the base answer";
  window->makeFirstResponder(other);
  EXPECT_TRUE(scroll->needsDisplay());
  EXPECT_FALSE(scroll->shouldDrawFocusRing());
  window->makeFirstResponder(text);
  // Called only for its side effect: the view remembers the text view again, so the next true
  // answer is due to the window losing key status.
  scroll->needsDisplay();
  window->orderOut(nullptr);  // no longer key
  EXPECT_TRUE(scroll->needsDisplay());
  EXPECT_FALSE(scroll->shouldDrawFocusRing());
  EXPECT_EQ(scroll->lastResponder(), nullptr);
  scroll->release(), text->release(), other->release(), window->release();
  Application::shared().resetForTesting();
}

// setEnabled walks the pages but stops at their direct subviews. A button inside a box therefore
// keeps its state, which the test checks after disabling.
TEST(CustomTabView, DisablingReachesTheControlsDirectlyOnEachPageOnly) {
  auto* tabs = make<CustomTabView_Ryx_Tavrel>(Rect{0, 0, 300, 200});
  std::vector<Control*> direct;
  Control* boxed = nullptr;
  for (long id : {1, 2}) {
    auto* item = make<CustomTabViewItem_Ryx_Tavrel>(id);
    auto* page = make<View>();
    auto* button = make<Button>();
    auto* box = make<Box>();
    auto* content = make<View>();
    auto* inner = make<Button>();
    page->addSubview(button);
    box->setContentView(content);
    content->addSubview(inner);
    page->addSubview(box);
    item->setView(page);
    tabs->addTabViewItem(item);
    direct.push_back(button);
    boxed = inner;
    // Gives up the creation references. The tab view now keeps the tree alive, so the pointers in
    // direct and boxed can be used until it is released.
    for (Object* o : std::initializer_list<Object*>{item, page, button, box, content, inner}) o->release();
  }
  tabs->setEnabled(false);
  for (Control* c : direct) EXPECT_FALSE(c->isEnabled());
  EXPECT_TRUE(boxed->isEnabled());
  tabs->setEnabled(true);
  for (Control* c : direct) EXPECT_TRUE(c->isEnabled());
  tabs->release();
}

TEST(ComboBoxInfo, FiltersByAnyCaseAnywhereAndKeepsOrder) {
  auto* info = make<ComboBoxInfo_Ryx_Tavrel>();
  EXPECT_TRUE(info->filterItemsWithString(u"x").empty());
  info->items() = {u"Banana", u"apple", u"Pineapple", u"cherry"};
  // The filtered list is separate from items() and has to be refilled after the items change;
  // reset() makes it the full list.
  info->reset();
  EXPECT_EQ(info->filteredItems(), info->items());
  struct Case {
    String text;
    std::vector<String> kept;
  } cases[] = {
      {u"APP", {u"apple", u"Pineapple"}},
      {u"an", {u"Banana"}},
      {u" ", {u"Banana", u"apple", u"Pineapple", u"cherry"}},
      {u"", {u"Banana", u"apple", u"Pineapple", u"cherry"}},
      {u"zz", {}},
  };
  // The cases share one object, so they also show that filtering starts from the full list: after
  // "APP" has left two items, "an" still finds "Banana". A single space occurs in no item yet
  // keeps all four, so blank text counts as no filter.
  for (const Case& c : cases) EXPECT_EQ(info->filterItemsWithString(c.text), c.kept);
  info->release();
}

// The two texts differ, so storing one in the other's place would be noticed.
TEST(MenuItemInfo, KeepsItsTexts) {
  auto* info = make<DWMenuItemInfo_Ryx_Tavrel>();
  info->setObjectID(4);
  info->setItemName(u"Name"_uc);
  info->setItemValue(u"Value"_uc);
  info->setParentMenuHash(99);
  EXPECT_EQ(info->getItemName(), u"Name"_uc);
  EXPECT_EQ(info->getItemValue(), u"Value"_uc);
  EXPECT_EQ(info->parentMenuHash(), 99u);
  info->release();
}

}  // namespace

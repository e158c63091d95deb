// Making the controls: per type and features the class, keys, tag, frame and wiring; boxes and
// tab controls holding their children; the indices from the layout checked; injected
// failures; pictures from the bundle; the combo box rules; debug lines; and a tear-down that
// leaves nothing behind for every type.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appkit/Capture.h"
#include "cocoa_support.h"
#include "dialog/png_bytes.h"
#include "frame/CertificateExport.h"
#include "mac/Bundle.h"

using namespace appkit;

namespace {

class ControlCreationTest : public CocoaPeerTest {
 protected:
  using Peer = DynamicCocoaWindow_Ryx_Tavrel;
  static Rect rectOf(const DWLayoutObject& o) {
    // The layout keeps whole numbers while views have frames in doubles; the conversion lets both
    // be compared directly.
    return {double(o.left()), double(o.top()), double(o.width()), double(o.height())};
  }
  template <class T>
  static T* as(Object* o) {
    // Gives null for an object of another class and for a null object, so one check covers a
    // missing control and a wrong one. A subclass passes too; where the exact class matters,
    // className() is compared.
    return dynamic_cast<T*>(o);
  }
};

// What one control type should turn into, with the features that select the variant.
// EachTypeMakesItsClassUnderItsKeysWithTagFrameAndWiring reads all the columns;
// DisposalReturnsTheLiveCountForEveryType uses only name, type and features.
struct Row {
  const char* name;
  DWLOType type;
  short features;
  const char* cls;       // class under the id
  long outerOffset;      // key of the outermost view: id + this (-1: the control itself)
  const char* outerCls;  // its class
  bool tagged;
  const char* action;
  // Growth of the outermost view's frame from the control rectangle.
  double dx, dy, dw, dh;
};

// The growth need not be even: a small button with -3, -3, 4, 4 reaches 3 beyond its rectangle on
// the left but only 1 on the right, as 4 - 3 = 1. An offset of 200000 with the id 7 used below
// means the key 200007.
const Row kRows[] = {
    {"push button", DWLOTypeButton, 0, "Button", -1, "", true, "buttonPress:", -6, -6, 12, 12},
    {"small button", DWLOTypeSmallButton, 0, "Button", -1, "", true, "buttonPress:", -3, -3, 4, 4},
    {"label", DWLOTypeLabel, 0, "TextField", -1, "", true, "", 0, 0, 0, 0},
    {"hyperlink", DWLOTypeLabel, 0x01, "HyperlinkLabel_Ryx_Tavrel", -1, "", true, "", 0, 0, 0, 0},
    {"edit", DWLOTypeEdit, 0, "CustomTextField_Ryx_Tavrel", -1, "", true, "", 0, -2, 0, 4},
    {"password", DWLOTypeEdit, 0x02, "SecureTextField", -1, "", true, "", 0, -2, 0, 4},
    {"multi-line", DWLOTypeEdit, 0x01, "TextView", 200000, "FocusScrollView_Ryx_Tavrel", false, "", 0, 0, 0, 0},
    {"check box", DWLOTypeCheckBox, 0, "Button", -1, "", true, "checkBoxClick:", 0, 0, 0, 0},
    {"radio group", DWLOTypeRadioGroup, 0, "Matrix", 100000, "Box", true, "radioGroupClick:", 0, 0, 0, 0},
    {"radio button", DWLOTypeRadioButton, 0, "Button", -1, "", true, "radioButtonClick:", 0, 0, 0, 0},
    {"pop-up", DWLOTypeComboBox, 0, "PopUpButton", -1, "", true, "comboBoxChange:", -3, -3, 6, 6},
    {"combo box", DWLOTypeComboBox, 0x01, "ComboBox", -1, "", true, "comboBoxChange:", 0, -2, 0, 4},
    {"list box", DWLOTypeListBox, 0, "TableView", 300000, "FocusScrollView_Ryx_Tavrel", true, "listBoxClick:", 0, 0, 0, 0},
    {"progress bar", DWLOTypeProgressBar, 0, "ProgressIndicator", -1, "", false, "", 0, 0, 0, 0},
    {"separator", DWLOTypeSeparator, 0, "Box", -1, "", false, "", 0, 0, 0, 0},
    {"slider", DWLOTypeSlider, 0, "Slider", -1, "", true, "", 0, 0, 0, 0},
    {"web view", DWLOTypeWebView, 0, "WebView", -1, "", false, "", 0, 0, 0, 0},
    {"camera view", DWLOTypeCameraView, 0, "CaptureView", -1, "", false, "", 0, 0, 0, 0},
};

TEST_F(ControlCreationTest, EachTypeMakesItsClassUnderItsKeysWithTagFrameAndWiring) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    newLayout();
    // One set of arguments serves all the types: text, two items and the value 1. A type that has
    // no use for one of them has to ignore it.
    DWLayoutIterator it = add(row.type, 7, u"Text"_uc, row.features, {u"a"_uc, u"b"_uc}, 1);
    it->mutableHint() = u"tip"_uc;
    Peer* peer = build(1);
    ASSERT_NE(peer, nullptr);
    Object* control = peer->control(7);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->className(), row.cls);
    View* outer = row.outerOffset < 0 ? as<View>(control) : as<View>(peer->control(7 + row.outerOffset));
    ASSERT_NE(outer, nullptr);
    if (row.outerOffset >= 0) { EXPECT_STREQ(outer->className(), row.outerCls); }
    // A composite registers exactly two objects, the inner control and its outer view; anything
    // else registers one.
    EXPECT_EQ(peer->controls().size(), row.outerOffset < 0 ? 1u : 2u);
    const Rect r = rectOf(*it);
    // The outermost view is the one placed by the layout, so the growth is checked there and not
    // on the inner control.
    EXPECT_EQ(outer->frame(), (Rect{r.x + row.dx, r.y + row.dy, r.width + row.dw, r.height + row.dh}));
    EXPECT_EQ(outer->superview(), peer->view());
    auto* view = as<View>(control);
    ASSERT_NE(view, nullptr);
    // Without a tag of its own a view may report 0 or -1, depending on its class. For an untagged
    // row a tag of 0 is compared with 0 and any other with -1, so a 7 set by mistake fails.
    EXPECT_EQ(view->tag(), row.tagged ? 7 : view->tag() == 0 ? 0 : -1);
    if (auto* c = as<Control>(control)) {
      EXPECT_EQ(c->action(), row.action);
      // A control without an action must have no target either.
      EXPECT_EQ(c->target(), row.action[0] ? static_cast<Object*>(peer) : nullptr);
    }
    // The tool tip goes to the inner control; of a radio group's box, to none.
    EXPECT_EQ(view->toolTip(), u"tip");
    if (row.outerOffset >= 0) { EXPECT_EQ(outer->toolTip(), u""); }
  }
}

TEST_F(ControlCreationTest, CompositeControlsPlaceTheirInnerViews) {
  newLayout();
  // 0x05 joins multi-line (0x01) with read-only (0x04). The items take precedence over the text,
  // so "ignored" must not appear.
  DWLayoutIterator edit = add(DWLOTypeEdit, 5, u"ignored"_uc, 0x05, {u"a"_uc, u"b"_uc});
  DWLayoutIterator group = add(DWLOTypeRadioGroup, 6, u"Pick"_uc, 0, {u"x"_uc, u"y"_uc, u"z"_uc}, 1);
  DWLayoutIterator list = add(DWLOTypeListBox, 8, {}, 0x03, {u"b"_uc, u"A"_uc, u"c"_uc});
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);

  auto* text = as<TextView>(peer->control(5));
  auto* scroll = as<FocusScrollView_Ryx_Tavrel>(peer->control(200005));
  ASSERT_TRUE(text && scroll);
  // The items become lines joined by a carriage return, not by a line feed.
  EXPECT_EQ(text->string(), u"a\rb");
  EXPECT_FALSE(text->isEditable());
  EXPECT_FALSE(text->isRichText());
  EXPECT_EQ(text->delegate(), peer);
  EXPECT_EQ(scroll->documentView(), text);
  // The text view fills its scroll view, so its origin is 0, 0 there, whatever place the layout
  // gave the edit.
  EXPECT_EQ(text->frame(), (Rect{0, 0, double(edit->width()), double(edit->height())}));
  // The tag of a multi-line edit sits on the scroll view; the text view inside is left untagged.
  EXPECT_EQ(scroll->tag(), 5);
  EXPECT_TRUE(scroll->showsFocusRing());
  EXPECT_TRUE(scroll->hasVerticalScroller());
  EXPECT_TRUE(peer->needsEditMenu());

  auto* matrix = as<Matrix>(peer->control(6));
  auto* box = as<Box>(peer->control(100006));
  ASSERT_TRUE(matrix && box);
  EXPECT_EQ(box->title(), u"Pick");
  // The matrix keeps the full size from the layout and is moved by 6 and 10 within the box's
  // content view, since the box itself takes the layout position.
  EXPECT_EQ(matrix->frame(), (Rect{6, 10, double(group->width()), double(group->height())}));
  EXPECT_EQ(matrix->superview(), box->contentView());
  ASSERT_EQ(matrix->cells().size(), 3u);
  for (long i = 0; i < 3; ++i) {
    // The tag of a cell is its index, counted from 0; the group's value 1 therefore turns on the
    // second cell, "y".
    EXPECT_EQ(matrix->cells()[i]->tag(), i);
    EXPECT_EQ(matrix->cells()[i]->state(), i == 1 ? kOnState : kOffState);
    EXPECT_EQ(matrix->cells()[i]->buttonType(), kRadioButton);
  }

  auto* table = as<TableView>(peer->control(8));
  ASSERT_NE(table, nullptr);
  // Writing the sorted order back keeps a row number and an index into the layout object's items
  // pointing at the same text.
  EXPECT_EQ(u8(list->items()), (std::vector<std::string>{"A", "b", "c"}));  // sorted and written back
  EXPECT_EQ(table->rowTexts(), (std::vector<String>{u"A", u"b", u"c"}));
  EXPECT_TRUE(table->allowsMultipleSelection());
  EXPECT_TRUE(table->allowsEmptySelection());
  EXPECT_FALSE(table->hasHeaderView());
  ASSERT_EQ(table->tableColumns().size(), 1u);
  EXPECT_EQ(table->tableColumns()[0]->identifier(), u"column1");
  EXPECT_EQ(table->doubleAction(), "listBoxDoubleClick:");
  EXPECT_EQ(table->delegate(), peer);
  EXPECT_EQ(table->dataSource(), peer);
}

TEST_F(ControlCreationTest, AnInvisibleCompositeHidesOnlyItsInnerControl) {
  newLayout();
  for (auto [type, id, features] : {std::tuple{DWLOTypeListBox, 2, 0}, {DWLOTypeEdit, 3, 1}, {DWLOTypeRadioGroup, 4, 0}})
    add(type, id, u"t"_uc, short(features), {u"a"_uc})->setVisible(false);
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  for (long id : {2, 3, 4}) { EXPECT_TRUE(as<View>(peer->control(id))->isHidden()) << id; }
  // The outer views by their offsets: 300000 for the list box, 200000 for the multi-line edit,
  // 100000 for the radio group's box. They stay visible while the controls inside are hidden.
  for (long key : {300002, 200003, 100004}) {
    EXPECT_FALSE(as<View>(peer->control(key))->isHidden()) << key;
  }
}

TEST_F(ControlCreationTest, ButtonKeysLabelAlignmentAndEditModes) {
  struct Case {
    DWLOType type;
    short features;
    String key;
    // Compared for labels only; the 0 in the button rows is just a filler.
    int alignment;
  } cases[] = {
      {DWLOTypeButton, 0x03, u"\r", 0}, {DWLOTypeButton, 0x02, u"\x1b", 0}, {DWLOTypeButton, 0, u"", 0},
      {DWLOTypeSmallButton, 0x03, u"", 0}, {DWLOTypeLabel, 0x18, u"", kCenterTextAlignment},
      {DWLOTypeLabel, 0x10, u"", kRightTextAlignment}, {DWLOTypeLabel, 0x11, u"", kRightTextAlignment},
  };
  // Push buttons get Return with 0x03, Escape with 0x02 and no key with 0. A small button stays
  // without a key even with 0x03. Labels are centred with 0x18 and right-aligned with 0x10, alone
  // or along with the hyperlink bit 0x01.
  for (const Case& c : cases) {
    newLayout();
    add(c.type, 3, u"Caption"_uc, c.features);
    Peer* peer = build(1);
    ASSERT_NE(peer, nullptr);
    // The cast decides which check applies: it gives null for a label here, and for a button in
    // the next one.
    if (auto* b = as<Button>(peer->control(3))) {
      EXPECT_EQ(b->keyEquivalent(), c.key) << c.features;
    }
    if (auto* l = as<TextField>(peer->control(3))) {
      EXPECT_EQ(l->alignment(), c.alignment) << c.features;
    }
  }
  // A hyperlink is blue, underlined, a pointing hand over it; a plain label wraps.
  newLayout();
  add(DWLOTypeLabel, 4, u"link"_uc, 0x01);
  add(DWLOTypeLabel, 5, u"plain"_uc, 0);
  add(DWLOTypeEdit, 6, u"ro"_uc, 0x04);
  add(DWLOTypeEdit, 7, u"sel"_uc, 0x08);
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  auto* link = as<HyperlinkLabel_Ryx_Tavrel>(peer->control(4));
  EXPECT_EQ(link->textAttributes(), (TextAttributes{Color::blue(), 1}));
  EXPECT_EQ(link->cursorOver(), HyperlinkLabel_Ryx_Tavrel::Cursor::PointingHand);
  EXPECT_EQ(link->delegate(), peer);
  auto* plain = as<TextField>(peer->control(5));
  EXPECT_TRUE(plain->wraps());
  EXPECT_FALSE(plain->isEditable() || plain->isSelectable() || plain->isBezeled());
  auto* readOnly = as<CustomTextField_Ryx_Tavrel>(peer->control(6));
  EXPECT_FALSE(readOnly->isEditable());
  // Read-only still allows the text to be selected and copied; only editing is turned off.
  EXPECT_TRUE(readOnly->isSelectable());
  EXPECT_FALSE(readOnly->autoSelect());
  EXPECT_EQ(readOnly->customDelegate(), peer);
  auto* filter = as<KeyFilter_Ryx_Tavrel>(readOnly->formatter());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->controller(), lastController());
  // The filter knows its field by a type number and the layout id: 4 for an edit, 8 for a combo
  // box in ComboBoxRules.
  EXPECT_EQ(filter->objectType(), 4);
  EXPECT_EQ(filter->objectID(), 6);
  EXPECT_TRUE(as<CustomTextField_Ryx_Tavrel>(peer->control(7))->autoSelect());
}

TEST_F(ControlCreationTest, RadioButtonsAreCheckedOnlyByTheirControllersChoice) {
  newLayout();
  // The controller's items are the ids of its buttons and its value is an index into them: value 1
  // picks "52".
  DWLayoutIterator controller = add(DWLOTypeRadioController, 50, {}, 0, {u"51"_uc, u"52"_uc}, 1);
  add(DWLOTypeLabel, 60, u"not a controller"_uc);
  struct Case {
    int id, associate;
    bool checked;
  } cases[] = {{51, 50, false}, {52, 50, true}, {53, 50, false}, {54, 60, false}, {55, 0, false}};
  for (const Case& c : cases) add(DWLOTypeRadioButton, c.id, u"r"_uc)->setAssociateID(c.associate);
  (void)controller;
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  // A radio controller exists only in the layout and leaves no entry among the controls.
  EXPECT_EQ(peer->control(50), nullptr);
  for (const Case& c : cases)
    EXPECT_EQ(as<Button>(peer->control(c.id))->state(), c.checked ? kOnState : kOffState) << c.id;
}

TEST_F(ControlCreationTest, ComboBoxRules) {
  // The feature bits in the rows are 0x01 for an editable field, 0x02 for sorting and 0x08 for a
  // text restricted to the items.
  struct Case {
    const char* name;
    short features;
    ucstring text;
    int value;
    std::vector<String> list;   // the pop-up's titles or the info's items
    String shown;               // the editable field's text, or the pop-up's selected title
    std::vector<std::string> objectItems;
  } cases[] = {
      {"sorted pop-up", 0x02, {}, 0, {u"A", u"b", u"c"}, u"A", {"A", "b", "c"}},
      {"sorted editable", 0x03, {}, 0, {u"A", u"b", u"c"}, u"b", {"b", "A", "c"}},
      {"restricted, empty text, value -1", 0x09, {}, -1, {u"b", u"A", u"c"}, u"b", {"b", "A", "c"}},
      {"editable, empty text, value -1", 0x01, {}, -1, {u"b", u"A", u"c"}, u"", {"b", "A", "c"}},
      {"restricted keeps a text in other case", 0x09, u"a"_uc, -1, {u"b", u"A", u"c"}, u"a", {"b", "A", "c"}},
      {"restricted replaces an unknown text", 0x09, u"zz"_uc, 0, {u"b", u"A", u"c"}, u"b", {"b", "A", "c"}},
      {"editable text wins over value", 0x01, u"typed"_uc, 2, {u"b", u"A", u"c"}, u"typed", {"b", "A", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newLayout();
    DWLayoutIterator it = add(DWLOTypeComboBox, 9, c.text, c.features, {u"b"_uc, u"A"_uc, u"c"_uc});
    // The value is an index into the items, or -1 for none; a restricted box turns -1 into the
    // first item, a free one stays empty.
    it->_setValue(c.value);
    Peer* peer = build(1);
    ASSERT_NE(peer, nullptr);
    // A pop-up and an editable combo box are different classes, and the class made decides which
    // half of the checks runs.
    if (auto* popUp = as<PopUpButton>(peer->control(9))) {
      EXPECT_EQ(popUp->itemTitles(), c.list);
      EXPECT_EQ(popUp->itemTitles()[popUp->indexOfSelectedItem()], c.shown);
    } else {
      auto* combo = as<ComboBox>(peer->control(9));
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->stringValue(), c.shown);
      EXPECT_EQ(combo->listItems(), c.list);
      // The combo box holds no items itself but asks the peer, so the peer's info object for the
      // same id has to exist as long as the control.
      EXPECT_TRUE(combo->usesDataSource());
      EXPECT_EQ(combo->dataSource(), peer);
      ASSERT_NE(peer->comboBoxInfo(9), nullptr);
      EXPECT_EQ(as<KeyFilter_Ryx_Tavrel>(combo->formatter())->objectType(), 8);
    }
    // The layout object's own items, to tell a sort that was written back from one that was not.
    EXPECT_EQ(u8(it->items()), c.objectItems);
  }
}

TEST_F(ControlCreationTest, AutoCompletingComboBoxListsTheFilteredItems) {
  newLayout();
  add(DWLOTypeComboBox, 9, {}, 0x05, {u"Apple"_uc, u"banana"_uc, u"Cherry"_uc});
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  auto* combo = as<ComboBox>(peer->control(9));
  EXPECT_TRUE(combo->completes());
  ComboBoxInfo_Ryx_Tavrel* info = peer->comboBoxInfo(9);
  ASSERT_TRUE(info && info->autoCompletes());
  // "AN" matches inside "banana" regardless of case and neither of the other two. The filter is
  // applied to the info object alone, and the combo box shows the result because it reads its list
  // from there through the peer.
  info->filterItemsWithString(u"AN");
  EXPECT_EQ(combo->listItems(), (std::vector<String>{u"banana"}));
}

TEST_F(ControlCreationTest, IndicesOutOfRangeSelectTheFirstPageOrItem) {
  struct Case {
    int value;
    long tab;
    long item;
  } cases[] = {{2, 1, 2}, {0, 0, 0}, {-1, 0, -1}, {3, 2, 0}, {4, 0, 0}, {99, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    newLayout();
    DWLayoutIterator tabs = add(DWLOTypeTabControl, 20);
    for (int page = 0; page < 3; ++page) {
      // A page is a box with the feature 0x02 under the tab control; the box's text becomes the
      // label of the tab.
      DWLayoutIterator p = add(DWLOTypeVBox, 21 + page, u"Page"_uc, 0x02, {}, 0, tabs);
      add(DWLOTypeButton, 31 + page, u"B"_uc, 0, {}, 0, p);
    }
    tabs->_setValue(c.value);
    add(DWLOTypeComboBox, 40, {}, 0, {u"x"_uc, u"y"_uc, u"z"_uc}, 0)->_setValue(c.value);
    Peer* peer = build(1);
    ASSERT_NE(peer, nullptr);
    auto* tabView = as<CustomTabView_Ryx_Tavrel>(peer->control(20));
    ASSERT_NE(tabView, nullptr);
    EXPECT_EQ(tabView->indexOfSelectedTabViewItem(), c.tab);
    EXPECT_EQ(as<PopUpButton>(peer->control(40))->indexOfSelectedItem(), c.value == 2 ? 2 : c.item);
  }
}

TEST_F(ControlCreationTest, BoxesAndTabsHoldTheirChildren) {
  newLayout();
  DWLayoutIterator bordered = add(DWLOTypeHBox, 10, u"Group"_uc, 0x01);
  add(DWLOTypeButton, 11, u"In box"_uc, 0, {}, 0, bordered);
  DWLayoutIterator untitled = add(DWLOTypeVBox, 12, {}, 0x01);
  add(DWLOTypeCheckBox, 13, u"c"_uc, 0, {}, 0, untitled);
  DWLayoutIterator plain = add(DWLOTypeHBox, 14);
  add(DWLOTypeLabel, 15, u"l"_uc, 0, {}, 0, plain);
  // Neither a bordered box nor a tab control is made when it has no children, as the checks for 16
  // and 17 confirm.
  add(DWLOTypeHBox, 16, u"empty"_uc, 0x01);
  add(DWLOTypeTabControl, 17);
  DWLayoutIterator tabs = add(DWLOTypeTabControl, 18);
  DWLayoutIterator page1 = add(DWLOTypeVBox, 19, u"One"_uc, 0x02, {}, 0, tabs);
  add(DWLOTypeButton, 22, u"p1"_uc, 0, {}, 0, page1);
  DWLayoutIterator page2 = add(DWLOTypeVBox, 20, u"Two"_uc, 0x02, {}, 0, tabs);
  add(DWLOTypeButton, 23, u"p2"_uc, 0, {}, 0, page2);
  DWLayoutIterator leaf = add(DWLOTypeButton, 24, u"leaf with child"_uc);
  // Children are followed only below boxes and tab controls. One hanging from a button is passed
  // over without stopping the build.
  add(DWLOTypeLabel, 25, u"never made"_uc, 0, {}, 0, leaf);
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  auto* box = as<Box>(peer->control(10));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), u"Group");
  // A child of a bordered box goes into the box's content view, a flipped one, so the top-left
  // coordinates of the layout hold there too.
  EXPECT_EQ(as<View>(peer->control(11))->superview(), box->contentView());
  EXPECT_STREQ(box->contentView()->className(), "FlippedNSView_Ryx_Tavrel");
  EXPECT_EQ(as<Box>(peer->control(12))->titlePosition(), kNoTitle);
  EXPECT_EQ(peer->control(14), nullptr);
  // A box without a border makes no view, so its child goes straight into the view around it, here
  // the window's own.
  EXPECT_EQ(as<View>(peer->control(15))->superview(), peer->view());
  EXPECT_EQ(peer->control(16), nullptr);
  EXPECT_EQ(peer->control(17), nullptr);
  auto* tabView = as<CustomTabView_Ryx_Tavrel>(peer->control(18));
  ASSERT_NE(tabView, nullptr);
  EXPECT_EQ(tabView->delegate(), peer);
  ASSERT_EQ(tabView->numberOfTabViewItems(), 2);
  auto* item = as<CustomTabViewItem_Ryx_Tavrel>(peer->control(20));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->label(), u"Two");
  // The tab item carries the layout id of its page, which lets a selected tab be traced back to
  // the layout object.
  EXPECT_EQ(item->identifier(), 20);
  EXPECT_EQ(as<View>(peer->control(23))->superview(), item->view());
  EXPECT_NE(peer->control(24), nullptr);
  EXPECT_EQ(peer->control(25), nullptr);
  // Disabling has to reach the controls on both pages, including the page that isn't showing.
  tabView->setEnabled(false);
  EXPECT_FALSE(as<Control>(peer->control(22))->isEnabled());
  EXPECT_FALSE(as<Control>(peer->control(23))->isEnabled());
}

TEST_F(ControlCreationTest, TheControlRectangleTakesEachReplacedBoundByItself) {
  newLayout();
  DWLayoutIterator it = add(DWLOTypeCheckBox, 3, u"c"_uc);
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  // The first window is taken down before the same layout is changed and built again.
  windows_.clear();
  // Only the top and the width are replaced; the left edge and the height must still come from the
  // layout. A check box is used because its frame equals its control rectangle, without any
  // growth.
  it->setRTop(40);
  it->setRWidth(90);
  peer = build(1);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(as<View>(peer->control(3))->frame(), (Rect{double(it->left()), 40, 90, double(it->height())}));
}

TEST_F(ControlCreationTest, InjectedFailuresKeepEarlierRegistrationsAndWriteTheirLines) {
  struct Case {
    const char* name;
    DWLOType type;
    short features;
    const char* failing;
    // How many allocations of that class succeed before one fails.
    unsigned skip;
    std::vector<long> keys;  // registered afterwards
    bool placed;             // something of it is in the window
    const char* line;
  } cases[] = {
      {"button", DWLOTypeButton, 0, "Button", 0, {}, false, "Could not create Button: 7; Text"},
      {"small button", DWLOTypeSmallButton, 0, "Button", 0, {}, false, "Could not create Small Button: 7; Text"},
      {"label", DWLOTypeLabel, 0, "TextField", 0, {}, false, "Could not create Label: 7; Text"},
      {"hyperlink", DWLOTypeLabel, 1, "HyperlinkLabel_Ryx_Tavrel", 0, {}, false, "Could not create Hyperlink Label: 7; Text"},
      {"multi-line scroll", DWLOTypeEdit, 1, "FocusScrollView_Ryx_Tavrel", 0, {}, false,
       "Could not create ScrollView for Multi Line Edit: 7; Text"},
      {"multi-line text", DWLOTypeEdit, 1, "TextView", 0, {200007}, false, "Could not create Multi Line Edit: 7; Text"},
      {"password", DWLOTypeEdit, 2, "SecureTextField", 0, {}, false, "Could not create Password Edit: 7"},
      {"single line", DWLOTypeEdit, 0, "CustomTextField_Ryx_Tavrel", 0, {}, false, "Could not create Single Line Edit: 7; Text"},
      {"key filter", DWLOTypeEdit, 0, "KeyFilter_Ryx_Tavrel", 0, {7}, true, nullptr},
      {"check box", DWLOTypeCheckBox, 0, "Button", 0, {}, false, "Could not create CheckBox: 7; Text"},
      {"radio button", DWLOTypeRadioButton, 0, "Button", 0, {}, false, "Could not create Radio Button: 7; Text"},
      {"radio view", DWLOTypeRadioGroup, 0, "FlippedNSView_Ryx_Tavrel", 1, {}, false,
       "Could not create view for RadioGroup: 7; Text"},
      {"radio cell", DWLOTypeRadioGroup, 0, "ButtonCell", 0, {}, false,
       "Could not create prototype buttoncell for RadioGroup: 7; Text"},
      {"radio matrix", DWLOTypeRadioGroup, 0, "Matrix", 0, {}, false, "Could not create matrix for RadioGroup: 7; Text"},
      {"radio box", DWLOTypeRadioGroup, 0, "Box", 0, {7}, false, "Could not create group box for RadioGroup: 7; Text"},
      {"combo", DWLOTypeComboBox, 1, "ComboBox", 0, {}, false, "Could not create ComboBox: 7; Text"},
      {"pop-up", DWLOTypeComboBox, 0, "PopUpButton", 0, {}, false, "Could not create ComboBox: 7; Text"},
      {"list scroll", DWLOTypeListBox, 0, "FocusScrollView_Ryx_Tavrel", 0, {}, false, "Could not create ScrollView for ListBox: 7"},
      {"list table", DWLOTypeListBox, 0, "TableView", 0, {300007}, false, "Could not create ListBox: 7"},
      {"progress", DWLOTypeProgressBar, 0, "ProgressIndicator", 0, {}, false, "Could not create ProgressBar: 7"},
      {"separator", DWLOTypeSeparator, 0, "Box", 0, {}, false, "Could not create Separator: 7"},
      {"slider", DWLOTypeSlider, 0, "Slider", 0, {}, false, "Could not create Slider: 7"},
      {"web view", DWLOTypeWebView, 0, "WebView", 0, {}, false, nullptr},
      {"camera", DWLOTypeCameraView, 0, "CaptureView", 0, {}, false, "Could not create CameraView: 7; Text"},
      {"tab view", DWLOTypeTabControl, 0, "CustomTabView_Ryx_Tavrel", 0, {}, false, "Could not create Tab View: 7"},
      {"tab page view", DWLOTypeTabControl, 0, "FlippedNSView_Ryx_Tavrel", 1, {7, 9}, true,
       "Could not create Tab View Item View: 8; First"},
      {"tab item", DWLOTypeTabControl, 0, "CustomTabViewItem_Ryx_Tavrel", 0, {7, 9}, true,
       "Could not create Tab View Item: 8; First"},
      {"box view", DWLOTypeHBox, 1, "FlippedNSView_Ryx_Tavrel", 1, {8}, true, "Could not create Group Box View: 7; Text"},
      {"box frame", DWLOTypeHBox, 1, "Box", 0, {8}, true, "Could not create Group Box: 7; Text"},
  };
  startDebugCapture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newLayout();
    DWLayoutIterator it = add(c.type, 7, u"Text"_uc, c.features, {u"a"_uc});
    if (c.type == DWLOTypeTabControl) {
      // The tab control gets two pages instead of items, so that the failure hits the first and
      // the second can show that the loop goes on.
      it->mutableItems().clear();
      add(DWLOTypeVBox, 8, u"First"_uc, 0x02, {}, 0, it);
      add(DWLOTypeVBox, 9, u"Second"_uc, 0x02, {}, 0, it);
    } else if (c.type == DWLOTypeHBox) {
      add(DWLOTypeButton, 8, u"child"_uc, 0, {}, 0, it);
    }
    // `skip` counts the window's content view for the view class they share.
    injectAllocationFailure(c.failing, c.skip);
    const long before = loggedLines();
    // The capture runs through all the cases, so only the difference to the count before this
    // build says anything about it.
    const long linesBefore = c.line ? loggedCount(c.line) : 0;
    Peer* peer = build(1);
    // Lifted right after the build, so that a failure not used up can't strike in the next case.
    clearAllocationFailures();
    ASSERT_NE(peer, nullptr);
    std::vector<long> keys;
    // The keys come in the map's order, and the expected lists are written in ascending order to
    // match.
    for (const auto& [key, object] : peer->controls()) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(!peer->view()->subviews().empty(), c.placed);
    if (c.line) {
      EXPECT_EQ(loggedCount(c.line) - linesBefore, 1) << c.line;
      // Lines that name the id only never go on to the text.
      if (std::string(c.line).find(';') == std::string::npos) {
        EXPECT_EQ(loggedCount(std::string(c.line) + ";"), 0);
      }
    }
    // The rows without an expected line still have to write something to the log.
    EXPECT_GT(loggedLines(), before);
  }
}

TEST_F(ControlCreationTest, DebugLinesOnlyWithExtraInformationAndUnknownTypesNamed) {
  for (bool extra : {false, true}) {
    startDebugCapture(extra);
    newLayout();
    // 0 and 16 are not among the known control types. Such an object is passed over and the window
    // is still built; the only trace is the line in the log, and that needs the extra information.
    add(DWLOType(0), 70, u"zero"_uc);
    add(DWLOType(16), 71, u"sixteen"_uc);
    ASSERT_NE(build(1), nullptr);
    EXPECT_EQ(loggedCount("Unknown control type: 0; ID: 70; zero"), extra ? 1 : 0);
    EXPECT_EQ(loggedCount("Unknown control type: 16; ID: 71; sixteen"), extra ? 1 : 0);
    // Three scopes (root and two children) opened and closed, and three case lines.
    EXPECT_EQ(loggedCount("createControls"), extra ? 9 : 0);
  }
}

// The lines of the createControls scopes that name a case or a step, in order (without the
// scopes' entry and exit lines).
std::vector<std::string> creationLines() {
  const std::string mark = "createControls: ";
  std::vector<std::string> out;
  for (const auto& message : capturedSystemLogForTesting()) {
    const auto at = message.text.find(mark);
    if (at == std::string::npos) continue;
    const std::string line = message.text.substr(at + mark.size());
    // The line that closes a scope carries the same mark, so it is told apart by its text.
    if (line != "<<==") out.push_back(line);
  }
  return out;
}

TEST_F(ControlCreationTest, EachCaseAndStepWritesItsDebugLines) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    // A function rather than a finished layout, because the objects can only be added after the
    // newLayout() of their own case.
    std::function<void()> make;  // objects under the root (a VBox)
    std::vector<CaptureDevice::Fake> devices;
    bool refuseOutputs;
    Lines lines;  // after the root's "HBox or VBox"
  };
  auto one = [this](DWLOType type, short features = 0) {
    // Type and features are captured by copy: the function runs long after one() has returned.
    return [this, type, features] { add(type, 7, u"Text"_uc, features); };
  };
  const Lines camera = {"CameraView", "getting video devices"};
  auto cameraLines = [&](const Lines& steps) {
    Lines lines = camera;
    lines.insert(lines.end(), steps.begin(), steps.end());
    // The registration for device changes comes last and happens after a failed step too, so a
    // camera that can't be used doesn't keep the view from noticing a later one.
    lines.push_back("registering for device list change notifications");
    return lines;
  };
  // Lines starting with " -- " name the variant within a type. An empty bordered box never gets as
  // far as its border line. The page of a tab control writes no box line of its own, so "CheckBox"
  // follows directly on "TabControl". Without a camera the session is still created and attached
  // to the view, but no input or output is tried.
  const Case cases[] = {
      {"button", one(DWLOTypeButton), {}, false, {"Button"}},
      {"small button", one(DWLOTypeSmallButton), {}, false, {"SmallButton"}},
      {"label", one(DWLOTypeLabel), {}, false, {"Label", " -- normal label"}},
      {"hyperlink", one(DWLOTypeLabel, 0x01), {}, false, {"Label", " -- hyperlink label"}},
      {"edit", one(DWLOTypeEdit), {}, false, {"Edit", " -- single line", " -- -- normal"}},
      {"password", one(DWLOTypeEdit, 0x02), {}, false, {"Edit", " -- single line", " -- -- password"}},
      {"multi-line edit", one(DWLOTypeEdit, 0x01), {}, false, {"Edit", " -- multi-line"}},
      {"check box", one(DWLOTypeCheckBox), {}, false, {"CheckBox"}},
      {"radio group", one(DWLOTypeRadioGroup), {}, false, {"RadioGroup"}},
      {"radio button", one(DWLOTypeRadioButton), {}, false, {"RadioButton"}},
      {"pop-up", one(DWLOTypeComboBox), {}, false, {"ComboBox", " -- normal"}},
      {"combo box", one(DWLOTypeComboBox, 0x01), {}, false, {"ComboBox", " -- with an editable field"}},
      {"list box", one(DWLOTypeListBox), {}, false, {"ListBox"}},
      {"progress bar", one(DWLOTypeProgressBar), {}, false, {"ProgressBar"}},
      {"separator", one(DWLOTypeSeparator), {}, false, {"Separator"}},
      {"picture", one(DWLOTypePicture), {}, false,
       {"Picture", "Could not create Picture: 7; Text; Non-resource picture loading is not implemented"}},
      {"slider", one(DWLOTypeSlider), {}, false, {"Slider"}},
      {"web view", one(DWLOTypeWebView), {}, false, {"WebView"}},
      {"fill", one(DWLOTypeFill), {}, false, {"RadioController, Fill, or Space"}},
      {"space", one(DWLOTypeSpace), {}, false, {"RadioController, Fill, or Space"}},
      {"radio controller", one(DWLOTypeRadioController), {}, false, {"RadioController, Fill, or Space"}},
      {"empty bordered box", one(DWLOTypeVBox, 0x01), {}, false, {"HBox or VBox"}},
      {"box without a border",
       [this] { add(DWLOTypeButton, 8, {}, 0, {}, 0, add(DWLOTypeHBox, 7)); },
       {}, false, {"HBox or VBox", "Button"}},
      {"bordered box",
       [this] { add(DWLOTypeButton, 8, {}, 0, {}, 0, add(DWLOTypeVBox, 7, u"Box"_uc, 0x01)); },
       {}, false, {"HBox or VBox", " -- with a border", "Button"}},
      {"tab control",
       [this] {
         DWLayoutIterator page = add(DWLOTypeVBox, 8, u"Page"_uc, 0x02, {}, 0, add(DWLOTypeTabControl, 7));
         add(DWLOTypeCheckBox, 9, {}, 0, {}, 0, page);
       },
       {}, false, {"TabControl", "CheckBox"}},
      {"camera, none attached", one(DWLOTypeCameraView), {}, false,
       cameraLines({"number found: 0", "creating capture session", "attaching session to camera view"})},
      {"camera", one(DWLOTypeCameraView), {{u"cam"}}, false,
       cameraLines({"number found: 1", "creating capture session", "attaching session to camera view",
                    "attaching input", "attaching output"})},
      {"camera that cannot be opened", one(DWLOTypeCameraView), {{u"cam", kMediaTypeVideo, true}}, false,
       cameraLines({"number found: 1", "creating capture session", "attaching session to camera view",
                    "attaching input", "Couldn't open input device"})},
      {"camera the session refuses", one(DWLOTypeCameraView), {{u"cam", kMediaTypeVideo, false, true}}, false,
       cameraLines({"number found: 1", "creating capture session", "attaching session to camera view",
                    "attaching input", "Couldn't add input to session"})},
      {"camera whose output is refused", one(DWLOTypeCameraView), {{u"cam"}, {u"mux", kMediaTypeMuxed}}, true,
       cameraLines({"number found: 2", "creating capture session", "attaching session to camera view",
                    "attaching input", "attaching output", "Couldn't add output to session"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCaptureDevicesForTesting(c.devices);
    CaptureSession::setRefusesOutputsForTesting(c.refuseOutputs);
    newLayout();
    c.make();
    // The capture starts just before the build, since creationLines() returns what the whole log
    // holds and the comparison is exact.
    startDebugCapture();
    ASSERT_NE(build(1), nullptr);
    Lines expected = {"HBox or VBox"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(creationLines(), expected);
    // The peer goes first, while the devices it uses are still in the list; the settings after it
    // are global and would otherwise carry over into the next case.
    windows_.clear();
    CaptureSession::setRefusesOutputsForTesting(false);
    setCaptureDevicesForTesting({});
  }
}

TEST_F(ControlCreationTest, ACheckBoxStartsCheckedWhenItsValueIsAboveZero) {
  const struct {
    int value;
    CellState state;
  } cases[] = {{-1, kOffState}, {0, kOffState}, {1, kOnState}, {2, kOnState}};
  newLayout();
  // The ids are 10 plus the value, so -1 to 2 give the check boxes 9 to 12. A value of 2 counts as
  // checked just like 1; there is no third state.
  for (const auto& c : cases) add(DWLOTypeCheckBox, 10 + c.value, u"Check"_uc, 0, {}, c.value);
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  for (const auto& c : cases) {
    auto* box = as<Button>(peer->control(10 + c.value));
    ASSERT_NE(box, nullptr) << c.value;
    EXPECT_EQ(box->state(), c.state) << c.value;
    EXPECT_EQ(box->buttonType(), kSwitchButton) << c.value;
  }
}

class PictureTest : public ControlCreationTest {
 protected:
  // Prepares a bundle folder with one real picture and one file that has the right name but no
  // picture in it. The folder isn't registered yet: a test calls useBundle() for that, which
  // leaves room for the case without a bundle.
  void SetUp() override {
    ControlCreationTest::SetUp();
    makeFolder("/Library/Test.fmplugin/Contents/Resources");
    std::filesystem::copy_file(RYX_LOGO_FILE, host("/Library/Test.fmplugin/Contents/Resources/Plugin_Logo.png"));
    makeFile("/Library/Test.fmplugin/Contents/Resources/Broken.png", "not a picture");
  }
  void TearDown() override {
    // Registered bundles and their failures are global and would otherwise be found by the tests
    // that follow.
    clearBundlesForTesting();
    clearBundleFailuresForTesting();
    ControlCreationTest::TearDown();
  }
  void useBundle() { setBundleForTesting(u8(pluginBundleIdentifier()), "/Library/Test.fmplugin"); }
};

TEST_F(PictureTest, ThePictureErrorChain) {
  // Each row gets one step further than the row before or fails at the same step for another
  // reason: the resource feature, the bundle, the file, the image, the view. A file that isn't a
  // PNG and an image object that can't be allocated end in the same message.
  struct Case {
    const char* name;
    short features;
    ucstring text;
    bool bundle;
    const char* failing;  // an injected failure, or null
    const char* reason;   // null: made
  } cases[] = {
      {"not a resource", 0, u"Plugin_Logo.png"_uc, true, nullptr, "Non-resource picture loading is not implemented"},
      {"no bundle", 1, u"Plugin_Logo.png"_uc, false, nullptr, "Could not find bundle"},
      {"no resource", 1, u"Missing.png"_uc, true, nullptr, "Resource not found"},
      {"not a PNG", 1, u"Broken.png"_uc, true, nullptr, "Could not load image"},
      {"no image", 1, u"Plugin_Logo.png"_uc, true, "Image", "Could not load image"},
      {"no view", 1, u"Plugin_Logo.png"_uc, true, "ImageView", "Could not create Picture View"},
      {"made", 1, u"Plugin_Logo.png"_uc, true, nullptr, nullptr},
      {"made without extension", 3, u"Plugin_Logo"_uc, true, nullptr, nullptr},
  };
  startDebugCapture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the bundle of the previous row; without this the "no bundle" row would depend on its
    // place in the table.
    clearBundlesForTesting();
    if (c.bundle) useBundle();
    newLayout();
    add(DWLOTypePicture, 12, c.text, c.features);
    if (c.failing) injectAllocationFailure(c.failing);
    Peer* peer = build(1);
    clearAllocationFailures();
    ASSERT_NE(peer, nullptr);
    auto* view = as<ImageView>(peer->control(12));
    if (c.reason) {
      EXPECT_EQ(view, nullptr);
      // The log covers all the rows, and a count of 1 still works because name and reason together
      // are different in each.
      EXPECT_EQ(loggedCount("Could not create Picture: 12; " + u8(c.text) + "; " + c.reason), 1);
    } else {
      ASSERT_NE(view, nullptr);
      ASSERT_NE(view->image(), nullptr);
      EXPECT_EQ(view->image()->size(), (Size{64, 64}));
      // The feature 0x02 lets the picture be stretched to its rectangle; without it the picture
      // keeps its proportions and is only ever made smaller.
      EXPECT_EQ(view->imageScaling(), (c.features & 2) ? kImageScaleAxesIndependently : kImageScaleProportionallyDown);
      EXPECT_EQ(view->tag(), 12);
    }
  }
}

// The layout engine and the picture control find the picture by one lookup: whichever way it
// is named, the picture that is shown is the one the window was laid out for.
TEST_F(PictureTest, APictureIsSizedAndShownAlikeHoweverItIsNamed) {
  // A file without an extension, in a size different from the logo's, so that a mix-up of the two
  // would show in the numbers.
  makeFile("/Library/Test.fmplugin/Contents/Resources/Banner", pngBytes(30, 20));
  struct Case {
    ucstring name;
    int width, height;  // 0 by 0: neither sized nor shown
  } cases[] = {
      {u"Plugin_Logo.png"_uc, 64, 64},
      {u"Plugin_Logo"_uc, 64, 64},
      {u"Banner"_uc, 30, 20},
      {u"Banner.png"_uc, 0, 0},
      {u"Plugin_Logo.tiff"_uc, 0, 0},
  };
  useBundle();
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.name));
    newLayout();
    DWLayoutIterator picture = add(DWLOTypePicture, 12, c.name, DWLOPictureResource);
    Peer* peer = build(1);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(picture->width(), c.width);
    EXPECT_EQ(picture->height(), c.height);
    auto* view = as<ImageView>(peer->control(12));
    // Sized and shown go together: a picture that is not found takes no space and has no view.
    ASSERT_EQ(view != nullptr, c.width > 0);
    if (!view) continue;
    EXPECT_EQ(view->frame(), rectOf(*picture));
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->size(), (Size{double(c.width), double(c.height)}));
  }
}

TEST_F(ControlCreationTest, DisplayControlsTakeTheirValues) {
  newLayout();
  // The value -1 stands for a progress of unknown length and makes the bar spin; 0 is an ordinary
  // bar at its start.
  add(DWLOTypeProgressBar, 1 + 100, {}, 0, {}, -1);
  add(DWLOTypeProgressBar, 102, {}, 0, {}, 0);
  add(DWLOTypeProgressBar, 103, {}, 0, {}, 100);
  DWLayoutIterator slider = add(DWLOTypeSlider, 104, {}, 0, {}, 30);
  // The range is set after the value here, and the value 30 has to survive that.
  slider->_setMinValue(0), slider->_setMaxValue(100);
  add(DWLOTypeWebView, 105);
  // Without a text the items are joined by carriage returns and loaded as HTML. A text is taken as
  // an address and wins over the items, and with neither the view loads a blank page.
  add(DWLOTypeWebView, 106, {}, 0, {u"<p>a</p>"_uc, u"b"_uc});
  add(DWLOTypeWebView, 107, u"https://example.org/"_uc, 0, {u"ignored"_uc});
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  auto* spinning = as<ProgressIndicator>(peer->control(101));
  EXPECT_TRUE(spinning->isIndeterminate() && spinning->isAnimating());
  EXPECT_EQ(as<ProgressIndicator>(peer->control(102))->doubleValue(), 0);
  EXPECT_FALSE(as<ProgressIndicator>(peer->control(102))->isIndeterminate());
  EXPECT_EQ(as<ProgressIndicator>(peer->control(103))->doubleValue(), 100);
  auto* s = as<Slider>(peer->control(104));
  EXPECT_EQ(s->doubleValue(), 30);
  EXPECT_EQ(s->maxValue(), 100);
  EXPECT_EQ(s->numberOfTickMarks(), 10);
  using Load = WebView::Load;
  EXPECT_EQ(as<WebView>(peer->control(105))->loads(), (std::vector<Load>{{Load::URL, u"about:blank", u""}}));
  EXPECT_EQ(as<WebView>(peer->control(106))->loads(), (std::vector<Load>{{Load::HTML, u"<p>a</p>\rb", u""}}));
  EXPECT_EQ(as<WebView>(peer->control(107))->loads(),
            (std::vector<Load>{{Load::URL, u"https://example.org/", u""}}));
  // There is no edit field in this layout, so the need for an Edit menu comes from elsewhere, as
  // text in a web view can be copied too.
  EXPECT_TRUE(peer->needsEditMenu());
}

TEST_F(ControlCreationTest, CameraViewOverTheFakeCaptureSource) {
  struct Case {
    const char* name;
    std::vector<CaptureDevice::Fake> devices;
    bool refuseOutputs;
    size_t inputs, outputs;
  } cases[] = {
      {"no camera", {}, false, 0, 0},
      {"a camera", {{u"cam"}}, false, 1, 1},
      {"cannot open", {{u"cam", kMediaTypeVideo, true}}, false, 0, 0},
      {"input refused", {{u"cam", kMediaTypeVideo, false, true}}, false, 0, 0},
      {"output refused", {{u"cam"}}, true, 1, 0},
      {"muxed after video", {{u"mux", kMediaTypeMuxed}, {u"cam"}}, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setCaptureDevicesForTesting(c.devices);
    CaptureSession::setRefusesOutputsForTesting(c.refuseOutputs);
    newLayout();
    add(DWLOTypeCameraView, 15);
    Peer* peer = build(1);
    ASSERT_NE(peer, nullptr);
    auto* view = as<CaptureView>(peer->control(15));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->superview(), peer->view());
    EXPECT_EQ(peer->cameraViewDevices().size(), c.devices.size());
    if (!c.devices.empty()) {
      EXPECT_EQ(peer->cameraViewDevices()[0]->mediaType(), kMediaTypeVideo);
    }
    ASSERT_NE(peer->cameraViewSession(), nullptr);
    EXPECT_EQ(view->captureSession(), peer->cameraViewSession());
    // Building the view doesn't turn the camera on; that takes startCamera().
    EXPECT_FALSE(peer->cameraViewSession()->isRunning());
    EXPECT_EQ(peer->cameraViewSession()->inputs().size(), c.inputs);
    EXPECT_EQ(peer->cameraViewSession()->outputs().size(), c.outputs);
    // Two observations even with no camera present, so that one connected later is noticed.
    EXPECT_EQ(NotificationCenter::defaultCenter().observationCount(peer), 2);
    EXPECT_EQ(peer->cameraViewFPSLimit(), 20);
    // 1000 ms divided by the limit of 20 frames.
    EXPECT_EQ(peer->cameraViewTimeBetweenFrames(), 50.0);
    windows_.clear();
    // The peer has been deleted by now, so its address is not used for the question.
    EXPECT_EQ(NotificationCenter::defaultCenter().observationCount(nullptr), 0);
    CaptureSession::setRefusesOutputsForTesting(false);
    setCaptureDevicesForTesting({});
  }
}

TEST_F(ControlCreationTest, DisposalReturnsTheLiveCountForEveryType) {
  // With a camera present the camera row also creates a session, an input and an output, and so
  // checks that these are released too.
  setCaptureDevicesForTesting({{u"cam"}});
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Counted afresh per row, before the layout is made, so that a leak is reported under the type
    // that caused it.
    const long before = liveObjectCount();
    newLayout();
    add(row.type, 7, u"Text"_uc, row.features, {u"a"_uc, u"b"_uc}, 1);
    ASSERT_NE(build(1), nullptr);
    EXPECT_GT(liveObjectCount(), before);
    windows_.clear();
    EXPECT_EQ(liveObjectCount(), before);
  }
  setCaptureDevicesForTesting({});
}

TEST_F(ControlCreationTest, DisposalEmptiesTheWindowOfBoxesTabsAndTheirChildren) {
  const long before = liveObjectCount();
  newLayout();
  DWLayoutIterator box = add(DWLOTypeVBox, 10, u"Group"_uc, 0x01);
  add(DWLOTypeListBox, 11, {}, 0, {u"a"_uc}, 0, box);
  DWLayoutIterator tabs = add(DWLOTypeTabControl, 20);
  for (int page = 0; page < 2; ++page) {
    DWLayoutIterator p = add(DWLOTypeVBox, 21 + page, u"P"_uc, 0x02, {}, 0, tabs);
    add(DWLOTypeRadioGroup, 31 + page, u"R"_uc, 0, {u"x"_uc}, 0, p);
    // The page number doubles as the features: 0 makes a single-line edit on the first page, 1 a
    // multi-line one with its scroll view on the second.
    add(DWLOTypeEdit, 41 + page, u"E"_uc, short(page), {}, 0, p);
  }
  // These two make no control, so the disposal meets layout objects that have nothing to remove.
  add(DWLOTypeTabControl, 50);
  add(DWLOTypeHBox, 51, u"empty"_uc, 0x01);
  Peer* peer = build(1);
  ASSERT_NE(peer, nullptr);
  // Called directly instead of through the controller, so that the peer is still there to be
  // examined afterwards.
  peer->destroyWindow();
  EXPECT_TRUE(peer->view()->subviews().empty());
  std::vector<long> keys;
  for (const auto& [key, object] : peer->controls()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<long>{20}));  // the tab view's entry stays until the peer goes
  // The map of windows uses the controller's address as its key. The entry is taken out by hand
  // while the controller still exists, as the next line frees it.
  DWCocoaWindows->erase(static_cast<long long>(reinterpret_cast<std::uintptr_t>(lastController())));
  windows_.clear();
  EXPECT_EQ(liveObjectCount(), before);
}

}  // namespace

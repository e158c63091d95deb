// The layout builder and engine: builder calls, stretch and move flags, gaps, control sizes
// (radio groups, separators, sliders, pictures), stretching, placing in the frames of boxes
// and tab controls, and whole windows laid out to exact bounds. Text is 7 pixels a unit and
// 16 a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log/DebugLog.h"
#include "dialog/DWLayout.h"
#include "dialog/DWPicture.h"
#include "dialog/dialog_fixture.h"
#include "frame/CertificateExport.h"
#include "frame/frame_machine.h"
#include "mac/SystemLog.h"

namespace {

using LayoutEngine = FixedMetricsTest;

void expectBounds(DWLayoutIterator it, int left, int top, int width, int height) {
  EXPECT_EQ(it->left(), left) << "object " << it->objectID();
  EXPECT_EQ(it->top(), top) << "object " << it->objectID();
  EXPECT_EQ(it->width(), width) << "object " << it->objectID();
  EXPECT_EQ(it->height(), height) << "object " << it->objectID();
}

TEST_F(LayoutEngine, BuilderMakesEachObjectAsTheLastChild) {
  DWLayout layout;
  layout.mutableTitle() = uc(u"kept");
  const auto root = layout.setupLayout(1, true);
  EXPECT_EQ(root->type(), DWLOTypeVBox);
  EXPECT_EQ(layout.addFill(root, 2)->features(), DWLOVertical);
  const auto row = layout.addHBox(root, 3);
  EXPECT_EQ(layout.addFill(row, 4)->features(), 0);
  EXPECT_EQ(layout.addTab(layout.addTabControl(root, 5), 6, uc(u"Page"), false)->features(),
            DWLOBoxTabPage);
  EXPECT_EQ(show(layout.addLabel(row, 7, uc(u" a \n b "))->text()), "a\\u000Db");
  EXPECT_EQ(layout.addEdit(row, 8)->features(), DWLOEditSelectAll);
  EXPECT_EQ(layout.addMultiLineEdit(row, 9)->features(), 0x11);
  EXPECT_EQ(layout.addPicture(row, 10)->type(), DWLOTypePicture);
  std::vector<int> ids;
  for (auto it = layout.layout().begin(); it != layout.layout().end(); ++it)
    ids.push_back(it->objectID());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 7, 8, 9, 10, 5, 6}));
  // A second setup empties the tree; the title stays.
  const auto hroot = layout.setupLayout(20, false);
  EXPECT_EQ(hroot->type(), DWLOTypeHBox);
  EXPECT_EQ(layout.layout().size(), 1u);
  EXPECT_EQ(show(layout.title()), "kept");
  bool found = false;
  EXPECT_EQ(layout.findLayoutObjectWithID(20, &found).node, hroot.node);
  EXPECT_TRUE(found);
}

TEST_F(LayoutEngine, GapsBetweenNeighbours) {
  struct Case {
    DWLOType a, b;
    int across, down;
  };
  const Case cases[] = {
      {DWLOTypeButton, DWLOTypeButton, 12, 12},
      {DWLOTypeSmallButton, DWLOTypeSmallButton, 6, 6},
      {DWLOTypeEdit, DWLOTypeEdit, 8, 8},
      {DWLOTypeCheckBox, DWLOTypeCheckBox, 3, 4},
      {DWLOTypeRadioGroup, DWLOTypeRadioGroup, 3, 4},
      {DWLOTypeRadioButton, DWLOTypeRadioButton, 3, 4},
      {DWLOTypeRadioController, DWLOTypeRadioController, 0, 0},
      {DWLOTypeLabel, DWLOTypeLabel, 12, 16},
      {DWLOTypeLabel, DWLOTypeCheckBox, 12, 16},
      {DWLOTypeHBox, DWLOTypeButton, 20, 20},
      {DWLOTypeButton, DWLOTypeVBox, 20, 20},
      {DWLOTypeHBox, DWLOTypeVBox, 20, 20},
      {DWLOTypeHBox, DWLOTypeRadioController, 0, 0},
      {DWLOTypeRadioController, DWLOTypeButton, 0, 0},
      {DWLOTypeFill, DWLOTypeButton, 0, 0},
      {DWLOTypeVBox, DWLOTypeSpace, 0, 0},
  };
  DWLayout layout;
  const auto root = layout.setupLayout(1, false);
  for (const Case& c : cases) {
    layout.mutableLayout().erase_children(root);
    DWLayoutObject a;
    a.setType(c.a);
    DWLayoutObject b;
    b.setType(c.b);
    const auto first = layout.mutableLayout().append_child(root, a);
    const auto second = layout.mutableLayout().append_child(root, b);
    EXPECT_EQ(layout.getSpacingBetweenLayoutObjects(first, second, false), c.across)
        << c.a << " " << c.b;
    EXPECT_EQ(layout.getSpacingBetweenLayoutObjects(first, second, true), c.down)
        << c.a << " " << c.b;
  }
}

TEST_F(LayoutEngine, StretchAndMoveFlagsFromMeasuring) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, false);
  const auto plain = layout.addLabel(root, 2, uc(u"a"));
  const auto right = layout.addLabel(root, 3, uc(u"a"));
  right->_setFeatures(DWLOLabelExpandRight);
  const auto down = layout.addLabel(root, 4, uc(u"a"));
  down->_setFeatures(DWLOLabelExpandDown);
  const auto limited = layout.addEdit(root, 5);
  limited->setMaxWidth(80);
  const auto multi = layout.addMultiLineEdit(root, 6);
  const auto fixedSpace = layout.addSpace(root, 7);
  fixedSpace->setMinWidth(10);
  fixedSpace->setMaxWidth(10);
  fixedSpace->setMaxHeight(5);
  fixedSpace->setMinHeight(5);
  const auto openSpace = layout.addSpace(root, 8);
  const auto tabs = layout.addTabControl(root, 9);
  const auto vSeparator = layout.addFill(root, 10);
  vSeparator->setType(DWLOTypeSeparator);
  vSeparator->_setFeatures(DWLOVertical);
  const auto picture = layout.addPicture(root, 11);
  layout.measureLayoutObjects(root);
  struct Case {
    DWLayoutIterator it;
    bool right, down;
  } const cases[] = {
      {plain, false, false}, {right, true, false},     {down, false, true},
      {limited, false, false}, {multi, true, true},    {fixedSpace, false, false},
      {openSpace, true, true}, {tabs, true, true},     {vSeparator, false, true},
      {picture, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.it->expandableRight(), c.right) << c.it->objectID();
    EXPECT_EQ(c.it->expandableDown(), c.down) << c.it->objectID();
  }
  // The box gathers its children's flags; in an HBox each child passes its right flag on.
  EXPECT_TRUE(root->expandableRight());
  EXPECT_TRUE(root->expandableDown());
  EXPECT_FALSE(plain->moveableRight());
  EXPECT_FALSE(right->moveableRight());
  EXPECT_TRUE(down->moveableRight());   // after a label that stretches right
  EXPECT_TRUE(limited->moveableRight());  // the flag travels on through non-stretching ones
  EXPECT_EQ(fixedSpace->width(), 0);      // spaces are sized later
}

TEST_F(LayoutEngine, ControlSizesWithLimits) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto capped = layout.addButton(root, 2, uc(u"a long caption here"));  // 133 + 28
  capped->setMaxWidth(100);  // the caption wraps in the 72 its bezel leaves
  const auto raised = layout.addCheckBox(root, 3, uc(u"x"));
  raised->setMinWidth(120);
  raised->setMinHeight(30);
  const auto wrapped = layout.addLabel(root, 4, uc(u"aaa bbb ccc"));  // 77 wide on one line
  wrapped->setMaxWidth(60);
  layout.measureLayoutObjects(root);
  EXPECT_EQ(capped->width(), 77);   // "caption" 49 + 28
  EXPECT_EQ(capped->height(), 48);  // "a long", "caption", "here"
  EXPECT_EQ(raised->width(), 120);
  EXPECT_EQ(raised->height(), 30);
  EXPECT_EQ(wrapped->width(), 51);  // "aaa bbb" 49 + 2
  EXPECT_EQ(wrapped->height(), 32);
}

// A label's text is measured at the width the label draws it in (its width less the 2 of its
// padding), so that the laid-out height holds every line it shows: for a first line that
// makes the label as wide as its maximum, and a unit either side.
TEST_F(LayoutEngine, AWrappedLabelIsAsHighAsTheLinesItDraws) {
  const ucstring text = uc(u"aaaaaa bbbbbbb ccccccc dddddd");  // two lines 98 wide
  struct Case {
    int maxWidth;
    int width, height;
  } const cases[] = {
      {101, 100, 32},  // "aaaaaa bbbbbbb" / "ccccccc dddddd"
      {100, 100, 32},  // the same, as wide as the maximum
      {99, 51, 64},    // 97 to draw in: "aaaaaa" / "bbbbbbb" / "ccccccc" / "dddddd"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxWidth);
    DWLayout layout;
    const auto root = layout.setupLayout(1, true);
    const auto label = layout.addLabel(root, 2, text);
    label->setMaxWidth(c.maxWidth);
    layout.measureLayoutObjects(root);
    EXPECT_EQ(label->width(), c.width);
    EXPECT_EQ(label->height(), c.height);
    int drawnWidth = label->width() - 2, drawnHeight = 0;
    getTextDimensions(text, &drawnWidth, &drawnHeight);
    EXPECT_EQ(drawnHeight, label->height()) << "the lines drawn in the label's width";
  }
}

TEST_F(LayoutEngine, RadioGroups) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  DWLayoutObject group;
  group.setType(DWLOTypeRadioGroup);
  group.mutableItems() = {uc(u"a"), uc(u"bb"), uc(u"a much longer item")};
  const auto three = layout.mutableLayout().append_child(root, group);
  group.mutableItems().clear();
  const auto empty = layout.mutableLayout().append_child(root, group);
  layout.measureLayoutObjects(root);
  // Items are at least 18 high: 3 × 18 + 12 + 18 + 2 × 7.
  EXPECT_EQ(three->height(), 98);
  EXPECT_EQ(three->width(), 126 + 26 + 34);
  EXPECT_EQ(show(empty->items()), "[No Items]");
  EXPECT_EQ(empty->height(), 48);
  EXPECT_EQ(empty->width(), 82 + 34);
}

TEST_F(LayoutEngine, SeparatorsAndSlidersStandUprightInAnHBox) {
  struct Case {
    DWLOType type;
    bool inHBox;
    int width, height;
  } const cases[] = {
      {DWLOTypeSeparator, true, 3, 25},
      {DWLOTypeSeparator, false, 50, 3},
      {DWLOTypeSlider, true, 25, 100},
      {DWLOTypeSlider, false, 100, 25},
  };
  for (const Case& c : cases) {
    DWLayout layout;
    const auto root = layout.setupLayout(1, !c.inHBox);
    DWLayoutObject o;
    o.setType(c.type);
    const auto it = layout.mutableLayout().append_child(root, o);
    layout.measureLayoutObjects(root);
    EXPECT_EQ(it->width(), c.width) << c.type << " " << c.inHBox;
    EXPECT_EQ(it->height(), c.height) << c.type << " " << c.inHBox;
  }
}

TEST_F(LayoutEngine, ExtraSpaceIsSharedEquallyExceptByWideChildren) {
  struct Case {
    std::vector<int> widths;
    int extra;
    std::vector<int> result;
  } const cases[] = {
      {{10, 10, 100}, 60, {40, 40, 100}},
      {{0, 0, 0}, 10, {3, 3, 3}},
      {{50}, 0, {50}},
      {{200, 10}, 20, {200, 30}},
  };
  for (const Case& c : cases) {
    DWLayout layout;
    const auto root = layout.setupLayout(1, false);
    int sum = 0;
    std::vector<DWLayoutIterator> children;
    for (int w : c.widths) {
      const auto it = layout.addLabel(root, 2, uc(u"x"));
      it->setWidth(w);
      it->setExpandableRight(true);
      children.push_back(it);
      sum += w;
    }
    root->setWidth(sum);
    layout.expandLayoutObjects(root, sum + c.extra, 10, false);
    for (std::size_t i = 0; i < children.size(); ++i)
      EXPECT_EQ(children[i]->width(), c.result[i]) << "case with extra " << c.extra << ", " << i;
    EXPECT_EQ(root->width(), sum + c.extra);
  }
}

TEST_F(LayoutEngine, ALabelAboveARowOfButtons) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto label = layout.addLabel(root, 2, uc(u"abcd"));
  const auto row = layout.addHBox(root, 3);
  const auto ok = layout.addButton(row, 4, uc(u"OK"));
  const auto cancel = layout.addButton(row, 5, uc(u"Cancel"));
  layout.layoutWindow();
  expectBounds(label, 20, 14, 30, 16);
  expectBounds(row, 20, 50, 150, 20);  // 20 below the label: a box next to a control
  expectBounds(ok, 20, 50, 68, 20);
  expectBounds(cancel, 100, 50, 70, 20);  // 12 after OK
  expectBounds(root, 20, 14, 150, 56);
  EXPECT_EQ(layout.width(), 190);
  EXPECT_EQ(layout.height(), 90);
}

TEST_F(LayoutEngine, AFillTakesTheExtraWidthAndMovesWhatFollows) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, false);
  const auto a = layout.addButton(root, 2, uc(u"A"));
  const auto fill = layout.addFill(root, 3);
  const auto b = layout.addButton(root, 4, uc(u"B"));
  layout.measureLayoutObjects(root);
  layout.calculateLayout(root, true, false);
  EXPECT_EQ(fill->width(), 12);  // the gap its neighbours would have
  EXPECT_EQ(root->width(), 148);

  DWLayout wide;
  const auto wroot = wide.setupLayout(1, false);
  wroot->setMinWidth(300);
  const auto wa = wide.addButton(wroot, 2, uc(u"A"));
  const auto wfill = wide.addFill(wroot, 3);
  const auto wb = wide.addButton(wroot, 4, uc(u"B"));
  wide.layoutWindow();
  expectBounds(wa, 20, 14, 68, 20);
  expectBounds(wfill, 88, 14, 164, 0);
  expectBounds(wb, 252, 14, 68, 20);
  EXPECT_EQ(wide.width(), 340);
  (void)a, (void)b;
}

TEST_F(LayoutEngine, ABorderedBoxIsItsOwnFrame) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto box = layout.addVBox(root, 2);
  box->_setFeatures(DWLOBoxBordered);
  box->mutableText() = uc(u"Title");
  const auto inner = layout.addSpace(box, 3);
  inner->setMinWidth(50);
  inner->setMinHeight(20);
  layout.layoutWindow();
  expectBounds(box, 20, 14, 84, 64);  // 50 + 10 + 24; 20 + 12 + 18 + 14
  expectBounds(inner, 10, 12, 50, 20);
  layout.moveLayoutObject(box, 5, 5);
  EXPECT_EQ(inner->left(), 10);
  EXPECT_EQ(inner->top(), 12);
}

TEST_F(LayoutEngine, TabPagesShareTheWidestPagesSize) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto tabs = layout.addTabControl(root, 2);
  const auto narrow = layout.addTab(tabs, 3, uc(u"One"), true);
  const auto narrowSpace = layout.addSpace(narrow, 4);
  narrowSpace->setMinWidth(200);
  narrowSpace->setMaxWidth(200);
  narrowSpace->setMinHeight(10);
  narrowSpace->setMaxHeight(10);
  const auto wide = layout.addTab(tabs, 5, uc(u"Two"), true);
  const auto wideSpace = layout.addSpace(wide, 6);
  wideSpace->setMinWidth(300);
  wideSpace->setMaxWidth(300);
  wideSpace->setMinHeight(10);
  wideSpace->setMaxHeight(10);
  layout.layoutWindow();
  expectBounds(tabs, 20, 14, 346, 60);
  expectBounds(narrow, 18, 0, 300, 10);
  expectBounds(wide, 18, 0, 300, 10);
  EXPECT_EQ(narrowSpace->left(), 18);
  EXPECT_EQ(layout.width(), 386);
  EXPECT_EQ(layout.height(), 94);
}

// Mend: a child that expandLayoutObjects grows stretches its own children with it.
TEST_F(LayoutEngine, AGrownBorderedBoxAndTabControlStretchTheirChildren) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto wideButton = layout.addButton(root, 2, uc(u"a caption wide enough to matter"));
  const auto row = layout.addHBox(root, 8);
  const auto box = layout.addHBox(row, 3);
  box->_setFeatures(DWLOBoxBordered);
  const auto edit = layout.addEdit(box, 4);
  const auto tabs = layout.addTabControl(root, 5);
  const auto page = layout.addTab(tabs, 6, uc(u"Page"), false);
  const auto pageEdit = layout.addEdit(page, 7);
  layout.layoutWindow();
  const int inner = wideButton->width();  // 217 + 28 = 245: the widest child
  ASSERT_EQ(inner, 245);
  // The row is stretched across the VBox root; the bordered box grows along the row, and its
  // edit with it.
  EXPECT_EQ(box->width(), inner);
  EXPECT_EQ(edit->width(), inner - 34);
  // The tab control too, and its page and the page's edit.
  EXPECT_EQ(tabs->width(), inner);
  EXPECT_EQ(page->width(), inner - 46);
  EXPECT_EQ(pageEdit->width(), inner - 46);
}

TEST_F(LayoutEngine, ABorderedBoxWithAMinimumHeightGivesItsChildrenTheInnerHeight) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, false);
  root->_setFeatures(DWLOBoxBordered);
  root->setMinHeight(200);
  const auto edit = layout.addMultiLineEdit(root, 2);
  layout.layoutWindow();
  EXPECT_EQ(root->height(), 200);
  EXPECT_EQ(edit->height(), 200 - 12 - 18);
}

class PictureTest : public FrameMachine {
 protected:
  const std::string kBundle = "/Applications/Host/Extensions/Ryx Tavrel.fmplugin";
  const std::string kPicture = kBundle + "/Contents/Resources/Plugin_Logo.png";
  void SetUp() override {
    FrameMachine::SetUp();
    makeFile(kBundle + "/Contents/Info.plist", "");
    setBundleForTesting(u8(pluginBundleIdentifier()), kBundle);
    setDWTextMeasurer(std::make_shared<DWFixedTextMeasurer>(7, 16));
  }
  void TearDown() override {
    setDWTextMeasurer(nullptr);
    FrameMachine::TearDown();
  }
  DWLayoutIterator layOutPicture(DWLayout* layout, short features, int minWidth = 0) {
    const auto root = layout->setupLayout(1, true);
    const auto picture = layout->addPicture(root, 713);
    picture->_setFeatures(features);
    picture->mutableText() = uc(u"Plugin_Logo.png");
    picture->setMinWidth(minWidth);
    layout->measureLayoutObjects(root);
    return picture;
  }
};

TEST_F(PictureTest, APictureIsSizedByItsPNG) {
  makeFile(kPicture, pngBytes(64, 48));
  DWLayout layout;
  const auto picture = layOutPicture(&layout, DWLOPictureResource);
  EXPECT_EQ(picture->width(), 64);
  EXPECT_EQ(picture->height(), 48);
  DWLayout raised;
  EXPECT_EQ(layOutPicture(&raised, DWLOPictureResource, 100)->width(), 100);
  DWLayout notAResource;
  EXPECT_EQ(layOutPicture(&notAResource, 0)->width(), 0);
}

TEST_F(PictureTest, TheResourceLookupResolvesOneFileOfTheBundle) {
  const std::string resources = kBundle + "/Contents/Resources/";
  makeFile(kPicture, pngBytes(2, 2));
  makeFile(resources + "Exact", pngBytes(2, 2));
  makeFile(resources + "Exact.png", pngBytes(2, 2));
  struct Case {
    const char* name;
    bool bundle;
    std::string path;  // empty: none found
    DWPictureLookupFailure failure;
  };
  const Case cases[] = {
      {"Plugin_Logo.png", true, kPicture, DWPictureLookupFailure::None},
      {"Plugin_Logo", true, kPicture, DWPictureLookupFailure::None},  // found as a PNG
      {"Exact", true, resources + "Exact", DWPictureLookupFailure::None},  // as given first
      {"Plugin_Logo.gif", true, "", DWPictureLookupFailure::Resource},  // an extension of its own
      {"Other.png", true, "", DWPictureLookupFailure::Resource},
      {"Other", true, "", DWPictureLookupFailure::Resource},
      {"Plugin_Logo.png", false, "", DWPictureLookupFailure::Bundle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.bundle ? "" : " without the bundle"));
    clearBundlesForTesting();
    if (c.bundle) setBundleForTesting(u8(pluginBundleIdentifier()), kBundle);
    DWPictureLookupFailure failure = DWPictureLookupFailure::ResourceName;
    const CFURLRef url = dwCopyPictureResourceURL(uc(c.name), &failure);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(urlPathForPlatform(url), c.path);
    if (url) CFRelease(url);
    const CFURLRef again = dwCopyPictureResourceURL(uc(c.name), nullptr);  // no failure asked for
    EXPECT_EQ(again != nullptr, !c.path.empty());
    if (again) CFRelease(again);
  }
}

TEST_F(PictureTest, EachFailingStepLeavesItZeroAndLogsItsText) {
  struct Case {
    const char* what;
    std::function<void()> plant;
    DWPictureFailure failure;
    std::string text;
  };
  const Case cases[] = {
      {"no bundle", [] { clearBundlesForTesting(); }, DWPictureFailure::BundleRef,
       "Could not get Bundle Ref for (Resource) Picture Control: 713; Plugin_Logo.png"},
      {"no resource", [] {}, DWPictureFailure::URL,
       "Could not make URL for (Resource) Picture Control: 713; Plugin_Logo.png"},
      {"a folder of that name", [&] { makeFolder(kPicture); }, DWPictureFailure::DataProvider,
       "Could not get Data Provider for (Resource) Picture Control: 713; Plugin_Logo.png"},
      {"not a PNG", [&] { makeFile(kPicture, "GIF89a not a png"); }, DWPictureFailure::Image,
       "Could not load Image for (Resource) Picture Control: 713; Plugin_Logo.png"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(host(kPicture));
    setBundleForTesting(u8(pluginBundleIdentifier()), kBundle);
    c.plant();
    int width = -1;
    int height = -1;
    EXPECT_EQ(dwPictureResourceSize(uc(u"Plugin_Logo.png"), &width, &height), c.failure) << c.what;
    EXPECT_EQ(width, -1) << c.what;

    setDebugMode(DebugModeTypeOn, uc(u"Ryx Tavrel"), uc(u"2.1.0"), uc(u"5.4.4.1"));
    setUseSystemLog(true);
    const std::size_t before = capturedSystemLogForTesting().size();
    DWLayout layout;
    const auto picture = layOutPicture(&layout, DWLOPictureResource);
    EXPECT_EQ(picture->width(), 0) << c.what;
    EXPECT_EQ(picture->height(), 0) << c.what;
    const auto log = capturedSystemLogForTesting();
    bool logged = false;
    for (std::size_t i = before; i < log.size(); ++i)
      logged = logged || log[i].text.find(c.text) != std::string::npos;
    EXPECT_TRUE(logged) << c.what;
    debugOff();
  }
}

}  // namespace

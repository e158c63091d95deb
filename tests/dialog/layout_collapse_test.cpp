// Collapsing and expanding boxes: adjusted sizes, re-placed bounds, the window's new size,
// exact restoring on expand, and the mended cases (nested collapsed boxes, sizes across a
// box, re-placed positions of 0). Text is 7 pixels a unit and 16 a line.
#include <gtest/gtest.h>

#include "dialog/DWLayout.h"
#include "dialog/dialog_fixture.h"

namespace {

using Collapse = FixedMetricsTest;

void expectShown(DWLayoutIterator it, int left, int top, int width, int height) {
  EXPECT_TRUE(it->rBoundsSet()) << "object " << it->objectID();
  EXPECT_EQ(it->shownLeft(), left) << "object " << it->objectID();
  EXPECT_EQ(it->shownTop(), top) << "object " << it->objectID();
  EXPECT_EQ(it->shownWidth(), width) << "object " << it->objectID();
  EXPECT_EQ(it->shownHeight(), height) << "object " << it->objectID();
}

// A VBox root: button A, box B holding one 50 × 30 space, button C; the gaps are 20 each
// (a box next to a control).
struct ThreeRows {
  DWLayout layout;
  DWLayoutIterator root, a, b, c;
  explicit ThreeRows(bool collapsedFirst = false) {
    root = layout.setupLayout(1, true);
    a = layout.addButton(root, 2, uc(u"A"));
    b = layout.addVBox(root, 3);
    const auto space = layout.addSpace(b, 4);
    space->setMinWidth(50);
    space->setMaxWidth(50);
    space->setMinHeight(30);
    space->setMaxHeight(30);
    c = layout.addButton(root, 5, uc(u"C"));
    if (collapsedFirst) b->setCollapsed(true);
    layout.layoutWindow();
  }
};

TEST_F(Collapse, ACollapsedMiddleBoxGivesItsPlaceToTheNextObject) {
  ThreeRows t;
  EXPECT_EQ(t.b->top(), 54);
  EXPECT_EQ(t.c->top(), 104);
  EXPECT_EQ(t.layout.width(), 108);
  EXPECT_EQ(t.layout.height(), 144);
  EXPECT_FALSE(t.c->rBoundsSet());  // nothing collapsed yet

  t.layout.collapseBox(3, nullptr);
  EXPECT_TRUE(t.b->collapsed());
  EXPECT_FALSE(t.b->visible());
  EXPECT_EQ(t.root->aHeight(), 110 - 30 - 20);
  EXPECT_EQ(t.root->aWidth(), 0);
  expectShown(t.a, 20, 14, 68, 20);
  expectShown(t.c, 20, 54, 68, 20);  // B's top, with the gap above it
  EXPECT_EQ(t.layout.width(), 108);
  EXPECT_EQ(t.layout.height(), 94);

  t.layout.expandBox(3, nullptr);
  EXPECT_FALSE(t.b->collapsed());
  EXPECT_TRUE(t.b->visible());
  for (auto it : {t.a, t.b, t.c}) expectShown(it, it->left(), it->top(), it->width(), it->height());
  EXPECT_EQ(t.root->aHeight(), 0);
  EXPECT_EQ(t.layout.width(), 108);
  EXPECT_EQ(t.layout.height(), 144);
}

TEST_F(Collapse, ACollapsedLastBoxKeepsTheGapBeforeIt) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  layout.addButton(root, 2, uc(u"A"));
  const auto box = layout.addVBox(root, 3);
  layout.addButton(box, 4, uc(u"B"));
  layout.layoutWindow();
  ASSERT_EQ(root->height(), 60);
  layout.collapseBox(3, nullptr);
  EXPECT_EQ(root->aHeight(), 40);
  EXPECT_EQ(layout.height(), 74);
}

TEST_F(Collapse, OnlyABoxInTheRightStateIsActedOn) {
  ThreeRows t;
  t.layout.collapseBox(2, nullptr);  // a button
  t.layout.collapseBox(99, nullptr);  // no such object
  t.layout.expandBox(3, nullptr);     // not collapsed
  EXPECT_FALSE(t.c->rBoundsSet());
  EXPECT_EQ(t.layout.height(), 144);
  t.layout.collapseBox(3, nullptr);
  const int top = t.c->rTop();
  t.layout.collapseBox(3, nullptr);  // already collapsed
  EXPECT_EQ(t.c->rTop(), top);
  EXPECT_EQ(t.layout.height(), 94);
}

TEST_F(Collapse, AStretchingObjectBelowDoesNotGrowIntoTheFreedSpace) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto box = layout.addVBox(root, 2);
  layout.addButton(box, 3, uc(u"B"));
  const auto edit = layout.addMultiLineEdit(root, 4);
  layout.layoutWindow();
  layout.collapseBox(2, nullptr);
  EXPECT_EQ(edit->shownHeight(), edit->height());
  EXPECT_EQ(edit->shownTop(), 14);
}

TEST_F(Collapse, ALayoutBuiltCollapsedIsPlacedCollapsed) {
  ThreeRows t(true);
  expectShown(t.c, 20, 54, 68, 20);
  EXPECT_EQ(t.layout.height(), 60 + 34);
  EXPECT_EQ(t.layout.width(), 108);
}

TEST_F(Collapse, ChildrenOfABorderedBoxStayInItsFrame) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto top = layout.addVBox(root, 2);
  layout.addButton(top, 3, uc(u"X"));
  const auto group = layout.addVBox(root, 4);
  group->_setFeatures(DWLOBoxBordered);
  const auto inside = layout.addButton(group, 5, uc(u"Y"));
  layout.layoutWindow();
  layout.collapseBox(2, nullptr);
  expectShown(group, 20, 14, group->width(), group->height());
  expectShown(inside, 10, 12, 68, 20);
}

// Mend: a box whose descendant is collapsed is re-placed at its adjusted size, and what
// follows it moves up by the difference: the OK button stays inside the window.
TEST_F(Collapse, ANestedCollapsedBoxMovesTheObjectsAfterItsAncestor) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto panel = layout.addVBox(root, 2);
  layout.addLabel(panel, 3, uc(u"p"));
  const auto nested = layout.addVBox(panel, 4);
  layout.addButton(nested, 5, uc(u"n"));
  const auto ok = layout.addButton(root, 100, uc(u"OK"));
  layout.layoutWindow();
  ASSERT_EQ(panel->height(), 56);
  ASSERT_EQ(ok->top(), 90);
  layout.collapseBox(4, nullptr);
  EXPECT_EQ(panel->aHeight(), 36);
  expectShown(panel, 20, 14, 9, 36);  // only the label is left: 7 + 2 wide
  expectShown(ok, 20, 70, 68, 20);
  EXPECT_EQ(layout.height(), 110);
  EXPECT_EQ(windowRect(ok).bottom() + 20, layout.height());
  layout.expandBox(4, nullptr);
  expectShown(ok, 20, 90, 68, 20);
  EXPECT_EQ(layout.height(), 130);
}

// Mend: across its direction a box is as large as its largest child that is left.
TEST_F(Collapse, AcrossABoxTheLargestRemainingChildCounts) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto row = layout.addHBox(root, 2);
  layout.addButton(row, 3, uc(u"a"));
  const auto wide = layout.addVBox(row, 4);
  layout.addButton(wide, 5, uc(u"a caption of thirty units long"));  // 210 + 28
  const auto longButton = layout.addButton(root, 6, uc(u"twenty units caption"));  // 168
  layout.layoutWindow();
  ASSERT_EQ(row->width(), 68 + 20 + 238);
  layout.collapseBox(4, nullptr);
  EXPECT_EQ(row->aWidth(), 88);  // the gap before the collapsed last child stays
  EXPECT_EQ(root->aWidth(), 168);
  EXPECT_EQ(layout.width(), 208);
  EXPECT_LE(windowRect(longButton).right() + 20, layout.width());
}

// Mend: the children of a box without a border move as far as the box itself, also along
// its direction.
TEST_F(Collapse, ABoxMovedByACollapsedSiblingCarriesItsChildren) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, false);
  const auto gone = layout.addVBox(root, 2);
  layout.addButton(gone, 3, uc(u"X"));
  const auto row = layout.addHBox(root, 4);
  const auto first = layout.addButton(row, 5, uc(u"A"));
  const auto second = layout.addButton(row, 6, uc(u"B"));
  layout.layoutWindow();
  ASSERT_EQ(row->left(), 20 + 68 + 20);
  layout.collapseBox(2, nullptr);
  expectShown(row, 20, 14, 148, 20);
  expectShown(first, 20, 14, 68, 20);
  expectShown(second, 100, 14, 68, 20);
}

// Mend: a re-placed position of 0 is a position, not "unset".
TEST_F(Collapse, ARePlacedTopOfZeroIsShown) {
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  const auto tabs = layout.addTabControl(root, 2);
  const auto page = layout.addTab(tabs, 3, uc(u"Page"), true);
  const auto box = layout.addVBox(page, 4);
  layout.addButton(box, 5, uc(u"X"));
  const auto after = layout.addButton(page, 6, uc(u"Y"));
  layout.layoutWindow();
  ASSERT_EQ(after->top(), 40);
  layout.collapseBox(4, nullptr);
  expectShown(page, 18, 0, page->width(), page->height());
  expectShown(after, 18, 0, 68, 20);
}

}  // namespace

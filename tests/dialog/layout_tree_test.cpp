// The toolkit's tree container and the layout object: links, walks, erasing, searching;
// cleared defaults, value clamps, initialisers and label normalisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/DWLayoutObject.h"
#include "support/text.h"

namespace {

DWLayoutObject object(int id, DWLOType type = DWLOTypeHBox) {
  DWLayoutObject o;
  o.setType(type);
  o.setObjectID(id);
  return o;
}

std::vector<int> preOrderIDs(const DWLayoutTree& t) {
  std::vector<int> ids;
  for (auto it = t.begin(); it != t.end(); ++it) ids.push_back(it->objectID());
  return ids;
}

// 1 [ 2 [ 4, 5 ], 3 ]
struct SmallTree {
  DWLayoutTree t;
  DWLayoutIterator one, two, three, four, five;
  SmallTree() {
    one = t.insert(t.end(), object(1));
    two = t.append_child(one, object(2));
    three = t.append_child(one, object(3));
    four = t.append_child(two, object(4));
    five = t.append_child(two, object(5));
  }
};

TEST(DWTree, AnEmptyTreeHoldsOnlyItsSentinels) {
  DWLayoutTree t;
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.head->next_sibling, t.feet);
  EXPECT_EQ(t.feet->prev_sibling, t.head);
  bool found = true;
  EXPECT_TRUE(DWFindLayoutObjectWithID(t, -1, &found) == t.end());
  EXPECT_FALSE(found);
  EXPECT_TRUE(DWFindLayoutObjectWithID(t, 7, nullptr) == t.end());
}

TEST(DWTree, InsertAtNoNodeMakesTheTopLevelNodeAndAppendKeepsCallOrder) {
  DWLayoutTree t;
  const DWLayoutIterator root = t.insert(DWLayoutIterator(), object(1));
  EXPECT_EQ(t.head->next_sibling, root.node);
  EXPECT_EQ(root.node->next_sibling, t.feet);
  EXPECT_EQ(root.node->parent, nullptr);
  const DWLayoutIterator a = t.append_child(root, object(2));
  const DWLayoutIterator b = t.append_child(root, object(3));
  EXPECT_EQ(root.node->first_child, a.node);
  EXPECT_EQ(root.node->last_child, b.node);
  EXPECT_EQ(a.node->next_sibling, b.node);
  EXPECT_EQ(b.node->prev_sibling, a.node);
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(preOrderIDs(t), (std::vector<int>{1, 2, 3}));
}

TEST(DWTree, InsertBeforeAFirstChildBecomesTheFirstChild) {
  SmallTree s;
  const DWLayoutIterator n = s.t.insert(s.four, object(9));
  EXPECT_EQ(s.two.node->first_child, n.node);
  EXPECT_EQ(n.node->parent, s.two.node);
  EXPECT_EQ(preOrderIDs(s.t), (std::vector<int>{1, 2, 9, 4, 5, 3}));
}

TEST(DWTree, ElementsAreCopiedIn) {
  DWLayoutTree t;
  DWLayoutObject o = object(1);
  o.mutableText() = uc(u"first");
  const DWLayoutIterator root = t.insert(t.end(), o);
  o.mutableText() = uc(u"changed");
  EXPECT_EQ(show(root->text()), "first");
}

TEST(DWTree, EraseRemovesTheSubtreeAndAnswersItsSuccessor) {
  SmallTree s;
  const DWLayoutIterator next = s.t.erase(s.two);
  EXPECT_EQ(next.node, s.three.node);
  EXPECT_EQ(preOrderIDs(s.t), (std::vector<int>{1, 3}));
  EXPECT_EQ(s.one.node->first_child, s.three.node);
  // Erasing the last node of the tree answers the end position.
  EXPECT_TRUE(s.t.erase(s.one) == s.t.end());
  EXPECT_EQ(s.t.size(), 0u);
}

TEST(DWTree, EraseOfALastChildAnswersTheNodeAfterItsParentsSubtree) {
  SmallTree s;
  EXPECT_EQ(s.t.erase(s.five).node, s.three.node);
  EXPECT_EQ(s.two.node->last_child, s.four.node);
}

TEST(DWTree, EraseChildrenAndClear) {
  SmallTree s;
  s.t.erase_children(s.two);
  EXPECT_EQ(s.two.node->first_child, nullptr);
  EXPECT_EQ(s.two.node->last_child, nullptr);
  EXPECT_EQ(preOrderIDs(s.t), (std::vector<int>{1, 2, 3}));
  s.t.erase_children(DWLayoutIterator());  // no node: nothing happens
  s.t.insert(s.t.end(), object(8));
  s.t.clear();
  EXPECT_EQ(s.t.size(), 0u);
  EXPECT_EQ(s.t.head->next_sibling, s.t.feet);
}

TEST(DWTree, SkipChildrenAndSiblingEndPositions) {
  SmallTree s;
  DWLayoutIterator it = s.two;
  it.skip_children();
  ++it;
  EXPECT_EQ(it.node, s.three.node);
  EXPECT_FALSE(it.skipping_children());
  // The sibling end of node 2's children converts to the first node after 2's subtree.
  const DWLayoutIterator after = DWLayoutTree::sibling_iterator(s.two.end());
  EXPECT_EQ(after.node, s.three.node);
  // A childless parent: the node after the parent itself.
  const DWLayoutIterator afterFour = DWLayoutTree::sibling_iterator(s.four.end());
  EXPECT_EQ(afterFour.node, s.five.node);
  std::vector<int> children;
  for (auto c = s.two.begin(); c != s.two.end(); ++c) children.push_back(c->objectID());
  EXPECT_EQ(children, (std::vector<int>{4, 5}));
}

TEST(DWTreeDeathTest, PreconditionsStopWithTheirConditionText) {
  DWLayoutTree t;
  EXPECT_DEATH(t.append_child(DWLayoutIterator(), object(1)), "position.node");
  EXPECT_DEATH(t.append_child(DWLayoutIterator(t.head), object(1)), "position.node!=head");
  EXPECT_DEATH(t.append_child(DWLayoutIterator(t.feet), object(1)), "position.node!=feet");
  EXPECT_DEATH(t.erase(DWLayoutIterator(t.head)), "cur!=head");
  DWLayoutIterator none;
  EXPECT_DEATH(++none, "this->node!=0");
}

TEST(DWTree, SearchFindsTheFirstInPreOrder) {
  SmallTree s;
  s.five->setObjectID(2);  // a duplicate of the container's id
  bool found = false;
  EXPECT_EQ(DWFindLayoutObjectWithID(s.t, 2, &found).node, s.two.node);
  EXPECT_TRUE(found);
  EXPECT_EQ(DWFindLayoutObjectWithID(s.t, 3, &found).node, s.three.node);
  EXPECT_TRUE(DWFindLayoutObjectWithID(s.t, 99, &found) == s.t.end());
  EXPECT_FALSE(found);
}

void expectCleared(const DWLayoutObject& o) {
  EXPECT_EQ(o.type(), DWLOTypeNone);
  EXPECT_EQ(o.objectID(), -1);
  EXPECT_EQ(o.value(), 0);
  EXPECT_EQ(o.minValue(), 0);
  EXPECT_EQ(o.maxValue(), 100);
  EXPECT_EQ(o.features(), 0);
  EXPECT_TRUE(o.enabled());
  EXPECT_TRUE(o.visible());
  EXPECT_EQ(o.associateID(), -1);
  EXPECT_TRUE(o.text().empty() && o.userName().empty() && o.userData().empty());
  EXPECT_TRUE(o.items().empty() && o.contextualMenu().empty() && o.hint().empty());
  EXPECT_EQ(o.left() | o.top() | o.width() | o.height(), 0);
  EXPECT_EQ(o.minWidth() | o.minHeight() | o.maxWidth() | o.maxHeight(), 0);
  EXPECT_FALSE(o.expandableRight() || o.expandableDown() || o.moveableRight() ||
               o.moveableDown() || o.skipExpand() || o.collapsed() || o.rBoundsSet());
  EXPECT_EQ(o.rLeft() | o.rTop() | o.rWidth() | o.rHeight() | o.aWidth() | o.aHeight(), 0);
}

TEST(DWLayoutObject, NewAndClearedObjectsHoldTheDefaults) {
  DWLayoutObject o;
  expectCleared(o);
  o.setAsCheckBox(5, uc(u"x"));
  o.setValue(1);
  o.setLeft(3);
  o.setRBoundsSet(true);
  o.setCollapsed(true);
  o.mutableItems().push_back(uc(u"a"));
  o.clear();
  expectCleared(o);
}

TEST(DWLayoutObject, CopiesCarryEveryField) {
  DWLayoutObject o;
  o.setAsLabel(9, uc(u"text"));
  o.mutableHint() = uc(u"hint");
  o.setRTop(4);
  o.setAHeight(7);
  const DWLayoutObject copy(o);
  EXPECT_EQ(copy.objectID(), 9);
  EXPECT_EQ(show(copy.hint()), "hint");
  EXPECT_EQ(copy.rTop(), 4);
  EXPECT_EQ(copy.aHeight(), 7);
}

TEST(DWLayoutObject, SetValueClampsByType) {
  struct Case {
    DWLOType type;
    int items;
    int given;
    int stored;
  };
  const Case cases[] = {
      {DWLOTypeCheckBox, 0, 5, 1},         {DWLOTypeCheckBox, 0, -3, 0},
      {DWLOTypeRadioGroup, 3, 7, 2},       {DWLOTypeRadioGroup, 3, -1, 0},
      {DWLOTypeRadioController, 3, 1, 1},  {DWLOTypeComboBox, 3, -5, -1},
      {DWLOTypeComboBox, 3, 3, 2},         {DWLOTypeComboBox, 0, 2, -1},
      {DWLOTypeListBox, 2, 1, 1},          {DWLOTypeListBox, 2, -9, -1},
      {DWLOTypeProgressBar, 0, 250, 100},  {DWLOTypeProgressBar, 0, -7, -1},
      {DWLOTypeLabel, 0, -12345, -12345},  {DWLOTypeSlider, 0, 500, 500},
  };
  for (const Case& c : cases) {
    DWLayoutObject o;
    o.setType(c.type);
    for (int i = 0; i < c.items; ++i) o.mutableItems().push_back(uc(u"item"));
    o.setValue(c.given);
    EXPECT_EQ(o.value(), c.stored) << "type " << c.type << " value " << c.given;
  }
}

TEST(DWLayoutObject, BoundsPullTheValueIn) {
  DWLayoutObject o;
  o.setType(DWLOTypeSlider);
  o.setValue(4);
  o.setMinValue(10);
  EXPECT_EQ(o.value(), 10);
  o.setValue(80);
  o.setMaxValue(50);
  EXPECT_EQ(o.value(), 50);
  EXPECT_EQ(o.minValue(), 10);
  EXPECT_EQ(o.maxValue(), 50);
  o._setValue(200);  // the plain store does not clamp
  EXPECT_EQ(o.value(), 200);
}

TEST(DWLayoutObject, CollapsingHidesAndExpandingShows) {
  DWLayoutObject o;
  o.setAsVBox(1);
  o.setCollapsed(true);
  EXPECT_TRUE(o.collapsed());
  EXPECT_FALSE(o.visible());
  o.setCollapsed(false);
  EXPECT_FALSE(o.collapsed());
  EXPECT_TRUE(o.visible());
}

TEST(DWLayoutObject, Initialisers) {
  struct Case {
    const char* what;
    void (*make)(DWLayoutObject*);
    DWLOType type;
    short features;
    const char* text;
  };
  const Case cases[] = {
      {"hbox", [](DWLayoutObject* o) { o->setAsHBox(5); }, DWLOTypeHBox, 0, ""},
      {"vbox", [](DWLayoutObject* o) { o->setAsVBox(5); }, DWLOTypeVBox, 0, ""},
      {"fill", [](DWLayoutObject* o) { o->setAsFill(5, false); }, DWLOTypeFill, 0, ""},
      {"vertical fill", [](DWLayoutObject* o) { o->setAsFill(5, true); }, DWLOTypeFill, 1, ""},
      {"space", [](DWLayoutObject* o) { o->setAsSpace(5); }, DWLOTypeSpace, 0, ""},
      {"tabs", [](DWLayoutObject* o) { o->setAsTabControl(5); }, DWLOTypeTabControl, 0, ""},
      {"vertical tab", [](DWLayoutObject* o) { o->setAsTab(5, uc(u"Page"), true); }, DWLOTypeVBox,
       2, "Page"},
      {"tab", [](DWLayoutObject* o) { o->setAsTab(5, uc(u"Page"), false); }, DWLOTypeHBox, 2,
       "Page"},
      {"button", [](DWLayoutObject* o) { o->setAsButton(5, uc(u"OK")); }, DWLOTypeButton, 0, "OK"},
      {"edit", [](DWLayoutObject* o) { o->setAsEdit(5); }, DWLOTypeEdit, 0x08, ""},
      {"multi-line edit", [](DWLayoutObject* o) { o->setAsMultiLineEdit(5); }, DWLOTypeEdit, 0x11,
       ""},
      {"check box", [](DWLayoutObject* o) { o->setAsCheckBox(5, uc(u"On")); }, DWLOTypeCheckBox,
       0, "On"},
      {"picture", [](DWLayoutObject* o) { o->setAsPicture(5); }, DWLOTypePicture, 0, ""},
  };
  for (const Case& c : cases) {
    DWLayoutObject o;
    o.setAsButton(1, uc(u"old"));
    o.setWidth(40);
    c.make(&o);
    EXPECT_EQ(o.type(), c.type) << c.what;
    EXPECT_EQ(o.features(), c.features) << c.what;
    EXPECT_EQ(o.objectID(), 5) << c.what;
    EXPECT_EQ(show(o.text()), c.text) << c.what;
    EXPECT_EQ(o.width(), 0) << c.what << ": cleared first";
  }
}

TEST(DWLayoutObject, LabelTextIsTrimmedLinesJoinedWithCR) {
  DWLayoutObject o;
  o.setAsLabel(3, uc(u"  first line \r\n\tsecond\n\n   last  "));
  EXPECT_EQ(show(o.text()), "first line\\u000Dsecond\\u000D\\u000Dlast");
  EXPECT_EQ(o.type(), DWLOTypeLabel);
  EXPECT_EQ(o.features(), 0);
}

}  // namespace

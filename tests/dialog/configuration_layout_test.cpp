// The configuration dialog's layout, measured in the pinned control font: its objects and
// ids, and a sensible window - every object inside its frame and the window, no siblings
// overlapping, the description wrapped at its maximum width.
#include <gtest/gtest.h>

#include <vector>

#include "dialog/ConfigurationDialogLayout.h"
#include "dialog/dialog_fixture.h"

namespace {

void expectSensible(DWLayout& layout) {
  const DWLayoutTree& t = layout.layout();
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (!it->visible()) continue;
    const Rect r = windowRect(it);
    EXPECT_GE(r.left, 0) << it->objectID();
    EXPECT_GE(r.top, 0) << it->objectID();
    EXPECT_LE(r.right(), layout.width()) << it->objectID();
    EXPECT_LE(r.bottom(), layout.height()) << it->objectID();
    if (it.node->parent) {
      const Rect p = windowRect(DWLayoutIterator(it.node->parent));
      EXPECT_TRUE(r.left >= p.left && r.top >= p.top && r.right() <= p.right() &&
                  r.bottom() <= p.bottom())
          << it->objectID() << " lies outside its parent " << it.node->parent->data.objectID();
    }
    if (it->type() == DWLOTypeTabControl) continue;  // its pages share one place
    for (auto* a = it.node->first_child; a; a = a->next_sibling)
      for (auto* b = a->next_sibling; b; b = b->next_sibling)
        EXPECT_FALSE(overlap(windowRect(DWLayoutIterator(a)), windowRect(DWLayoutIterator(b))))
            << a->data.objectID() << " overlaps " << b->data.objectID();
  }
}

TEST(ConfigurationLayout, ObjectsIdsAndSettings) {
  DWLayout layout;
  ConfigurationDialogSettings settings;
  settings.tabToOpen = 2;
  settings.addHelp = false;
  buildConfigurationDialogLayout(&layout, settings);
  std::vector<int> ids;
  for (auto it = layout.layout().begin(); it != layout.layout().end(); ++it)
    ids.push_back(it->objectID());
  EXPECT_EQ(ids, (std::vector<int>{700, 701, 702, 703, 203, 704, 705, 706, 707, 708, 709, 710,
                                   711, 712, 713, 714, 715, 716, 717, 719, 720, 101, 100}));
  bool found = false;
  EXPECT_EQ(layout.findLayoutObjectWithID(701, &found)->value(), 2);
  EXPECT_EQ(layout.findLayoutObjectWithID(203, &found)->value(), 0);
  EXPECT_EQ(layout.findLayoutObjectWithID(100, &found)->features(), 5);
  EXPECT_EQ(layout.findLayoutObjectWithID(101, &found)->features(), 6);
  EXPECT_EQ(layout.findLayoutObjectWithID(706, &found)->features(), 0);  // a fill in an HBox
  EXPECT_EQ(layout.findLayoutObjectWithID(708, &found)->features(), DWLOVertical);
  EXPECT_EQ(show(layout.title()), "Ryx Tavrel - A FileMaker Pro Plug-in");
  EXPECT_TRUE(layout.resizableRight() && layout.resizableDown() && layout.liveResize());

  settings.withDebugTab = true;
  settings.debugMode = false;
  settings.debugLogFolder = uc(u"/Users/user/Logs");
  buildConfigurationDialogLayout(&layout, settings);
  EXPECT_TRUE(layout.findLayoutObjectWithID(723, &found)->isBox());
  EXPECT_EQ(layout.findLayoutObjectWithID(724, &found)->type(), DWLOTypeFill);
  EXPECT_FALSE(layout.findLayoutObjectWithID(205, &found)->enabled());
  EXPECT_EQ(show(layout.findLayoutObjectWithID(206, &found)->text()), "/Users/user/Logs");
  EXPECT_EQ(layout.findLayoutObjectWithID(719, &found)->type(), DWLOTypeVBox);
}

TEST(ConfigurationLayout, LaysOutToASensibleWindow) {
  setDWTextMeasurer(nullptr);  // the pinned font
  for (bool debugTab : {false, true}) {
    DWLayout layout;
    ConfigurationDialogSettings settings;
    settings.withDebugTab = debugTab;
    settings.debugLogFolder = uc(u"/Users/user/Library/Logs/Ryx Tavrel");
    buildConfigurationDialogLayout(&layout, settings);
    layout.layoutWindow();
    SCOPED_TRACE(debugTab ? "with the Debug tab" : "without the Debug tab");
    expectSensible(layout);
    bool found = false;
    const auto description = layout.findLayoutObjectWithID(709, &found);
    EXPECT_LE(description->width(), 225);
    EXPECT_GE(description->height(), 3 * 15);  // wrapped onto several lines
    const auto ok = layout.findLayoutObjectWithID(100, &found);
    const auto cancel = layout.findLayoutObjectWithID(101, &found);
    // The buttons sit at the bottom right, inside the margins, OK last.
    EXPECT_EQ(windowRect(ok).right(), layout.width() - 20);
    EXPECT_EQ(windowRect(ok).bottom(), layout.height() - 20);
    EXPECT_EQ(windowRect(cancel).right() + 12, windowRect(ok).left);
    if (debugTab) {
      EXPECT_GE(layout.findLayoutObjectWithID(206, &found)->width(), 300);
    }
  }
}

}  // namespace

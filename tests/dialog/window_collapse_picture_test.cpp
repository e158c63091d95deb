// Collapsing and expanding boxes of a shown modal window, end to end: the controls move with the
// re-placement, nothing overlaps, the controls of a collapsed box without a border are hidden,
// and the window is pictured before, between and after (PNG files in the build folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "appkit/UIScript.h"
#include "appkit/render/WindowRenderer.h"
#include "cocoa_support.h"

using namespace appkit;

namespace {

// Records the ids of clicked buttons in order and leaves the bool alone, so the handler itself
// asks for nothing to happen to the window.
struct Closer : DWEvents {
  std::vector<int> clicks;
  void buttonClick(int id, bool*) override { clicks.push_back(id); }
};

class CollapsePicture : public CocoaPeerTest {
 protected:
  // The script is a local of the test body and already gone here, so the application must drop its
  // pointer before the base fixture takes the rest down.
  void TearDown() override {
    Application::shared().setUIScript(nullptr);
    CocoaPeerTest::TearDown();
  }

  // Screen rectangles of every object whose control shows, by id.
  std::map<int, Rect> shownBounds(DynamicCocoaWindow_Ryx_Tavrel* peer) {
    std::map<int, Rect> out;
    // The lambda captures itself by reference to recurse, which a std::function named before its
    // call allows. Boxes get no entry of their own, but their children are still walked.
    std::function<void(DWLayoutIterator)> walk = [&](DWLayoutIterator it) {
      auto* view = dynamic_cast<View*>(peer->control(it->objectID()));
      // The check includes hidden ancestors, as a control can be unhidden itself while the view
      // around it is hidden.
      if (view && !view->isHiddenOrHasHiddenAncestor() && !it->isBox()) {
        Rect r;
        peer->getLayoutObjectBounds(it, &r, true);
        out[it->objectID()] = r;
      }
      for (auto child = it.begin(); child != it.end(); ++child) walk(DWLayoutIterator(child));
    };
    walk(root());
    return out;
  }
  // The comparisons are strict, so rectangles that only share an edge do not overlap: with x 0 and
  // width 10 beside x 10, the test 10 < 10 fails.
  static bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  }
  // Starting the inner loop after the outer element compares each pair once and no rectangle with
  // itself.
  static void expectNoOverlap(const std::map<int, Rect>& shown) {
    for (auto a = shown.begin(); a != shown.end(); ++a)
      for (auto b = std::next(a); b != shown.end(); ++b)
        EXPECT_FALSE(overlap(a->second, b->second)) << a->first << " overlaps " << b->first;
  }
  static void picture(Window* window, const std::string& name) {
    std::filesystem::create_directories(RYX_PICTURES_DIR);
    EXPECT_EQ(renderWindowToPNG(*window, std::string(RYX_PICTURES_DIR) + "/" + name), "");
  }
};

// The steps of the script run while dwShow holds the modal window open. Each collapse or expansion
// is a step of its own and the checks follow in the next one, comparing against the rectangles
// taken before the first change.
TEST_F(CollapsePicture, CollapsingAndExpandingBoxesOfAShownWindow) {
  DWLayout& layout = newLayout();
  layout.mutableTitle() = u"Collapsing"_uc;
  layout.addLabel(root(), 10, u"Above the boxes"_uc);
  DWLayoutIterator details = layout.addVBox(root(), 100);
  details->_setFeatures(DWLOBoxBordered);
  details->mutableText() = u"Details"_uc;
  layout.addEdit(details, 101);
  layout.addCheckBox(details, 102, u"Remember"_uc);
  DWLayoutIterator plain = layout.addHBox(root(), 200);
  layout.addButton(plain, 201, u"First"_uc);
  layout.addButton(plain, 202, u"Second"_uc);
  DWLayoutIterator ok = layout.addButton(root(), 300, u"OK"_uc);
  ok->_setFeatures(DWLOButtonDefault | DWLOButtonCloses);

  auto* peer = build(1);
  ASSERT_NE(peer, nullptr);
  DynamicWindow* controller = lastController();
  Closer handler;
  controller->setEventsHandler(&handler);
  Window* window = peer->window();

  // These outlive the steps, which capture them by reference: the first look fills before, and the
  // later ones compare with it.
  std::map<int, Rect> before, collapsed;
  double heightBefore = 0;
  UIScript user;
  user.call("picture before", [&](Window* w) {
        heightBefore = w->frame().height;
        before = shownBounds(peer);
        expectNoOverlap(before);
        picture(w, "collapse_0_expanded.png");
      })
      .call("collapse Details", [&](Window*) { controller->collapseBox(100); })
      .call("look", [&](Window* w) {
        collapsed = shownBounds(peer);
        EXPECT_EQ(collapsed.count(101), 0u);
        EXPECT_EQ(collapsed.count(102), 0u);
        // The difference is negative when OK rises: from y 100 to y 140 it is 100 - 140 = -40.
        const double moved = before[300].y - collapsed[300].y;  // screen y grows upwards
        EXPECT_LT(moved, 0) << "OK moved up on the screen";
        // The window kept its top edge: the label above the box stays where it was.
        EXPECT_EQ(collapsed[10], before[10]);
        EXPECT_LT(w->frame().height, heightBefore);
        EXPECT_EQ(collapsed[201].x, before[201].x);
        expectNoOverlap(collapsed);
        picture(w, "collapse_1_details_collapsed.png");
      })
      .call("collapse the plain row", [&](Window*) { controller->collapseBox(200); })
      .call("look", [&](Window* w) {
        const auto shown = shownBounds(peer);
        // The row has no control of its own: its buttons are hidden, not left under OK.
        EXPECT_EQ(shown.count(201), 0u);
        EXPECT_EQ(shown.count(202), 0u);
        // This asks about the button's own flag, not its ancestors': a row without a control has
        // no view that could hide the buttons for it.
        EXPECT_TRUE(dynamic_cast<View*>(peer->control(201))->isHidden());
        expectNoOverlap(shown);
        picture(w, "collapse_2_both_collapsed.png");
      })
      .call("expand both", [&](Window*) {
        controller->expandBox(200);
        controller->expandBox(100);
      })
      .call("look", [&](Window* w) {
        const auto shown = shownBounds(peer);
        EXPECT_EQ(w->frame().height, heightBefore);
        // Equal sizes come first, so that the loop over before also rules out extra controls. A
        // failed ASSERT leaves only this step.
        ASSERT_EQ(shown.size(), before.size());
        for (const auto& [id, r] : before) EXPECT_EQ(shown.at(id), r) << id;
        picture(w, "collapse_3_expanded_again.png");
      })
      .click(u"Second")
      .click(u"OK");
  // The script must be in place before dwShow, which returns only once the modal run has ended,
  // here by the click on OK.
  Application::shared().setUIScript(&user);
  controller->dwShow();
  EXPECT_EQ(user.error(), "");
  // Only the two clicks at the end arrive: collapsing and expanding reach the handler as no click,
  // and Second works again after being hidden.
  EXPECT_EQ(handler.clicks, (std::vector<int>{202, 300}));
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(std::filesystem::exists(std::string(RYX_PICTURES_DIR) + "/collapse_1_details_collapsed.png"));
}

}  // namespace

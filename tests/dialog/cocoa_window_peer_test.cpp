// The window peer: the window it builds for each type and set of features, its menus, the
// key, resign and close-box events, placement, and a complete tear-down.
#include <gtest/gtest.h>

#include <cmath>

#include "cocoa_support.h"

using namespace appkit;

namespace {

// Drives the peer through its controller and its toolkit window, then compares the resulting
// window state, menus, handler calls and log lines with tables of expected values. Setup follows a
// fixed order, newLayout(), add(), build(), because build() takes the last layout and the flags it
// carries at that moment. Peers from build() belong to their controller and go when windows_ is
// cleared, while peers created with make() must be released by the test. The expected positions
// rest on a screen of 1440 by 900 with a menu bar 22 high.
class WindowPeerTest : public CocoaPeerTest {};

// Counts the events a controller passes on and answers the close question with allowClose, so a
// test can tell "not asked" from "asked and refused".
struct Handler : DWEvents {
  int shows = 0;
  int closeQuestions = 0;
  bool allowClose = true;
  void windowShow() override { ++shows; }
  void windowCloseBoxClick(bool* allow) override {
    ++closeQuestions;
    *allow = allowClose;
  }
};

// Feature 1 flips the close box rather than adding it: type 0 has one without the feature and
// loses it with it, while types 1 and 2 gain it. Type 2 is a utility panel. Either resize
// direction alone is enough for the resizable bit.
TEST_F(WindowPeerTest, WindowClassStyleSizesAndButtonsByTypeFeaturesAndResizing) {
  struct Case {
    int type;
    short features;
    bool right, down;
    const char* cls;
    unsigned mask;
  } cases[] = {
      {0, 0, false, false, "Window", kTitledWindowMask | kClosableWindowMask},
      {0, 1, false, false, "Window", kTitledWindowMask},
      {1, 0, false, false, "Window", kTitledWindowMask},
      {1, 1, false, false, "Window", kTitledWindowMask | kClosableWindowMask},
      {2, 0, false, false, "Panel", kTitledWindowMask | kUtilityWindowMask},
      {2, 1, true, false, "Panel", kTitledWindowMask | kClosableWindowMask | kResizableWindowMask | kUtilityWindowMask},
      {1, 0, true, false, "Window", kTitledWindowMask | kResizableWindowMask},
      {1, 0, false, true, "Window", kTitledWindowMask | kResizableWindowMask},
      {0, 0, true, true, "Window", kTitledWindowMask | kClosableWindowMask | kResizableWindowMask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " features " << c.features << " right "
                                    << c.right << " down " << c.down);
    DWLayout& layout = newLayout();
    add(DWLOTypeButton, 10, u"OK"_uc);
    // The resize flags and the title are read while building, so they have to be set before
    // build().
    layout.setResizableRight(c.right);
    layout.setResizableDown(c.down);
    layout.mutableTitle() = u"Title"_uc;
    auto* peer = build(c.type, c.features);
    ASSERT_NE(peer, nullptr);
    Window* w = peer->window();
    EXPECT_STREQ(w->className(), c.cls);
    EXPECT_EQ(w->styleMask(), c.mask);
    const double width = layout.width(), height = layout.height();
    // Rules out an empty layout, for which the size comparisons below would hold with zeros on
    // both sides.
    EXPECT_GT(width, 0);
    EXPECT_EQ(w->contentRect().size(), (Size{width, height}));
    EXPECT_EQ(w->contentMinSize(), (Size{width, height}));
    // A direction that can't be resized has equal minimum and maximum. With only right set, the
    // width may grow to 2000 while the height stays at the layout's.
    EXPECT_EQ(w->contentMaxSize(), (Size{c.right ? 2000 : width, c.down ? 2000 : height}));
    EXPECT_EQ(w->standardWindowButton(kWindowCloseButton)->isEnabled(), (c.mask & kClosableWindowMask) != 0);
    EXPECT_FALSE(w->standardWindowButton(kWindowMiniaturizeButton)->isEnabled());
    EXPECT_EQ(w->title(), u"Title");
    EXPECT_EQ(w->delegate(), peer);
    EXPECT_EQ(w->level(), kFloatingWindowLevel);
    EXPECT_TRUE(w->hidesOnDeactivate());
    EXPECT_TRUE(w->isExcludedFromWindowsMenu());
    EXPECT_FALSE(w->isReleasedWhenClosed());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->contentView(), peer->view());
    EXPECT_TRUE(peer->view()->isFlipped());
    if (auto* panel = dynamic_cast<Panel*>(w)) {
      EXPECT_TRUE(panel->worksWhenModal());
      EXPECT_TRUE(panel->becomesKeyOnlyIfNeeded());
    }
    EXPECT_TRUE(peer->buildingWindow());
  }
}

// Type 0 is used because its close box would otherwise be shown and enabled.
TEST_F(WindowPeerTest, HiddenTitleBarButtonsHideAllThree) {
  DWLayout& layout = newLayout();
  add(DWLOTypeButton, 10, u"OK"_uc);
  layout.setHideTitlebarButtons(true);
  auto* peer = build(0);
  ASSERT_NE(peer, nullptr);
  for (int b : {kWindowCloseButton, kWindowMiniaturizeButton, kWindowZoomButton})
    EXPECT_TRUE(peer->window()->standardWindowButton(b)->isHidden());
}

// The types lie on both sides of the accepted range, with -1 and 3 directly at its ends.
TEST_F(WindowPeerTest, AWindowTypeOutsideZeroToTwoBuildsNothingAndTheControllerDropsThePeer) {
  for (int type : {-1, 3, 7}) {
    newLayout();
    add(DWLOTypeButton, 10, u"OK"_uc);
    EXPECT_EQ(build(type), nullptr) << type;
    // build() already returns null once buildWindow fails, so the peer map is looked up separately
    // to show that the entry is gone as well.
    EXPECT_EQ(peerOf(lastController()), nullptr);
  }
  EXPECT_TRUE(Application::shared().windows().empty());
}

TEST_F(WindowPeerTest, ASecondBuildOrANullLayoutIsRefused) {
  newLayout();
  add(DWLOTypeButton, 10, u"OK"_uc);
  auto* peer = build(1);
  ASSERT_NE(peer, nullptr);
  Window* first = peer->window();
  EXPECT_FALSE(peer->buildWindow(layouts_.back().get(), 0, 0, 0, 0));
  // The peer already has a window here, so this call shows only that the existing window survives
  // a null layout.
  EXPECT_FALSE(peer->buildWindow(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(peer->window(), first);
  // Made without the factory and without a controller, so it is in no map and the test has to
  // release it.
  DynamicCocoaWindow_Ryx_Tavrel* orphan = make<DynamicCocoaWindow_Ryx_Tavrel>(nullptr);
  EXPECT_FALSE(orphan->buildWindow(layouts_.back().get(), 0, 0, 0, 0));
  EXPECT_EQ(orphan->window(), nullptr);
  orphan->release();
}

// Each refusal has its own log text, written even with extra debug information off. loggedCount
// searches the captured lines since the start of the test, so a count of 1 also means that earlier
// steps didn't log the same text.
TEST_F(WindowPeerTest, RefusedBuildsSayWhy) {
  startDebugCapture(false);
  newLayout();
  add(DWLOTypeButton, 10, u"OK"_uc);
  EXPECT_EQ(build(5), nullptr);
  EXPECT_EQ(loggedCount("buildWindow called with an unknown window type: 5"), 1);
  auto* peer = build(1);
  ASSERT_NE(peer, nullptr);
  EXPECT_FALSE(peer->buildWindow(layouts_.back().get(), 0, 0, 0, 0));
  EXPECT_EQ(loggedCount("buildWindow called, but window is not NULL .. already built?"), 1);
  auto* orphan = make<DynamicCocoaWindow_Ryx_Tavrel>(nullptr);
  EXPECT_FALSE(orphan->buildWindow(layouts_.back().get(), 0, 0, 0, 0));
  EXPECT_EQ(loggedCount("buildWindow called but controller is NULL."), 1);
  orphan->release();
  // A second peer for the same controller, still without a window. It passes the controller and
  // already-built conditions, which leaves the null layout as the reason for refusal.
  auto* noLayout = make<DynamicCocoaWindow_Ryx_Tavrel>(lastController());
  EXPECT_FALSE(noLayout->buildWindow(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(loggedCount("buildWindow called with a NULL layout."), 1);
  noLayout->release();
  // Without the window no later step runs.
  injectAllocationFailure("Window");
  newLayout();
  add(DWLOTypeButton, 10, u"OK"_uc);
  // The layout and type are valid, so the injected failure is what stops this build. TearDown
  // clears the injection for the tests that follow.
  EXPECT_EQ(build(1), nullptr);
  EXPECT_EQ(loggedCount("Could not create the window."), 1);
}

// Zero counts as "not given", and one zero is enough to centre the window: with left 50 and top 0
// the 50 is ignored.
TEST_F(WindowPeerTest, AWindowIsCentredUnlessBothLeftAndTopAreGiven) {
  struct Case {
    int left, top;
    bool centred;
  } cases[] = {{0, 0, true}, {50, 0, true}, {0, 60, true}, {50, 60, false}};
  for (const Case& c : cases) {
    newLayout();
    add(DWLOTypeButton, 10, u"OK"_uc);
    auto* peer = build(1, 0, c.left, c.top);
    ASSERT_NE(peer, nullptr);
    const Rect f = peer->window()->frame();
    if (c.centred) {
      EXPECT_EQ(f.x, std::floor((1440 - f.width) / 2)) << c.left << "," << c.top;
    } else {
      EXPECT_EQ(f.x, 50);
      // Screen coordinates grow upwards while top is measured from the upper edge, so top 60 puts
      // the window's upper edge at 900 - 60 = 840.
      EXPECT_EQ(f.y + f.height, 900 - 60);
    }
  }
}

// Unlike the build, setWindowPosition treats each axis on its own: -1 centres that axis and leaves
// the other as given. At (1430, 890) the window is pulled back until its right edge meets 1440 and
// its bottom edge 0. A top of 5 becomes 22, so the upper edge ends at 878.
TEST_F(WindowPeerTest, PlacementKeepsTheWindowInsideTheVisibleFrame) {
  newLayout();
  add(DWLOTypeButton, 10, u"OK"_uc);
  auto* peer = build(1);
  ASSERT_NE(peer, nullptr);
  // Measured once, since the moves below change only the origin.
  const Rect size = peer->window()->frame();
  const double w = size.width, h = size.height;
  struct Case {
    long left, top;
    double x, topEdge;  // the frame's left and top edge in screen coordinates
  } cases[] = {
      {50, 60, 50, 900 - 60},
      {-1, 60, std::trunc(720 - std::trunc(w) / 2), 900 - 60},
      {50, -1, 50, 900 - std::trunc(450 - std::trunc(h) / 2)},
      {1430, 890, 1440 - std::trunc(w), std::trunc(h)},  // past the right and bottom edges
      {10, 5, 10, 900 - 22},                             // under the menu bar
  };
  // One window is moved through all the cases, so a result must not depend on where the previous
  // case left it.
  for (const Case& c : cases) {
    peer->setWindowPosition(c.left, c.top);
    const Rect f = peer->window()->frame();
    EXPECT_EQ(f.x, c.x) << c.left << "," << c.top;
    EXPECT_EQ(f.y + f.height, c.topEdge) << c.left << "," << c.top;
  }
}

TEST_F(WindowPeerTest, TheMainMenuHoldsTheAppleAndEditMenus) {
  newLayout();
  add(DWLOTypeButton, 10, u"OK"_uc);
  auto* peer = build(1);
  ASSERT_NE(peer, nullptr);
  Menu* main = peer->mainMenu();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title(), u"Main Menu");
  ASSERT_EQ(main->numberOfItems(), 2);
  Menu* apple = main->items()[0]->submenu();
  Menu* edit = main->items()[1]->submenu();
  ASSERT_TRUE(apple && edit);
  EXPECT_FALSE(apple->itemWithTitle(u"Quit")->isEnabled());
  struct Row {
    const char16_t* title;
    const char* action;
    const char16_t* key;
  } rows[] = {{u"Undo", "undo", u"z"}, {u"Redo", "redo", u"Z"}, {nullptr, "", u""},
              {u"Cut", "cut:", u"x"},  {u"Copy", "copy:", u"c"}, {u"Paste", "paste:", u"v"},
              {nullptr, "", u""},      {u"Select All", "selectAll:", u"a"}};
  // Asserted rather than expected, because the loop indexes eight items.
  ASSERT_EQ(edit->numberOfItems(), 8);
  for (size_t i = 0; i < 8; ++i) {
    MenuItem* item = edit->items()[i];
    EXPECT_EQ(item->isSeparatorItem(), rows[i].title == nullptr) << i;
    if (!rows[i].title) continue;
    EXPECT_EQ(item->title(), rows[i].title);
    EXPECT_EQ(item->action(), rows[i].action);
    // An upper-case key equivalent implies Shift, which is how Redo's "Z" differs from Undo's "z".
    EXPECT_EQ(item->keyEquivalent(), rows[i].key);
    // With no target the action travels along the responder chain, so the focused text field
    // receives it.
    EXPECT_EQ(item->target(), nullptr);
  }
}

// An editing window puts its own menu in on becoming key and restores the host's on resigning.
// Key, resign and key again make three changes, while a window with only a button makes none.
// windowShow is sent on the first key event only.
TEST_F(WindowPeerTest, BecomingKeyShowsOnceAndSwapsMenusOnlyForEditingWindows) {
  for (bool editing : {false, true}) {
    SCOPED_TRACE(editing);
    Application::shared().resetForTesting();
    Menu* hostMenu = make<Menu>(u"Host");
    newLayout();
    add(editing ? DWLOTypeEdit : DWLOTypeButton, 10, u"x"_uc);
    Handler handler;
    auto* peer = build(1);
    ASSERT_NE(peer, nullptr);
    lastController()->setEventsHandler(&handler);
    EXPECT_EQ(peer->needsEditMenu(), editing);
    peer->setFileMakerMainMenu(hostMenu);
    // Read after the reset and the host menu assignment, so only changes caused by key events are
    // counted.
    const long changes = Application::shared().mainMenuChanges();
    peer->window()->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(handler.shows, 1);
    EXPECT_TRUE(peer->windowShown());
    EXPECT_EQ(Application::shared().mainMenu(), editing ? peer->mainMenu() : nullptr);
    peer->window()->orderOut(nullptr);  // resigns key
    EXPECT_EQ(Application::shared().mainMenu(), editing ? hostMenu : nullptr);
    peer->window()->makeKeyWindow();
    EXPECT_EQ(handler.shows, 1) << "no second windowShow while shown";
    EXPECT_EQ(Application::shared().mainMenu(), editing ? peer->mainMenu() : nullptr);
    EXPECT_EQ(Application::shared().mainMenuChanges() - changes, editing ? 3 : 0);
    // Takes the menu out of the application before the host menu is released and the peer, with
    // its own menu, is destroyed.
    Application::shared().setMainMenu(nullptr);
    hostMenu->release();
    // Deletes the controller while the handler local to this pass still exists.
    windows_.clear();
  }
}

TEST_F(WindowPeerTest, AModalWindowMovesToItsShowPointWhenItFirstBecomesKey) {
  newLayout();
  add(DWLOTypeButton, 10, u"OK"_uc);
  auto* peer = build(1);
  ASSERT_NE(peer, nullptr);
  peer->setIsRunningModal(true);
  // The point is the window's top left corner in screen coordinates: x becomes 200, and the upper
  // edge, y plus height, becomes 700.
  peer->setShowWindowPoint({200, 700});
  peer->window()->makeKeyWindow();
  EXPECT_EQ(peer->window()->frame().x, 200);
  EXPECT_EQ(peer->window()->frame().y + peer->window()->frame().height, 700);
  // The point is used up by the move and set back to zero.
  EXPECT_EQ(peer->showWindowPoint(), (Point{0, 0}));
}

// A window that isn't shown, or is already closing, may close without a question and keeps its
// flags. Otherwise the handler decides: a refusal changes nothing, while consent clears both the
// shown and the modal flag. Without a controller the outcome is the same as consent, only nobody
// is asked.
TEST_F(WindowPeerTest, TheCloseBoxDecisionTable) {
  struct Case {
    bool shown, closing, controller, allow, modal;
    bool answer, asked, shownAfter, modalAfter;
  } cases[] = {
      {false, false, true, true, false, true, false, false, false},  // never shown: closes
      {true, true, true, false, true, true, false, true, true},      // closing: not asked
      {true, false, true, false, true, false, true, true, true},     // refused: nothing changes
      {true, false, true, true, true, true, true, false, false},     // allowed: modal loop stops
      {true, false, true, true, false, true, true, false, false},
      {true, false, false, true, true, true, false, false, false},   // no controller: closes
  };
  for (const Case& c : cases) {
    newLayout();
    add(DWLOTypeButton, 10, u"OK"_uc);
    Handler handler;
    handler.allowClose = c.allow;
    auto* peer = build(0);
    ASSERT_NE(peer, nullptr);
    lastController()->setEventsHandler(&handler);
    // The flags are set directly, which reaches combinations without showing the window or running
    // a modal loop.
    peer->setWindowShown(c.shown);
    peer->setWindowClosing(c.closing);
    peer->setIsRunningModal(c.modal);
    DynamicCocoaWindow_Ryx_Tavrel* subject = peer;
    DynamicCocoaWindow_Ryx_Tavrel* bare = nullptr;
    if (!c.controller) {
      // The built peer always has a controller, so this case needs a bare one with the same flags.
      // It is asked about the built peer's window, since it has none itself.
      bare = make<DynamicCocoaWindow_Ryx_Tavrel>(nullptr);
      bare->setWindowShown(c.shown), bare->setWindowClosing(c.closing), bare->setIsRunningModal(c.modal);
      subject = bare;
    }
    EXPECT_EQ(subject->windowShouldClose(peer->window()), c.answer);
    EXPECT_EQ(handler.closeQuestions, c.asked ? 1 : 0);
    EXPECT_EQ(subject->windowShown(), c.shownAfter);
    EXPECT_EQ(subject->isRunningModal(), c.modalAfter);
    if (bare) bare->release();
  }
}

// A window doesn't own its delegate, so the peer has to take itself out when it is destroyed.
// Otherwise the key and close events sent below would call a deleted object.
TEST_F(WindowPeerTest, TheWindowOutlivingItsPeerHasNoDelegateLeft) {
  newLayout();
  add(DWLOTypeButton, 10, u"OK"_uc);
  auto* peer = build(0);
  ASSERT_NE(peer, nullptr);
  Window* window = peer->window();
  window->retain();  // as a toolkit object still holding it would
  windows_.clear();  // the controller deletes its peer
  EXPECT_EQ(window->delegate(), nullptr);
  window->makeKeyAndOrderFront(nullptr);  // must not reach the peer that is gone
  window->performClose(nullptr);
  // Balances the retain above; without it the object count in TearDown would not return to its
  // baseline.
  window->release();
}

// The interval is 1000 divided by the limit: 1000 / 20 = 50. A limit of -1 is stored as given but
// leaves the interval at its last value, so no negative time results.
TEST_F(WindowPeerTest, CameraFrameLimitDerivesTheInterval) {
  auto* peer = make<DynamicCocoaWindow_Ryx_Tavrel>(nullptr);
  peer->setCameraViewFPSLimit(20);
  EXPECT_EQ(peer->cameraViewTimeBetweenFrames(), 50.0);
  peer->setCameraViewFPSLimit(-1);
  EXPECT_EQ(peer->cameraViewFPSLimit(), -1);
  EXPECT_EQ(peer->cameraViewTimeBetweenFrames(), 50.0);
  peer->release();
}

}  // namespace

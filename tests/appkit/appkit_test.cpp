// The window-toolkit stand-in: ownership, injected failures, view geometry, windows, key
// status, menus and the range checks that stand for the platform's exceptions.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "appkit/Capture.h"
#include "appkit/Window.h"

using namespace appkit;

namespace {

class AppKitTest : public testing::Test {
 protected:
  void SetUp() override {
    Application::shared().resetForTesting();
    clearAllocationFailures();
    baseline_ = liveObjectCount();
  }
  void TearDown() override {
    clearAllocationFailures();
    Application::shared().resetForTesting();
    EXPECT_EQ(liveObjectCount(), baseline_) << "objects left behind";
  }
  long baseline_ = 0;
};

TEST_F(AppKitTest, ContainersRetainWhatTheyHoldAndTheLastReleaseDestroys) {
  const long before = liveObjectCount();
  View* parent = make<View>(Rect{0, 0, 100, 100});
  Button* button = make<Button>(Rect{1, 2, 30, 20});
  parent->addSubview(button);
  EXPECT_EQ(button->retainCount(), 2);
  button->release();
  EXPECT_EQ(liveObjectCount(), before + 2);
  button->removeFromSuperview();  // the superview's reference was the last
  EXPECT_EQ(liveObjectCount(), before + 1);
  parent->release();
  EXPECT_EQ(liveObjectCount(), before);
}

TEST_F(AppKitTest, InjectedFailuresHitOnlyTheirClassAfterTheSkippedMakes) {
  injectAllocationFailure("Button", 1, 2);
  Button* first = make<Button>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(make<Button>(), nullptr);
  TextField* field = make<TextField>();  // another class is not touched
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(make<Button>(), nullptr);
  Button* again = make<Button>();
  EXPECT_NE(again, nullptr);
  first->release(), field->release(), again->release();
}

TEST_F(AppKitTest, FramesConvertThroughFlippedAndUnflippedSuperviews) {
  struct Flipped : View {
    using View::View;
    bool isFlipped() const override { return true; }
  };
  auto* root = new Flipped(Rect{0, 0, 200, 100});
  Box* box = make<Box>(Rect{10, 20, 100, 60});  // unflipped: content from the bottom
  root->addSubview(box);
  View* content = make<View>();
  box->setContentView(content);
  EXPECT_EQ(content->frame(), (Rect{5, 5, 90, 39}));
  View* leaf = make<View>(Rect{0, 0, 10, 9});
  content->addSubview(leaf);
  // box top 20; content top inside the box 60-5-39 = 16; leaf at the content's bottom: 39-9 = 30.
  EXPECT_EQ(frameInAncestorFromTop(leaf, root), (Rect{15, 66, 10, 9}));
  box->release(), content->release(), leaf->release(), root->release();
}

TEST_F(AppKitTest, AutoresizingSharesTheChangeAmongTheFlexibleParts) {
  View* parent = make<View>(Rect{0, 0, 100, 100});
  View* child = make<View>(Rect{10, 10, 20, 20});
  child->setAutoresizingMask(kViewWidthSizable | kViewMinXMargin | kViewMinYMargin);
  parent->addSubview(child);
  parent->setFrameSize({140, 120});
  EXPECT_EQ(child->frame(), (Rect{30, 30, 40, 20}));
  parent->setAutoresizesSubviews(false);
  parent->setFrameSize({100, 100});
  EXPECT_EQ(child->frame(), (Rect{30, 30, 40, 20}));
  child->release(), parent->release();
}

TEST_F(AppKitTest, WindowFramesTitleBarsAndCentring) {
  struct Case {
    unsigned mask;
    double bar;
  } cases[] = {{kTitledWindowMask, 22}, {kTitledWindowMask | kUtilityWindowMask, 16}, {0, 0}};
  for (const Case& c : cases) {
    Window* w = make<Window>(Rect{100, 100, 300, 200}, c.mask, kBackingStoreBuffered, true);
    EXPECT_EQ(w->frame(), (Rect{100, 100, 300, 200 + c.bar}));
    EXPECT_EQ(w->contentView()->frame(), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(w->standardWindowButton(kWindowCloseButton) != nullptr, c.bar > 0);
    w->center();
    EXPECT_EQ(w->frame().x, 570);
    EXPECT_EQ(w->frame().y, std::floor((878 - 200 - c.bar) / 2));
    w->setFrameTopLeftPoint({40, 800});
    EXPECT_EQ(w->frame().y + w->frame().height, 800);
    w->release();
  }
}

struct Recorder : Object, WindowDelegate {
  std::vector<std::string> events;
  bool allowClose = true;
  void windowDidBecomeKey(Window*) override { events.push_back("key"); }
  void windowDidResignKey(Window*) override { events.push_back("resign"); }
  bool windowShouldClose(Window*) override {
    events.push_back("shouldClose");
    return allowClose;
  }
};

TEST_F(AppKitTest, KeyStatusMovesBetweenWindowsAndTellsTheDelegates) {
  auto* a = make<Window>(Rect{0, 0, 10, 10}, kTitledWindowMask, 2, true);
  auto* b = make<Window>(Rect{0, 0, 10, 10}, kTitledWindowMask, 2, true);
  auto* ra = new Recorder;
  auto* rb = new Recorder;
  a->setDelegate(ra), b->setDelegate(rb);
  a->makeKeyAndOrderFront(nullptr);
  b->makeKeyWindow();
  EXPECT_TRUE(b->isKeyWindow());
  EXPECT_EQ(ra->events, (std::vector<std::string>{"key", "resign"}));
  EXPECT_EQ(rb->events, (std::vector<std::string>{"key"}));
  b->orderOut(nullptr);
  EXPECT_EQ(Application::shared().keyWindow(), nullptr);
  a->release(), b->release(), ra->release(), rb->release();
}

TEST_F(AppKitTest, TheCloseBoxAsksTheDelegateOnlyWhenThereIsOne) {
  for (bool closable : {false, true}) {
    for (bool allow : {false, true}) {
      auto* w = make<Window>(Rect{0, 0, 10, 10}, kTitledWindowMask | (closable ? unsigned(kClosableWindowMask) : 0u),
                             2, true);
      w->setReleasedWhenClosed(false);
      auto* r = new Recorder;
      r->allowClose = allow;
      w->setDelegate(r);
      w->makeKeyAndOrderFront(nullptr);
      w->performClose(nullptr);
      EXPECT_EQ(w->isVisible(), !(closable && allow)) << closable << allow;
      // key, then the question, then resigning key as it closes.
      EXPECT_EQ(r->events.size(), !closable ? 1u : allow ? 3u : 2u);
      w->release(), r->release();
    }
  }
}

TEST_F(AppKitTest, MenuItemsTakeCommandAndShiftForUpperCaseAndEnableByAction) {
  Menu* menu = make<Menu>(u"Edit");
  MenuItem* redo = make<MenuItem>(u"Redo", "redo", u"Z");
  MenuItem* quit = make<MenuItem>(u"Quit", "", u"q");
  menu->addItem(redo), menu->addItem(quit);
  EXPECT_EQ(redo->keyEquivalentModifierMask(), kCommandKeyMask | kShiftKeyMask);
  EXPECT_EQ(quit->keyEquivalentModifierMask(), kCommandKeyMask);
  EXPECT_TRUE(redo->isEnabled());
  EXPECT_FALSE(quit->isEnabled());
  redo->release(), quit->release();
  Application::shared().setMainMenu(menu);
  menu->release();
  EXPECT_EQ(Application::shared().mainMenu()->itemWithTitle(u"Quit"), quit);
}

TEST_F(AppKitTest, SelectingANonexistentTabOrPopUpItemThrowsAsThePlatformDoes) {
  TabView* tabs = make<TabView>(Rect{0, 0, 200, 100});
  EXPECT_THROW(tabs->selectTabViewItemAtIndex(0), std::out_of_range);
  for (long id : {1, 2}) {
    TabViewItem* item = make<TabViewItem>(id);
    View* page = make<View>();
    item->setView(page);
    page->release();
    tabs->addTabViewItem(item);
    item->release();
  }
  EXPECT_EQ(tabs->indexOfSelectedTabViewItem(), 0);  // the first added is selected
  tabs->selectTabViewItemAtIndex(1);
  EXPECT_EQ(tabs->subviews().size(), 1u);
  EXPECT_EQ(tabs->subviews()[0], tabs->tabViewItems()[1]->view());
  EXPECT_EQ(tabs->subviews()[0]->frame(), tabs->contentRect());
  EXPECT_THROW(tabs->selectTabViewItemAtIndex(2), std::out_of_range);
  tabs->release();

  PopUpButton* popUp = make<PopUpButton>(Rect{}, false);
  popUp->addItemWithTitle(u"a");
  popUp->selectItemAtIndex(-1);
  EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
  EXPECT_THROW(popUp->selectItemAtIndex(1), std::out_of_range);
  popUp->release();
}

TEST_F(AppKitTest, ModalRunsEndByTheScriptOrAbortByThemselves) {
  auto* w = make<Window>(Rect{0, 0, 10, 10}, kTitledWindowMask, 2, true);
  EXPECT_EQ(Application::shared().runModalForWindow(w), kModalResponseAbort);
  Application::shared().setModalScriptForTesting([&](Window* running) {
    EXPECT_EQ(running, w);
    EXPECT_EQ(Application::shared().modalWindow(), w);
    EXPECT_TRUE(w->isKeyWindow());
    Application::shared().stopModal();
  });
  EXPECT_EQ(Application::shared().runModalForWindow(w), kModalResponseStop);
  EXPECT_EQ(Application::shared().modalWindow(), nullptr);
  w->release();
}

TEST_F(AppKitTest, NotificationsReachTheObserversOfTheirNameUntilRemoved) {
  Object* observer = make<Formatter>();
  int calls = 0;
  NotificationCenter::defaultCenter().addObserver(observer, [&](const Notification&) { ++calls; },
                                                  kCaptureDeviceWasConnectedNotification, nullptr);
  NotificationCenter::defaultCenter().postNotification(kCaptureDeviceWasConnectedNotification, nullptr);
  NotificationCenter::defaultCenter().postNotification(kCaptureDeviceWasDisconnectedNotification, nullptr);
  EXPECT_EQ(calls, 1);
  NotificationCenter::defaultCenter().removeObserver(observer);
  NotificationCenter::defaultCenter().postNotification(kCaptureDeviceWasConnectedNotification, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(NotificationCenter::defaultCenter().observationCount(observer), 0);
  observer->release();
}

TEST_F(AppKitTest, FakeCaptureDevicesOpenOrRefuseAsListed) {
  setCaptureDevicesForTesting({{u"cam", kMediaTypeVideo, false, false},
                               {u"bad", kMediaTypeVideo, true, false},
                               {u"mux", kMediaTypeMuxed, false, true}});
  auto video = CaptureDevice::inputDevicesWithMediaType(kMediaTypeVideo);
  auto muxed = CaptureDevice::inputDevicesWithMediaType(kMediaTypeMuxed);
  ASSERT_EQ(video.size(), 2u);
  ASSERT_EQ(muxed.size(), 1u);
  EXPECT_FALSE(video[1]->open());
  CaptureSession* session = make<CaptureSession>();
  for (CaptureDevice* device : {video[0], muxed[0]}) {
    ASSERT_TRUE(device->open());
    CaptureDeviceInput* input = make<CaptureDeviceInput>(device);
    EXPECT_EQ(session->addInput(input, nullptr), device == video[0]);
    input->release();
  }
  EXPECT_EQ(session->inputs().size(), 1u);
  session->release();
  setCaptureDevicesForTesting({});
}

}  // namespace

// The controller's handling flag is written by the forwarders on the main thread and by the
// camera's frames on the capture thread at the same time; under ThreadSanitizer this shows
// that the flag is safe to share.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dialog/DWWindow.h"
#include "dialog/fake_peer.h"

namespace {

struct CountingHandler : DWEvents {
  std::atomic<int> frames{0};
  std::atomic<int> clicks{0};
  void buttonClick(int, bool*) override { ++clicks; }
  void cameraViewNewFrame(int, int, int, unsigned char*) override { ++frames; }
};

TEST(DynamicWindowThreads, FramesAndClicksShareTheHandlingFlag) {
  FakePeerScript script;
  FakePeerFactory factory(&script);
  DWLayout layout;
  const auto root = layout.setupLayout(1, true);
  layout.addButton(root, 2, ucstring(1, u'B'));
  DWLayoutObject camera;
  camera.setType(DWLOTypeCameraView);
  camera.setObjectID(3);
  layout.mutableLayout().append_child(root, camera);
  CountingHandler handler;
  DynamicWindow window;
  window.setEventsHandler(&handler);
  ASSERT_TRUE(window.buildWindow(&layout, 0, 0, 0, 0));

  constexpr int kRounds = 2000;
  std::thread capture([&] {
    for (int i = 0; i < kRounds; ++i) window.cameraViewNewFrame(3, 2, 2, nullptr);
  });
  for (int i = 0; i < kRounds; ++i) window.buttonClick(2);
  capture.join();
  EXPECT_EQ(handler.frames.load(), kRounds);
  EXPECT_EQ(handler.clicks.load(), kRounds);
  EXPECT_FALSE(window.handlingEvent());
}

}  // namespace

// The camera view's teardown while a capture thread keeps delivering frames: the window goes
// away in the middle, and no frame may reach the freed peer or its controller afterwards. Run
// under ThreadSanitizer and AddressSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cocoa_support.h"

using namespace appkit;

namespace {

struct CountingHandler : DWEvents {
  void cameraViewNewFrame(int, int, int, unsigned char* pixels) override {
    if (pixels) sink += pixels[0];
    ++frames;
  }
  std::atomic<int> frames{0};
  std::atomic<int> sink{0};
};

class CameraViewThreadTest : public CocoaPeerTest {};

// A capture thread delivers frames without pause while the window goes away: the teardown
// stops, detaches and removes first, so no frame reaches the peer or its controller after it.
TEST_F(CameraViewThreadTest, TeardownWithFramesInFlight) {
  setCaptureDevicesForTesting({{u"a", kMediaTypeVideo, false, false, u"A"}});
  for (int round = 0; round < 20; ++round) {
    CountingHandler handler;
    newLayout();
    add(DWLOTypeCameraView, 7);
    auto* peer = build(1);
    ASSERT_NE(peer, nullptr);
    lastController()->setEventsHandler(&handler);
    peer->setCameraViewFPSLimit(-1);
    peer->startCamera({});
    CaptureDecompressedVideoOutput* output = peer->cameraViewOutput();
    output->retain();  // the capture framework's own reference
    std::atomic<bool> stop{false};
    std::thread pump([&] {
      auto* frame = new PixelBuffer(kPixelFormat32ARGB, 8, 8);
      while (!stop) output->deliverFrame(frame);
      frame->release();
    });
    while (handler.frames < 3) std::this_thread::yield();
    windows_.clear();  // the controller deletes the window and its peer
    const int atTeardown = handler.frames;
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    stop = true;
    pump.join();
    output->release();
    EXPECT_EQ(handler.frames, atTeardown);
  }
}

}  // namespace

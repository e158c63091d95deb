// The camera view of the window peer against the toolkit stand-in's fake capture devices:
// names listed and cameras chosen, the session started and stopped, device changes reaching
// the handler, frames handed on at the rate limit (with an injected clock), frames that are
// dropped. The teardown with frames in flight is in camera_view_thread_test.
#include <gtest/gtest.h>

#include <atomic>

#include "cocoa_support.h"
#include "mac/MachTime.h"

using namespace appkit;

namespace {

// Drives a camera view with id 7 through its peer and watches what arrives at a recording handler.
// A test first sets the list of fake devices, then builds the window, and only after that is the
// handler attached, so it sees nothing of the creation itself. Frames are pushed straight into the
// peer's capture output at a time read from the fixture's clock, and a grown frame count tells
// that one got through. The windows have to go before the clock and the handler, which both belong
// to the fixture.
constexpr std::uint64_t kMillisecond = 1000000;  // host time units

struct CameraHandler : DWEvents {
  void cameraViewDevicesChanged(int id) override { changes.push_back(id); }
  void cameraViewNewFrame(int id, int width, int height, unsigned char* pixels) override {
    lastID = id, lastWidth = width, lastHeight = height;
    // A null pixel pointer is kept as -1, which no real byte (0 to 255) can be mistaken for.
    firstByte = pixels ? pixels[0] : -1;
    ++frames;
  }
  std::vector<int> changes;
  std::atomic<int> frames{0};
  std::atomic<int> lastID{-1};
  int lastWidth = 0, lastHeight = 0, firstByte = -1;
};

class CameraViewTest : public CocoaPeerTest {
 protected:
  void SetUp() override {
    CocoaPeerTest::SetUp();
    // The lambda reads now_ of this fixture, so TearDown has to take it out again before the
    // fixture is destroyed.
    setMachAbsoluteTimeForTesting([this] { return now_.load(); });
  }
  void TearDown() override {
    // windows_ belongs to the base class and would outlive handler_ and now_, which are destroyed
    // first; clearing it here ends the peers while both still exist.
    windows_.clear();
    setMachAbsoluteTimeForTesting(nullptr);
    CocoaPeerTest::TearDown();
  }
  // A window with the camera view 7 and the handler.
  DynamicCocoaWindow_Ryx_Tavrel* buildCamera() {
    newLayout();
    add(DWLOTypeCameraView, 7);
    auto* peer = build(1);
    // After a failed build the null peer is passed on for the test's own ASSERT, and no controller
    // is touched.
    if (peer) lastController()->setEventsHandler(&handler_);
    return peer;
  }
  // One frame at `ms` milliseconds; true when the handler received it.
  bool frameAt(DynamicCocoaWindow_Ryx_Tavrel* peer, std::uint64_t ms,
               std::uint32_t format = kPixelFormat32ARGB, long width = 4, long height = 2,
               bool lockFails = false) {
    // The buffer carries no time of its own, so the clock has to be set before the frame is
    // delivered.
    now_ = ms * kMillisecond;
    auto* frame = new PixelBuffer(format, width, height);
    frame->setLockFailsForTesting(lockFails);
    // A frame 0 wide or 0 high may have no bytes at all, hence the check before the mark is
    // written.
    if (!frame->bytes().empty()) frame->bytes()[0] = 0xAB;
    const int before = handler_.frames;
    peer->cameraViewOutput()->deliverFrame(frame);
    // Gives up the reference that came with new; the test doesn't look at the frame again.
    frame->release();
    return handler_.frames > before;
  }
  static std::vector<std::string> names(DynamicCocoaWindow_Ryx_Tavrel* peer) {
    // The list starts with an entry that is no camera, so a call that appended instead of
    // replacing would show up as "stale" in the result.
    ucstringlist list{u"stale"_uc};
    peer->getCameraViewCameraNames(&list);
    std::vector<std::string> out;
    for (const ucstring& name : list) out.push_back(u8(name));
    return out;
  }
  static std::string attached(DynamicCocoaWindow_Ryx_Tavrel* peer) {
    auto* input = peer->cameraViewInput();
    return input ? std::string(input->device()->uniqueID().begin(), input->device()->uniqueID().end())
                 : "none";
  }

  std::atomic<std::uint64_t> now_{0};
  CameraHandler handler_;
};

// Per device: unique id, media type, whether opening it fails, whether the session refuses it as
// input, and its display name. The third has an empty name.
const std::vector<CaptureDevice::Fake> kThreeCameras = {
    {u"a", kMediaTypeVideo, false, false, u"FaceTime"},
    {u"b", kMediaTypeMuxed, false, false, u"Deck"},
    {u"c", kMediaTypeVideo, false, false, u""},
};

TEST_F(CameraViewTest, NamesListVideoThenMuxedAndLeaveOutNamelessDevices) {
  setCaptureDevicesForTesting(kThreeCameras);
  auto* peer = buildCamera();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(names(peer), (std::vector<std::string>{"FaceTime", "Deck"}));
  // A null list has to be accepted and ignored.
  peer->getCameraViewCameraNames(nullptr);
  setCaptureDevicesForTesting({});
  EXPECT_TRUE(names(peer).empty());
}

TEST_F(CameraViewTest, SelectingACameraByNameOrTheFirst) {
  setCaptureDevicesForTesting(kThreeCameras);
  auto* peer = buildCamera();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(attached(peer), "a");
  struct Case {
    const char16_t* name;
    const char* expected;
  };
  // The first case moves to "b", so "nobody" has to bring the selection back to the first camera
  // rather than keep the current one. "deck" ends at "a" as well, because names are compared with
  // regard to case.
  for (const Case& c : {Case{u"Deck", "b"}, Case{u"nobody", "a"}, Case{u"", "a"},
                        Case{u"deck", "a"}}) {
    peer->selectCamera(c.name, {});
    EXPECT_EQ(attached(peer), c.expected);
    // Still one input after each change: the old one has to leave the session before the new one
    // counts.
    EXPECT_EQ(peer->cameraViewSession()->inputs().size(), 1u);
    EXPECT_TRUE(peer->cameraViewInput()->device()->isOpen());
  }
  CaptureDevice* previous = peer->cameraViewInput()->device();
  peer->selectCamera(u"Deck", {});
  EXPECT_FALSE(previous->isOpen()) << "the camera given up is closed";
  peer->startCamera({});
  peer->selectCamera(u"FaceTime", {});
  EXPECT_TRUE(peer->cameraViewSession()->isRunning()) << "a running session keeps running";
}

TEST_F(CameraViewTest, ACameraThatCannotBeUsedLeavesTheSessionWithoutInput) {
  for (auto fake : {CaptureDevice::Fake{u"x", kMediaTypeVideo, true, false, u"X"},
                    CaptureDevice::Fake{u"x", kMediaTypeVideo, false, true, u"X"}}) {
    setCaptureDevicesForTesting({{u"a", kMediaTypeVideo, false, false, u"A"}});
    auto* peer = buildCamera();
    ASSERT_NE(peer, nullptr);
    // The window was built with a working camera, so there is an input to lose; now the only
    // device left is one that can't be opened (first round) or that the session refuses (second
    // round).
    setCaptureDevicesForTesting({fake});
    peer->selectCamera(u"X", {});
    EXPECT_EQ(peer->cameraViewInput(), nullptr);
    EXPECT_TRUE(peer->cameraViewSession()->inputs().empty());
    peer->selectCamera(u"X", {});  // without an input: nothing happens
    EXPECT_EQ(peer->cameraViewInput(), nullptr);
    windows_.clear();
  }
  setCaptureDevicesForTesting({{u"a", kMediaTypeVideo, false, false, u"A"}});
  auto* peer = buildCamera();
  // With no device at all, the fallback to the first camera finds nothing either.
  setCaptureDevicesForTesting({});
  peer->selectCamera(u"", {});
  EXPECT_EQ(peer->cameraViewInput(), nullptr);
}

TEST_F(CameraViewTest, StartAndStop) {
  setCaptureDevicesForTesting({{u"a", kMediaTypeVideo, false, false, u"A"}});
  auto* peer = buildCamera();
  ASSERT_NE(peer, nullptr);
  EXPECT_FALSE(peer->cameraViewSession()->isRunning());
  // The three frames are a second apart, far more than the 50 ms of the rate limit, so a dropped
  // one can only be due to the session not running.
  EXPECT_FALSE(frameAt(peer, 1000)) << "no frames before the start";
  peer->startCamera({});
  EXPECT_TRUE(peer->cameraViewSession()->isRunning());
  EXPECT_TRUE(frameAt(peer, 2000));
  peer->stopCamera({});
  EXPECT_FALSE(peer->cameraViewSession()->isRunning());
  EXPECT_FALSE(frameAt(peer, 3000));
}

TEST_F(CameraViewTest, DeviceChangesReachTheHandlerAndReplaceAVanishedCamera) {
  setCaptureDevicesForTesting({{u"a", kMediaTypeVideo, false, false, u"A"}, {u"b", kMediaTypeVideo, false, false, u"B"}});
  auto* peer = buildCamera();
  ASSERT_NE(peer, nullptr);
  connectCaptureDeviceForTesting({u"c", kMediaTypeVideo, false, false, u"C"});
  // Device changes carry the view's own id 7, unlike the frames, which carry 0.
  EXPECT_EQ(handler_.changes, std::vector<int>{7});
  EXPECT_EQ(attached(peer), "a") << "a camera still there stays";
  EXPECT_EQ(peer->cameraViewDevices().size(), 3u);
  disconnectCaptureDeviceForTesting(u"a");
  EXPECT_EQ(handler_.changes, (std::vector<int>{7, 7}));
  // With "a" gone the list is "b", "c", and the first of them takes over.
  EXPECT_EQ(attached(peer), "b");
  windows_.clear();
  connectCaptureDeviceForTesting({u"d", kMediaTypeVideo, false, false, u"D"});  // the peer no longer observes
  EXPECT_EQ(handler_.changes.size(), 2u);
}

// 'H' handed on, 'S' skipped.
std::string pattern(const std::vector<bool>& handed) {
  std::string out;
  for (bool h : handed) out += h ? 'H' : 'S';
  return out;
}

TEST_F(CameraViewTest, FramesAtTwentyPerSecondFromACameraEvery33Milliseconds) {
  setCaptureDevicesForTesting({{u"a", kMediaTypeVideo, false, false, u"A"}});
  auto* peer = buildCamera();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->cameraViewFPSLimit(), 20);
  peer->startCamera({});
  std::vector<bool> handed;
  // Frames come at 1000, 1033, 1066 and so on up to 1264 ms. Two handed on out of three make two
  // per 99 ms, which is about 20 per second.
  for (int i = 0; i < 9; ++i) handed.push_back(frameAt(peer, 1000 + 33 * i));
  // The first always passes; then a skipped frame is measured from the last one handed on
  // (66 ms, scaled 75.9), and the carry-over lets the next one through.
  EXPECT_EQ(pattern(handed), "HHSHHSHHS");
  EXPECT_EQ(handler_.lastID, 0) << "frames carry the object id 0";
  EXPECT_EQ(handler_.lastWidth, 4);
  EXPECT_EQ(handler_.lastHeight, 2);
  EXPECT_EQ(handler_.firstByte, 0xAB) << "the buffer's own pixels";
}

TEST_F(CameraViewTest, WithoutALimitEveryFrameIsHandedOn) {
  setCaptureDevicesForTesting({{u"a", kMediaTypeVideo, false, false, u"A"}});
  auto* peer = buildCamera();
  ASSERT_NE(peer, nullptr);
  peer->setCameraViewFPSLimit(-1);
  peer->startCamera({});
  std::vector<bool> handed;
  // Frames 1 ms apart would mostly be skipped under a limit of 20; a limit of -1 switches the
  // check off.
  for (int i = 0; i < 5; ++i) handed.push_back(frameAt(peer, 1000 + i));
  EXPECT_EQ(pattern(handed), "HHHHH");
}

TEST_F(CameraViewTest, UnusableFramesAreDroppedButCountForTheTiming) {
  setCaptureDevicesForTesting({{u"a", kMediaTypeVideo, false, false, u"A"}});
  auto* peer = buildCamera();
  ASSERT_NE(peer, nullptr);
  peer->startCamera({});
  // Each frame comes 100 ms after the one before, so the rate limit is not what stops it. The
  // reasons in turn: another pixel format, no width, no height, a buffer that can't be locked.
  EXPECT_FALSE(frameAt(peer, 1000, 24));
  EXPECT_FALSE(frameAt(peer, 1100, kPixelFormat32ARGB, 0, 2));
  EXPECT_FALSE(frameAt(peer, 1200, kPixelFormat32ARGB, 4, 0));
  EXPECT_FALSE(frameAt(peer, 1300, kPixelFormat32ARGB, 4, 2, true));
  // The time of the last frame moves on with a dropped frame too: it is that of the fourth,
  // although the handler has received none.
  EXPECT_EQ(peer->cameraViewLastFrameTime(), 1300 * kMillisecond);
  EXPECT_EQ(handler_.frames, 0);
  EXPECT_TRUE(frameAt(peer, 1400));
  EXPECT_EQ(handler_.frames, 1);
}

}  // namespace

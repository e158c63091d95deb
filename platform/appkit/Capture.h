// Capture: the camera capture objects of the window-toolkit stand-in, over a fake capture
// source. The machine has no cameras unless a test lists some (setCaptureDevicesForTesting);
// a fake device can refuse to open or be refused by a session. Frames come only when a test
// hands them to an output (deliverFrame), from any thread, as the capture framework's thread
// would.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "appkit/View.h"

namespace appkit {

inline constexpr char16_t kMediaTypeVideo[] = u"vide";
inline constexpr char16_t kMediaTypeMuxed[] = u"muxx";
inline constexpr char16_t kCaptureDeviceWasConnectedNotification[] = u"CaptureDeviceWasConnected";
inline constexpr char16_t kCaptureDeviceWasDisconnectedNotification[] =
    u"CaptureDeviceWasDisconnected";

class CaptureDevice : public Object {
  APPKIT_CLASS(CaptureDevice)
 public:
  struct Fake {
    Fake(String uniqueID = {}, String mediaType = kMediaTypeVideo, bool failsToOpen = false,
         bool refusedBySession = false, String name = {})
        : uniqueID(std::move(uniqueID)),
          mediaType(std::move(mediaType)),
          failsToOpen(failsToOpen),
          refusedBySession(refusedBySession),
          name(std::move(name)) {}
    String uniqueID;
    String mediaType = kMediaTypeVideo;
    bool failsToOpen = false;
    bool refusedBySession = false;
    String name;  // the display name; empty: none
  };
  explicit CaptureDevice(const Fake& fake) : _fake(fake) {}
  // The devices of the media type now connected, in the order they were listed (not retained:
  // they live while they are connected).
  static std::vector<CaptureDevice*> inputDevicesWithMediaType(const String& mediaType);

  const String& uniqueID() const { return _fake.uniqueID; }
  const String& localizedDisplayName() const { return _fake.name; }
  const String& mediaType() const { return _fake.mediaType; }
  bool refusedBySession() const { return _fake.refusedBySession; }
  bool open();
  bool isOpen() const { return _open; }
  void close() { _open = false; }

 private:
  Fake _fake;
  bool _open = false;
};

// Replaces the connected fake devices (empty: no camera).
void setCaptureDevicesForTesting(const std::vector<CaptureDevice::Fake>& devices);
// Connects one more fake device, or disconnects the one with that unique id, and posts the
// matching notification with the device as its object.
void connectCaptureDeviceForTesting(const CaptureDevice::Fake& device);
void disconnectCaptureDeviceForTesting(const String& uniqueID);

inline constexpr std::uint32_t kPixelFormat32ARGB = 32;

// A frame's pixels (CVPixelBuffer): rows of 4-byte pixels.
class PixelBuffer : public Object {
  APPKIT_CLASS(PixelBuffer)
 public:
  PixelBuffer(std::uint32_t format, long width, long height)
      : _format(format), _width(width), _height(height), _bytes(std::size_t(width * height * 4)) {}
  std::uint32_t pixelFormatType() const { return _format; }
  long width() const { return _width; }
  long height() const { return _height; }
  // 0 on success (the address stays valid until unlockBaseAddress).
  int lockBaseAddress() { return _lockFails ? -6660 : (_locked = true, 0); }
  void unlockBaseAddress() { _locked = false; }
  unsigned char* baseAddress() { return _locked && !_bytes.empty() ? _bytes.data() : nullptr; }
  std::vector<unsigned char>& bytes() { return _bytes; }
  void setLockFailsForTesting(bool fails) { _lockFails = fails; }

 private:
  std::uint32_t _format;
  long _width;
  long _height;
  std::vector<unsigned char> _bytes;
  bool _locked = false;
  bool _lockFails = false;
};

class CaptureDecompressedVideoOutput;

// The receiver of an output's frames; called on the capture thread.
class CaptureOutputDelegate {
 public:
  virtual void captureOutputDidOutputVideoFrame(CaptureDecompressedVideoOutput* output,
                                                PixelBuffer* frame) = 0;

 protected:
  ~CaptureOutputDelegate() = default;
};

class CaptureDeviceInput : public Object {
  APPKIT_CLASS(CaptureDeviceInput)
 public:
  explicit CaptureDeviceInput(CaptureDevice* device) : _device(device) {
    if (device) device->retain();
  }
  ~CaptureDeviceInput() override {
    if (_device) _device->release();
  }
  CaptureDevice* device() const { return _device; }

 private:
  CaptureDevice* _device;
};

class CaptureSession;

class CaptureDecompressedVideoOutput : public Object {
  APPKIT_CLASS(CaptureDecompressedVideoOutput)
 public:
  CaptureDecompressedVideoOutput() = default;
  Object* delegate() const {
    std::lock_guard<std::mutex> hold(_mutex);
    return _delegate;
  }
  // Frames already being delivered finish; no later frame reaches the old delegate.
  void setDelegate(Object* delegate) {
    std::lock_guard<std::mutex> hold(_mutex);
    _delegate = delegate;
  }
  // The capture thread's side: hands `frame` to the delegate while the output belongs to a
  // running session and has a delegate; false when it was not handed on.
  bool deliverFrame(PixelBuffer* frame);
  // Returns once no frame is being delivered.
  void waitForFramesInFlight();
  void setSession(CaptureSession* session) {
    std::lock_guard<std::mutex> hold(_mutex);
    _session = session;
  }
  const std::map<std::string, double>& pixelBufferAttributes() const { return _attributes; }
  void setPixelBufferAttributes(const std::map<std::string, double>& attributes) {
    _attributes = attributes;
  }

 private:
  mutable std::mutex _mutex;
  std::condition_variable _idle;
  int _inFlight = 0;
  Object* _delegate = nullptr;
  CaptureSession* _session = nullptr;  // not retained
  std::map<std::string, double> _attributes;
};

class CaptureSession : public Object {
  APPKIT_CLASS(CaptureSession)
 public:
  CaptureSession() = default;
  ~CaptureSession() override;
  // Retains the input; false (and nothing kept) when its device is refused or not open.
  bool addInput(CaptureDeviceInput* input, String* error);
  void removeInput(CaptureDeviceInput* input);
  bool addOutput(CaptureDecompressedVideoOutput* output, String* error);
  const std::vector<CaptureDeviceInput*>& inputs() const { return _inputs; }
  const std::vector<CaptureDecompressedVideoOutput*>& outputs() const { return _outputs; }
  bool isRunning() const { return _running.load(); }
  void startRunning() { _running = true; }
  void stopRunning() { _running = false; }

  // Sessions made from now on refuse every output (true) or take them (false).
  static void setRefusesOutputsForTesting(bool refuses);

 private:
  std::vector<CaptureDeviceInput*> _inputs;
  std::vector<CaptureDecompressedVideoOutput*> _outputs;
  std::atomic<bool> _running{false};
};

class CaptureView : public View {
  APPKIT_CLASS(CaptureView)
 public:
  explicit CaptureView(const Rect& frame = {}) : View(frame) {}
  ~CaptureView() override;
  CaptureSession* captureSession() const { return _session; }
  void setCaptureSession(CaptureSession* session) { assignRetained(_session, session); }
  Object* delegate() const { return _delegate; }
  void setDelegate(Object* delegate) { _delegate = delegate; }

 private:
  CaptureSession* _session = nullptr;
  Object* _delegate = nullptr;
};

}  // namespace appkit

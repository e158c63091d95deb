// Capture: the camera capture objects of the window-toolkit stand-in, over a fake capture
// source. The machine has no cameras unless a test lists some (setCaptureDevicesForTesting);
// a fake device can refuse to open or be refused by a session. Nothing captures frames here.
#pragma once

#include <map>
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
    String uniqueID;
    String mediaType = kMediaTypeVideo;
    bool failsToOpen = false;
    bool refusedBySession = false;
  };
  explicit CaptureDevice(const Fake& fake) : _fake(fake) {}
  // The devices of the media type now connected, in the order they were listed (not retained:
  // they live while they are connected).
  static std::vector<CaptureDevice*> inputDevicesWithMediaType(const String& mediaType);

  const String& uniqueID() const { return _fake.uniqueID; }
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

class CaptureDecompressedVideoOutput : public Object {
  APPKIT_CLASS(CaptureDecompressedVideoOutput)
 public:
  CaptureDecompressedVideoOutput() = default;
  Object* delegate() const { return _delegate; }
  void setDelegate(Object* delegate) { _delegate = delegate; }
  const std::map<std::string, double>& pixelBufferAttributes() const { return _attributes; }
  void setPixelBufferAttributes(const std::map<std::string, double>& attributes) {
    _attributes = attributes;
  }

 private:
  Object* _delegate = nullptr;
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
  bool isRunning() const { return _running; }
  void startRunning() { _running = true; }
  void stopRunning() { _running = false; }

  // Sessions made from now on refuse every output (true) or take them (false).
  static void setRefusesOutputsForTesting(bool refuses);

 private:
  std::vector<CaptureDeviceInput*> _inputs;
  std::vector<CaptureDecompressedVideoOutput*> _outputs;
  bool _running = false;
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

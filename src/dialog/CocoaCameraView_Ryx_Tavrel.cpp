// The window peer's camera view: starting and stopping the session, listing and choosing
// cameras, device changes, and the capture thread's frames at the rate limit.
#include <algorithm>
#include <memory>

#include "core/log/DebugLog.h"
#include "core/text/StringList.h"
#include "core/text/StringUtilities.h"
#include "dialog/CocoaHelperControls_Ryx_Tavrel.h"
#include "dialog/DynamicCocoaWindow_Ryx_Tavrel.h"
#include "mac/MachTime.h"

using namespace appkit;

namespace {
constexpr char kSourceFile[] = "_CommonEx/GUI/DW_Window_Mac";
}  // namespace

void DynamicCocoaWindow_Ryx_Tavrel::startCamera(DWLayoutIterator) {
  if (_cameraViewSession) _cameraViewSession->startRunning();
}

void DynamicCocoaWindow_Ryx_Tavrel::stopCamera(DWLayoutIterator) {
  if (_cameraViewSession) _cameraViewSession->stopRunning();
}

void DynamicCocoaWindow_Ryx_Tavrel::refreshCameraDevices() {
  for (CaptureDevice* device : _cameraViewDevices) device->release();
  _cameraViewDevices = CaptureDevice::inputDevicesWithMediaType(kMediaTypeVideo);
  for (CaptureDevice* device : CaptureDevice::inputDevicesWithMediaType(kMediaTypeMuxed))
    _cameraViewDevices.push_back(device);
  for (CaptureDevice* device : _cameraViewDevices) device->retain();
}

void DynamicCocoaWindow_Ryx_Tavrel::getCameraViewCameraNames(ucstringlist* names) {
  if (!names) return;
  names->clear();
  refreshCameraDevices();
  for (CaptureDevice* device : _cameraViewDevices)
    if (!device->localizedDisplayName().empty())
      names->push_back(fromAppKitString(device->localizedDisplayName()));
}

void DynamicCocoaWindow_Ryx_Tavrel::selectCamera(const String& name, DWLayoutIterator) {
  if (!_cameraViewSession || !_cameraViewInput) return;
  _cameraViewSession->removeInput(_cameraViewInput);
  if (CaptureDevice* old = _cameraViewInput->device(); old && old->isOpen()) old->close();
  _cameraViewInput->release();
  _cameraViewInput = nullptr;

  refreshCameraDevices();
  if (_cameraViewDevices.empty()) return;
  CaptureDevice* device = _cameraViewDevices.front();
  if (!name.empty()) {
    auto named = std::find_if(_cameraViewDevices.begin(), _cameraViewDevices.end(),
                              [&](CaptureDevice* d) { return d->localizedDisplayName() == name; });
    if (named != _cameraViewDevices.end()) device = *named;
  }
  if (!device->open()) return;
  _cameraViewInput = make<CaptureDeviceInput>(device);
  if (!_cameraViewInput) {
    device->close();
    return;
  }
  if (!_cameraViewSession->addInput(_cameraViewInput, nullptr)) {
    device->close();
    _cameraViewInput->release();
    _cameraViewInput = nullptr;
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::cameraDevicesDidChange(const Notification&) {
  std::unique_ptr<FunctionDebug> debug;
  if (debugMode()) debug.reset(new FunctionDebug(kSourceFile, __LINE__, "cameraDevicesDidChange"));
  refreshCameraDevices();
  if (debug)
    debug->output(__LINE__, "number found: " + stringFromInteger(long(_cameraViewDevices.size())));

  // The devices post with themselves as the object, so the camera view is found among the
  // peer's own controls rather than by the notification.
  long id = 0;
  bool haveView = false;
  for (const auto& [key, object] : _controls)
    if (dynamic_cast<CaptureView*>(object)) id = key, haveView = true;
  if (!haveView || !_layout) return;
  bool found = false;
  _layout->findLayoutObjectWithID(int(id), &found);
  if (!found) return;

  CaptureDevice* attached = _cameraViewInput ? _cameraViewInput->device() : nullptr;
  if (!attached || std::find(_cameraViewDevices.begin(), _cameraViewDevices.end(), attached) ==
                       _cameraViewDevices.end())
    selectCamera(String(), DWLayoutIterator());
  if (_controller) _controller->cameraViewDevicesChanged(int(id));
}

void DynamicCocoaWindow_Ryx_Tavrel::captureOutputDidOutputVideoFrame(
    CaptureDecompressedVideoOutput* output, PixelBuffer* frame) {
  const std::uint64_t now = mach_absolute_time();
  const std::int32_t duration = AbsoluteToDuration(now - _cameraViewLastFrameTime);
  const long elapsed = duration >= 0 ? duration : duration / -1000;

  if (_cameraViewFPSLimit != -1) {
    // Counted 15 % long, so that a frame arriving slightly early still passes.
    const double scaled = double(elapsed) * 1.15;
    if (_cameraViewTimeBehind + scaled < _cameraViewTimeBetweenFrames) {
      if (debugMode()) debugOutput(kSourceFile, __LINE__, "frame will be skipped", 0);
      _cameraViewTimeBehind = 0;
      return;
    }
    _cameraViewTimeBehind = std::max(0.0, scaled - _cameraViewTimeBetweenFrames);
  }

  if (frame) {
    frame->retain();
    const bool usable = frame->pixelFormatType() == kPixelFormat32ARGB && frame->width() != 0 &&
                        frame->height() != 0 && frame->lockBaseAddress() == 0;
    {
      std::lock_guard<std::recursive_mutex> hold(_cameraLock);
      // Torn down meanwhile: the output no longer delivers here.
      const bool attached = output && output == _cameraViewOutput && output->delegate() == this;
      if (usable && attached && frame->baseAddress() && _controller)
        _controller->cameraViewNewFrame(0, int(frame->width()), int(frame->height()),
                                        frame->baseAddress());
    }
    if (usable) frame->unlockBaseAddress();
    frame->release();
  }
  _cameraViewLastFrameTime = now;
}

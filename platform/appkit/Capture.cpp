/*
 * Keeps a process-wide list of fake cameras and passes frames from a test to a delegate. A device
 * has to be opened before an input made from it can join a session, and a frame gets through only
 * while its output belongs to a running session and has a receiver. Each output counts its
 * deliveries under its own mutex, so an owner can clear the delegate and then wait until no
 * callback is still using it.
 */
#include "appkit/Capture.h"

#include <algorithm>

#include "appkit/Window.h"

namespace appkit {
namespace {

// The list owns one reference to each device, so whatever takes an entry out has to release it.
std::vector<CaptureDevice*>& connected() {
  static std::vector<CaptureDevice*> devices;
  return devices;
}
bool refuseOutputs = false;

}  // namespace

std::vector<CaptureDevice*> CaptureDevice::inputDevicesWithMediaType(const String& mediaType) {
  std::vector<CaptureDevice*> found;
  for (CaptureDevice* device : connected())
    if (device->mediaType() == mediaType) found.push_back(device);
  return found;
}

bool CaptureDevice::open() {
  if (_fake.failsToOpen) return false;
  _open = true;
  return true;
}

void setCaptureDevicesForTesting(const std::vector<CaptureDevice::Fake>& devices) {
  for (CaptureDevice* device : connected()) device->release();
  connected().clear();
  for (const auto& fake : devices) connected().push_back(new CaptureDevice(fake));
}

void connectCaptureDeviceForTesting(const CaptureDevice::Fake& fake) {
  auto* device = new CaptureDevice(fake);
  // Listed before the post, so an observer that asks for the devices already finds the new one.
  connected().push_back(device);
  NotificationCenter::defaultCenter().postNotification(kCaptureDeviceWasConnectedNotification, device);
}

void disconnectCaptureDeviceForTesting(const String& uniqueID) {
  auto it = std::find_if(connected().begin(), connected().end(),
                         [&](CaptureDevice* d) { return d->uniqueID() == uniqueID; });
  if (it == connected().end()) return;
  CaptureDevice* device = *it;
  // Off the list before the post, so observers no longer find it; released only afterwards,
  // because the notification carries the pointer.
  connected().erase(it);
  NotificationCenter::defaultCenter().postNotification(kCaptureDeviceWasDisconnectedNotification,
                                                       device);
  device->release();
}

CaptureSession::~CaptureSession() {
  for (auto* input : _inputs) input->release();
  // An output may outlive the session and does not retain it, so its back pointer is cleared
  // first.
  for (auto* output : _outputs) output->setSession(nullptr), output->release();
}

bool CaptureDecompressedVideoOutput::deliverFrame(PixelBuffer* frame) {
  CaptureOutputDelegate* receiver = nullptr;
  {
    std::lock_guard<std::mutex> hold(_mutex);
    if (!_session || !_session->isRunning()) return false;
    receiver = dynamic_cast<CaptureOutputDelegate*>(_delegate);
    if (!receiver) return false;
    // Counted before the mutex is let go. The callback then runs unlocked, so the receiver may
    // call setDelegate, which takes the same mutex.
    ++_inFlight;
  }
  receiver->captureOutputDidOutputVideoFrame(this, frame);
  std::lock_guard<std::mutex> hold(_mutex);
  if (--_inFlight == 0) _idle.notify_all();
  return true;
}

// Clear the delegate first, or new frames can raise the count again. Called from inside the frame
// callback this never returns, since that frame is still counted.
void CaptureDecompressedVideoOutput::waitForFramesInFlight() {
  std::unique_lock<std::mutex> hold(_mutex);
  _idle.wait(hold, [this] { return _inFlight == 0; });
}

bool CaptureSession::addInput(CaptureDeviceInput* input, String* error) {
  if (!input || !input->device() || input->device()->refusedBySession() || !input->device()->isOpen()) {
    if (error) *error = u"The device cannot be added to the session.";
    return false;
  }
  input->retain();
  _inputs.push_back(input);
  return true;
}

void CaptureSession::removeInput(CaptureDeviceInput* input) {
  auto it = std::find(_inputs.begin(), _inputs.end(), input);
  if (it == _inputs.end()) return;
  _inputs.erase(it);
  input->release();
}

bool CaptureSession::addOutput(CaptureDecompressedVideoOutput* output, String* error) {
  if (!output || refuseOutputs) {
    if (error) *error = u"The output cannot be added to the session.";
    return false;
  }
  output->retain();
  output->setSession(this);
  _outputs.push_back(output);
  return true;
}

// The flag is read at each addOutput, so it also governs sessions that exist already.
void CaptureSession::setRefusesOutputsForTesting(bool refuses) { refuseOutputs = refuses; }

CaptureView::~CaptureView() {
  if (_session) _session->release();
}

}  // namespace appkit

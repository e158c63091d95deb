#include "appkit/Capture.h"

#include <algorithm>

namespace appkit {
namespace {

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

CaptureSession::~CaptureSession() {
  for (auto* input : _inputs) input->release();
  for (auto* output : _outputs) output->release();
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
  _outputs.push_back(output);
  return true;
}

void CaptureSession::setRefusesOutputsForTesting(bool refuses) { refuseOutputs = refuses; }

CaptureView::~CaptureView() {
  if (_session) _session->release();
}

}  // namespace appkit

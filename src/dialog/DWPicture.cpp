#include "dialog/DWPicture.h"

#include "frame/CertificateExport.h"
#include "mac/Bundle.h"
#include "mac/CoreGraphics.h"

namespace {
// Gives a Core Foundation object back when the scope ends.
class Released {
 public:
  explicit Released(CFTypeRef object) : object_(object) {}
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  ~Released() { CFRelease(object_); }

 private:
  CFTypeRef object_;
};
}  // namespace

const char* dwPictureFailureText(DWPictureFailure failure) {
  switch (failure) {
    case DWPictureFailure::BundleRef:
      return "Could not get Bundle Ref for (Resource) Picture Control: ";
    case DWPictureFailure::URL:
      return "Could not make URL for (Resource) Picture Control: ";
    case DWPictureFailure::DataProvider:
      return "Could not get Data Provider for (Resource) Picture Control: ";
    case DWPictureFailure::Image:
      return "Could not load Image for (Resource) Picture Control: ";
    case DWPictureFailure::None:
      break;
  }
  return "";
}

CFURLRef dwCopyPictureResourceURL(const ucstring& name, DWPictureFailure* failure) {
  DWPictureFailure ignored;
  if (!failure) failure = &ignored;
  *failure = DWPictureFailure::None;
  const CFStringRef identifier = ucstringCreateCFStringRef(pluginBundleIdentifier());
  const Released identifierHeld(identifier);
  const CFBundleRef bundle = identifier ? CFBundleGetBundleWithIdentifier(identifier) : nullptr;
  if (!bundle) {
    *failure = DWPictureFailure::BundleRef;
    return nullptr;
  }
  const CFStringRef resourceName = ucstringCreateCFStringRef(name);
  const Released resourceNameHeld(resourceName);
  const CFURLRef url =
      resourceName ? CFBundleCopyResourceURL(bundle, resourceName, nullptr, nullptr) : nullptr;
  if (!url) *failure = DWPictureFailure::URL;
  return url;
}

DWPictureFailure dwPictureResourceSize(const ucstring& name, int* width, int* height) {
  DWPictureFailure failure = DWPictureFailure::None;
  const CFURLRef url = dwCopyPictureResourceURL(name, &failure);
  if (!url) return failure;
  const Released urlHeld(url);
  const CGDataProviderRef provider = CGDataProviderCreateWithURL(url);
  if (!provider) return DWPictureFailure::DataProvider;
  const CGImageRef image =
      CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
  CGDataProviderRelease(provider);
  if (!image) return DWPictureFailure::Image;
  if (width) *width = static_cast<int>(CGImageGetWidth(image));
  if (height) *height = static_cast<int>(CGImageGetHeight(image));
  CGImageRelease(image);
  return DWPictureFailure::None;
}

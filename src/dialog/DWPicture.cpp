/*
 * Finds a picture in the plug-in's bundle by name and reads its pixel size. dwPictureResourceSize
 * gets the URL from dwCopyPictureResourceURL, loads the PNG behind it and folds the finer lookup
 * reasons into the failure codes that dwPictureFailureText turns into text. References from Create
 * and Copy calls are given back here, except the URL that dwCopyPictureResourceURL hands to its
 * caller.
 */
#include "dialog/DWPicture.h"

#include "frame/CertificateExport.h"
#include "mac/Bundle.h"
#include "mac/CoreGraphics.h"

namespace {
// Gives a Core Foundation object back when the scope ends.
class Released {
 public:
  // Takes over one reference, which must not be null because CFRelease does not accept null; hence
  // the null tests before each use.
  explicit Released(CFTypeRef object) : object_(object) {}
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  ~Released() { CFRelease(object_); }

 private:
  CFTypeRef object_;
};

// A name ends in an extension when a "." stands between its first and its last character.
bool hasExtension(const ucstring& name) {
  // "logo.png" has an extension; ".png" (dot at 0) and "logo." (4 + 1 equals the size 5) have
  // none.
  const std::size_t dot = name.rfind(u'.');
  return dot != ucstring::npos && dot > 0 && dot + 1 < name.size();
}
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

CFURLRef dwCopyPictureResourceURL(const ucstring& name, DWPictureLookupFailure* failure) {
  // Takes the place of a null output, so that the steps below can store their reason without a
  // test.
  DWPictureLookupFailure ignored;
  if (!failure) failure = &ignored;
  *failure = DWPictureLookupFailure::None;
  const CFStringRef identifier = ucstringCreateCFStringRef(pluginBundleIdentifier());
  if (!identifier) {
    *failure = DWPictureLookupFailure::BundleID;
    return nullptr;
  }
  const Released identifierHeld(identifier);
  // A Get call: the bundle is not owned here and must not be released.
  const CFBundleRef bundle = CFBundleGetBundleWithIdentifier(identifier);
  if (!bundle) {
    *failure = DWPictureLookupFailure::Bundle;
    return nullptr;
  }
  const CFStringRef resourceName = ucstringCreateCFStringRef(name);
  if (!resourceName) {
    *failure = DWPictureLookupFailure::ResourceName;
    return nullptr;
  }
  const Released resourceNameHeld(resourceName);
  CFURLRef url = CFBundleCopyResourceURL(bundle, resourceName, nullptr, nullptr);
  // The name is tried as it stands first; "logo" is then tried again as a png, while "logo.jpg" is
  // not.
  if (!url && !hasExtension(name)) {
    const CFStringRef png = ucstringCreateCFStringRef(u"png"_uc);
    if (png) {
      const Released pngHeld(png);
      url = CFBundleCopyResourceURL(bundle, resourceName, png, nullptr);
    }
  }
  if (!url) *failure = DWPictureLookupFailure::Resource;
  return url;
}

DWPictureFailure dwPictureResourceSize(const ucstring& name, int* width, int* height) {
  DWPictureLookupFailure lookup = DWPictureLookupFailure::None;
  const CFURLRef url = dwCopyPictureResourceURL(name, &lookup);
  if (!url) {
    // A missing resource and a name that cannot be converted both end up as URL.
    return lookup == DWPictureLookupFailure::BundleID || lookup == DWPictureLookupFailure::Bundle
               ? DWPictureFailure::BundleRef
               : DWPictureFailure::URL;
  }
  const Released urlHeld(url);
  const CGDataProviderRef provider = CGDataProviderCreateWithURL(url);
  if (!provider) return DWPictureFailure::DataProvider;
  const CGImageRef image =
      CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
  // The image keeps its own reference to the provider; releasing ours before the null test covers
  // both outcomes.
  CGDataProviderRelease(provider);
  if (!image) return DWPictureFailure::Image;
  if (width) *width = static_cast<int>(CGImageGetWidth(image));
  if (height) *height = static_cast<int>(CGImageGetHeight(image));
  CGImageRelease(image);
  return DWPictureFailure::None;
}

// DWPicture: the pixel size of a picture resource of the plug-in's bundle, for the layout
// engine. The bundle is found by the plug-in's identifier, the resource by its full name in
// the bundle's resources, and the file decoded as PNG.
#pragma once

#include "core/text/ucstring.h"
#include "mac/Bundle.h"

// The step at which finding a picture's size failed.
enum class DWPictureFailure { None, BundleRef, URL, DataProvider, Image };

// The debug-log text of a failed step (followed by the object id, "; " and the name).
const char* dwPictureFailureText(DWPictureFailure failure);

// The URL of the resource `name` in the plug-in's own bundle (the caller releases it with
// CFRelease); null with `*failure` (may be null) BundleRef or URL when there is none. The one
// lookup of picture resources, for sizing and for showing them.
CFURLRef dwCopyPictureResourceURL(const ucstring& name, DWPictureFailure* failure);

// Width and height of the PNG resource `name`; on failure both stay untouched.
DWPictureFailure dwPictureResourceSize(const ucstring& name, int* width, int* height);

// DWPicture: the picture resources of the plug-in's bundle. One lookup finds a picture's file
// for the layout engine, which sizes it by decoding the PNG, and for the picture control,
// which shows it. The bundle is found by the plug-in's identifier; the resource by its name
// as given or, for a name without an extension, as a PNG of that name.
#pragma once

#include "core/text/ucstring.h"
#include "mac/Bundle.h"

// The step at which finding a picture's size failed.
enum class DWPictureFailure { None, BundleRef, URL, DataProvider, Image };

// The debug-log text of a failed step (followed by the object id, "; " and the name).
const char* dwPictureFailureText(DWPictureFailure failure);

// Where looking up a picture resource stopped.
enum class DWPictureLookupFailure {
  None,
  BundleID,      // the plug-in's bundle identifier could not be made into a string
  Bundle,        // no bundle has that identifier
  ResourceName,  // the name could not be made into a string
  Resource,      // the bundle's resources hold no file of that name
};

// The URL of the picture resource `name` in the plug-in's own bundle (the caller releases it
// with CFRelease): the file of the name as given in the bundle's resources, else, when the
// name has no extension, the file of the name with ".png". Null when there is none, with the
// reason in `*failure` (which may be null). The one lookup of picture resources, for sizing
// and for showing them.
CFURLRef dwCopyPictureResourceURL(const ucstring& name, DWPictureLookupFailure* failure);

// Width and height of the PNG resource `name` (found by dwCopyPictureResourceURL, a failed
// lookup reported as BundleRef or URL); on failure both stay untouched.
DWPictureFailure dwPictureResourceSize(const ucstring& name, int* width, int* height);

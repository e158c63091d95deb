// Bundle: the Core Foundation bundle and URL calls through which the plug-in finds the files
// it carries among its resources.
//
// On macOS a bundle is a folder that the system knows by the identifier in its Info.plist.
// Here a bundle is a folder laid out the way the host installs the plug-in:
//   <name>.fmplugin/Contents/             the shared library (or Contents/MacOS/ holding it)
//                                         and Info.plist
//   <name>.fmplugin/Contents/Resources/   the resources
// Without help one bundle is known: the one holding the shared library this code is linked
// into, found through the loader (dladdr), its identifier the string that follows the key
// CFBundleIdentifier in Contents/Info.plist. Tests add bundles of their own
// (setBundleForTesting), lying in the file system of FileSystem.h below its test root.
//
// Paths are absolute POSIX paths in UTF-8 of that file system.
//
// Any call can be made to fail on purpose (injectBundleFailureForTesting).
#pragma once

#include <string>

#include "mac/CFBase.h"
#include "mac/CFString.h"

// A bundle belongs to the system: it lives as long as the process and is never released.
class CFBundleObject;
using CFBundleRef = CFBundleObject*;

// A file URL; the caller releases one made by a Copy call with CFRelease.
class CFURLObject;
using CFURLRef = const CFURLObject*;

enum CFURLPathStyle : CFIndex {
  kCFURLPOSIXPathStyle = 0,
  kCFURLHFSPathStyle = 1,
  kCFURLWindowsPathStyle = 2,
};

// The bundle whose identifier equals `bundleID`; null when none is known (or for null).
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);

// The URL of the bundle's folder; null for a null bundle.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);

// The URL of the resource `resourceName` (with "." + `resourceType` when that is given and
// not empty) in the bundle's Contents/Resources, or in its sub-folder `subDirName`; null when
// no file or folder of that name is there.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName);

// The URL's path as text in the style; only the POSIX style is offered here (the others, and
// a null URL, give null).
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);

// The POSIX path (UTF-8) a URL holds, for the other stand-ins that open the file; empty for
// null.
std::string urlPathForPlatform(CFURLRef url);

// ---- Stand-in controls, for tests ----

// Makes the folder `bundlePath` known as the bundle of `identifier`, in place of any other
// bundle of that identifier; an empty path forgets the identifier's test bundle again.
void setBundleForTesting(const std::string& identifier, const std::string& bundlePath);
// Forgets every test bundle.
void clearBundlesForTesting();

enum class BundleCall {
  GetBundleWithIdentifier,
  CopyBundleURL,
  CopyResourceURL,
  URLCopyFileSystemPath
};

// After `skipCalls` further calls of `call` that run normally, the next `failCalls` calls
// answer null.
void injectBundleFailureForTesting(BundleCall call, unsigned skipCalls = 0, unsigned failCalls = 1);
void clearBundleFailuresForTesting();

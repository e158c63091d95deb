// HostLocations: where the plug-in runs, and the host's version numbers.
//
// The host application's bundle, the plug-in's own bundle (the shared library the plug-in is
// loaded from) and the file of the database in front, each as a RyxFileRef, and the major,
// minor and patch numbers read from the host's version text. The path parser resolves
// relative host paths against the first and the third, the debug log makes its folder beside
// the second, and the host-version tests read the numbers.
//
// The core cannot call the frame, so it is told: pluginInstallHostServices hands these
// locations to the path parser and the host facts to the debug log. The host entry calls it
// once, before anything is parsed or logged.
//
// Usage:
//   RyxFileRef front;
//   if (frontDatabaseLocation(&front)) ... front names the database file ...
//   unsigned short major = 0;
//   fmVersion(&major, nullptr, nullptr);  // "12.0.5" for "Pro 12.0v5"
#pragma once

#include <atomic>

#include "core/files/RyxFileRef.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// The call structure of the host's latest message, kept by the host entry; null before the
// first message. Its currentEnvironment callback gives the calling calculation's context.
// The host's messages replace it while calculation threads read it, so it is atomic.
extern std::atomic<FMX_ExternCallPtr> gFMX_ExternCallPtr;

// Each empties `*out`, then points it at the place and answers true, or answers false (also
// for a null `out`, which is left alone). A location whose path does not name an existing item
// or a place in an existing folder counts as not found.

// The host application (where the platform has no bundles, the host's program file).
bool fmAppLocation(RyxFileRef* out);
// The plug-in (the shared library that holds this code).
bool pluginLocation(RyxFileRef* out);
// The front database file, as the host's "Get(FilePath)" gives it in the current calculation
// context; false when the host has no current context or the calculation fails. Host faults
// also give false.
bool frontDatabaseLocation(RyxFileRef* out);

// The host's version text read as numbers: a leading product word is dropped, the major number
// ends at the first '.', the minor one at the letter 'v' for hosts below 14 (as in "Pro
// 12.0v5") and at the next '.' from 14 on ("ProAdvanced 16.0.2"), the rest is the patch
// number. Text without digits reads as 0. Each given pointer receives its number; the result
// is major + "." + minor + "." + patch.
ucstring fmVersion(unsigned short* major, unsigned short* minor, unsigned short* patch);

// Gives the path parser the front database's and the host application's location, and the
// debug log the host facts, the session column and the plug-in's location.
void pluginInstallHostServices();

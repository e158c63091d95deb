// PluginMain: the host's entry into the plug-in and the life-cycle messages it delivers.
//
// The host calls FMExternCallProc, the plug-in's one exported symbol, with a call structure
// whose message code picks the handler:
//   0 init               version and application checks, worker thread, registration:
//                        the answer is 56 (loaded), -1 (extension version outside 50..255)
//                        or -2 (server product, failed registration, or a fault)
//   1 idle               levels 0 to 3: the host-script queue, then one queued SQL statement
//                        when the host has a current environment
//   4 shutdown           unregistration, session state, worker, debug lock
//   5 preferences        the configuration dialog
//   7 get string         name (128), description (129), options (131) into the host's buffer
//   8 session shutdown   that session's state is freed
//   9 file shutdown      nothing
// Other codes are ignored. Every handler runs inside a catch-all: nothing thrown reaches the
// host. The call structure of the latest message is kept in gFMX_ExternCallPtr
// (frame/HostLocations.h) for the code that needs the host's callbacks.
//
// The glue functions translate the host's raw values; the plug-in functions do the work.
// Only the host's thread that delivers init and shutdown calls them.
#pragma once

#include <cstdint>

#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// The plug-in's identity as the host and the debug log show it.
inline constexpr char16_t kPluginName[] = u"Ryx Tavrel";
inline constexpr char16_t kPluginVersion[] = u"2.1.0";
inline constexpr char16_t kCoreVersion[] = u"5.4.4.1";
// The answer to get string 129.
inline constexpr char16_t kPluginDescription[] =
    u"Ryx Tavrel 2.1.0 (Ryx Core Version 5.4.4.1) - A Plug-in for FileMaker Pro that lets you "
    u"work with your data through calculations.";
// Get string 131: the plug-in id, then the option flags.
inline constexpr char16_t kPluginOptions[] = u"Ryxt1YnYYnn";

// Init's answers.
inline constexpr std::int64_t kInitLoaded = 56;
inline constexpr std::int64_t kInitWrongAPIVersion = -1;
inline constexpr std::int64_t kInitRefused = -2;

// The string ids the host asks for.
inline constexpr unsigned kStringIdName = 128;
inline constexpr unsigned kStringIdDescription = 129;
inline constexpr unsigned kStringIdOptions = 131;

extern "C" __attribute__((visibility("default"))) void FMExternCallProc(
    FMX_ExternCallPtr callStruct);

// ---- Glue: the host's raw values ----

// The init answer: kInitLoaded, kInitWrongAPIVersion or kInitRefused.
std::int64_t glueInit(std::int16_t apiVersion, std::uint8_t appType, const unichar* versionText);
// Writes the text of `stringId`, cut to `bufferSize` units, into `buffer`; an unknown id or an
// empty text writes nothing.
void glueGetString(std::int16_t apiVersion, unsigned stringId, std::uint32_t bufferSize,
                   unichar* buffer);
void glueShutdown();
void glueAppPrefs();

// The text of a get-string id as a host of `apiVersion` receives it; empty for unknown ids.
ucstring pluginStringForId(std::int16_t apiVersion, unsigned stringId);

// ---- The work ----

// Starts the worker thread, then registers the functions: 0 when all registered.
std::int16_t pluginInit(std::int16_t apiVersion, std::uint8_t appType, const ucstring& versionText);
// Unregisters the functions, frees every session's state and stops the worker.
void pluginShutdown();
void pluginFMIdle(std::uint8_t idleLevel, unsigned long sessionId);
void pluginFMSessionShutdown(unsigned long sessionId);
void pluginFMFileShutdown(unsigned long sessionId, unsigned long fileId);
// Opens the configuration dialog at `initialTab` and, when the user changed "AddHelp",
// registers the functions again. Empty, or the reason the dialog did not open.
ucstring pluginAppPrefs(const ucstring& initialTab);

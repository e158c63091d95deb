// PluginConfigStartup: builds the plug-in configuration store as the worker thread starts
// and tears it down as the worker ends.
//
// pluginConfigInit records the host facts, creates the plug-in configuration lock and fills
// the store in this order, making the objects behind its pointer variables:
//   "PluginVarsCache"        an empty session table (PluginVariablesList)
//   "CURLCAPath"             the certificate bundle's path, only when its export succeeded
//   "PluginPrefs"            the one PluginPrefsEx, loaded from disk with force
//   "FMPScripts"             an empty FMPScriptList
//   "FMPScriptLastUserName"  ""
//   "FMPScriptLastUserData"  ""
//   "SQLQueue"               an empty array, whose items the SQL layer defines
// On the way it exports the certificate bundle into the preferences' product folder. An
// object that cannot be made leaves its pointer variable null; nothing is reported.
//
// pluginConfigShutdown frees the session table list (not the records in it: the host's
// shutdown has freed those), the preferences and the script queue, then the store and the
// lock. Without a store it does nothing.
//
// Both run on the worker thread while no other thread uses the store, so neither locks.
#pragma once

#include <cstdint>

#include "core/text/ucstring.h"

void pluginConfigInit(std::int16_t apiVersion, std::uint8_t product, const ucstring& versionStr);
void pluginConfigShutdown();

#include "frame/PluginConfigStartup.h"

#include <memory>
#include <new>
#include <string>

#include "core/log/DebugLog.h"
#include "core/threads/RyxLock.h"
#include "core/text/StringConcatenator.h"
#include "frame/CertificateExport.h"
#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"
#include "frame/PluginScripts.h"
#include "frame/PluginVariables.h"

namespace {

constexpr char16_t kNotMultiThreaded[] =
    u"pluginConfigInit called, but ryxMultiThreaded is false; this is an error!";
constexpr char16_t kNoStore[] = u"Couldn't create Plugin Config Array!";
constexpr char16_t kNoExport[] = u"Could not export cURL CA file: ";

void debugLine(unsigned line, const ucstring& message) {
  if (debugMode()) debugOutput(__FILE__, line, message, 0);
}

// The preferences object, or null when it cannot be made.
PluginPrefsEx* makePrefs() {
  try {
    return new PluginPrefsEx();
  } catch (...) {
    return nullptr;
  }
}

// The object behind a pointer variable, or null when the variable is missing.
template <typename T>
T* pointerIn(const RyxVariableArray& store, const ucstring& name) {
  RyxVariableList::const_iterator variable;
  if (!store.variableWithName(name, variable)) return nullptr;
  return reinterpret_cast<T*>(variable->integerValue());
}

}  // namespace

void pluginConfigInit(std::int16_t apiVersion, std::uint8_t product, const ucstring& versionStr) {
  setPluginHostFacts(apiVersion, product, versionStr);
  if (!ryxMultiThreaded()) debugLine(__LINE__, StrCat(kNotMultiThreaded));
  createPluginConfigLock();

  setPluginConfig(nullptr);
  std::unique_ptr<RyxVariableArray> store(new (std::nothrow) RyxVariableArray());
  if (!store) {
    debugLine(__LINE__, StrCat(kNoStore));
    return;
  }

  // The objects stay ours until the store that points to them is in place.
  std::unique_ptr<PluginVariablesList> sessions(new (std::nothrow) PluginVariablesList());
  std::unique_ptr<PluginPrefsEx> prefs(makePrefs());
  std::unique_ptr<FMPScriptList> scripts(new (std::nothrow) FMPScriptList());
  try {
    store->addPointerVariable(u"PluginVarsCache"_uc, sessions.get(), false);
    if (prefs) {
      prefs->load(true);
      RyxFileRef folder;
      if (prefs->getSystemPrefsPath(&folder, false)) {
        std::string path;
        const ucstring error = exportCURLCAFile(folder, &path);
        if (error.empty())
          store->addStringVariable(u"CURLCAPath"_uc, ucstringFromUTF8String(path), false);
        else
          debugLine(__LINE__, StrCat(kNoExport) + error);
      } else if (!prefs->systemPathRefusal().empty()) {
        debugLine(__LINE__, StrCat(kNoExport) + prefs->systemPathRefusal());
      }
    }
    store->addPointerVariable(u"PluginPrefs"_uc, static_cast<PluginPrefs*>(prefs.get()), false);
    store->addPointerVariable(u"FMPScripts"_uc, scripts.get(), false);
    store->addStringVariable(u"FMPScriptLastUserName"_uc, ucstring(), false);
    store->addStringVariable(u"FMPScriptLastUserData"_uc, ucstring(), false);
    store->addArrayVariable(u"SQLQueue"_uc, ucstring(), false);
  } catch (...) {
    // Out of memory on the worker thread: the plug-in goes on without a store.
    debugLine(__LINE__, StrCat(kNoStore));
    return;
  }
  sessions.release();
  prefs.release();
  scripts.release();
  setPluginConfig(std::move(store));
}

void pluginConfigShutdown() {
  const RyxVariableArray* store = pluginConfig();
  if (!store) return;
  // The records in the session table were freed by the host's shutdown; only the list is ours.
  delete pointerIn<PluginVariablesList>(*store, u"PluginVarsCache"_uc);
  delete pointerIn<PluginPrefs>(*store, u"PluginPrefs"_uc);
  delete pointerIn<FMPScriptList>(*store, u"FMPScripts"_uc);
  setPluginConfig(nullptr);
  destroyPluginConfigLock();
}

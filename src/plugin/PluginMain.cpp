/*
 * Receives the host's messages at one entry point, turns their raw parameters into typed values
 * and hands them to the start-up, idle, string, preferences and shutdown work. Init starts the
 * worker thread before it registers the functions; shutdown withdraws them, frees the session
 * states, stops the worker and only then takes down the debug log. The handlers share
 * gFMX_ExternCallPtr, set at the start of a message, and the preferences object, reached through a
 * configuration variable under the configuration lock. The help setting is part of the registered
 * texts, so changing it in the dialog means registering again.
 */
#include "plugin/PluginMain.h"

#include <list>
#include <memory>
#include <string>

#include "core/log/DebugLog.h"
#include "core/variables/RyxVariable.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "dialog/ConfigurationDialog.h"
#include "frame/HostLocations.h"
#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"
#include "frame/PluginScripts.h"
#include "frame/PluginThread.h"
#include "frame/PluginVariables.h"
#include "plugin/RegistrationTable.h"
#include "sql/SQLQueue.h"

namespace {

// The sixth flag after the plug-in id, which is on for hosts with sessions.
constexpr std::size_t kSessionOptionIndex = 4 + 5;
// From 56 on pluginStringForId turns the session flag on; a host of version 55 gets the option
// string as it stands.
constexpr std::int16_t kFirstAPIVersionWithSessions = 56;
// Both limits are themselves accepted: 50 and 255 pass, 49 and 256 are refused.
constexpr std::int16_t kLowestAPIVersion = 50;
constexpr std::int16_t kHighestAPIVersion = 255;
// Product codes from 3 up count as servers, both for the application type given at init and for
// constFMProduct() before the dialog.
constexpr std::uint8_t kFirstServerProduct = 3;
constexpr std::uint8_t kHighestIdleLevelServed = 3;

constexpr char16_t kServerProductRefusal[] =
    u"You cannot open the Configuration Dialog with this FileMaker Product (Server, Web "
    u"Publishing Engine).";

// The cast relies on unichar being a 16-bit unit like char16_t, and the text must end in a 0 unit.
ucstring uc(const char16_t* text) { return ucstring(reinterpret_cast<const unichar*>(text)); }

// Null when debug mode is off or the scope could not be made, so callers must go through trace()
// or test the pointer. The line is passed in because __LINE__ here would name this helper and not
// the handler.
std::unique_ptr<FunctionDebug> traceScope(unsigned line, const char* functionName) {
  std::unique_ptr<FunctionDebug> debug;
  if (debugMode()) {
    try {
      debug.reset(new FunctionDebug(__FILE__, line, functionName));
    } catch (...) {
      // The message is served without its trace.
    }
  }
  return debug;
}

// Without a scope this does nothing, but the caller has already built the text.
void trace(const std::unique_ptr<FunctionDebug>& debug, unsigned line, const ucstring& text) {
  if (debug) debug->output(line, text);
}

ucstring decimal(long value) { return ucstringFromUTF8String(stringFromInteger(value)); }

// The host's version text: UTF-16 units up to the first 0 unit; none for a null address.
ucstring hostText(const unichar* units) { return units ? ucstring(units) : ucstring(); }


// The "AddHelp" preference read under the configuration lock, forcing a reload first when
// asked; false when the preferences cannot be reached, with a trace line saying why. `pass`
// marks the trace lines of the second reading.
bool readAddHelp(const std::unique_ptr<FunctionDebug>& debug, bool forceLoad, const char16_t* pass,
                 bool* addHelp) {
  // Declared first so that it outlives the iterator and the preferences pointer, which may be used
  // only while the lock is held.
  PluginConfigLockHold hold;
  const ucstring lockError = hold.take();
  if (!lockError.empty()) {
    trace(debug, __LINE__, StrCat(u"Could not get Plugin Config Lock") + pass + u": " + lockError);
    return false;
  }
  std::list<RyxVariable>::const_iterator prefsVar;
  const ucstring error = getPluginConfigVar(u"PluginPrefs"_uc, &prefsVar);
  if (!error.empty()) {
    trace(debug, __LINE__, StrCat(u"Could not get PluginPrefs Config Var") + pass + u": " + error);
    return false;
  }
  // The variable carries the address of the preferences object as an integer; 0 means there is
  // none.
  auto* prefs = reinterpret_cast<PluginPrefs*>(prefsVar->integerValue());
  if (!prefs) {
    trace(debug, __LINE__, StrCat(u"PluginPrefs Config Var is NULL") + pass + u".");
    return false;
  }
  if (forceLoad) prefs->load(true);
  *addHelp = prefs->booleanPref(u"AddHelp"_uc, true);
  return true;
}

}  // namespace

// ---- Entry ----

void FMExternCallProc(FMX_ExternCallPtr callStruct) {
  if (!callStruct) return;
  // Stored before the message is looked at, because the handlers reach the host's callbacks
  // through it: pluginFMIdle takes currentEnvironment from here.
  gFMX_ExternCallPtr = callStruct;
  const std::uint8_t message = callStruct->message;
  // Init stands apart from the switch because its failure needs an answer: a throw becomes
  // kInitRefused in callResult, while the other messages just drop it.
  if (message == fmx::kMessageInit) {
    try {
      pluginInstallHostServices();
      callStruct->callResult = glueInit(
          callStruct->apiVersion, callStruct->parameter1,
          reinterpret_cast<const unichar*>(static_cast<std::uintptr_t>(callStruct->parameter2)));
    } catch (...) {
      callStruct->callResult = kInitRefused;
    }
    return;
  }
  try {
    switch (message) {
      case fmx::kMessageIdle:
        pluginFMIdle(callStruct->parameter1, static_cast<unsigned long>(callStruct->parameter2));
        break;
      case fmx::kMessageShutdown:
        glueShutdown();
        break;
      case fmx::kMessageAppPrefs:
        glueAppPrefs();
        break;
      case fmx::kMessageGetString:
        // For this message callResult comes in as the address of the host's buffer and parameter3
        // as its size in UTF-16 units, so it must not be overwritten with an answer.
        glueGetString(
            callStruct->apiVersion, callStruct->parameter1,
            static_cast<std::uint32_t>(callStruct->parameter3),
            reinterpret_cast<unichar*>(static_cast<std::uintptr_t>(callStruct->callResult)));
        break;
      case fmx::kMessageSessionShutdown:
        pluginFMSessionShutdown(static_cast<unsigned long>(callStruct->parameter2));
        break;
      case fmx::kMessageFileShutdown:
        pluginFMFileShutdown(static_cast<unsigned long>(callStruct->parameter2),
                             static_cast<unsigned long>(callStruct->parameter3));
        break;
      default:
        break;
    }
  } catch (...) {
    // Nothing thrown may reach the host.
  }
}

// ---- Glue ----

std::int64_t glueInit(std::int16_t apiVersion, std::uint8_t appType, const unichar* versionText) {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "glueInit");
  std::int64_t result = kInitRefused;
  // The version is judged before the product, so a server with version 49 is told
  // kInitWrongAPIVersion and not kInitRefused.
  if (apiVersion < kLowestAPIVersion || apiVersion > kHighestAPIVersion) {
    result = kInitWrongAPIVersion;
    trace(debug, __LINE__, u"Cannot load: Wrong API version."_uc);
  } else if (appType >= kFirstServerProduct) {
    result = kInitRefused;
    trace(debug, __LINE__,
          u"Cannot load: Wrong FM Application. (Client-side plug-in attempting to be loaded on "
          u"server.)"_uc);
  } else {
    result =
        pluginInit(apiVersion, appType, hostText(versionText)) == 0 ? kInitLoaded : kInitRefused;
  }
  // The preferences read at start may have turned debug mode on after the scope was not made.
  if (debug)
    trace(debug, __LINE__, decimal(static_cast<long>(result)));
  else if (debugMode())
    debugOutput(__FILE__, __LINE__, StrCat(u"glueInit: ") + decimal(static_cast<long>(result)), 0);
  return result;
}

ucstring pluginStringForId(std::int16_t apiVersion, unsigned stringId) {
  switch (stringId) {
    case kStringIdName:
      return uc(kPluginName);
    case kStringIdDescription:
      return uc(kPluginDescription);
    case kStringIdOptions: {
      ucstring options = uc(kPluginOptions);
      // Index 9 is the first of the two closing n flags: "Ryxt1YnYYnn" becomes "Ryxt1YnYYYn". The
      // change is made in a copy, so the constant stays as it is for older hosts.
      if (apiVersion >= kFirstAPIVersionWithSessions) options[kSessionOptionIndex] = u'Y';
      return options;
    }
    default:
      return ucstring();
  }
}

void glueGetString(std::int16_t apiVersion, unsigned stringId, std::uint32_t bufferSize,
                   unichar* buffer) {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "glueGetString");
  switch (stringId) {
    case kStringIdName:
      trace(debug, __LINE__, u"Name String"_uc);
      break;
    case kStringIdDescription:
      trace(debug, __LINE__, u"App Config String"_uc);
      break;
    case kStringIdOptions:
      trace(debug, __LINE__, u"Options String"_uc);
      break;
    default:
      trace(debug, __LINE__, StrCat(u"Unknown ID: ") + decimal(static_cast<long>(stringId)));
      break;
  }
  ucstring text = pluginStringForId(apiVersion, stringId);
  // The cut must come before the write: GetUnicode below is asked for the whole text and knows
  // nothing of the buffer's size. With room for 4 units "Ryx Tavrel" becomes "Ryx ".
  if (text.size() > bufferSize) text.resize(bufferSize);
  if (text.empty() || !buffer) return;
  fmx::TextAutoPtr hostString;
  hostString->AssignUnicodeWithLength(text.data(), static_cast<fmx::uint32>(text.size()));
  hostString->GetUnicode(buffer, 0, 0xFFFFFFFFu);
}

void glueShutdown() {
  {
    // The inner block ends this scope before the debug lock is destroyed, since the scope may
    // still use the lock when it closes.
    const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "glueShutdown");
    pluginShutdown();
  }
  // A worker that did not end in time may still log; its lock and entries must then stay.
  if (pluginThreadActive()) return;
  cleanupDebugVarsCache();
  destroyDebugLock();
}

// An empty tab name asks for no particular tab. The refusal text is dropped, as this message
// writes no answer into callResult.
void glueAppPrefs() { pluginAppPrefs(ucstring()); }

// ---- The work ----

std::int16_t pluginInit(std::int16_t apiVersion, std::uint8_t appType,
                        const ucstring& versionText) {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "pluginInit");
  startupPluginThread(apiVersion, appType, versionText);
  return pluginRegisterFunctions();
}

void pluginShutdown() {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "pluginShutdown");
  // Each step runs also when the one before failed: the worker must stop in any case.
  try {
    pluginUnregisterFunctions();
  } catch (...) {
    trace(debug, __LINE__, u"Unregistering the functions failed."_uc);
  }
  try {
    pluginVariablesReset();
  } catch (...) {
    trace(debug, __LINE__, u"Freeing the session states failed."_uc);
  }
  // Outside any try block: a throw from here skips the log clean-up in glueShutdown and ends in
  // the catch of FMExternCallProc.
  shutdownPluginThread();
}

void pluginFMIdle(std::uint8_t idleLevel, unsigned long /*sessionId*/) {
  fmx::ExprEnvAutoPtr environment;
  if (idleLevel > kHighestIdleLevelServed) return;
  // Scripts come before SQL and do not depend on a current environment.
  processFMPScripts(true, 0, 0);
  const FMX_ExternCallPtr call = gFMX_ExternCallPtr;
  // Only a 0 from the host means that the environment was filled in; otherwise the SQL queue is
  // left alone in this idle call.
  if (call && call->currentEnvironment && call->currentEnvironment(environment.get()) == 0)
    sqlProcessQueue(*environment);
}

void pluginFMSessionShutdown(unsigned long sessionId) { pluginVariablesCleanup(sessionId); }

void pluginFMFileShutdown(unsigned long /*sessionId*/, unsigned long /*fileId*/) {}

ucstring pluginAppPrefs(const ucstring& initialTab) {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "pluginAppPrefs");
  ConfigurationDialog dialog;
  if (constFMProduct() >= kFirstServerProduct) return uc(kServerProductRefusal);

  bool addHelpBefore = false;
  // Forces a reload, so that the value compared later is not a stale one from memory.
  readAddHelp(debug, true, u"", &addHelpBefore);

  // The dialog runs without the configuration lock: it takes it itself when it saves. Its
  // answer is the tab name it recognised, which is no error.
  ucstring tab = initialTab;
  dialog.show(&tab);

  bool addHelpAfter = true;
  // Read without a reload, taking the preferences as they now stand in memory. If this reading
  // fails, nothing is compared and the functions stay as registered.
  if (readAddHelp(debug, false, u"(2)", &addHelpAfter) && addHelpBefore != addHelpAfter) {
    trace(debug, __LINE__,
          u"User changed the 'Add Help' setting; unregistering and reregistering functions"_uc);
    try {
      pluginUnregisterFunctions();
    } catch (...) {
      trace(debug, __LINE__, u"Unregistering the functions failed."_uc);
    }
    // Runs even after a failed withdrawal, because registration itself withdraws and retries the
    // rows the host refuses. The help text is fixed when a function is registered, so only a new
    // registration can show or hide it.
    pluginRegisterFunctions();
  }
  return ucstring();
}

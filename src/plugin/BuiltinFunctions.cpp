#include "plugin/BuiltinFunctions.h"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/log/DebugLog.h"
#include "core/variables/RyxVariable.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringList.h"
#include "core/text/StringUtilities.h"
#include "frame/FunctionFrame.h"
#include "frame/PluginConfig.h"
#include "frame/PluginParameter.h"
#include "plugin/PluginMain.h"
#include "frame/PluginPrefs.h"
#include "plugin/RegistrationTable.h"

namespace {

constexpr char16_t kUnhandledException[] =
    u"ERROR: Plug-in Function caught an unhandled exception.";
// Stands in a trace line for an answer that holds a password.
constexpr char kConcealedAnswer[] = "********";

ucstring uc(const char16_t* text) { return ucstring(reinterpret_cast<const unichar*>(text)); }

RyxVariable textAnswer(const ucstring& text) {
  // A new variable reads the clock for its timestamp, which a text answer never uses: a copy
  // of a blank one is made without.
  static const RyxVariable blank;
  RyxVariable answer(blank);
  answer.setType(RyxVariableTypeString);
  answer.mutableStringValue() = text;
  return answer;
}

// Parameter `index` as text; empty when the host passed fewer.
ucstring parameterText(const RyxVariableArray& parameters, std::size_t index) {
  RyxVariableList::const_iterator parameter;
  return parameters.variableAtIndex(index, parameter) ? parameter->variableAsString() : ucstring();
}

// The first host parameter as text, read as the frame reads every parameter; empty when the
// host passed none.
ucstring firstParameterText(PluginVariables* session, const fmx::DataVect& hostParameters) {
  if (hostParameters.Size() == 0) return ucstring();
  const fmx::Data& value = hostParameters.At(0);
  PluginParameter own;
  PluginParameter& reader = session ? session->mutableParameter() : own;
  // A text option, the usual kind, is read as extract reads a text, without a variable.
  if (value.IsValid()) {
    const auto type = value.GetNativeType();
    if (type == fmx::Data::kText || type == fmx::Data::kContainer)
      return reader.extractText(value.GetAsText());
  }
  static const RyxVariable blank;  // its copy reads no clock
  RyxVariable first(blank);
  reader.extract(value, &first);
  return first.variableAsString();
}

// Writes the catch-all's answer into the host's result. Nothing leaves it: a host that cannot
// take even this text gets no answer, and the call still ends normally.
void answerUnhandledException(fmx::Data& result) noexcept {
  const ucstring text = uc(kUnhandledException);
  try {
    if (debugMode()) debugOutput(__FILE__, __LINE__, text, 0);
    logCallStack();
  } catch (...) {
  }
  try {
    fmx::TextAutoPtr hostText;
    hostText->AssignUnicodeWithLength(text.data(), static_cast<fmx::uint32>(text.size()));
    fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
    result.SetAsText(*hostText, *locale, fmx::Data::kText);
  } catch (...) {
  }
}

// The trace scope of one callback; none while debug mode is off or when it cannot be made.
std::unique_ptr<FunctionDebug> traceScope(unsigned line, const char* functionName) {
  std::unique_ptr<FunctionDebug> debug;
  if (debugMode()) {
    try {
      debug.reset(new FunctionDebug(__FILE__, line, functionName));
    } catch (...) {
    }
  }
  return debug;
}

// What a callback answers; a concealed answer (a password) reaches the host as it is, and its
// trace shows the mask.
struct CallbackAnswer {
  // Not explicit: a plain answer is one that is not concealed.
  CallbackAnswer(RyxVariable answer, bool hidden = false)
      : value(std::move(answer)), concealed(hidden) {}
  // A text that lives as long as the program, answered as a string variable holding it would
  // be, without making one.
  static CallbackAnswer keptText(const ucstring& text) {
    CallbackAnswer answer;
    answer.text = &text;
    return answer;
  }
  std::optional<RyxVariable> value;
  const ucstring* text = nullptr;
  bool concealed = false;

 private:
  CallbackAnswer() = default;
};

// Runs one callback: its body computes the answer, or hands the call on and answers nothing;
// the answer goes through functionEnd and, when it is no list, into the trace.
template <typename Body>
fmx::errcode runCallback(unsigned line, const char* functionName, const fmx::DataVect& parameters,
                         fmx::Data& result, Body&& body) {
  const std::unique_ptr<FunctionDebug> debug = traceScope(line, functionName);
  try {
    const std::optional<CallbackAnswer> answer = body();
    if (answer && answer->text) {
      functionEndText(*answer->text, result, parameters);
      if (debug) debug->output(__LINE__, *answer->text);
    } else if (answer) {
      functionEnd(*answer->value, result, parameters);
      if (debug && answer->concealed)
        debug->output(__LINE__, std::string(kConcealedAnswer));
      else if (debug && answer->value->type() != RyxVariableTypeList)
        debug->output(__LINE__, answer->value->variableAsString());
    }
  } catch (...) {
    answerUnhandledException(result);
  }
  return 0;
}

bool isName(const ucstring& NAME, const char16_t* joined, const char16_t* spaced) {
  return NAME == uc(joined) || NAME == uc(spaced);
}

// Re-registers every function when "AddHelp" changed, so that the host shows the prototypes
// with or without their help.
void reregisterWhenAddHelpChanged(const PluginPrefs& prefs, bool addHelpBefore) {
  if (prefs.booleanPref(u"AddHelp"_uc, true) == addHelpBefore) return;
  if (debugMode())
    debugOutput(__FILE__, __LINE__,
                u"User changed the 'Add Help' setting; unregistering and reregistering "
                u"functions"_uc,
                0);
  try {
    pluginUnregisterFunctions();
  } catch (...) {
    // What could not be withdrawn is replaced by the registration below.
  }
  pluginRegisterFunctions();
}

// Configure's SET, under the configuration lock.
RyxVariable configureSet(PluginPrefsEx& prefs, const ucstring& name, const ucstring& NAME,
                         const ucstring& value) {
  // The set is not the file's: a save would put it in the place of what the user has there.
  const ucstring notRead = prefs.notReadReason();
  if (!notRead.empty())
    return textAnswer(StrCat(u"ERROR: Configure: Could not set preference: ") + notRead);
  const bool addHelpBefore = prefs.booleanPref(u"AddHelp"_uc, true);
  // What a failed save puts back, so that the answer and the state agree.
  const PluginPrefs::Snapshot before = prefs.snapshot();
  const DebugModeType debugBefore = debugMode();
  const bool extraBefore = extraDebugInfo();
  const bool systemLogBefore = useSystemLog();
  const bool on = stringParseBoolean(value);
  ucstring answer = u"Preference set."_uc;
  ucstring error;
  if (isName(NAME, u"DEBUGMODE", u"DEBUG MODE")) {
    if (on)
      setDebugMode(DebugModeTypeOn, uc(kPluginName), uc(kPluginVersion), uc(kCoreVersion));
    else
      setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
    prefs.noteDebugSwitchSet(PluginPrefs::DebugSwitch::DebugMode);
    answer = StrCat(on ? u"Debugging turned on; file location="
                       : u"Debugging turned off; file location=") +
             debugLogLocation();
  } else if (isName(NAME, u"EXTRADEBUGINFO", u"EXTRA DEBUG INFO")) {
    setExtraDebugInfo(on);
    prefs.noteDebugSwitchSet(PluginPrefs::DebugSwitch::ExtraDebugInfo);
    answer = uc(on ? u"Extra debugging turned on." : u"Extra debugging turned off.");
  } else if (isName(NAME, u"USESYSTEMLOG", u"USE SYSTEM LOG")) {
    setUseSystemLog(on);
    prefs.noteDebugSwitchSet(PluginPrefs::DebugSwitch::UseSystemLog);
    answer =
        uc(on ? u"Now also logging to the system log." : u"No longer logging to the system log.");
  } else if (PluginPrefs::isPasswordName(name)) {
    error = prefs.setPasswordPref(name, value);
  } else if (value.find(u'\r') != ucstring::npos) {
    error = prefs.setListPref(name, value);
  } else {
    error = prefs.setStringPref(name, value);
  }
  // The file also keeps the debug switches, so it is written after every SET.
  const ucstring saveError = prefs.save();
  if (!saveError.empty()) {
    prefs.restore(before);
    if (debugMode() != debugBefore) {
      if (debugBefore == DebugModeTypeOn)
        setDebugMode(DebugModeTypeOn, uc(kPluginName), uc(kPluginVersion), uc(kCoreVersion));
      else
        setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
    }
    if (extraDebugInfo() != extraBefore) setExtraDebugInfo(extraBefore);
    if (useSystemLog() != systemLogBefore) setUseSystemLog(systemLogBefore);
  } else {
    reregisterWhenAddHelpChanged(prefs, addHelpBefore);
  }
  if (error.empty()) error = saveError;
  if (error.empty() && !prefs.saveNotice().empty()) answer += StrCat(u" ") + prefs.saveNotice();
  return textAnswer(error.empty() ? answer : StrCat(u"ERROR: Configure: ") + error);
}

// Configure's GET, under the configuration lock. A password's value is a concealed answer.
CallbackAnswer configureGet(const PluginPrefsEx& prefs, const ucstring& name,
                            const ucstring& NAME, const ucstring& value, bool hasValue) {
  if (isName(NAME, u"DEBUGMODE", u"DEBUG MODE"))
    return textAnswer(
        uc(debugMode() != DebugModeTypeOff ? u"Debugging is on." : u"Debugging is off."));
  if (isName(NAME, u"EXTRADEBUGINFO", u"EXTRA DEBUG INFO"))
    return textAnswer(
        uc(extraDebugInfo() ? u"Extra debugging is on." : u"Extra debugging is off."));
  if (isName(NAME, u"USESYSTEMLOG", u"USE SYSTEM LOG"))
    return textAnswer(
        uc(useSystemLog() ? u"Logging to the system log." : u"Not logging to the system log."));
  // Neither what is in the set nor the default is what the user stored.
  const ucstring notRead = prefs.notReadReason();
  if (!notRead.empty())
    return textAnswer(StrCat(u"ERROR: Configure: Could not get preference: ") + notRead);
  if (PluginPrefs::isPasswordName(name))
    return CallbackAnswer(textAnswer(prefs.passwordPref(name, ucstring())), true);
  // Typed as stored: a list comes back as a list, an integer as a number.
  if (prefs.prefExists(name)) return prefs.pref(name, RyxVariable());
  if (hasValue) return textAnswer(stringNormalize(value) == u"<BLANK>"_uc ? ucstring() : value);
  return textAnswer(
      StrCat(u"ERROR: Configure: Could not get preference: Unknown preference name: ") + name);
}

CallbackAnswer configure(const fmx::ExprEnv& environment, const fmx::DataVect& hostParameters) {
  PluginVariables* session = nullptr;
  RyxVariableArray parameters;
  const ucstring beginError = functionBegin(&session, environment, hostParameters, &parameters);
  if (!beginError.empty()) return textAnswer(StrCat(u"ERROR: Configure: ") + beginError);

  const ucstring option = stringTrim(parameterText(parameters, 0));
  const ucstring OPTION = stringUpperCase(option);
  const ucstring name = stringTrim(parameterText(parameters, 1));
  const ucstring NAME = stringUpperCase(name);
  RyxVariableList::const_iterator valueParameter;
  const bool hasValue = parameters.variableAtIndex(2, valueParameter);
  const ucstring value = hasValue ? valueParameter->variableAsString() : ucstring();

  PluginConfigLockHold hold;
  const ucstring lockError = hold.take();
  if (!lockError.empty())
    return textAnswer(StrCat(u"ERROR: Configure: Could not get Plugin Config Lock: ") + lockError);
  std::list<RyxVariable>::const_iterator prefsVar;
  const ucstring prefsError = getPluginConfigVar(u"PluginPrefs"_uc, &prefsVar);
  if (!prefsError.empty())
    return textAnswer(StrCat(u"ERROR: Configure: Could not get Plugin Prefs Config Var: ") +
                      prefsError);
  // The store's preferences object is always the extended one.
  auto* prefs =
      static_cast<PluginPrefsEx*>(reinterpret_cast<PluginPrefs*>(prefsVar->integerValue()));
  if (!prefs) return textAnswer(u"ERROR: Configure: PluginPrefs ConfigVar is NULL."_uc);

  // Preferences that were not read are looked at again, so that a folder or file put right
  // as the answer told is read at once.
  if ((OPTION == u"SET"_ucv || OPTION == u"GET"_ucv) && !prefs->notReadReason().empty())
    prefs->load(true);
  if (OPTION == u"SET"_ucv) return configureSet(*prefs, name, NAME, value);
  if (OPTION == u"GET"_ucv) return configureGet(*prefs, name, NAME, value, hasValue);

  // The dialog takes the lock itself when it saves.
  hold.release();
  const ucstring dialogError = pluginAppPrefs(option);
  if (!dialogError.empty()) return textAnswer(StrCat(u"ERROR: Configure: ") + dialogError);
  if (option.empty()) return textAnswer(u"Configuration dialog shown."_uc);
  return textAnswer(StrCat(u"Configuration dialog shown. (Initial tab: ") + option + u")");
}

// "2.1.0" as "02010000": four parts of two digits, missing parts 0.
ucstring versionAsDigits() {
  ucstringlist parts;
  ucstring part;
  for (const char16_t* c = kPluginVersion;; ++c) {
    if (*c == u'.' || *c == 0) {
      parts.push_back(part);
      part.clear();
      if (*c == 0) break;
    } else {
      part.push_back(*c);
    }
  }
  ucstring digits;
  for (std::size_t i = 0; i < 4; ++i) {
    const long number = i < parts.size() ? stringToInteger(parts[i]) : 0;
    digits += stringRight(StrCat(u"00") + ucstringFromUTF8String(stringFromInteger(number)), 2);
  }
  return digits;
}

}  // namespace

fmx::errcode ConfigureFunctionCallback(short /*functionId*/, const fmx::ExprEnv& environment,
                                       const fmx::DataVect& parameters, fmx::Data& result) {
  return runCallback(
      __LINE__, "ConfigureFunctionCallback", parameters, result,
      [&]() -> std::optional<CallbackAnswer> { return configure(environment, parameters); });
}

fmx::errcode VersionFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                     const fmx::DataVect& parameters, fmx::Data& result) {
  return runCallback(
      __LINE__, "VersionFunctionCallback", parameters, result, [&]() -> std::optional<CallbackAnswer> {
        PluginVariables* session = nullptr;
        const ucstring error = functionBegin(&session, environment, parameters, nullptr);
        if (!error.empty()) return textAnswer(StrCat(u"ERROR: Version: ") + error);

        // The options hand the call on; the function called answers the host itself. Only the
        // option is read: the functions called read the parameters they are handed.
        const ucstring option = firstParameterText(session, parameters);
        const auto optionIs = [&](const ucstring& OPTION) {
          return stringNormalizedEquals(OPTION, option);
        };
        static const ucstring kAbout = u"ABOUT"_uc;
        static const ucstring kConfigure = u"CONFIGURE"_uc;
        static const ucstring kSet = u"SET"_uc;
        static const ucstring kGet = u"GET"_uc;
        static const ucstring kAutoUpdate = u"AUTO UPDATE"_uc;
        static const ucstring kAutoUpdateJoined = u"AUTOUPDATE"_uc;
        if (optionIs(kAbout)) {
          fmx::DataVectAutoPtr about;
          fmx::DataAutoPtr tab;
          fmx::TextAutoPtr tabName;
          const ucstring name = u"ABOUT"_uc;
          tabName->AssignUnicodeWithLength(name.data(), static_cast<fmx::uint32>(name.size()));
          fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
          tab->SetAsText(*tabName, *locale, fmx::Data::kText);
          about->PushBack(*tab);
          ConfigureFunctionCallback(functionId, environment, *about, result);
          return std::nullopt;
        }
        if (optionIs(kConfigure)) {
          fmx::DataVectAutoPtr none;
          ConfigureFunctionCallback(functionId, environment, *none, result);
          return std::nullopt;
        }
        if (optionIs(kSet) || optionIs(kGet)) {
          ConfigureFunctionCallback(functionId, environment, parameters, result);
          return std::nullopt;
        }
        if (optionIs(kAutoUpdate) || optionIs(kAutoUpdateJoined)) {
          VersionAutoUpdateFunctionCallback(functionId, environment, parameters, result);
          return std::nullopt;
        }
        static const ucstring kVersionText = StrCat(kPluginName) + u" v." + kPluginVersion +
                                             u" (Ryx Core v." + kCoreVersion + u")";
        return CallbackAnswer::keptText(kVersionText);
      });
}

fmx::errcode VersionAutoUpdateFunctionCallback(short /*functionId*/,
                                               const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters, fmx::Data& result) {
  return runCallback(__LINE__, "VersionAutoUpdateFunctionCallback", parameters, result,
                     [&]() -> std::optional<CallbackAnswer> {
                       PluginVariables* session = nullptr;
                       const ucstring error =
                           functionBegin(&session, environment, parameters, nullptr);
                       if (!error.empty())
                         return textAnswer(StrCat(u"ERROR: VersionAutoUpdate: ") + error);
                       return textAnswer(versionAsDigits());
                     });
}

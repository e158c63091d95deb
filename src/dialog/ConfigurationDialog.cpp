#include "dialog/ConfigurationDialog.h"

#include <memory>
#include <new>

#include "core/log/DebugLog.h"
#include "core/system/MacHelpers.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "dialog/ConfigurationDialogLayout.h"
#include "dialog/DWMessageDialog.h"
#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"

namespace {

constexpr char16_t kProductName[] = u"Ryx Tavrel";
constexpr char16_t kProductVersion[] = u"2.1.0";
constexpr char16_t kCoreVersion[] = u"5.4.4.1";

std::unique_ptr<FunctionDebug> traceScope(unsigned line, const char* functionName) {
  std::unique_ptr<FunctionDebug> debug;
  if (debugMode()) {
    try {
      debug.reset(new FunctionDebug(__FILE__, line, functionName));
    } catch (...) {
      // The dialog works without its trace.
    }
  }
  return debug;
}

void trace(const std::unique_ptr<FunctionDebug>& debug, unsigned line, const ucstring& text) {
  if (debug) debug->output(line, text);
}

// The preferences under a held configuration lock; null (with the reason traced) when they
// cannot be reached.
PluginPrefs* lockedPrefs(const std::unique_ptr<FunctionDebug>& debug, PluginConfigLockHold* hold) {
  const ucstring lockError = hold->take();
  if (!lockError.empty()) {
    trace(debug, __LINE__, StrCat(u"Could not get Plugin Config Lock: ") + lockError);
    return nullptr;
  }
  std::list<RyxVariable>::const_iterator prefsVar;
  const ucstring error = getPluginConfigVar(u"PluginPrefs"_uc, &prefsVar);
  if (!error.empty()) {
    trace(debug, __LINE__, StrCat(u"Could not get PluginPrefs Config Var: ") + error);
    hold->release();
    return nullptr;
  }
  auto* prefs = reinterpret_cast<PluginPrefs*>(prefsVar->integerValue());
  if (!prefs) {
    trace(debug, __LINE__, u"PluginPrefs Config Var is NULL."_uc);
    hold->release();
  }
  return prefs;
}

void showFailure(const ucstring& message) {
  ucstring text = message;
  messageDialog(text, DWMessageDialogTypeOK, nullptr, nullptr, nullptr, 0);
}

}  // namespace

ConfigurationDialog::ConfigurationDialog() = default;

ConfigurationDialog::~ConfigurationDialog() {
  delete configDialog();
  setConfigDialog(nullptr);
}

ucstring ConfigurationDialog::show(ucstring* tabName) {
  const std::unique_ptr<FunctionDebug> debug = traceScope(__LINE__, "ConfigurationDialog::show");
  if (constFMProduct() >= 3) {
    trace(debug, __LINE__, u"Er.. we are running under server or wpe or something.."_uc);
    return ucstring();
  }
  const ucstring name = tabName ? *tabName : ucstring();
  ucstring result;
  if (!configDialog()) result = createDialog(name);
  if (!configDialog()) {
    trace(debug, __LINE__, u"createDialog failed."_uc);
  } else {
    setConfigAccepted(false);
    configDialog()->dwShow();
    if (configAccepted()) saveThePrefs();
  }
  delete configDialog();
  setConfigDialog(nullptr);
  return result;
}

ucstring ConfigurationDialog::createDialog(const ucstring tabName) {
  const std::unique_ptr<FunctionDebug> debug =
      traceScope(__LINE__, "ConfigurationDialog::createDialog");
  ucstring result;
  ucstring failure;  // shown once the lock is free again
  {
    PluginConfigLockHold hold;
    PluginPrefs* prefs = lockedPrefs(debug, &hold);
    if (!prefs) return result;

    ConfigurationDialogSettings settings;
    const ucstring normalized = stringNormalize(tabName);
    settings.tabToOpen = 0;
    if (normalized.empty() || normalized == u"BASICS"_uc) {
      settings.tabToOpen = 1;
      result = tabName;
    } else if (normalized == u"ABOUT"_uc) {
      settings.tabToOpen = 2;
      result = tabName;
    } else if (normalized == u"DEBUG"_uc) {
      settings.tabToOpen = 3;
      result = tabName;
    }
    KeyMap keys;
    GetKeys(keys);
    settings.withDebugTab = settings.tabToOpen == 3 || (isKeyDown(keys, ModifierKeyShift) &&
                                                        isKeyDown(keys, ModifierKeyControl));
    settings.addHelp = prefs->booleanPref(u"AddHelp"_uc, true);
    settings.debugMode = debugMode();
    settings.extraDebugInfo = extraDebugInfo();
    settings.debugLogFolder = debugLogFolderName();
    buildConfigurationDialogLayout(&mutableLayout(), settings);

    setConfigDialog(new (std::nothrow) DynamicWindow());
    if (!configDialog()) {
      failure = u"Could not create configuration dialog."_uc;
    } else {
      configDialog()->setType(1);
      configDialog()->setEventsHandler(this);
      if (!configDialog()->buildWindow(&mutableLayout(), 0, 0, 0, 0)) {
        failure = u"Could not build configuration dialog."_uc;
        delete configDialog();
        setConfigDialog(nullptr);
      }
    }
  }
  // A modal message under the lock would stall every calculation and the idle queue.
  if (!failure.empty()) showFailure(failure);
  return result;
}

void ConfigurationDialog::buttonClick(int id, bool* close) {
  (void)close;  // both buttons close the window by their features
  if (id == kConfigOKButtonID) setConfigAccepted(true);
}

void ConfigurationDialog::checkBoxChange(int id) {
  if (!configDialog()) return;
  bool found = false;
  const DWLayoutIterator box = layout().findLayoutObjectWithID(id, &found);
  if (!found) return;
  if (id == kConfigExtraInfoCheckBoxID) {
    setExtraDebugInfo(box->value() != 0);
  } else if (id == kConfigDebugModeCheckBoxID) {
    if (box->value() != 0) {
      setDebugMode(DebugModeTypeOn, ucStrCat() + kProductName, ucStrCat() + kProductVersion,
                   ucStrCat() + kCoreVersion);
      configDialog()->enableLayoutObject(kConfigExtraInfoCheckBoxID);
    } else {
      setDebugMode(DebugModeTypeOff, ucstring(), ucstring(), ucstring());
      configDialog()->disableLayoutObject(kConfigExtraInfoCheckBoxID);
    }
    configDialog()->updateEditText(kConfigDebugFolderEditID, debugLogFolderName());
  }
}

void ConfigurationDialog::saveThePrefs() {
  const std::unique_ptr<FunctionDebug> debug =
      traceScope(__LINE__, "ConfigurationDialog::saveThePrefs");
  ucstring saveError;
  {
    PluginConfigLockHold hold;
    PluginPrefs* prefs = lockedPrefs(debug, &hold);
    if (!prefs) return;
    trace(debug, __LINE__, u"Grabbing 'Basics' Tab Settings"_uc);
    bool found = false;
    const DWLayoutIterator addHelp = layout().findLayoutObjectWithID(kConfigAddHelpCheckBoxID, &found);
    if (found) prefs->setBooleanPref(u"AddHelp"_uc, addHelp->value() != 0);
    // The switches the Debug tab showed are the user's word, as they stand at OK.
    layout().findLayoutObjectWithID(kConfigDebugModeCheckBoxID, &found);
    if (found) {
      prefs->noteDebugSwitchSet(PluginPrefs::DebugSwitch::DebugMode);
      prefs->noteDebugSwitchSet(PluginPrefs::DebugSwitch::ExtraDebugInfo);
    }
    trace(debug, __LINE__, u"Saving Prefs to HD"_uc);
    saveError = prefs->save();
  }
  if (saveError.empty()) return;
  // The user pressed OK believing the settings kept: say that they were not.
  if (debugMode()) debugOutput(__FILE__, __LINE__, saveError, 0);
  showFailure(saveError);
}

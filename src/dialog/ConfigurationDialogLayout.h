// ConfigurationDialogLayout: the layout of the configuration dialog - the Basics, About and
// (when asked for) Debug tabs above the Cancel and OK buttons - filled from the settings it
// shows. The dialog's behaviour (locks, preferences, the debug switches) is the dialog's own.
#pragma once

#include "core/text/ucstring.h"
#include "dialog/DWLayout.h"

// Object ids the dialog reads and acts on.
enum : int {
  kConfigOKButtonID = 100,
  kConfigCancelButtonID = 101,
  kConfigAddHelpCheckBoxID = 203,
  kConfigDebugModeCheckBoxID = 204,
  kConfigExtraInfoCheckBoxID = 205,
  kConfigDebugFolderEditID = 206,
};

// The address label 717 shows and opens.
inline constexpr char16_t kConfigMakerWebAddress[] = u"https://www.ryx-tavrel.example/";

struct ConfigurationDialogSettings {
  int tabToOpen = 1;  // 1 Basics, 2 About, 3 Debug; 0 opens the first tab
  bool withDebugTab = false;
  bool addHelp = true;
  bool debugMode = false;
  bool extraDebugInfo = false;
  ucstring debugLogFolder;
};

// Empties `layout` and fills it with the dialog's objects, title and window flags.
void buildConfigurationDialogLayout(DWLayout* layout, const ConfigurationDialogSettings& settings);

// ConfigurationDialog: the plug-in's configuration dialog, as the host entry and Configure
// open it.
//
// The dialog itself (its Basics, About and Debug tabs, built with the dialog toolkit) is not
// part of this build yet: show() answers that it is not available, and changes nothing. The
// interface is the dialog's own, so its callers stay as they will be.
//
// Usage (on the host's thread, without the plug-in configuration lock held):
//   ConfigurationDialog dialog;
//   ucstring error = dialog.show(&initialTab);
#pragma once

#include "core/text/ucstring.h"

// What show() answers while the dialog is not part of the plug-in.
inline constexpr char16_t kConfigurationDialogNotAvailable[] =
    u"The Configuration Dialog is not available in this version of the plug-in.";

class ConfigurationDialog {
 public:
  // No window until show() builds one.
  ConfigurationDialog();
  ConfigurationDialog(const ConfigurationDialog&) = delete;
  ConfigurationDialog& operator=(const ConfigurationDialog&) = delete;
  virtual ~ConfigurationDialog();

  // Opens the dialog modally at the tab named by `initialTab` (null or empty: the first tab)
  // on client applications; does nothing and answers the empty text on the server products
  // (application type 3 and above). Otherwise the error text of building the window.
  ucstring show(const ucstring* initialTab);
};

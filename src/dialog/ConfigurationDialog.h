// ConfigurationDialog: the plug-in's configuration dialog, as the host entry and Configure
// open it: Basics ("AddHelp", stored only on OK), About, and Debug (when asked for by name or
// when Shift and Control are held as it opens) whose switches act at once.
//
// The plug-in configuration lock is taken while the dialog is built and while it saves, never
// across the modal run nor while a failure message is shown.
//
// Usage (on the host's thread, without the plug-in configuration lock held):
//   ConfigurationDialog dialog;
//   dialog.show(&initialTab);
#pragma once

#include "core/text/ucstring.h"
#include "dialog/DWLayout.h"
#include "dialog/DWWindow.h"

class ConfigurationDialog : public DWEvents {
 public:
  // An empty layout and no window until show() builds one.
  ConfigurationDialog();
  ConfigurationDialog(const ConfigurationDialog&) = delete;
  ConfigurationDialog& operator=(const ConfigurationDialog&) = delete;

  void buttonClick(int id, bool* close) override;
  void checkBoxChange(int id) override;
  // Deletes a window that is left.
  ~ConfigurationDialog() override;

  virtual void setConfigAccepted(bool v) { configAccepted_ = v; }
  virtual bool configAccepted() const { return configAccepted_; }
  virtual DWLayout& mutableLayout() { return layout_; }
  virtual const DWLayout& layout() const { return layout_; }
  virtual void setConfigDialog(DynamicWindow* v) { configDialog_ = v; }
  virtual DynamicWindow* configDialog() const { return configDialog_; }

  // Builds and runs the dialog at the tab named by `tabName` (null, empty or unknown: Basics)
  // and saves on OK; the window is gone when it returns. Answers the caller's tab name when it
  // was recognised, else the empty text; nothing is shown on server products (application
  // type 3 and above).
  ucstring show(ucstring* tabName);
  // Fills the layout and builds the window; the recognised tab name or the empty text.
  ucstring createDialog(const ucstring tabName);
  // Copies the Basics settings into the preferences and writes the preferences file; a failed
  // write is logged and shown to the user.
  void saveThePrefs();

 private:
  bool configAccepted_ = false;
  DWLayout layout_;
  DynamicWindow* configDialog_ = nullptr;  // owned
};

#include "dialog/ConfigurationDialog.h"

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "frame/PluginConfig.h"

ConfigurationDialog::ConfigurationDialog() = default;

ConfigurationDialog::~ConfigurationDialog() = default;

ucstring ConfigurationDialog::show(const ucstring* initialTab) {
  if (constFMProduct() >= 3) return ucstring();
  if (debugMode())
    debugOutput(__FILE__, __LINE__,
                StrCat(u"ConfigurationDialog::show: Initial tab: ") +
                    (initialTab ? *initialTab : ucstring()),
                0);
  return ucstring(reinterpret_cast<const unichar*>(kConfigurationDialogNotAvailable));
}

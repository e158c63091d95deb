// RyxTavrel_Version: its registration. The callback belongs to the plug-in frame.
#include "plugin/BuiltinFunctions.h"
#include "plugin/RegistrationTable.h"

extern const FunctionRegistration kVersionRegistration;
const FunctionRegistration kVersionRegistration = {
    .functionId = 1000,
    .name = u"Version",
    .prototype = u"Version",
    .description = u"Returns the version of the plug-in.",
    .tagWords = u"Version",
    .help = u"",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &VersionFunctionCallback,
};

// RyxTavrel_VersionAutoUpdate: its registration. The callback belongs to the plug-in frame.
#include "plugin/BuiltinFunctions.h"
#include "plugin/RegistrationTable.h"

// Without this declaration the const object would stay local to this file and the table could not
// link to it.
extern const FunctionRegistration kVersionAutoUpdateRegistration;
// With help empty, the comment after the prototype holds the description alone, without a
// separator.
const FunctionRegistration kVersionAutoUpdateRegistration = {
    .functionId = 1003,
    .name = u"VersionAutoUpdate",
    .prototype = u"VersionAutoUpdate",
    .description =
        u"Returns the version of the plug-in in number only format that can easily be "
        u"used in auto updating plug-ins.",
    .tagWords = u"Version Auto Update vau",
    .help = u"",
    .minArgs = 0,
    .maxArgs = 0,
    .flags = kFunctionFlagsDefault,
    .callback = &VersionAutoUpdateFunctionCallback,
};

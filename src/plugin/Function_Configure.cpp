// RyxTavrel_Configure: its registration. The callback belongs to the plug-in frame.
#include "plugin/BuiltinFunctions.h"
#include "plugin/RegistrationTable.h"

// A const object at namespace scope has internal linkage by default; declaring it extern first
// gives it external linkage, so that the table in RegistrationTable.cpp can link to it.
extern const FunctionRegistration kConfigureRegistration;
// The name and prototype stand without the RyxTavrel_ prefix, which registration puts in front. A
// maxArgs of -1 sets no upper limit, so the callback has to judge how many parameters came.
const FunctionRegistration kConfigureRegistration = {
    .functionId = 1002,
    .name = u"Configure",
    .prototype = u"Configure{( Option {; PrefName {; PrefValue }} )}",
    .description =
        u"Allows you to configure the plug-in either with its configuration dialog or "
        u"by directly setting preferences.",
    .tagWords = u"Configure",
    .help =
        u"    Calling this function with no parameters will show the Configuration Dialog.\r"
        u"    Option = Specify the name of a Tab in the Configuration Dialog to show it opened "
        u"to that Tab.\r"
        u"             Specify \"Get\" with the PrefName parameter to get a preference value. "
        u"[If not found, and PrefValue is defined, PrefValue will be returned.]\r"
        u"             Specify \"Set\" with the PrefName and PrefValue parameters to set a "
        u"preference value.\r"
        u"    PrefName = The table occurrence of the Preference to Get or Set.\r"
        u"    PrefValue = The Value of the Preference to Set.",
    .minArgs = 0,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &ConfigureFunctionCallback,
};

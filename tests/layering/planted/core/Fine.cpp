// A core file including only its own layer and the platform's: the check must pass it.
#include "core/text/ucstring.h"
#include "mac/FileSystem.h"

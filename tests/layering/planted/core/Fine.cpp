// A core file including only its own layer, the platform's and libraries' headers: the check
// must pass it.
#include <boost/date_time/posix_time/posix_time.hpp>
#include <sys/stat.h>
#include <unicode/unistr.h>

#include "../core/log/RyxDebugLog.h"
#include "core/text/ucstring.h"
#include "mac/FileSystem.h"

// The host's plug-in interface as the plug-in compiles against it: the basic types, the error
// record and the call structure (FMXTypes.h), the host's C entry points (FMXCalls.h) and the fmx
// classes with their owning holders (FMXClasses.h). The host implements the entry points; the
// plug-in links against the host's library for them.
#pragma once

#include "fmx/FMXCalls.h"
#include "fmx/FMXClasses.h"
#include "fmx/FMXTypes.h"

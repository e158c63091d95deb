#include "mac/CFBase.h"

void CFRelease(CFTypeRef object) { delete static_cast<const CFObject*>(object); }

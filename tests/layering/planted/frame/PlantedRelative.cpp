// A frame file climbing out of its folder into the dialog toolkit: the check must name it.
#include "../dialog/DWCocoaWindow.h"

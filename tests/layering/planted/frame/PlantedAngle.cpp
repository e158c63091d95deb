// A frame file reaching up into the calculation functions with angle brackets: the check must
// name it as it names a quoted include.
#include <functions/Function__Common.h>
#include <string>

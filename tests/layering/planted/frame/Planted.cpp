// A frame file reaching up into the SQL layer: the layering check must name it.
#include "core/text/ucstring.h"
#include "sql/SQLExecute.h"

// The English texts of the host's error codes.
//
// The SQL executors and the evaluator build their failure messages with these texts, and
// GetFMErrorText hands them to the user, so every text stands exactly as the host documents it.
#pragma once

#include "core/text/ucstring.h"

// The text of `code`, then " (", the code in decimal and ")"; a code the table does not hold
// (negative ones included) gives "Unknown Error" with the same suffix.
ucstring ucstringFromFMError(int code);

// The bare text of `code`, or null when the table does not hold it.
const char* fmErrorText(int code) noexcept;

// The field-type words that AddField and AddTable take from a user ("Text", "Global Number",
// ...) and the SQL type texts the schema changes write for them.
#pragma once

#include <optional>

#include "core/text/ucstring.h"

// The SQL type text of a field-type word that is already upper-cased (a-z only): "TEXT" is
// "varchar", "GLOBALTEXT" and "GLOBAL TEXT" are "varchar global", and so on for NUMBER
// (numeric), DATE, TIME, TIMESTAMP and CONTAINER (longvarbinary). The word is compared as a
// whole and exactly: no trimming, one blank at most after GLOBAL. Nothing for any other word.
std::optional<ucstring> sqlTypeOfFieldTypeWord(const ucstring& upperCasedWord);

// SQLLiterals: values written as pieces of the host's SQL.
//
// sqlDateTimeString writes a date, a time or a timestamp as the host's SQL reads it, bare
// ("2014-03-05") or as a typed literal ("date '2014-03-05'"); seconds always carry three
// decimals. sqlEscapeString makes a text safe to stand between single quotes, and
// sqlEscapeIdentifier a name safe to stand between double quotes; the caller writes the quotes.
// All are pure and write nothing to the debug log.
//
// Usage:
//   ucstring where = StrCat(u"\"") + sqlEscapeIdentifier(field) + u"\" = '" +
//                    sqlEscapeString(name) + u"' AND \"Due\" = " +
//                    sqlDateTimeString(due, SQLDateTimeFormatDate, true);
#pragma once

#include "core/dates/RyxDateTime.h"
#include "core/text/ucstring.h"

enum SQLDateTimeFormat : int {
  SQLDateTimeFormatDate = 0,       // YYYY-MM-DD
  SQLDateTimeFormatTime = 1,       // HH:MM:SS.mmm
  SQLDateTimeFormatTimestamp = 2,  // YYYY-MM-DD HH:MM:SS.mmm
};

// The value in `format`; with `withKeyword` as "date '...'", "time '...'" or "timestamp '...'".
// A format outside the enumeration gives an empty text.
ucstring sqlDateTimeString(const RyxDateTime& value, SQLDateTimeFormat format, bool withKeyword);

// Single quotes doubled; on hosts below extension API version 52, whose SQL reads a backslash
// as an escape, backslashes doubled first.
ucstring sqlEscapeString(const ucstring& text);

// Double quotes doubled, so that a table or field name stays one identifier between the double
// quotes the caller writes around it. A name without double quotes comes back unchanged.
ucstring sqlEscapeIdentifier(const ucstring& name);

/*
 * Dates and times are formatted into a local buffer and then wrapped in a keyword and quotes on
 * request, while the two escape functions double the delimiter in a copy of their input, leaving
 * the caller's text as it was.
 */
#include "sql/SQLLiterals.h"

#include <cstdio>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/PluginConfig.h"

namespace {

// Joins both parts into one number so a single conversion prints them: 5 s and 7 ms give 5.007.
double secondsWithMilliseconds(const RyxDateTimeComponents& parts) {
  return parts.second + parts.millisecond / 1000.0;
}

}  // namespace

ucstring sqlDateTimeString(const RyxDateTime& value, SQLDateTimeFormat format, bool withKeyword) {
  // Room for the widest form even with five-digit parts.
  char text[64];
  const char16_t* keyword = nullptr;
  switch (format) {
    case SQLDateTimeFormatDate: {
      const RyxDateTimeComponents parts = value.decodeDate();
      std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{parts.year},
                    unsigned{parts.month}, unsigned{parts.day});
      keyword = u"date";
      break;
    }
    case SQLDateTimeFormatTime: {
      const RyxDateTimeComponents parts = value.decodeTime();
      // The width of 6 counts the point and three decimals, leaving two digits for the seconds, so
      // 5.007 prints as 05.007.
      std::snprintf(text, sizeof text, "%02u:%02u:%06.3f", unsigned{parts.hour},
                    unsigned{parts.minute}, secondsWithMilliseconds(parts));
      keyword = u"time";
      break;
    }
    case SQLDateTimeFormatTimestamp: {
      const RyxDateTimeComponents parts = value.decodeDateTime();
      std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%06.3f", unsigned{parts.year},
                    unsigned{parts.month}, unsigned{parts.day}, unsigned{parts.hour},
                    unsigned{parts.minute}, secondsWithMilliseconds(parts));
      keyword = u"timestamp";
      break;
    }
    default:
      // Leaves before `text` is read, as no case has filled it.
      return ucstring();
  }
  if (!withKeyword) return ucStrCat() + text;
  return ucStrCat() + keyword + u" '" + text + u'\'';
}

ucstring sqlEscapeString(const ucstring& text) {
  ucstring escaped = text;
  // With version 51, C:\O'Brien becomes C:\\O''Brien; from 52 on, the backslash stays single.
  // Escape a value only once, since a second pass doubles the quotes again.
  if (constFMAPIVersion() <= 51) stringReplaceAllInPlace(&escaped, u"\\"_uc, u"\\\\"_uc, false);
  stringReplaceAllInPlace(&escaped, u"'"_uc, u"''"_uc, false);
  return escaped;
}

ucstring sqlEscapeIdentifier(const ucstring& name) {
  ucstring escaped = name;
  // For example, a"b becomes a""b.
  stringReplaceAllInPlace(&escaped, u"\""_uc, u"\"\""_uc, false);
  return escaped;
}

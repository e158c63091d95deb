// Texts in tests: fixed texts as ucstring, and ucstrings shown readably in failure messages.
#pragma once

#include <cstdio>
#include <string>

#include "core/text/StringList.h"
#include "core/text/ucstring.h"

// A zero-terminated 16-bit literal as a ucstring.
inline ucstring uc(const char16_t* s) {
  return ucstring(reinterpret_cast<const unichar*>(s), std::char_traits<char16_t>::length(s));
}

// ASCII as is, every other unit as \uXXXX.
inline std::string show(const ucstring& s) {
  std::string out;
  for (unichar u : s) {
    if (u >= 0x20 && u < 0x7F) {
      out.push_back(static_cast<char>(u));
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", u);
      out += buffer;
    }
  }
  return out;
}

// Each item between brackets; "(none)" for an empty list.
inline std::string show(const ucstringlist& list) {
  std::string out;
  for (const ucstring& item : list) out += "[" + show(item) + "]";
  return out.empty() ? "(none)" : out;
}

// Readable forms of preference sets for the frame tests' expectations.
#pragma once

#include <cstdio>
#include <string>

#include "core/variables/RyxVariable.h"
#include "core/text/ucstring.h"

// Control characters and units above ASCII as \u{...}, so that failures show every unit.
inline std::string showUnits(const ucstring& text) {
  std::string out;
  for (unichar unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%X}", unit);
      out += buffer;
    }
  }
  return out;
}

// name=type:value, joined by ", ".
inline std::string describe(const RyxVariableArray& array) {
  std::string out;
  for (const RyxVariable& v : array.variableArray()) {
    if (!out.empty()) out += ", ";
    out += showUnits(v.name()) + "=";
    switch (v.type()) {
      case RyxVariableTypeString:
        out += "str\"" + showUnits(v.stringValue()) + "\"";
        break;
      case RyxVariableTypeInteger:
        out += "int:" + std::to_string(v.integerValue());
        break;
      case RyxVariableTypeList:
        out += "list";
        for (const ucstring& line : v.listValue()) out += "[" + showUnits(line) + "]";
        break;
      case RyxVariableTypeArray:
        out += "arr{" + describe(v.arrayValue()) + "}";
        break;
      default:
        out += "type" + std::to_string(v.type()) + ":" + showUnits(v.variableAsString());
        break;
    }
  }
  return out;
}

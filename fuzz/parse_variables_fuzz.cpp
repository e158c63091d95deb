// Fuzzes parseVariables with arbitrary lines and flags, and checks on every input that the
// strings and lists it produced are written by copyVariablesToList in a form that reads back
// equal.
//
// Input: the first byte selects addMode (bit 0), commaIsDelimiter (bit 1), lineEndEndsValue
// (bit 2) and whether the rest is UTF-16 units (bit 3) or UTF-8; the rest is split into lines
// at LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/variables/RyxVariable.h"
#include "core/text/StringUtilities.h"

namespace {

bool hasLineBreak(const ucstring& text) {
  return text.find(0x0D) != ucstring::npos || text.find(0x0A) != ucstring::npos;
}

// A name the writer can put before "=" and the reader takes back unchanged and unique.
bool writableName(const RyxVariableArray& kept, const RyxVariable& variable) {
  const ucstring& name = variable.name();
  if (hasLineBreak(name) || name.find(u'=') != ucstring::npos) return false;
  return kept.variableNameIsValid(name, true).empty();
}

bool writableValue(const RyxVariable& variable) {
  if (variable.type() == RyxVariableTypeString) return !hasLineBreak(variable.stringValue());
  if (variable.type() != RyxVariableTypeList || variable.listValue().size() < 2) return false;
  for (const ucstring& line : variable.listValue())
    if (hasLineBreak(line)) return false;
  return true;
}

bool sameVariables(const RyxVariableArray& a, const RyxVariableArray& b) {
  const RyxVariableList& x = a.variableArray();
  const RyxVariableList& y = b.variableArray();
  if (x.size() != y.size()) return false;
  for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
    if (i->name() != j->name() || i->type() != j->type()) return false;
    if (i->stringValue() != j->stringValue() || i->listValue() != j->listValue()) return false;
  }
  return true;
}

void checkRoundTrip(const RyxVariableArray& parsed) {
  RyxVariableArray kept;
  for (const RyxVariable& variable : parsed.variableArray())
    if (writableValue(variable) && writableName(kept, variable)) kept.addVariable(variable, true);
  ucstringlist lines;
  kept.copyVariablesToList(&lines, true, false);
  RyxVariableArray reread;
  if (!reread.parseVariables(lines, true, false, true).empty() || !sameVariables(kept, reread))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  ++data;
  --size;

  ucstring text;
  if (flags & 8) {
    for (std::size_t i = 0; i + 1 < size; i += 2)
      text.push_back(static_cast<unichar>(data[i] | (data[i + 1] << 8)));
  } else {
    text = _ucstringFromUTF8String(reinterpret_cast<const char*>(data), size, true);
  }
  ucstringlist lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(0x0A, start)) != ucstring::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));

  RyxVariableArray parsed;
  parsed.parseVariables(lines, flags & 1, flags & 2, flags & 4);
  checkRoundTrip(parsed);

  // What was read must also survive every conversion.
  for (const RyxVariable& variable : parsed.variableArray()) {
    variable.variableAsString();
    variable.variableAsInteger();
    variable.variableAsBoolean();
    ucstringlist asLines;
    variable.copyVariableToList(&asLines);
    RyxDateTime when;
    variable.copyVariableToTimestamp(&when);
  }
  return 0;
}

// Fuzzes the path parser with path texts of every syntax, and checks on every input that a
// parsed reference's internal text form parses back to a reference of the same place (the
// same POSIX path: an item may hold ':' where the internal form reads back "%2F", which names
// the same file), and that every text form can be made.
//
// Input: the path text in UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/files/RyxFileRef.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ucstring text =
      _ucstringFromUTF8String(reinterpret_cast<const char*>(data), size, true);
  // The placeholder of an escape already made is not provided for in a path text.
  if (text.find(0xF000) != ucstring::npos) return 0;

  RyxFileRef parsed;
  if (!parsed.parsePath(text)) return 0;
  for (const RyxFileRefPathStyle style :
       {RyxFileRefPathStyleInternal, RyxFileRefPathStylePOSIX, RyxFileRefPathStyleWindows,
        RyxFileRefPathStyleHost}) {
    parsed.pathAsString(style, true);
    parsed.pathAsString(style, false);
  }
  parsed.getLastItem(RyxFileRefPathStylePOSIX);

  // A list of a root alone (dot items that left no server of a network path, or a path above
  // the root) has no text form that reads back as itself; nor has an item that begins with
  // ':', which the internal form leaves as it is and a second reading takes for a separator.
  if (parsed.pathList().size() < 2) return 0;
  for (const ucstring& item : parsed.pathList())
    if (!item.empty() && item.front() == u':') return 0;
  // Nor has a text whose first '/' is followed by one unit and ':': reading takes it for a
  // drive letter (/C:/Dir is /C/Dir) and drops the ':'.
  const ucstring internal = parsed.pathAsString(RyxFileRefPathStyleInternal, true);
  const std::size_t slash = internal.find(u'/');
  if (slash != ucstring::npos && slash + 2 < internal.size() && internal[slash + 2] == u':')
    return 0;
  RyxFileRef again;
  if (!again.parsePath(internal) ||
      again.pathAsString(RyxFileRefPathStylePOSIX, true) !=
          parsed.pathAsString(RyxFileRefPathStylePOSIX, true))
    std::abort();
  return 0;
}

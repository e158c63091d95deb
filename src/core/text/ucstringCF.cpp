/*
 * Copies UTF-16 units between ucstring and CFString in both directions, without transcoding.
 */
#include "core/text/ucstring.h"

#include <memory>
#include <new>

CFStringRef ucstringCreateCFStringRef(const ucstring& text) {
  return CFStringCreateWithCharacters(kCFAllocatorDefault, text.data(),
                                      static_cast<CFIndex>(text.size()));
}

ucstring ucstringFromCFStringRef(CFStringRef string) {
  if (!string) return ucstring();
  const CFIndex length = CFStringGetLength(string);
  // A null pointer here is no error: CFString returns it when it has no UTF-16 buffer to expose,
  // and the units are then copied out below.
  if (const UniChar* units = CFStringGetCharactersPtr(string))
    return ucstring(units, static_cast<std::size_t>(length));
  std::unique_ptr<UniChar[]> buffer(new (std::nothrow) UniChar[static_cast<std::size_t>(length)]);
  if (!buffer) return ucstring();
  CFStringGetCharacters(string, CFRangeMake(0, length), buffer.get());
  return ucstring(buffer.get(), static_cast<std::size_t>(length));
}

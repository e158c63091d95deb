// The folder is on the include path of its users, not of itself.
#include "CFString.h"

#include <algorithm>
#include <string>
#include <vector>

class CFStringObject : public CFObject {
 public:
  CFStringObject(const UniChar* characters, CFIndex count) {
    const bool ascii = std::all_of(characters, characters + count,
                                   [](UniChar unit) { return unit < 0x80; });
    if (ascii)
      narrow_.assign(characters, characters + count);
    else
      wide_.assign(characters, characters + count);
    length_ = count;
  }

  CFIndex length() const { return length_; }
  const UniChar* units() const { return narrow_.empty() && length_ ? wide_.data() : nullptr; }

  void copy(CFIndex from, CFIndex count, UniChar* buffer) const {
    if (!narrow_.empty())
      std::copy_n(narrow_.begin() + from, count, buffer);
    else
      std::copy_n(wide_.begin() + from, count, buffer);
  }

 private:
  std::string narrow_;
  std::vector<UniChar> wide_;
  CFIndex length_ = 0;
};

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* characters,
                                         CFIndex count) {
  if (count < 0 || (count > 0 && !characters)) return nullptr;
  return new CFStringObject(characters, count);
}

CFIndex CFStringGetLength(CFStringRef string) { return string->length(); }

const UniChar* CFStringGetCharactersPtr(CFStringRef string) { return string->units(); }

void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
  const CFIndex from = std::clamp<CFIndex>(range.location, 0, string->length());
  const CFIndex to = std::clamp<CFIndex>(range.location + range.length, from, string->length());
  string->copy(from, to - from, buffer + (from - range.location));
}


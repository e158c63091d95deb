// UTF-8 at the edges of the toolkit: its strings are UTF-16, while file names, scripts and the
// messages a host program writes are UTF-8.
#pragma once

#include <string>

#include "appkit/Object.h"

namespace appkit {

// The text as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8FromString(const String& text);
// UTF-8 text as a toolkit string, read strictly as the host reads it: an overlong form, a
// surrogate, a value past U+10FFFF, a cut sequence and a byte that starts none become U+FFFD,
// one for each longest start of a character that cannot be completed.
String stringFromUTF8(const std::string& text);

}  // namespace appkit

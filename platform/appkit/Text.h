// UTF-8 at the edges of the toolkit: its strings are UTF-16, while file names, scripts and the
// messages a host program writes are UTF-8.
#pragma once

#include <string>

#include "appkit/Object.h"

namespace appkit {

// The text as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8FromString(const String& text);
// UTF-8 text as a toolkit string; a byte that starts no valid sequence becomes U+FFFD.
String stringFromUTF8(const std::string& text);

}  // namespace appkit

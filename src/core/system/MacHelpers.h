// macOS helpers: small services of the operating system that the core and the dialogs use.
//
// The system version as text and numbers (the debug log's header), tests of the Core
// Foundation version (the date conversion), the state of one key in a key map (the dialogs'
// Shift and Control tests), and asking the system to open a URL in the default browser.
//
// Usage:
//   KeyMap keys;
//   GetKeys(keys);
//   if (isKeyDown(keys, ModifierKeyShift) && isKeyDown(keys, ModifierKeyControl)) ...
#pragma once

#include <cstdint>
#include <string>

#include "core/text/ucstring.h"
#include "mac/SystemInfo.h"

// A key code of the 128-key map that GetKeys fills.
enum ModifierKey : std::uint8_t {
  ModifierKeyShift = 56,
  ModifierKeyControl = 59,
};

// "Mac OS X 10.6.8 (Intel, 64-bit)" ("Mac OS " below version 10); each given pointer receives
// its number. An empty text and zeros when the version cannot be read.
std::string macOSVersion(std::uint16_t* major = nullptr, std::uint16_t* minor = nullptr,
                         std::uint16_t* patch = nullptr);

// True when the Core Foundation version number, or its whole part, equals `version`.
bool macOSVersionE(double version);
// True when the Core Foundation version number is below `version`.
bool macOSVersionLT(double version);

// The key's bit in the 16-byte map; false for a null map or a code above 127.
bool isKeyDown(const KeyMap keyMap, ModifierKey key);

// Asks the Finder to open `url` in the default browser, without waiting for an answer. True
// when the request was sent.
bool sendURLToBrowser(const ucstring& url);

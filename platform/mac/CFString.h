// CFString: the few Core Foundation string calls the plug-in makes, for handing text to
// and taking text from system calls that speak Core Foundation.
//
// A CFString holds UTF-16 units. Like Core Foundation, a text made only of ASCII units is
// kept in 8-bit form, and such a string has no unit buffer to lend out:
// CFStringGetCharactersPtr gives null for it and the units must be copied with
// CFStringGetCharacters.
#pragma once

#include "mac/CFBase.h"

class CFStringObject;
using CFStringRef = const CFStringObject*;

// A new string holding a copy of `count` units; the caller releases it with CFRelease.
// A negative count, or a null `characters` with a positive count, gives null.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* characters,
                                         CFIndex count);

// Number of units.
CFIndex CFStringGetLength(CFStringRef string);

// The string's own units, or null when it does not keep them as UTF-16.
const UniChar* CFStringGetCharactersPtr(CFStringRef string);

// Copies the units of `range` to `buffer`, which has room for range.length units. Units
// outside the string are not copied.
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);

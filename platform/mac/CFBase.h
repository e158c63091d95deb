// CFBase: what every Core Foundation stand-in shares: the index and unit types, ranges, the
// default allocator and CFRelease.
//
// Every object made by a Create call derives from CFObject and has a single owner, which
// gives it back with CFRelease.
#pragma once

#include <cstdint>

using CFIndex = long;
using UniChar = std::uint16_t;
using CFTypeRef = const void*;

struct CFRange {
  CFIndex location;
  CFIndex length;
};

inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

// Allocators are accepted for the calls' sake; there is only the default one.
struct CFAllocatorObject;
using CFAllocatorRef = const CFAllocatorObject*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

// The base of every object a Create call makes.
class CFObject {
 public:
  virtual ~CFObject() = default;
};

// Releases an object made by a Create call; null is ignored.
void CFRelease(CFTypeRef object);

/*
 * Asks macOS for its version, compares the loaded CoreFoundation's version number, tests a bit in
 * a keyboard snapshot and passes a URL to the Finder as an Apple event.
 */
#include "core/system/MacHelpers.h"

#include <cmath>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

std::string macOSVersion(std::uint16_t* major, std::uint16_t* minor, std::uint16_t* patch) {
  // Cleared first, so a failed Gestalt call leaves zeros beside the empty text.
  if (major) *major = 0;
  if (minor) *minor = 0;
  if (patch) *patch = 0;
  SInt32 value = 0;
  if (Gestalt(gestaltSystemVersion, &value) != 0) return {};
  // The major version is binary-coded decimal: 0x10 to 0x19 stand for 10 to 19.
  const unsigned majorByte = (static_cast<std::uint32_t>(value) >> 8) & 0xFF;
  // Subtracting 6 undoes the decimal coding: 0x1095 has major byte 0x10, 16, giving 10, then minor
  // 9 and patch 5.
  const std::uint16_t majorVersion =
      static_cast<std::uint16_t>(majorByte <= 15 ? majorByte : majorByte - 6);
  const std::uint16_t minorVersion = static_cast<std::uint16_t>((value >> 4) & 0x0F);
  const std::uint16_t patchVersion = static_cast<std::uint16_t>(value & 0x0F);
  std::string text = stdStrCat() + (majorVersion > 9 ? "Mac OS X " : "Mac OS ") +
                     stringFromInteger(majorVersion) + '.' + stringFromInteger(minorVersion) +
                     '.' + stringFromInteger(patchVersion) + " (Intel, " + "64-bit)";
  if (major) *major = majorVersion;
  if (minor) *minor = minorVersion;
  if (patch) *patch = patchVersion;
  return text;
}

// `version` is a CoreFoundation number, not a macOS release: 1153 matches 1153.18 through the
// floor, while 1153.18 needs an exact match.
bool macOSVersionE(double version) {
  return kCFCoreFoundationVersionNumber == version ||
         std::floor(kCFCoreFoundationVersionNumber) == version;
}

bool macOSVersionLT(double version) { return kCFCoreFoundationVersionNumber < version; }

// One bit per key code: code 56 is bit 0 of byte 7. The 127 limit keeps the index inside the map's
// 16 bytes.
bool isKeyDown(const KeyMap keyMap, ModifierKey key) {
  const unsigned code = key;
  if (!keyMap || code > 127) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(keyMap);
  return (bytes[code >> 3] >> (code & 7)) & 1;
}

bool sendURLToBrowser(const ucstring& url) {
  const std::string text = ucstringToUTF8String(url);
  const OSType finder = fourCharCode("MACS");
  AppleEvent event{};
  AEBuildError buildError{};
  // The @ takes two arguments, a length and a pointer, so the length must be passed as a long.
  if (AEBuildAppleEvent(fourCharCode("GURL"), fourCharCode("GURL"), typeApplSignature, &finder,
                        sizeof finder, kAutoGenerateReturnID, kAnyTransactionID, &event,
                        &buildError, "'----':TEXT(@)", static_cast<long>(text.size()),
                        static_cast<const void*>(text.data())) != 0)
    return false;
  // With no reply requested, success means the event was sent, not that a page opened.
  const OSErr sent = AESend(&event, nullptr, kAENoReply, kAENormalPriority, kAEDefaultTimeout,
                            nullptr, nullptr);
  AEDisposeDesc(&event);
  return sent == 0;
}

// SystemInfo: the small macOS system services of the core's helpers: the system version
// (Gestalt), Core Foundation's version number, the keyboard's key map (GetKeys) and Apple
// events (to ask the system to open a URL).
//
// Here the version is a fixed macOS 10.6.8 (Core Foundation 550.43) unless a test sets
// another, the key map shows the keys a test has pressed, and Apple events that are sent are
// recorded instead of delivered; a test can make building or sending an event fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using OSErr = std::int16_t;
using OSStatus = std::int32_t;
using OSType = std::uint32_t;
using SInt32 = std::int32_t;

// A four-character code, first character in the high byte.
constexpr OSType fourCharCode(const char (&code)[5]) {
  return (OSType(static_cast<unsigned char>(code[0])) << 24) |
         (OSType(static_cast<unsigned char>(code[1])) << 16) |
         (OSType(static_cast<unsigned char>(code[2])) << 8) |
         OSType(static_cast<unsigned char>(code[3]));
}

// ---- System version ----

inline constexpr OSType gestaltSystemVersion = fourCharCode("sysv");
inline constexpr OSErr gestaltUndefSelectorErr = -5551;

// The answer to `selector` in `*response`; gestaltUndefSelectorErr for a selector that is
// not known, paramErr (-50) for a null response.
OSErr Gestalt(OSType selector, SInt32* response);

// The running Core Foundation's version number.
extern double kCFCoreFoundationVersionNumber;

// ---- Keyboard ----

// 128 keys, one bit each: key k is bit (k mod 8) of byte (k div 8) in memory order.
using KeyMap = std::uint32_t[4];

// The keys held down at this moment.
void GetKeys(KeyMap keys);

// ---- Apple events ----

using DescType = OSType;
using AEEventClass = OSType;
using AEEventID = OSType;
using AEKeyword = OSType;
using AEReturnID = std::int16_t;
using AETransactionID = std::int32_t;
using AESendMode = std::int32_t;
using AESendPriority = std::int16_t;

struct AppleEventStandIn;
struct AEDesc {
  DescType descriptorType;
  AppleEventStandIn* dataHandle;
};
using AppleEvent = AEDesc;

struct AEBuildError {
  std::uint32_t fError;
  std::uint32_t fErrorPos;
};

using AEIdleUPP = bool (*)(void* event, long* sleepTime, void** mouseRegion);
using AEFilterUPP = bool (*)(void* event, long returnID, long transactionID, const AEDesc* sender);

inline constexpr DescType typeApplSignature = fourCharCode("sign");
inline constexpr DescType typeAppleEvent = fourCharCode("aevt");
inline constexpr DescType typeNull = fourCharCode("null");
inline constexpr AEKeyword keyDirectObject = fourCharCode("----");
inline constexpr AEReturnID kAutoGenerateReturnID = -1;
inline constexpr AETransactionID kAnyTransactionID = 0;
inline constexpr AESendMode kAENoReply = 0x00000001;
inline constexpr AESendPriority kAENormalPriority = 0;
inline constexpr std::int32_t kAEDefaultTimeout = -1;
inline constexpr OSStatus aeBuildSyntaxBadToken = -1741;  // what the stand-in reads it can't

// Builds an event addressed by `addressType` and the `addressLength` bytes at `address`, with
// the parameters of the descriptor string `paramsFormat`: items "'kkkk':tttt(@)" separated by
// commas, each '@' taking two more arguments, a long byte count and a pointer to the bytes.
// 0 on success; the event must be disposed of with AEDisposeDesc.
OSStatus AEBuildAppleEvent(AEEventClass eventClass, AEEventID eventID, DescType addressType,
                           const void* address, long addressLength, AEReturnID returnID,
                           AETransactionID transactionID, AppleEvent* result,
                           AEBuildError* error, const char* paramsFormat, ...);

// Sends the event; with kAENoReply it returns 0 as soon as the event is on its way.
OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode,
             AESendPriority priority, std::int32_t timeOutInTicks, AEIdleUPP idleProc,
             AEFilterUPP filterProc);

OSErr AEDisposeDesc(AEDesc* desc);

// ---- Stand-in controls, for tests ----

// The answer to gestaltSystemVersion, or the error Gestalt gives for it (0: none).
void setSystemVersionForTesting(SInt32 value, OSErr error = 0);
void setCoreFoundationVersionForTesting(double versionNumber);
// Back to 0x1068 and 550.43.
void resetSystemVersionForTesting();

// Presses (`down`) or releases key `code` (0 to 127) in what GetKeys answers.
void setKeyDownForTesting(unsigned code, bool down);
void releaseAllKeysForTesting();

// An Apple event as AESend received it.
struct SentAppleEvent {
  AEEventClass eventClass;
  AEEventID eventID;
  DescType addressType;
  std::string address;
  AEReturnID returnID;
  AETransactionID transactionID;
  AESendMode sendMode;
  AESendPriority priority;
  std::int32_t timeOutInTicks;
  struct Parameter {
    AEKeyword keyword;
    DescType type;
    std::string data;
  };
  std::vector<Parameter> parameters;
};

// The events sent since the last clear, oldest first.
std::vector<SentAppleEvent> sentAppleEventsForTesting();
void clearSentAppleEventsForTesting();
// Errors that the next AEBuildAppleEvent or AESend calls give (0: none).
void setAppleEventErrorsForTesting(OSStatus buildError, OSErr sendError);

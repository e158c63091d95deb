// The folder is on the include path of its users, not of itself.
#include "SystemInfo.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace {

constexpr OSErr paramErr = -50;
constexpr SInt32 kDefaultSystemVersion = 0x1068;
constexpr double kDefaultCoreFoundationVersion = 550.43;

std::atomic<SInt32> systemVersion{kDefaultSystemVersion};
std::atomic<OSErr> systemVersionError{0};

std::mutex keyMutex;
std::uint8_t keyBytes[16];

// Guards the recorded events and both injected errors below. The errors are not used up by a call:
// they stay until they are set again.
std::mutex eventMutex;
std::vector<SentAppleEvent> sentEvents;
OSStatus nextBuildError = 0;
OSErr nextSendError = 0;

// Reads one four-character code of the descriptor string at `*cursor`: quoted ('----', may
// hold any character) or bare (letters and digits, padded with blanks).
bool readCode(const char** cursor, OSType* code) {
  // Works on a copy, so the caller's cursor moves only on success and an error position shows
  // where the unreadable code starts.
  const char* p = *cursor;
  // The blanks are the padding of a short bare code: ab is read as "ab" and two blanks.
  char text[5] = "    ";
  if (*p == '\'') {
    for (int i = 0; i < 4; ++i) {
      // Stopping at the terminator keeps the later reads, p[5] included, inside the string.
      if (!p[1 + i]) return false;
      text[i] = p[1 + i];
    }
    if (p[5] != '\'') return false;
    p += 6;
  } else {
    int i = 0;
    while (i < 4 && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') ||
                     (*p >= '0' && *p <= '9'))) {
      text[i++] = *p++;
    }
    if (i == 0) return false;
  }
  *code = fourCharCode(text);
  *cursor = p;
  return true;
}

void skipBlanks(const char** cursor) {
  while (**cursor == ' ') ++*cursor;
}

// Steps over `text` and the blanks after it; false when the string does not go on with it.
bool expect(const char** cursor, const char* text) {
  const std::size_t length = std::strlen(text);
  // strncmp stops at the string's terminator, so a string shorter than `text` is simply no match.
  if (std::strncmp(*cursor, text, length) != 0) return false;
  *cursor += length;
  skipBlanks(cursor);
  return true;
}

}  // namespace

// What an event's dataHandle points to: made by AEBuildAppleEvent, copied by AESend and deleted by
// AEDisposeDesc.
struct AppleEventStandIn {
  SentAppleEvent event;
};

double kCFCoreFoundationVersionNumber = kDefaultCoreFoundationVersion;

OSErr Gestalt(OSType selector, SInt32* response) {
  if (!response) return paramErr;
  if (selector != gestaltSystemVersion) return gestaltUndefSelectorErr;
  // With an injected error, `*response` is left as it was.
  const OSErr error = systemVersionError.load();
  if (error != 0) return error;
  *response = systemVersion.load();
  return 0;
}

void GetKeys(KeyMap keys) {
  if (!keys) return;
  std::lock_guard<std::mutex> lock(keyMutex);
  // Copied as bytes, not as 32-bit words, so that the memory order of the keys holds on any byte
  // order.
  std::memcpy(keys, keyBytes, sizeof keyBytes);
}

OSStatus AEBuildAppleEvent(AEEventClass eventClass, AEEventID eventID, DescType addressType,
                           const void* address, long addressLength, AEReturnID returnID,
                           AETransactionID transactionID, AppleEvent* result,
                           AEBuildError* error, const char* paramsFormat, ...) {
  if (!result || !paramsFormat || (addressLength > 0 && !address) || addressLength < 0)
    return paramErr;
  // Nulled before the steps that can still fail, so that a caller may dispose of the result after
  // those failures too.
  result->descriptorType = typeNull;
  result->dataHandle = nullptr;
  if (error) *error = AEBuildError{0, 0};
  {
    std::lock_guard<std::mutex> lock(eventMutex);
    if (nextBuildError != 0) return nextBuildError;
  }

  SentAppleEvent event{};
  event.eventClass = eventClass;
  event.eventID = eventID;
  event.addressType = addressType;
  // Taken by length, so zero bytes in the address are kept.
  if (addressLength > 0) event.address.assign(static_cast<const char*>(address), addressLength);
  event.returnID = returnID;
  event.transactionID = transactionID;

  std::va_list arguments;
  va_start(arguments, paramsFormat);
  const char* cursor = paramsFormat;
  OSStatus status = 0;
  skipBlanks(&cursor);
  while (*cursor) {
    SentAppleEvent::Parameter parameter{};
    // Each step moves the cursor on for the next, so their order is the grammar. Blanks are
    // skipped only after a token that expect reads: "'----': TEXT(@)" passes, but a blank before
    // the colon is a syntax error.
    if (!readCode(&cursor, &parameter.keyword) || !expect(&cursor, ":") ||
        !readCode(&cursor, &parameter.type) || !expect(&cursor, "(@)")) {
      status = aeBuildSyntaxBadToken;
      break;
    }
    // Read only once the whole item has been parsed, which keeps arguments and items in step. The
    // caller must pass the count as a long; a plain int here is undefined behaviour.
    const long size = va_arg(arguments, long);
    const void* bytes = va_arg(arguments, const void*);
    if (size < 0 || (size > 0 && !bytes)) {
      status = paramErr;
      break;
    }
    if (size > 0) parameter.data.assign(static_cast<const char*>(bytes), size);
    event.parameters.push_back(parameter);
    skipBlanks(&cursor);
    if (*cursor == ',') {
      ++cursor;
      skipBlanks(&cursor);
    } else if (*cursor) {
      status = aeBuildSyntaxBadToken;
      break;
    }
  }
  va_end(arguments);
  if (status != 0) {
    // The position is the byte offset at which reading stopped: "'----'TEXT(@)" gives 6, where the
    // colon is missing.
    if (error) *error = AEBuildError{1, static_cast<std::uint32_t>(cursor - paramsFormat)};
    return status;
  }
  result->descriptorType = typeAppleEvent;
  // The descriptor now owns the event, until AEDisposeDesc.
  result->dataHandle = new AppleEventStandIn{std::move(event)};
  return 0;
}

OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode,
             AESendPriority priority, std::int32_t timeOutInTicks, AEIdleUPP, AEFilterUPP) {
  if (!event || !event->dataHandle || event->descriptorType != typeAppleEvent) return paramErr;
  if (reply) *reply = AEDesc{typeNull, nullptr};
  std::lock_guard<std::mutex> lock(eventMutex);
  // A send that fails on purpose is not recorded.
  if (nextSendError != 0) return nextSendError;
  // A copy, so the caller's event stays its own to dispose of, and sending it again records a
  // second entry with that call's mode, priority and timeout.
  SentAppleEvent sent = event->dataHandle->event;
  sent.sendMode = sendMode;
  sent.priority = priority;
  sent.timeOutInTicks = timeOutInTicks;
  sentEvents.push_back(std::move(sent));
  return 0;
}

OSErr AEDisposeDesc(AEDesc* desc) {
  if (!desc) return paramErr;
  // Deleting null does nothing, so an empty descriptor, or one already disposed of through this
  // same variable, is accepted. Another copy of the descriptor would be left pointing at freed
  // memory.
  delete desc->dataHandle;
  *desc = AEDesc{typeNull, nullptr};
  return 0;
}

void setSystemVersionForTesting(SInt32 value, OSErr error) {
  // The value goes first: a Gestalt call on another thread that finds the error cleared here then
  // reads the new version, not the one before it.
  systemVersion.store(value);
  systemVersionError.store(error);
}

void setCoreFoundationVersionForTesting(double versionNumber) {
  kCFCoreFoundationVersionNumber = versionNumber;
}

void resetSystemVersionForTesting() {
  setSystemVersionForTesting(kDefaultSystemVersion, 0);
  setCoreFoundationVersionForTesting(kDefaultCoreFoundationVersion);
}

void setKeyDownForTesting(unsigned code, bool down) {
  if (code > 127) return;
  std::lock_guard<std::mutex> lock(keyMutex);
  // Key 55, for example, is bit 55 & 7 = 7, mask 0x80, of byte 55 >> 3 = 6.
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << (code & 7));
  if (down)
    keyBytes[code >> 3] |= bit;
  else
    keyBytes[code >> 3] &= static_cast<std::uint8_t>(~bit);
}

void releaseAllKeysForTesting() {
  std::lock_guard<std::mutex> lock(keyMutex);
  std::memset(keyBytes, 0, sizeof keyBytes);
}

std::vector<SentAppleEvent> sentAppleEventsForTesting() {
  std::lock_guard<std::mutex> lock(eventMutex);
  return sentEvents;
}

void clearSentAppleEventsForTesting() {
  std::lock_guard<std::mutex> lock(eventMutex);
  sentEvents.clear();
}

void setAppleEventErrorsForTesting(OSStatus buildError, OSErr sendError) {
  std::lock_guard<std::mutex> lock(eventMutex);
  nextBuildError = buildError;
  nextSendError = sendError;
}

// SystemLog: the operating system's log, as the debug log copies its lines into it.
//
// On macOS this is the Apple System Log: a client opened with a sender name, a facility and
// options, messages logged at a level through a printf format, the client closed again. Here
// a message goes to the machine's syslog (facility user, the sender as its identifier) and,
// with ASL_OPT_STDERR, also to the standard error stream. A test can capture the messages
// instead of delivering them (setSystemLogCaptureForTesting).
//
// Clients may be opened, used and closed on any thread; one client is used by one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ASLClientStandIn;
struct ASLMessageStandIn;
using aslclient = ASLClientStandIn*;
using aslmsg = ASLMessageStandIn*;

// asl_open option: every message also goes to the standard error stream.
inline constexpr std::uint32_t ASL_OPT_STDERR = 0x00000001;

// Message levels.
inline constexpr int ASL_LEVEL_EMERG = 0;
inline constexpr int ASL_LEVEL_ALERT = 1;
inline constexpr int ASL_LEVEL_CRIT = 2;
inline constexpr int ASL_LEVEL_ERR = 3;
inline constexpr int ASL_LEVEL_WARNING = 4;
inline constexpr int ASL_LEVEL_NOTICE = 5;
inline constexpr int ASL_LEVEL_INFO = 6;
inline constexpr int ASL_LEVEL_DEBUG = 7;

// A client for the sender `ident` in `facility` (either may be null); null when it cannot be
// made. Give it back with asl_close.
aslclient asl_open(const char* ident, const char* facility, std::uint32_t options);
// Logs the printf-formatted text at `level`; `message` (a template message) may be null and
// is not used here. 0 on success, -1 for a null format or a level outside 0..7.
int asl_log(aslclient client, aslmsg message, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A null client is ignored.
void asl_close(aslclient client);

// ---- Stand-in controls, for tests ----

struct SystemLogMessage {
  std::string sender;    // the client's ident ("" for none)
  std::string facility;  // the client's facility ("" for none)
  int level = 0;
  std::string text;
  bool toStandardError = false;  // the client was opened with ASL_OPT_STDERR
  bool operator==(const SystemLogMessage&) const = default;
};

// While on, messages are recorded instead of delivered; turning it on empties the record.
void setSystemLogCaptureForTesting(bool capture);
// The messages recorded so far, in order.
std::vector<SystemLogMessage> capturedSystemLogForTesting();

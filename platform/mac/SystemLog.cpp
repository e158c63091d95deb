// The folder is on the include path of its users, not of itself.
#include "SystemLog.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>

struct ASLClientStandIn {
  std::string ident;
  std::string facility;
  std::uint32_t options = 0;
};

namespace {

// syslog's identifier is process-wide, so opening, logging and closing go together.
std::mutex deliveryMutex;

// Guards both the flag and the list, so that a message is checked and recorded in one step.
std::mutex captureMutex;
bool capturing = false;
std::vector<SystemLogMessage> captured;

// syslog's priority for an ASL level: both count 0 (emergency) to 7 (debug).
int syslogPriority(int level) { return LOG_USER | level; }

}  // namespace

aslclient asl_open(const char* ident, const char* facility, std::uint32_t options) {
  // Running out of memory, here or while copying the strings, is answered with null instead of an
  // exception.
  auto* client = new (std::nothrow) ASLClientStandIn;
  if (!client) return nullptr;
  try {
    if (ident) client->ident = ident;
    if (facility) client->facility = facility;
  } catch (...) {
    delete client;
    return nullptr;
  }
  client->options = options;
  return client;
}

int asl_log(aslclient client, aslmsg, int level, const char* format, ...) {
  // The range check also keeps the level within the three low bits that syslogPriority combines
  // with the facility.
  if (!format || level < ASL_LEVEL_EMERG || level > ASL_LEVEL_DEBUG) return -1;
  std::string text;
  {
    va_list arguments;
    va_start(arguments, format);
    // Measuring uses up an argument list, so it gets a copy and the original is left for the
    // formatting.
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0) {
      va_end(arguments);
      return -1;
    }
    // One more for the terminator that vsnprintf writes, cut off again below: "abc" takes 4, then
    // 3.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    text.resize(static_cast<std::size_t>(length));
  }

  const std::string sender = client ? client->ident : std::string();
  const bool toStandardError = client && (client->options & ASL_OPT_STDERR) != 0;
  {
    std::lock_guard<std::mutex> lock(captureMutex);
    if (capturing) {
      captured.push_back(SystemLogMessage{sender, client ? client->facility : std::string(), level,
                                          text, toStandardError});
      // A captured message reaches neither syslog nor standard error.
      return 0;
    }
  }

  std::lock_guard<std::mutex> lock(deliveryMutex);
  // openlog may keep the pointer rather than the text, so `sender` must live until closelog.
  openlog(sender.empty() ? nullptr : sender.c_str(), LOG_NDELAY, LOG_USER);
  // Passed as an argument, so percent signs in the finished text are not read as a format again.
  syslog(syslogPriority(level), "%s", text.c_str());
  closelog();
  if (toStandardError) std::fprintf(stderr, "%s\n", text.c_str());
  return 0;
}

void asl_close(aslclient client) { delete client; }

void setSystemLogCaptureForTesting(bool capture) {
  std::lock_guard<std::mutex> lock(captureMutex);
  capturing = capture;
  // Stopping keeps what was captured, to be read afterwards; only starting clears it.
  if (capture) captured.clear();
}

std::vector<SystemLogMessage> capturedSystemLogForTesting() {
  std::lock_guard<std::mutex> lock(captureMutex);
  return captured;
}

// The folder is on the include path of its users, not of itself.
#include "DateTimeServices.h"

#include <sys/time.h>

#include <atomic>

namespace {

constexpr OSStatus paramErr = -50;

std::atomic<bool> clockFrozen{false};
std::atomic<CFAbsoluteTime> frozenTime{0.0};

}  // namespace

class CFDateObject : public CFObject {
 public:
  explicit CFDateObject(CFAbsoluteTime at) : at_(at) {}
  CFAbsoluteTime at() const { return at_; }

 private:
  CFAbsoluteTime at_;
};

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
  if (clockFrozen.load(std::memory_order_acquire)) return frozenTime.load();
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) - kCFAbsoluteTimeIntervalSince1970 +
         static_cast<double>(now.tv_usec) / 1e6;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) { return new CFDateObject(at); }

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date) { return date ? date->at() : 0.0; }

OSStatus UCConvertUTCDateTimeToCFAbsoluteTime(const UTCDateTime* utcTime,
                                              CFAbsoluteTime* result) {
  if (!utcTime || !result) return paramErr;
  const std::uint64_t seconds =
      (static_cast<std::uint64_t>(utcTime->highSeconds) << 32) | utcTime->lowSeconds;
  *result = static_cast<double>(seconds) - kCFAbsoluteTimeIntervalSince1904 +
            static_cast<double>(utcTime->fraction) / 65536.0;
  return 0;
}

void setCurrentAbsoluteTimeForTesting(std::optional<CFAbsoluteTime> at) {
  if (at) frozenTime.store(*at);
  clockFrozen.store(at.has_value(), std::memory_order_release);
}

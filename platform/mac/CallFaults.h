// CallFaults: the failures a test asked of one family of stand-in calls, each answered with an
// errno after a number of calls that still run. Shared by the stand-ins that fail on purpose by
// errno; safe to use from any thread.
#pragma once

#include <map>
#include <mutex>

template <class Call>
class CallFaults {
 public:
  // The next `failCalls` calls of `call` after `skipCalls` more answer `error`.
  void inject(Call call, int error, unsigned skipCalls, unsigned failCalls) {
    std::lock_guard<std::mutex> guard(mutex_);
    faults_[call] = Fault{error, skipCalls, failCalls};
  }

  void clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    faults_.clear();
  }

  // The errno to answer instead of running the call, or 0 to run it.
  int take(Call call) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = faults_.find(call);
    if (it == faults_.end() || it->second.fail == 0) return 0;
    if (it->second.skip > 0) {
      --it->second.skip;
      return 0;
    }
    const int error = it->second.error;
    if (--it->second.fail == 0) faults_.erase(it);
    return error;
  }

 private:
  struct Fault {
    int error = 0;
    unsigned skip = 0;
    unsigned fail = 0;
  };
  std::mutex mutex_;
  std::map<Call, Fault> faults_;
};

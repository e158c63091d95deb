// A timed lock seen from another thread: what taking it answers there, and a thread that holds
// it for as long as a test needs.
#pragma once

#include <future>
#include <string>
#include <thread>

#include "core/text/ucstring.h"

using LockCall = ucstring (*)(int milliseconds);
using UnlockCall = void (*)();

// What `lock` answers on another thread, in UTF-8; that thread lets go of what it got.
inline std::string lockOnOtherThread(LockCall lock, UnlockCall unlock, int milliseconds) {
  return std::async(std::launch::async, [=] {
           const ucstring error = lock(milliseconds);
           if (error.empty()) unlock();
           return ucstringToUTF8String(error);
         })
      .get();
}

// Takes the lock on its own thread and holds it until destroyed; error() tells what taking it
// answered.
class LockHeldOnOtherThread {
 public:
  LockHeldOnOtherThread(LockCall lock, UnlockCall unlock) {
    std::promise<std::string> taken;
    std::future<std::string> result = taken.get_future();
    thread_ = std::thread([this, &taken, lock, unlock] {
      const ucstring error = lock(0);
      taken.set_value(ucstringToUTF8String(error));
      release_.get_future().wait();
      if (error.empty()) unlock();
    });
    error_ = result.get();
  }
  LockHeldOnOtherThread(const LockHeldOnOtherThread&) = delete;
  LockHeldOnOtherThread& operator=(const LockHeldOnOtherThread&) = delete;
  ~LockHeldOnOtherThread() {
    release_.set_value();
    thread_.join();
  }
  const std::string& error() const { return error_; }

 private:
  std::promise<void> release_;
  std::thread thread_;
  std::string error_;
};

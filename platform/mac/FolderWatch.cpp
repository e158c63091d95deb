#include "FolderWatch.h"

#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "FileSystem.h"

namespace {

std::atomic<bool> gUnavailable{false};
std::atomic<std::uint64_t (*)()> gClock{nullptr};

// The coarse clock reads the kernel's last tick without a system call.
std::uint64_t coarseNanoseconds() {
  if (std::uint64_t (*clock)() = gClock.load(std::memory_order_relaxed)) return clock();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

// Giving an inotify instance back to the kernel waits for its readers to drain (milliseconds;
// a kqueue closes at once), so disposed queues are kept for the next watch of the process.
std::mutex gSpareMutex;
std::vector<int>& spareQueues() {
  static std::vector<int> queues;
  return queues;
}

constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                         IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

struct FolderWatch {
  int queue = -1;
  std::vector<int> active;  // the kernel's numbers of the folders watched now
  bool broken = false;
  bool asked = false;
  std::uint64_t askedAt = 0;  // coarseNanoseconds() of the last question
};

namespace {

// Reads everything the kernel queued; true when any of it counts.
bool drainQueue(FolderWatch* watch) {
  alignas(inotify_event) char buffer[4096];
  bool changed = false;
  for (;;) {
    const ssize_t got = read(watch->queue, buffer, sizeof buffer);
    if (got > 0) {
      // Events of folders no longer watched (their removal among them) do not count; an
      // overflow of the queue does.
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_Q_OVERFLOW) ||
            std::find(watch->active.begin(), watch->active.end(), event->wd) != watch->active.end())
          changed = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return changed;
    watch->broken = true;
    return true;
  }
}

}  // namespace

FolderWatch* FolderWatchCreate() {
  if (gUnavailable.load()) return nullptr;
  int queue = -1;
  {
    std::lock_guard<std::mutex> lock(gSpareMutex);
    if (!spareQueues().empty()) {
      queue = spareQueues().back();
      spareQueues().pop_back();
    }
  }
  if (queue < 0) queue = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (queue < 0) return nullptr;
  auto* watch = new FolderWatch{queue, {}, false};
  drainQueue(watch);  // events of an earlier user's folders do not count
  return watch;
}

bool FolderWatchAdd(FolderWatch* watch, const std::string& path) {
  if (!watch || path.empty() || path.front() != '/') return false;
  const std::string host = fileSystemHostPathForTesting(path);
  const int added = inotify_add_watch(watch->queue, host.c_str(), kWatchedEvents);
  if (added < 0) return false;
  watch->active.push_back(added);
  return true;
}

void FolderWatchClear(FolderWatch* watch) {
  if (!watch) return;
  // The kernel keeps its watches (taking one back waits for the kernel too, and adding the
  // same folder again gives the same number back); only what counts changes.
  watch->active.clear();
  drainQueue(watch);  // what was queued is about folders no longer watched
  watch->broken = false;
  // The questions stay spaced: the caller looks itself at the folders it adds next.
}

bool FolderWatchChanged(FolderWatch* watch) {
  if (!watch || watch->broken) return true;
  const std::uint64_t now = coarseNanoseconds();
  if (watch->asked && now - watch->askedAt < kFolderWatchAskInterval) return false;
  watch->asked = true;
  watch->askedAt = now;
  return drainQueue(watch);
}

void FolderWatchDispose(FolderWatch* watch) {
  if (!watch) return;
  FolderWatchClear(watch);
  if (watch->broken) {
    close(watch->queue);
  } else {
    std::lock_guard<std::mutex> lock(gSpareMutex);
    spareQueues().push_back(watch->queue);
  }
  delete watch;
}

void setFolderWatchUnavailableForTesting(bool unavailable) { gUnavailable.store(unavailable); }

void setFolderWatchClockForTesting(std::uint64_t (*clock)()) { gClock.store(clock); }

#include "FolderWatch.h"

#include <sys/inotify.h>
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
};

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
  FolderWatchChanged(watch);  // events of an earlier user's folders do not count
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
  FolderWatchChanged(watch);  // what was queued is about folders no longer watched
  watch->broken = false;
}

bool FolderWatchChanged(FolderWatch* watch) {
  if (!watch || watch->broken) return true;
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

#include "appkit/Object.h"

#include <map>
#include <mutex>

namespace appkit {
namespace {

std::atomic<long> liveObjects{0};

struct Failure {
  unsigned skip = 0;
  unsigned fail = 0;
};
std::mutex failureMutex;
std::map<std::string, Failure>& failures() {
  static std::map<std::string, Failure> table;
  return table;
}

}  // namespace

Object::Object() { liveObjects.fetch_add(1, std::memory_order_relaxed); }

Object::~Object() { liveObjects.fetch_sub(1, std::memory_order_relaxed); }

void Object::release() {
  if (--_retainCount == 0) delete this;
}

long liveObjectCount() { return liveObjects.load(std::memory_order_relaxed); }

void injectAllocationFailure(const std::string& className, unsigned skip, unsigned fail) {
  std::lock_guard lock(failureMutex);
  failures()[className] = Failure{skip, fail};
}

void clearAllocationFailures() {
  std::lock_guard lock(failureMutex);
  failures().clear();
}

bool allocationFails(const char* className) {
  std::lock_guard lock(failureMutex);
  auto& table = failures();
  if (table.empty()) return false;
  auto it = table.find(className);
  if (it == table.end()) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  if (it->second.fail == 0) return false;
  if (--it->second.fail == 0) table.erase(it);
  return true;
}

}  // namespace appkit

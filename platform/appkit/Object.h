// Object: the ownership model of our headless stand-in of the macOS window toolkit.
//
// Every toolkit object counts its references: made with one (make<T>), retain() adds one,
// release() gives one up and the last release destroys the object. Containers retain what they
// hold and release it when it leaves them; back pointers (superview, delegate, target) are
// plain stores. liveObjectCount() counts the objects that exist, so a test can prove that a
// window torn down left nothing behind.
//
// make<T> stands for "alloc + init": it answers null instead of an object while a failure is
// injected for the class (injectAllocationFailure), so callers can exercise their nil paths.
//
// Nothing here is thread-safe except the live count; the toolkit is used from one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace appkit {

// UTF-16 text, as the toolkit's strings hold it.
using String = std::u16string;
// The name of an action method ("buttonPress:"); empty means none.
using Selector = std::string;

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  Size size() const { return {width, height}; }
};
// The rectangle shrunk by dx on the left and right and dy at both ends (negative: grown).
inline Rect insetRect(const Rect& r, double dx, double dy) {
  return {r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy};
}

class Object {
 public:
  static constexpr const char* kClass = "Object";

  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Object* retain() {
    ++_retainCount;
    return this;
  }
  void release();
  long retainCount() const { return _retainCount; }
  // The name the class is known by for failure injection and by the renderer.
  virtual const char* className() const { return kClass; }
  // A number that identifies the object while it lives (its address).
  std::uint64_t hash() const { return reinterpret_cast<std::uintptr_t>(this); }

 protected:
  Object();
  virtual ~Object();

 private:
  long _retainCount = 1;
};

// Retains `next` (when not null), releases `*slot`'s old object and stores `next`: a retain setter.
template <class T>
void assignRetained(T*& slot, T* next) {
  if (next) next->retain();
  if (slot) slot->release();
  slot = next;
}

// Objects that exist now.
long liveObjectCount();

// ---- Allocation failures, for tests ----

// After `skip` further successful makes of class `className` (exact class name, not a base's),
// the next `fail` makes answer null.
void injectAllocationFailure(const std::string& className, unsigned skip = 0, unsigned fail = 1);
void clearAllocationFailures();
// True when this make of `className` is to fail (counts the call).
bool allocationFails(const char* className);

// A new object of class T with one reference, or null while a failure is injected for T.
template <class T, class... Args>
T* make(Args&&... args) {
  if (allocationFails(T::kClass)) return nullptr;
  return new T(std::forward<Args>(args)...);
}

// The class of a toolkit subclass: declares its name for injection and the renderer.
#define APPKIT_CLASS(Name)                                   \
 public:                                                     \
  static constexpr const char* kClass = #Name;               \
  const char* className() const override { return kClass; } \
                                                             \
 private:

}  // namespace appkit

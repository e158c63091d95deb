// Inside the stand-in host's SDK layer: the objects behind the fmx classes and the state the
// FM_ calls and the control interface share. Nothing outside host/sdk includes this.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fmx/FMWrapper.h"
#include "sdk/HostControl.h"
#include "sdk/HostEngine.h"
#include "sdk/HostValue.h"

namespace ryxhost::detail {

struct TextImpl final : fmx::Text {
  std::u16string units;
  // Set on a Data's text view while the Data holds text: the view reads that text in place
  // instead of a copy of it (a large SQL result would otherwise be copied on every read).
  const std::u16string* shown = nullptr;
  // Set instead while the Data holds its text in UTF-8: the view reads its units block by block
  // as they are asked for, and keeps the text for as long as it shows it.
  std::shared_ptr<const UTF8Text> shownUTF8;
  mutable UTF8Cursor cursor;
  mutable std::u16string widened;  // the whole text in UTF-16, once someone needs it so
  mutable bool isWidened = false;

  const std::u16string& text() const {
    if (shownUTF8) {
      if (!isWidened) {
        widened = utf16FromUTF8(shownUTF8->bytes);
        isWidened = true;
      }
      return widened;
    }
    return shown ? *shown : units;
  }
  std::size_t size() const { return shownUTF8 ? shownUTF8->units : text().size(); }
  // Shows `units` of its own (the view of a text that is not in UTF-8).
  void showOwn() {
    shown = nullptr;
    if (shownUTF8) {  // the widened text belongs to the text in UTF-8 alone
      shownUTF8.reset();
      widened.clear();
      isWidened = false;
    }
  }
  void showUTF8(std::shared_ptr<const UTF8Text> text) {
    showOwn();
    units.clear();
    shownUTF8 = std::move(text);
    cursor = UTF8Cursor{};
  }
};

struct FixPtImpl final : fmx::FixPt {
  double value = 0;
  fmx::int32 precision = 16;
  // The number's exact decimal text when it came from a value that has one (a Data's number):
  // a FixPt handed on to another Data keeps every digit. Empty after an Assign call.
  std::string digits;
};

struct DateTimeImpl final : fmx::DateTime {
  HostDateTime value;
};

struct LocaleImpl final : fmx::Locale {
  LocaleImpl() = default;
  LocaleImpl& operator=(const LocaleImpl&) = delete;
  fmx::int32 kind = fmx::Locale::kType_System;
};

struct QuadCharImpl final : fmx::QuadChar {
  std::array<char, 4> chars{};
};

struct BinaryDataImpl final : fmx::BinaryData {
  BinaryDataImpl() = default;
  BinaryDataImpl& operator=(const BinaryDataImpl&) = delete;
  std::vector<BinaryStream> streams;
};

// A query's answer makes a value for each of its cells, and a value vector with room for its
// values for each row, and lets them all go together: more blocks of one size than the
// allocator keeps at hand. The blocks a thread lets go of wait in its lists for the next ones
// it makes. The lists are reached through a plain pointer, valid for the thread's whole life;
// HostControl.cpp gives their blocks back as the thread ends, after which the thread takes and
// gives blocks straight from the allocator. Under the address sanitizer nothing is kept, so
// that a value used after its deletion is still caught.
struct KeptBlocks {
#if defined(__SANITIZE_ADDRESS__)
  static constexpr std::size_t kCapacity = 0;
#else
  static constexpr std::size_t kCapacity = 512;  // blocks in each list
#endif
  static constexpr std::size_t kSlotBytes = 16 * sizeof(void*);  // a block of `slots`

  struct List {
    std::size_t count = 0;
    void* kept[kCapacity > 0 ? kCapacity : 1];
  };
  List values;   // DataImpl
  List vectors;  // DataVectImpl
  List slots;    // the room of a vector of few values
};
extern constinit thread_local KeptBlocks* tKeptBlocks;
// The thread's lists, made at the first block it lets go of; null once the thread has ended.
KeptBlocks* keptBlocks();

// A block of `size` bytes, from `list` when it holds one.
inline void* takeBlock(KeptBlocks::List KeptBlocks::*list, std::size_t size) {
  if (KeptBlocks* blocks = tKeptBlocks) {
    KeptBlocks::List& kept = blocks->*list;
    if (kept.count > 0) return kept.kept[--kept.count];
  }
  return ::operator new(size);
}
// A block from takeBlock(list, ...) let go of: kept in `list` while it has room.
inline void giveBlock(KeptBlocks::List KeptBlocks::*list, void* block) noexcept {
  if constexpr (KeptBlocks::kCapacity > 0) {
    KeptBlocks* blocks = tKeptBlocks;
    if (!blocks) blocks = keptBlocks();
    if (blocks && block) {
      KeptBlocks::List& kept = blocks->*list;
      if (kept.count < KeptBlocks::kCapacity) {
        kept.kept[kept.count++] = block;
        return;
      }
    }
  }
  ::operator delete(block);
}

// The room of a value vector: room for a few values (a row of an answer, most often) is a kept
// block of `slots`.
template <typename T>
struct SlotAllocator {
  using value_type = T;
  SlotAllocator() = default;
  template <typename U>
  SlotAllocator(const SlotAllocator<U>&) noexcept {}

  static bool fitsSlot(std::size_t n) {
    return KeptBlocks::kCapacity > 0 && n <= KeptBlocks::kSlotBytes / sizeof(T);
  }
  T* allocate(std::size_t n) {
    if (fitsSlot(n)) return static_cast<T*>(takeBlock(&KeptBlocks::slots, KeptBlocks::kSlotBytes));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* room, std::size_t n) noexcept {
    if (fitsSlot(n))
      giveBlock(&KeptBlocks::slots, room);
    else
      std::allocator<T>().deallocate(room, n);
  }
  friend bool operator==(const SlotAllocator&, const SlotAllocator&) { return true; }
};

struct DataImpl final : fmx::Data {
  DataImpl() = default;
  // A large text's memory stays with the thread for the next large result.
  ~DataImpl() {
    keepLargeText(std::move(value.text));
    keepLargeText(std::move(textView.units));
  }
  DataImpl(const DataImpl&) = delete;  // the text view points into this very object
  DataImpl& operator=(const DataImpl&) = delete;

  // Kept by the thread (KeptBlocks).
  static void* operator new(std::size_t size) { return takeBlock(&KeptBlocks::values, size); }
  static void operator delete(void* block) noexcept { giveBlock(&KeptBlocks::values, block); }

  // The value; while `utf8` is set, a text value whose `text` is empty and held there instead.
  mutable HostValue value;
  // The text of a text value as the host's database gave it (ExecuteFileSQLTextResult), and as
  // FM_Data_SetAsText hands it on from such a value: a large result passes to the plug-in and
  // back to the host without being widened and narrowed whole. settled() widens it for every
  // other use.
  mutable std::shared_ptr<const UTF8Text> utf8;
  // How often the value was written and by which call last (its WriteRecord); the call's name
  // is one of the FM_ calls' own literals.
  int writes = 0;
  const char* lastWrite = "";
  // The views handed out by the Get calls, refreshed by each call.
  mutable TextImpl textView;
  mutable FixPtImpl numberView;
  mutable DateTimeImpl dateTimeView;
  mutable LocaleImpl localeView;
  mutable BinaryDataImpl binaryView;

  void store(HostValue newValue, const char* callName) {
    // A text view handed out earlier keeps showing the text it was given (a text in UTF-8 it
    // holds itself).
    if (textView.shown) {
      textView.units = std::move(value.text);
      textView.shown = nullptr;
    }
    value = std::move(newValue);
    utf8.reset();
    ++writes;
    lastWrite = callName;
  }
  // A text in UTF-8 stored as the value (see `utf8`).
  void storeUTF8(std::shared_ptr<const UTF8Text> text, fmx::int32 locale, const char* callName) {
    const bool empty = text->units == 0;
    store(HostValue::fromText(std::u16string(), locale), callName);
    value.empty = empty;
    utf8 = std::move(text);
  }
  // The value with its text in UTF-16.
  const HostValue& settled() const {
    if (utf8) {
      value.text = utf16FromUTF8(utf8->bytes);
      utf8.reset();
    }
    return value;
  }
  HostValue& settled() {
    static_cast<const DataImpl&>(*this).settled();
    return value;
  }
  WriteRecord writeRecord() const { return WriteRecord{writes, lastWrite}; }
};

struct DataVectImpl final : fmx::DataVect {
  // Kept by the thread (KeptBlocks).
  static void* operator new(std::size_t size) { return takeBlock(&KeptBlocks::vectors, size); }
  static void operator delete(void* block) noexcept { giveBlock(&KeptBlocks::vectors, block); }

  std::vector<std::unique_ptr<DataImpl>, SlotAllocator<std::unique_ptr<DataImpl>>> values;
};

struct RowVectImpl final : fmx::RowVect {
  std::vector<std::unique_ptr<DataVectImpl>> rows;
};

struct ExprEnvImpl final : fmx::ExprEnv {
  fmx::ptrtype sessionId = 0;
};

inline TextImpl& impl(fmx::Text& o) { return static_cast<TextImpl&>(o); }
inline const TextImpl& impl(const fmx::Text& o) { return static_cast<const TextImpl&>(o); }
inline FixPtImpl& impl(fmx::FixPt& o) { return static_cast<FixPtImpl&>(o); }
inline const FixPtImpl& impl(const fmx::FixPt& o) { return static_cast<const FixPtImpl&>(o); }
inline DateTimeImpl& impl(fmx::DateTime& o) { return static_cast<DateTimeImpl&>(o); }
inline const DateTimeImpl& impl(const fmx::DateTime& o) {
  return static_cast<const DateTimeImpl&>(o);
}
inline LocaleImpl& impl(fmx::Locale& o) { return static_cast<LocaleImpl&>(o); }
inline const LocaleImpl& impl(const fmx::Locale& o) { return static_cast<const LocaleImpl&>(o); }
inline const QuadCharImpl& impl(const fmx::QuadChar& o) {
  return static_cast<const QuadCharImpl&>(o);
}
inline BinaryDataImpl& impl(fmx::BinaryData& o) { return static_cast<BinaryDataImpl&>(o); }
inline const BinaryDataImpl& impl(const fmx::BinaryData& o) {
  return static_cast<const BinaryDataImpl&>(o);
}
inline DataImpl& impl(fmx::Data& o) { return static_cast<DataImpl&>(o); }
inline const DataImpl& impl(const fmx::Data& o) { return static_cast<const DataImpl&>(o); }
inline DataVectImpl& impl(fmx::DataVect& o) { return static_cast<DataVectImpl&>(o); }
inline const DataVectImpl& impl(const fmx::DataVect& o) {
  return static_cast<const DataVectImpl&>(o);
}
inline RowVectImpl& impl(fmx::RowVect& o) { return static_cast<RowVectImpl&>(o); }
inline const RowVectImpl& impl(const fmx::RowVect& o) { return static_cast<const RowVectImpl&>(o); }
inline ExprEnvImpl& impl(fmx::ExprEnv& o) { return static_cast<ExprEnvImpl&>(o); }
inline const ExprEnvImpl& impl(const fmx::ExprEnv& o) { return static_cast<const ExprEnvImpl&>(o); }

// Making and deleting the host objects that stand on their own (the views inside a value are
// not counted).
extern std::atomic<long> gLiveObjects;
template <typename T>
T* make() {
  T* object = new T();
  gLiveObjects.fetch_add(1, std::memory_order_relaxed);
  return object;
}
template <typename T>
void destroy(T* object) noexcept {
  if (!object) return;
  delete object;
  gLiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

// Value vectors made from values, and back.
void fillDataVect(DataVectImpl& vect, const std::vector<HostValue>& values);
std::vector<HostValue> valuesOfVect(const DataVectImpl& vect);
void fillRowVect(RowVectImpl& rows, const std::vector<std::vector<HostValue>>& values);
// Rows added after those `rows` holds, taking the values over instead of copying them (an
// answer's rows, used once).
void appendRows(RowVectImpl& rows, std::vector<std::vector<HostValue>>&& values);

// Adds rows to a RowVect one value at a time, each made in its place.
class RowVectFiller final : public SQLRowSink {
 public:
  explicit RowVectFiller(RowVectImpl& rows) : rows_(rows) {}
  void addRow(std::size_t columns) override;
  HostValue& addValue() override;

 private:
  RowVectImpl& rows_;
  DataVectImpl* row_ = nullptr;
};

// Each FM_ call counts on its thread's counter (null before the thread's first call and after
// its end) and, while failures are planned, is looked for among them (HostControl.h). The
// plain case, a counter at hand and no plan, is made inline in every call.
struct CallCounter {
  std::atomic<std::uint64_t> calls{0};
};
extern constinit thread_local CallCounter* tCallCounter;
extern std::atomic<bool> gPlansWaiting;
// countCall() on a thread that has no counter (yet, or any more).
void countCallWithoutCounter();
// Whether a planned failure hits this call, `code` receiving the fault; counts it for the plans.
bool plannedFailureHits(const char* callName, fmx::int32* code);

inline void countCall() {
  if (CallCounter* counter = tCallCounter) {
    // Only this thread writes its counter: a plain increment, seen whole by the reader.
    counter->calls.store(counter->calls.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
  } else {
    countCallWithoutCounter();
  }
}

// Counts one FM_ call and tells whether a planned failure hits it; `code` receives the fault.
inline bool plannedFailure(const char* callName, fmx::int32* code) {
  countCall();
  return gPlansWaiting.load(std::memory_order_acquire) && plannedFailureHits(callName, code);
}

// callFunction, with a text result the plug-in handed on in UTF-8 left so in `utf8Result` (when
// not null; the result's own text is then empty) instead of widened.
FunctionCall callFunctionKeepingUTF8(const fmx::ExprEnv& environment, std::u16string_view name,
                                     const std::vector<HostValue>& parameters,
                                     std::shared_ptr<const UTF8Text>* utf8Result,
                                     const HostValue& initialResult = HostValue::invalid());

// The host's registration table.
fmx::errcode registerFunction(RegistrationCall::Kind kind, const fmx::QuadChar& pluginId,
                              fmx::int16 functionId, const fmx::Text& name,
                              const fmx::Text& prototype, const fmx::Text* description,
                              fmx::int16 minArgs, fmx::int16 maxArgs, fmx::uint32 flags,
                              fmx::ExternalFunction callback);
fmx::errcode unregisterFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId);

}  // namespace ryxhost::detail

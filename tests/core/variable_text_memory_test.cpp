// The name=value reader's memory stays linear in the size of what it reads, also for values
// of deeply nested braces: every allocation of this program is counted, so the peak is a
// figure of the code, not of the machine's timing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/variables/RyxVariable.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Each block carries its size in front, so that the release knows what it gives back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAllocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = liveBytes.fetch_add(size) + size;
  std::size_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void countedRelease(void* pointer) noexcept {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  liveBytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

// The peak of live bytes while `work` runs, above what was live when it began.
template <typename Work>
std::size_t peakDuring(Work work) {
  const std::size_t before = liveBytes.load();
  peakBytes.store(before);
  work();
  return peakBytes.load() - before;
}

constexpr std::size_t kMegabyte = 1024 * 1024;

}  // namespace

void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAllocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAllocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* pointer) noexcept { countedRelease(pointer); }
void operator delete[](void* pointer) noexcept { countedRelease(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { countedRelease(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { countedRelease(pointer); }

namespace {

struct Shape {
  const char* what;
  std::string text;  // about 4 MB
  bool parses;
};

// Braces nested as deep as the reader allows, around a long value.
std::string nestedAroundLongValue(int depth, std::size_t valueBytes) {
  std::string text = "a=";
  for (int i = 0; i < depth; ++i) text += "{b=";
  text += "\"" + std::string(valueBytes, 'x') + "\"";
  for (int i = 0; i < depth; ++i) text += "}";
  return text;
}

TEST(VariableTextMemory, NestedBracesReadInMemoryLinearInTheirSize) {
  const Shape shapes[] = {
      {"only opening and closing braces",
       "a=" + std::string(2 * kMegabyte, '{') + std::string(2 * kMegabyte, '}'), false},
      {"99 levels around a long string", nestedAroundLongValue(99, 4 * kMegabyte), true},
      {"unnamed arrays in arrays", std::string(kMegabyte, '{') + "x=1" + std::string(kMegabyte, '}'),
       false},
      {"unclosed braces", "a=" + std::string(4 * kMegabyte, '{'), false},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    ucstringlist lines{ucstringFromUTF8String(shape.text)};
    std::string error;
    const std::size_t peak = peakDuring([&] {
      RyxVariableArray parsed;
      error = ucstringToUTF8String(parsed.parseVariables(lines, true, false, true));
    });
    EXPECT_EQ(error.empty(), shape.parses) << error.substr(0, 200);
    // The text itself is 2 bytes a character; a handful of copies of it is linear.
    EXPECT_LT(peak, 100 * kMegabyte) << "peak " << peak / kMegabyte << " MB";
    std::printf("%s: %zu MB of text, peak %zu MB\n", shape.what, shape.text.size() / kMegabyte,
                peak / kMegabyte);
  }
}

TEST(VariableTextMemory, NestedValuesStillReadAsBefore) {
  RyxVariableArray parsed;
  ucstringlist lines{ucstringFromUTF8String(nestedAroundLongValue(3, 5))};
  ASSERT_EQ(ucstringToUTF8String(parsed.parseVariables(lines, true, false, true)), "");
  ASSERT_EQ(parsed.variableArray().size(), 1u);
  const RyxVariable* level = &parsed.variableArray().front();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(level->type(), RyxVariableTypeArray);
    ASSERT_EQ(level->arrayValue().variableArray().size(), 1u);
    level = &level->arrayValue().variableArray().front();
    EXPECT_EQ(ucstringToUTF8String(level->name()), "b");
  }
  EXPECT_EQ(ucstringToUTF8String(level->variableAsString()), "xxxxx");
}

}  // namespace

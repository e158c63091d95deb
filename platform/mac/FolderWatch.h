// FolderWatch: the kernel's word on whether anything in a few folders changed.
//
// On macOS this is a kqueue with a vnode filter on each folder (entries written, attributes,
// deletion, renaming); here it sits on inotify. A watch is armed on absolute paths as the file
// system calls see them (FileSystem.h: below the test root when one is set), and answers
// without blocking whether anything happened to a watched folder or to an item in it since it
// was last asked. Asking costs one read of the kernel's queue, no file-system call, and the
// kernel is asked at most once in kFolderWatchAskInterval (by a coarse monotonic clock, which
// costs nanoseconds where the read costs a microsecond): a caller that asks on every function
// call learns of a change within a few milliseconds, the clock's tick included.
//
// Usage:
//   FolderWatch* watch = FolderWatchCreate();
//   if (watch && FolderWatchAdd(watch, "/Users/me/Library/Preferences/Ryx")) { ... }
//   if (FolderWatchChanged(watch)) { /* look at the disk again, re-arm */ }
//   FolderWatchDispose(watch);
#pragma once

#include <cstdint>
#include <string>

struct FolderWatch;

// Nanoseconds between two questions to the kernel.
inline constexpr std::uint64_t kFolderWatchAskInterval = 2'000'000;

// A watch with nothing in it yet; null when the system cannot watch (then look every time).
FolderWatch* FolderWatchCreate();
// Adds a folder: changes of its entries, of their contents and attributes, and its own
// deletion or renaming count. False when it cannot be watched (it does not exist, say).
bool FolderWatchAdd(FolderWatch* watch, const std::string& path);
// Stops counting what happens to the folders added so far; the watch can be filled anew.
// Cheaper than a new watch: giving a watch back to the kernel can take it milliseconds.
void FolderWatchClear(FolderWatch* watch);
// True when the kernel, asked now, tells of anything counted since it was last asked, or when
// the watch can no longer tell (its queue overflowed or failed): a caller then looks for
// itself. Within kFolderWatchAskInterval of the last question the kernel is not asked and the
// answer is false; what happened meanwhile is told by the next question.
bool FolderWatchChanged(FolderWatch* watch);
void FolderWatchDispose(FolderWatch* watch);

// Stand-in control: while set, FolderWatchCreate answers null, as on a system that cannot
// watch, so the plain road can be tested.
void setFolderWatchUnavailableForTesting(bool unavailable);
// Stand-in control: the clock that spaces the questions, in nanoseconds; null restores the
// system's coarse monotonic clock.
void setFolderWatchClockForTesting(std::uint64_t (*clock)());

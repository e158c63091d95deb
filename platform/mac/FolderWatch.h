// FolderWatch: the kernel's word on whether anything in a few folders changed.
//
// On macOS this is a kqueue with a vnode filter on each folder (entries written, attributes,
// deletion, renaming); here it sits on inotify. A watch is armed on absolute paths as the file
// system calls see them (FileSystem.h: below the test root when one is set), and answers
// without blocking whether anything happened to a watched folder or to an item in it since it
// was last asked. Asking costs one read of the kernel's queue, no file-system call.
//
// Usage:
//   FolderWatch* watch = FolderWatchCreate();
//   if (watch && FolderWatchAdd(watch, "/Users/me/Library/Preferences/Ryx")) { ... }
//   if (FolderWatchChanged(watch)) { /* look at the disk again, re-arm */ }
//   FolderWatchDispose(watch);
#pragma once

#include <string>

struct FolderWatch;

// A watch with nothing in it yet; null when the system cannot watch (then look every time).
FolderWatch* FolderWatchCreate();
// Adds a folder: changes of its entries, of their contents and attributes, and its own
// deletion or renaming count. False when it cannot be watched (it does not exist, say).
bool FolderWatchAdd(FolderWatch* watch, const std::string& path);
// Stops counting what happens to the folders added so far; the watch can be filled anew.
// Cheaper than a new watch: giving a watch back to the kernel can take it milliseconds.
void FolderWatchClear(FolderWatch* watch);
// True when anything counted happened since the last call, or when the watch can no longer
// tell (its queue overflowed or failed): a caller then looks for itself.
bool FolderWatchChanged(FolderWatch* watch);
void FolderWatchDispose(FolderWatch* watch);

// Stand-in control: while set, FolderWatchCreate answers null, as on a system that cannot
// watch, so the plain road can be tested.
void setFolderWatchUnavailableForTesting(bool unavailable);

// FileReplace: the two POSIX calls through which a file is replaced as a whole.
//
// A file that must never be seen half-written is written under a temporary name beside it,
// put on the disk, and then renamed over the old one: rename(2) replaces the old file in one
// step, so a reader (or a crash) finds either the old content or the whole new one. On macOS
// the bytes reach the disk with fcntl(F_FULLFSYNC) (fsync elsewhere), and a folder is synced
// so that the rename itself survives a crash.
//
// Paths are absolute POSIX paths in UTF-8 of the file system of FileSystem.h, taken below its
// root like every other call there. The calls answer File Manager result codes.
//
// Either call can be made to fail on purpose (injectFileReplaceFailureForTesting).
#pragma once

#include <cstdint>
#include <string>

#include "mac/FileSystem.h"

// Puts the bytes of the file or folder at `path` on the disk. paramErr for a null or relative
// path.
OSErr syncItemToDisk(const char* path);

// Renames the item at `from` to `to`, replacing a file already at `to` in one step. paramErr
// for a null or relative path and when `to` is a folder.
OSErr renameItemReplacing(const char* from, const char* to);

// What is at a path, symbolic links followed.
enum class ItemKind { Missing, RegularFile, Folder, Other };
// noErr with the kind (Missing when nothing is there); an error when the path cannot be
// looked at. paramErr for a null or relative path.
OSErr itemKind(const char* path, ItemKind* kind);

// The path that the symbolic links at `path` lead to, link after link, each relative link
// read against the folder that holds it; `path` itself when it is no link. Only the last item
// is followed: the folders on the way are the file system's to resolve.
OSErr resolveSymbolicLinks(const char* path, std::string* resolved);

// Gives the file at `to` the permission bits of the file at `from`, and its owner and group
// where the process may give them away (a process that may not keeps its own).
OSErr copyModeAndOwner(const char* from, const char* to);

// Makes `link` a second name of the file at `existing`; dupFNErr when `link` exists.
OSErr linkItem(const char* existing, const char* link);

// Makes `copy` a new file holding the bytes of the plain file at `existing`, with the
// permission bits `mode` (less the umask), where a second name cannot be had: made as
// createItemWithContent (SharedFile.h) makes a file, so never over an item already there
// (dupFNErr) and never left half-written. paramErr for a null or relative path and when
// `existing` is no plain file.
OSErr copyItemExclusively(const char* existing, const char* copy, std::uint16_t mode);

// ---- Stand-in controls, for tests ----

// Copy: the reading of the file that copyItemExclusively copies.
enum class FileReplaceCall { Sync, Rename, Mode, Link, Copy };

// After `skipCalls` further calls of `call` that run normally, the next `failCalls` calls fail
// as if the operating system had answered `error` (an errno value), changing nothing.
void injectFileReplaceFailureForTesting(FileReplaceCall call, int error, unsigned skipCalls = 0,
                                        unsigned failCalls = 1);
void clearFileReplaceFailuresForTesting();

// SharedFile: the POSIX calls through which several processes of one user share a file: an
// advisory lock that one process holds at a time, and appending that never cuts into what
// another process appends at the same moment.
//
// The lock is flock(2) on a file of its own: the kernel gives it back when its holder closes
// it or ends in any way, a crash or a kill included, so a process that dies holding it never
// blocks the others. Appending opens the file in append mode and writes the bytes with one
// write(2), so each piece lands whole at the file's end. Both exist on macOS as they are used
// here.
//
// Paths are absolute POSIX paths in UTF-8 of the file system of FileSystem.h, taken below its
// root like every other call there. The calls answer File Manager result codes.
//
// Appending reaches only a plain file of this user's that has no other name, so that bytes
// meant for it never reach a file that someone else can read or that has a name elsewhere.
//
// Any call can be made to fail on purpose (injectSharedFileFailureForTesting).
#pragma once

#include <cstdint>
#include <string>

#include "mac/FileSystem.h"

// Takes the lock of the file at `path` without waiting, making the file (empty, for its owner
// alone, so that no other user can open it to hold the lock) when it is missing: noErr and a
// handle for unlockItem; fBsyErr while another handle holds it (in this process or another).
// paramErr for a null or relative path or a null handle, and for an item that is no plain file
// (a symbolic link at the name is refused, never followed; a pipe is not waited on).
OSErr tryLockItem(const char* path, int* handle);
// tryLockItem for the file `name` in the folder open as `folder` (FileReplace.h's
// openFolder): the file is made and locked in that folder, whatever is put at its path
// meanwhile. paramErr for a negative folder or an empty name.
OSErr tryLockItemAt(int folder, const char* name, int* handle);
// Gives the lock back and closes its handle. A negative handle is ignored.
void unlockItem(int handle);

// Appends `bytes` to the file at `path` in one write in append mode. fnfErr when nothing is
// there; paramErr for a null or relative path, and for an item that is no plain file of this
// user's with this name alone: a symbolic link at the name is refused, never followed, as are
// a folder, a pipe, another user's file and a file with a second name (a hard link), judged on
// the file as it is opened. A file that createItemWithContent is giving its name at that moment
// still has its passing name; it counts as having one.
OSErr appendToItem(const char* path, const std::string& bytes);

// Makes the file at `path` holding `bytes`, so that no other process ever sees it without
// them: written beside it under a passing name ("." + its name + "." + the process id + "." + a
// count + ".new"), then given its own name in one step (a hard
// link). Where the file system has no hard links (link(2) answers EPERM, ENOTSUP, EXDEV or
// EMLINK), the file is made in place instead, only when nothing is there, and the bytes are
// written in one write at once: another process may then see it empty for that moment.
// dupFNErr when an item of that name is there already (it is left as it is); paramErr for a
// null or relative path. The file is made with the permission bits `mode`, less the umask.
OSErr createItemWithContent(const char* path, const std::string& bytes,
                            std::uint16_t mode = 0666);
// createItemWithContent for the file `name` in the folder open as `folder`.
OSErr createItemWithContentAt(int folder, const char* name, const std::string& bytes,
                              std::uint16_t mode = 0666);

// ---- Stand-in controls, for tests ----

// Link: the hard link that createItemWithContent makes; Write: each write of its bytes (under
// the passing name, then in place).
enum class SharedFileCall { Lock, Append, Create, Link, Write };

// After `skipCalls` further calls of `call` that run normally, the next `failCalls` calls fail
// as if the operating system had answered `error` (an errno value), changing nothing.
void injectSharedFileFailureForTesting(SharedFileCall call, int error, unsigned skipCalls = 0,
                                       unsigned failCalls = 1);
void clearSharedFileFailuresForTesting();

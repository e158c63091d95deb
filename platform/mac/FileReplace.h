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
#include <sys/stat.h>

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

// ---- Items by descriptor ----
//
// A folder opened once is then named by its descriptor, and the items in it are reached
// relative to it (openat(2) and the like): what is done there stays in that folder, whatever is
// renamed or put in the place of it or of the folders above it meanwhile. The descriptors are
// POSIX descriptors: fstat(2) judges what they name and close(2) gives them back. Names are
// single items of a folder, never paths. Every call that opens sets close-on-exec.

// Opens the folder at the absolute `path`, the symbolic links on the way followed. paramErr
// for a null or relative path; dirNFErr when it is no folder.
OSErr openFolder(const char* path, int* fd);
// Opens the folder `name` of the folder open as `folder`. A symbolic link at the name is
// refused (paramErr), never followed; dirNFErr for an item that is no folder.
OSErr openFolderAt(int folder, const char* name, int* fd);
// The absolute path of the folder open as `fd` as the system resolves it, with no symbolic
// link on it (fcntl F_GETPATH on macOS).
OSErr folderPathOf(int fd, std::string* path);
// Makes the folder `name` in `folder` with the permission bits `mode` (less the umask);
// dupFNErr when anything is at the name, a symbolic link included.
OSErr makeFolderAt(int folder, const char* name, std::uint16_t mode);
// The status of the item `name` of `folder`; a symbolic link's own, not its target's. fnfErr
// when nothing is there.
OSErr itemStatusAt(int folder, const char* name, struct stat* info);
// What the symbolic link `name` of `folder` names: an absolute path of the file system, or a
// path relative to the folder. paramErr when it is no link.
OSErr readLinkAt(int folder, const char* name, std::string* target);
// Opens the file `name` of `folder` with the open(2) `flags` and, for a file made, the
// permission bits `mode` (less the umask). A symbolic link at the name is refused (paramErr),
// never followed; the call never waits for a writer of a pipe or for a device.
OSErr openFileAt(int folder, const char* name, int flags, std::uint16_t mode, int* fd);
// The bytes of the file open as `fd`, from its position to its end.
OSErr readFileContent(int fd, std::string* bytes);
// Writes all of `bytes` at the position of the file open as `fd`, in pieces of at most 16 KiB.
OSErr writeFileContent(int fd, const std::string& bytes);
// syncItemToDisk for the file or folder open as `fd`.
OSErr syncDescriptorToDisk(int fd);
// renameItemReplacing for two names of `folder`. paramErr when `to` is a folder.
OSErr renameItemAt(int folder, const char* from, const char* to);
// Removes the file `name` of `folder` (a link itself, not what it names).
OSErr removeItemAt(int folder, const char* name);
// copyModeAndOwner from the status `from` (as fstat gave it) to the file open as `fd`.
OSErr copyModeAndOwnerTo(const struct stat& from, int fd);
// linkItem for the file `existing` of `existingFolder` and the new name `link` of
// `linkFolder`.
OSErr linkItemAt(int existingFolder, const char* existing, int linkFolder, const char* link);
// copyItemExclusively from the plain file open as `existing` to the new name `copy` of
// `folder`, made as createItemWithContentAt makes a file.
OSErr copyItemExclusivelyAt(int existing, int folder, const char* copy, std::uint16_t mode);

// ---- Stand-in controls, for tests ----

// Copy: the reading of the file that copyItemExclusively copies. Create and Open: openFileAt
// with and without O_CREAT. Read and Write: each read and write of readFileContent and
// writeFileContent.
enum class FileReplaceCall { Sync, Rename, Mode, Link, Copy, Create, Open, Read, Write };

// After `skipCalls` further calls of `call` that run normally, the next `failCalls` calls fail
// as if the operating system had answered `error` (an errno value), changing nothing.
void injectFileReplaceFailureForTesting(FileReplaceCall call, int error, unsigned skipCalls = 0,
                                        unsigned failCalls = 1);
void clearFileReplaceFailuresForTesting();

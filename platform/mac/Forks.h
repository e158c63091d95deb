// Forks: the File Manager's fork calls, through which file streams read and write a file.
//
// A file has a data fork (its ordinary contents, named by the empty name) and may have
// further named forks, the resource fork among them. An open fork has a size and a mark of
// its own; reads and writes take place at the mark and move it on.
//
// Here the data fork is the POSIX file itself. A named fork lives beside the file, in the
// hidden folder ".<file name>.forks" of the file's folder; like on macOS it must be made
// with FSCreateFork before it can be opened.
//
// Any call can be made to fail on purpose (injectForkFailureForTesting), so that every error
// path of the streams can be reached.
#pragma once

#include <cstdint>

#include "mac/CFBase.h"
#include "mac/FileSystem.h"

using FSIORefNum = int;
using ByteCount = unsigned long;
using UniCharCount = unsigned long;

struct HFSUniStr255 {
  std::uint16_t length;
  UniChar unicode[255];
};

// Result codes of the fork calls beyond the File Manager's common ones.
inline constexpr OSErr eofErr = -39;    // a read or position past the end of the fork
inline constexpr OSErr posErr = -40;    // a position before the start of the fork
inline constexpr OSErr rfNumErr = -51;  // not an open fork
inline constexpr OSErr errFSBadForkName = -1402;
inline constexpr OSErr errFSForkNotFound = -1409;
inline constexpr OSErr errFSForkExists = -1421;

// Permissions of FSOpenFork.
enum : std::int8_t {
  fsRdPerm = 1,
  fsWrPerm = 2,
  fsRdWrPerm = 3,
};

// Position modes of the fork calls.
enum : std::uint16_t {
  fsAtMark = 0,
  fsFromStart = 1,
  fsFromLEOF = 2,
  fsFromMark = 3,
};

// The names of the data fork (empty) and of the resource fork.
OSErr FSGetDataForkName(HFSUniStr255* dataForkName);
OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName);

// Makes the named fork `forkName` of the file `ref`, empty; errFSForkExists when it exists.
OSErr FSCreateFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName);

// Opens a fork of the file `ref` with the mark at 0; opening changes nothing in the fork.
// errFSForkNotFound for a named fork that was never made.
OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
                 std::int8_t permissions, FSIORefNum* forkRefNum);
OSErr FSGetForkSize(FSIORefNum forkRefNum, std::int64_t* forkSize);
// Sets the size to `offset` counted as `positionMode` says; a mark past the new end moves to
// it.
OSErr FSSetForkSize(FSIORefNum forkRefNum, std::uint16_t positionMode, std::int64_t offset);
OSErr FSGetForkPosition(FSIORefNum forkRefNum, std::int64_t* position);
// posErr before the start, eofErr past the end.
OSErr FSSetForkPosition(FSIORefNum forkRefNum, std::uint16_t positionMode, std::int64_t offset);
// Reads up to `requestCount` bytes at the position; eofErr when fewer were there.
OSErr FSReadFork(FSIORefNum forkRefNum, std::uint16_t positionMode, std::int64_t positionOffset,
                 ByteCount requestCount, void* buffer, ByteCount* actualCount);
// Writes `requestCount` bytes at the position, extending the fork as needed.
OSErr FSWriteFork(FSIORefNum forkRefNum, std::uint16_t positionMode, std::int64_t positionOffset,
                  ByteCount requestCount, const void* buffer, ByteCount* actualCount);
OSErr FSCloseFork(FSIORefNum forkRefNum);

// ---- Stand-in controls, for tests ----

enum class ForkCall { OpenFork, GetForkSize, SetForkSize, GetForkPosition, SetForkPosition,
                      ReadFork, WriteFork, CloseFork };

// After `skipCalls` further calls of `call` that run normally, the next `failCalls` calls
// fail as if the operating system had answered `error` (an errno value), changing nothing.
void injectForkFailureForTesting(ForkCall call, int error, unsigned skipCalls = 0,
                                 unsigned failCalls = 1);
void clearForkFailuresForTesting();
// The number of forks open now.
int openForkCountForTesting();

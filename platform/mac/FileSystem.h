// FileSystem: the macOS file-system services that the file references call.
//
// On macOS these are the File Manager's native references (FSRef), its folder lookup, volume
// enumeration, catalog reads, creation and deletion calls and folder iterators. Here they sit
// on POSIX: a native reference holds the absolute path of an existing item, the mounted
// volumes come from a table, and every path is taken below a root folder (the real "/" unless
// a test has set one), so a test can lay out a whole machine - boot volume, /Volumes, a home
// folder under /Users - inside a temporary folder.
//
// Paths are absolute POSIX paths in UTF-8 and item names are POSIX names in UTF-8 (':' is an
// ordinary character; '/' never occurs in a name). The calls answer File Manager result
// codes; operating-system errors (errno) are mapped onto them by fileSystemErrorFromErrno.
//
// Any call can be made to fail on purpose (injectFileSystemFailureForTesting), so that every
// error path of the callers can be reached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DateTimeServices.h"
#include "SystemInfo.h"

using Boolean = unsigned char;
using ItemCount = unsigned long;

// File Manager result codes.
enum : OSErr {
  noErr = 0,
  dirFulErr = -33,
  dskFulErr = -34,
  nsvErr = -35,  // no such volume: also the end of the volume enumeration
  ioErr = -36,
  tmfoErr = -42,
  fnfErr = -43,
  wPrErr = -44,
  fLckdErr = -45,
  vLckdErr = -46,
  fBsyErr = -47,
  dupFNErr = -48,
  paramErr = -50,
  volOffLinErr = -53,
  permErr = -54,
  nsDrvErr = -56,
  wrPermErr = -61,
  memFullErr = -108,
  dirNFErr = -120,
  volGoneErr = -124,
  errFSNoMoreItems = -1417,  // the folder iterator has no more items
};

// The File Manager's code for an errno value: 0 stays 0, unknown values give ioErr.
OSErr fileSystemErrorFromErrno(int error);

// ---- Native references ----

// A native reference to an existing file or folder: its absolute path, without "." or ".."
// pieces and without a trailing '/' (the root is "/").
struct FSRef {
  std::string path;
};

// Makes a reference to the item at `path` (absolute, UTF-8) and tells whether it is a folder.
// fnfErr when the item does not exist, dirNFErr when a folder on the way is a file, paramErr
// for a null or relative path. `isDirectory` may be null.
OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory);

// The absolute POSIX path of `ref` ("/" for the root of the boot volume); paramErr for a null
// or empty reference.
OSErr FSRefMakePath(const FSRef* ref, std::string* path);

// ---- Standard folders ----

// Domains of the folder lookup.
enum : short {
  kOnAppropriateDisk = -32767,
  kSystemDomain = -32766,
  kUserDomain = -32763,
};

// Folder types of the folder lookup.
enum : OSType {
  kSystemFolderType = fourCharCode("macs"),
  kDesktopFolderType = fourCharCode("desk"),
  kSystemDesktopFolderType = fourCharCode("sdsk"),
  kTrashFolderType = fourCharCode("trsh"),
  kStartupFolderType = fourCharCode("strt"),
  kPreferencesFolderType = fourCharCode("pref"),
  kApplicationSupportFolderType = fourCharCode("asup"),
  kTemporaryFolderType = fourCharCode("temp"),
  kApplicationsFolderType = fourCharCode("apps"),
  kDocumentsFolderType = fourCharCode("docs"),
  kChewableItemsFolderType = fourCharCode("flnt"),
  kCurrentUserFolderType = fourCharCode("cusr"),
};

// The reference of a standard folder; with `createFolder` a missing folder is made, together
// with its missing parents, for its owner alone (0700) as the system makes a user's standard
// folders; one that is there keeps its permissions. Each type has one place, whatever the
// domain:
//   home folder        $HOME (the user's entry in the password database when unset)
//   desktop            ~/Desktop (also the system desktop folder)
//   documents          ~/Documents
//   preferences        ~/Library/Preferences
//   application support ~/Library/Application Support
//   trash              ~/.Trash
//   temporary items    /tmp/TemporaryItems
//   chewable items     /tmp/Cleanup At Startup
//   system folder      /System/Library/CoreServices
//   applications       /Applications
//   startup items      /Library/StartupItems
// The last three belong to the system: they are found when they exist, never made. An
// unknown type gives fnfErr.
OSErr FSFindFolder(short domain, OSType folderType, Boolean createFolder, FSRef* foundRef);

// ---- Volumes ----

// Volume flag: the default volume.
inline constexpr std::uint16_t kFSVolFlagDefaultVolumeMask = 0x0020;

// The volume of `volumeIndex` (from 1) in mount order: its name, flags and root folder.
// nsvErr past the last volume. Any output may be null.
OSErr FSGetVolumeInfo(ItemCount volumeIndex, std::string* volumeName, std::uint16_t* flags,
                      FSRef* rootDirectory);

// ---- Catalog information ----

// The parent folder id of a volume's root folder.
inline constexpr std::uint32_t fsRtParID = 1;
// The folder id of a volume's root folder.
inline constexpr std::uint32_t fsRtDirID = 2;

// An item's owner and group and its POSIX mode (the type bits and the permission bits, as
// stat(2) gives them).
struct FSPermissionInfo {
  std::uint32_t userID = 0;
  std::uint32_t groupID = 0;
  std::uint16_t mode = 0;
};

struct FSCatalogInfo {
  std::uint32_t parentDirID = 0;
  UTCDateTime contentModDate{};
  FSPermissionInfo permissions;
};

// Which fields of an FSCatalogInfo a call hands over.
using FSCatalogInfoBitmap = std::uint32_t;
inline constexpr FSCatalogInfoBitmap kFSCatInfoNone = 0;
inline constexpr FSCatalogInfoBitmap kFSCatInfoPermissions = 0x00000400;

// The item's catalog information, its name (a volume's name for its root folder) and its
// parent folder (left empty for a volume's root folder). Any output may be null.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfo* info, std::string* name,
                       FSRef* parentRef);

// ---- Creating and deleting ----

// Makes an empty file, or a folder, named `name` inside the folder `parentRef`. dupFNErr when
// an item of that name exists; paramErr for an empty name, one holding '/' or one longer than
// 255 UTF-16 units.
//
// With kFSCatInfoPermissions in `whichInfo`, the item is made with the permission bits of
// catalogInfo->permissions.mode (its owner and group are the process's, as for every new
// item); without it, with 0666 for a file and 0777 for a folder. Either way the bits go to the
// call that makes the item, so the process's umask takes its bits away and the item is never
// more open than asked, not even for a moment. Only the permissions can be handed over here:
// paramErr for any other field, or for kFSCatInfoPermissions without a catalogInfo.
OSErr FSCreateFileUnicode(const FSRef* parentRef, const std::string& name,
                          FSCatalogInfoBitmap whichInfo = kFSCatInfoNone,
                          const FSCatalogInfo* catalogInfo = nullptr);
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, const std::string& name,
                               FSCatalogInfoBitmap whichInfo = kFSCatInfoNone,
                               const FSCatalogInfo* catalogInfo = nullptr);

// Deletes a file or an empty folder; fBsyErr for a folder that is not empty.
OSErr FSDeleteObject(const FSRef* ref);

// ---- Folder iteration ----

struct FSIteratorStandIn;
using FSIterator = FSIteratorStandIn*;
using FSIteratorFlags = std::uint32_t;
inline constexpr FSIteratorFlags kFSIterateFlat = 0;

// Opens an iterator over the items directly inside the folder `container`; only flat
// iteration exists.
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags flags, FSIterator* iterator);
// Reads the names of up to `maximumObjects` further items into names[0 ...]; `*actualObjects`
// tells how many. noErr, or errFSNoMoreItems when the folder has been read to its end (the
// names of this read are valid then too). "." and ".." are not items.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects,
                           ItemCount* actualObjects, std::string* names);
// A null iterator is ignored.
OSErr FSCloseIterator(FSIterator iterator);

// ---- Stand-in controls, for tests ----

// A mounted volume: its name, the absolute path of its root folder ("/" for the boot volume)
// and its flags.
struct FileSystemVolume {
  std::string name;
  std::string mountPath;
  std::uint16_t flags = 0;
};

// Every path is taken below `folder` (an absolute path on this machine); empty: the real
// root again.
void setFileSystemRootForTesting(const std::string& folder);
// Where an absolute path of the file system lies on this machine (below the root in use).
std::string fileSystemHostPathForTesting(const std::string& path);

// The mounted volumes, in mount order. By default this machine's root file system alone,
// as the boot and default volume "Macintosh HD".
void setVolumesForTesting(const std::vector<FileSystemVolume>& volumes);
// Back to the default table.
void resetVolumesForTesting();

enum class FileSystemCall {
  PathMakeRef,
  RefMakePath,
  FindFolder,
  GetVolumeInfo,
  GetCatalogInfo,
  CreateFile,
  CreateDirectory,
  DeleteObject,
  OpenIterator,
  GetCatalogInfoBulk,
};

// After `skipCalls` further calls of `call` that run normally, the next `failCalls` calls
// fail as if the operating system had answered `error` (an errno value), without touching
// anything. A new injection for the same call replaces the old one.
void injectFileSystemFailureForTesting(FileSystemCall call, int error, unsigned skipCalls = 0,
                                       unsigned failCalls = 1);
void clearFileSystemFailuresForTesting();
// How many calls of this file system were made since the process started (every call above
// counts once, failed ones too).
unsigned long fileSystemCallCountForTesting();

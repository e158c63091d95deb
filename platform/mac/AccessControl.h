// AccessControl: who an item's access control list lets change it, as the system's file
// services tell it.
//
// Beside its owner, group and mode bits an item may carry an access control list that lets
// more users and groups read or write it. Here the list is the POSIX access list the file
// system keeps with the item, and its write permissions are answered as they take effect: an
// entry for a named user or group, and the one for the item's own group, write only where the
// list's mask lets them. (With a list the mode's group bits show the mask, not what the item's
// group may do.) Everyone else's entry is the mode's "others" bits, and the owner's the mode's
// owner bits, so neither is told here.
//
// Paths are absolute POSIX paths in UTF-8 of the file system of FileSystem.h, taken below its
// root like every other call there; symbolic links are followed. The calls answer File Manager
// result codes.
#pragma once

#include <sys/types.h>

#include <vector>

#include "mac/FileSystem.h"

struct AccessListWriters {
  // Whether the item has a list beyond its mode bits; the rest is empty when not.
  bool listed = false;
  // Whether the item's own group may write it, as the list has it.
  bool groupMayWrite = false;
  // The users and groups the list names that may write it, in the list's order.
  std::vector<uid_t> users;
  std::vector<gid_t> groups;
};

// The writers of the item at `path`. noErr with nothing listed where the item has no list or
// its volume keeps none; paramErr for a null or relative path; ioErr for a list that cannot be
// read as one.
OSErr accessListWritersOf(const char* path, AccessListWriters* writers);
// The same for the item open as `fd`.
OSErr accessListWritersAt(int fd, AccessListWriters* writers);

// ItemOwnership: whose an item on the disk is, for the files that hold what the plug-in works on
// (the debug log, the preferences): they go only where no other user can read them, swap them
// or take them over.
//
// Paths are absolute POSIX paths in UTF-8; a symbolic link counts as the item it leads to.
#pragma once

#include <string>

// Whether no one but this user can put an item into the folder at `path` or take one out of
// it: the folder is this user's (or, when `superuserMayOwn`, the superuser's, who may do
// anything anyway) and neither its group nor others may write it. False when it is no folder
// or cannot be looked at.
bool folderClosedToOthers(const std::string& path, bool superuserMayOwn);

// Whether the item at `path` belongs to this user. False when it cannot be looked at.
bool itemIsOwn(const std::string& path);

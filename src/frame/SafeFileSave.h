// SafeFileSave: writes a list of lines to a file so that the file holds either its old
// content or the whole new one, never a part.
//
// The lines go into a temporary file beside the target (hidden, named after the target and
// the process), which is put on the disk and then renamed over the target in one step. When
// any step fails the temporary file is removed, the target keeps its old content (or stays
// missing), and the error text comes back. A crash in the middle leaves at most the
// temporary file behind.
//
// A symbolic link at the target is followed: its target file gets the new content and the
// link stays. The new file keeps the old one's permissions and group; where there was no file,
// it has the access asked for. Only a plain file of this user's is replaced, in a folder of
// this user's that neither its group nor others may write, wherever a link leads: a pipe,
// socket or device at the target is refused, and so are another user's file and folder.
//
// Usage:
//   ucstring error = saveListReplacingFile(lines, prefsFile, StringLineEndingTypeCR,
//                                          RyxStreamCharacterSetUTF8, true,
//                                          RyxFileAccess::OwnerOnly);
#pragma once

#include <string>
#include <vector>

#include "core/files/RyxFileRef.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"

// As stringlistSaveToFile, with the same error texts for the target itself, and further
// "Could not Flush File to Disk: " or "Could not Replace File: " + the target's POSIX path +
// "; MacError: " + the code, "Could not Follow the Link: " or "Could not Keep the File's
// Permissions: " + the path + "; MacError: " + the code, and "Error Saving to " + the path +
// "; The Path references neither a File nor a Folder.", "; The File belongs to another User."
// or "; The Folder belongs to another User or others may change what is in it.".
ucstring saveListReplacingFile(const ucstringlist& list, RyxFileRef& file,
                               StringLineEndingType lineEnding, short characterSet, bool writeMark,
                               RyxFileAccess newFileAccess = RyxFileAccess::Default);
ucstring saveListReplacingFile(const std::vector<std::string>& list, RyxFileRef& file,
                               StringLineEndingType lineEnding);

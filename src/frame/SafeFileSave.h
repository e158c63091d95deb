// SafeFileSave: writes a list of lines to a file so that the file holds either its old
// content or the whole new one, never a part.
//
// The lines go into a temporary file beside the target (hidden, named after the target and
// the process), which is put on the disk and then renamed over the target in one step. When
// any step fails the temporary file is removed, the target keeps its old content (or stays
// missing), and the error text comes back. A crash in the middle leaves at most the
// temporary file behind.
//
// Every step is taken relative to the folder open by descriptor (ClosedFolder.h) that holds
// the target: the temporary file is made there exclusively (never through a link), given its
// permissions before it holds anything, written, put on the disk and renamed within that same
// folder, so that a folder put in the place of it after it was judged receives nothing.
//
// A symbolic link at the target is followed: its target file gets the new content and the
// link stays. The way the link names is judged from the root down as ClosedFolder judges a
// link (every folder closed to others, the last one this user's), and the file is then saved
// in that folder by descriptor. The new file keeps the old one's permissions and group; where
// there was no file, it has the access asked for. Only a plain file of this user's is replaced:
// a folder, pipe, socket or device at the target is refused, and so is another user's file.
//
// Usage:
//   ucstring error = saveListReplacingFileIn(lines, prefsFolder, u"Ryx Tavrel Prefs"_uc,
//                                            StringLineEndingTypeCR, RyxStreamCharacterSetUTF8,
//                                            true, RyxFileAccess::OwnerOnly);
#pragma once

#include <string>
#include <vector>

#include "core/files/ClosedFolder.h"
#include "core/files/RyxFileRef.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"

// Saves into the file `name` of `folder`. The error texts: "Error Creating File " + the
// temporary file's POSIX path + "; " + the reason, "Error Saving to " + the target's path +
// "; MacError: " + the code, "Could not write to file; MacError: " + the code, "Could not Flush File to Disk: " or "Could not Replace File: " +
// the target's POSIX path + "; MacError: " + the code, "Could not Follow the Link: " + the
// link's path + "; " + the reason, "Could not Keep the File's Permissions: " + the path +
// "; MacError: " + the code, and "Error Saving to " + the path + "; The Path references a
// Folder instead of a File.", "; The Path references neither a File nor a Folder.", "; The File
// belongs to another User: move it away." or "; The Folder is refused: " + the folder refused
// + "; " + why + ": " + what to do.
ucstring saveListReplacingFileIn(const ucstringlist& list, const ClosedFolder& folder,
                                 const ucstring& name, StringLineEndingType lineEnding,
                                 short characterSet, bool writeMark,
                                 RyxFileAccess newFileAccess = RyxFileAccess::Default);

// The same for the file at a path: the folder that holds it is opened and judged (this user's,
// closed to others) first. The texts of stringlistSaveToFile for a path that is invalid or a
// folder, and those above.
ucstring saveListReplacingFile(const ucstringlist& list, RyxFileRef& file,
                               StringLineEndingType lineEnding, short characterSet, bool writeMark,
                               RyxFileAccess newFileAccess = RyxFileAccess::Default);
// saveListReplacingFileIn for a list of 8-bit lines.
ucstring saveListReplacingFileIn(const std::vector<std::string>& list, const ClosedFolder& folder,
                                 const ucstring& name, StringLineEndingType lineEnding);

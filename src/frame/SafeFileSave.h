// SafeFileSave: writes a list of lines to a file so that the file holds either its old
// content or the whole new one, never a part.
//
// The lines go into a temporary file beside the target (hidden, named after the target and
// the process), which is put on the disk and then renamed over the target in one step. When
// any step fails the temporary file is removed, the target keeps its old content (or stays
// missing), and the error text comes back. A crash in the middle leaves at most the
// temporary file behind.
//
// Usage:
//   ucstring error = saveListReplacingFile(lines, prefsFile, StringLineEndingTypeCR,
//                                          RyxStreamCharacterSetUTF8, true);
#pragma once

#include <string>
#include <vector>

#include "core/files/RyxFileRef.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"

// As stringlistSaveToFile, with the same error texts for the target itself, and further
// "Could not Flush File to Disk: " or "Could not Replace File: " + the target's POSIX path +
// "; MacError: " + the code.
ucstring saveListReplacingFile(const ucstringlist& list, RyxFileRef& file,
                               StringLineEndingType lineEnding, short characterSet, bool writeMark);
ucstring saveListReplacingFile(const std::vector<std::string>& list, RyxFileRef& file,
                               StringLineEndingType lineEnding);

// String-list files: a list of lines saved to and loaded from a text file.
//
// A saved list is an optional byte-order mark (ucstring lists only, on request: EF BB BF for
// UTF-8, FE FF for UTF-16), then each item encoded (8-bit as its bytes, UTF-8, or UTF-16 high
// byte first), with the chosen line ending after every item but the last. An empty list is an
// empty file. Loading takes any of CR, LF and CR LF as an ending, allows an ending after the
// last item, and for ucstring lists detects the encoding from a mark or from the zero bytes
// of the first four, falling back to the caller's character set.
//
// Every function returns an error text, empty on success. A save writes into the file in
// place; callers that must never leave a half-written file save to a temporary file and
// rename it.
#pragma once

#include <string>
#include <vector>

#include "core/files/RyxFileRef.h"
#include "core/files/RyxStream.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"

ucstring stringlistLoadFromStream(std::vector<std::string>* list, RyxStream* stream);
ucstring stringlistLoadFromStream(ucstringlist* list, RyxStream* stream, bool ignoreMark,
                                  bool littleEndian, short characterSet);
ucstring stringlistLoadFromFile(std::vector<std::string>* list, RyxFileRef& file);
ucstring stringlistLoadFromFile(ucstringlist* list, RyxFileRef& file, short characterSet);

ucstring stringlistSaveToStream(const std::vector<std::string>& list, RyxStream* stream,
                                StringLineEndingType lineEnding);
ucstring stringlistSaveToStream(const ucstringlist& list, RyxStream* stream,
                                StringLineEndingType lineEnding, short characterSet, bool writeMark);
ucstring stringlistSaveToFile(const std::vector<std::string>& list, RyxFileRef& file,
                              StringLineEndingType lineEnding);
ucstring stringlistSaveToFile(const ucstringlist& list, RyxFileRef& file,
                              StringLineEndingType lineEnding, short characterSet, bool writeMark);

// The save routine both list types share; with `append` the list is added at the end of the
// file's content instead of replacing it.
template <typename List>
ucstring stringlistSaveToFileT(const List& list, RyxFileRef& file, StringLineEndingType lineEnding,
                               short characterSet, bool writeMark, bool append);

/*
 * Turns text into a list of lines and back, with templates shared by 8-bit and ucstring lists and
 * small overloads that pick the right stream call for each. A load from a file opens a buffered
 * stream and hands it to the stream loader, which rewinds it, settles the encoding for ucstrings
 * and reads line by line. A save to a file checks or creates the file, truncates it or moves to
 * its end, runs the stream saver and then flushes. Exceptions from the stream work are caught and
 * come back as error texts. A load that fails midway leaves the lines read so far in the list.
 */
#include "core/files/StringListFile.h"

#include <memory>
#include <new>

#include "core/files/RyxFileStream.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

namespace {

constexpr int kFileBufferSize = 16384;

// Guesses the line count at one per 60 bytes plus a tenth, to spare reallocations. The division is
// done in whole numbers first: 6000 bytes give 100, then room for 110 lines, while a stream under
// 60 bytes reserves nothing. A wrong guess costs only memory or time, since push_back still grows
// the list.
void reserveForStream(std::vector<std::string>* list, RyxStream* stream) {
  if (stream->size() > 0) list->reserve(static_cast<std::size_t>(stream->size() / 60 * 1.1));
}
void reserveForStream(ucstringlist* list, RyxStream* stream) {
  if (stream->size() > 0) list->reserve(static_cast<std::size_t>(stream->size() / 60 * 1.1));
}

// Reads lines until the end of the data. A read that makes no progress (a file that shrank
// while it was read) ends the load with an error instead of looping for ever.
template <typename List, typename ReadLine>
ucstring readLines(List* list, RyxStream* stream, ReadLine readLine) {
  typename List::value_type line;
  // The position decides when to stop, so text that ends with a line ending adds no empty last
  // item: "a", LF, "b", LF gives two items.
  while (stream->position() < stream->size()) {
    const long before = stream->position();
    readLine(&line);
    // The error text has to be looked at before the next stream operation, which would empty it.
    // Warnings are not checked and do not stop the load.
    if (!stream->errorString().empty()) return stream->errorString();
    if (stream->position() == before) return u"Error Reading From Stream."_uc;
    // The moved-from string can be used again because readLine empties it before filling it.
    list->push_back(std::move(line));
  }
  return {};
}

ucstring posixPath(const RyxFileRef& file) { return file.pathAsString(RyxFileRefPathStylePOSIX, true); }

// The unnamed last parameter lets saveToStream make the same call for both list types; 8-bit lines
// are written as they are, whatever the character set.
int writeLineOf(RyxStream* stream, const std::string& line, StringLineEndingType ending, short) {
  return stream->writeLine(line, ending);
}
int writeLineOf(RyxStream* stream, const ucstring& line, StringLineEndingType ending, short characterSet) {
  return stream->writeLine(line, ending, characterSet);
}

template <typename List>
ucstring saveToStream(const List& list, RyxStream* stream, StringLineEndingType lineEnding,
                      short characterSet) {
  // Stops before the last item, which is written below without an ending: "a" and "b" with LF
  // become the three bytes a, LF, b. The list must not be empty here, because back() needs an
  // item; both callers return early for an empty one.
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    writeLineOf(stream, list[i], lineEnding, characterSet);
    if (!stream->errorString().empty()) return stream->errorString();
  }
  writeLineOf(stream, list.back(), StringLineEndingTypeNone, characterSet);
  return stream->errorString();
}

// This pair lets the file template reach the matching public saver; the 8-bit one drops the
// character set and the mark request.
ucstring saveListToStream(const std::vector<std::string>& list, RyxStream* stream,
                          StringLineEndingType lineEnding, short, bool) {
  return stringlistSaveToStream(list, stream, lineEnding);
}
ucstring saveListToStream(const ucstringlist& list, RyxStream* stream,
                          StringLineEndingType lineEnding, short characterSet, bool writeMark) {
  return stringlistSaveToStream(list, stream, lineEnding, characterSet, writeMark);
}

}  // namespace

ucstring stringlistLoadFromStream(std::vector<std::string>* list, RyxStream* stream) {
  if (!list) return u"Output is NULL."_uc;
  // Cleared before the stream is checked, so that a null stream also leaves an empty list and no
  // old lines.
  list->clear();
  if (!stream) return u"Input is NULL."_uc;
  try {
    reserveForStream(list, stream);
    // Loading starts at the first byte, wherever the caller left the position.
    stream->reposition(0, RyxStreamDirectionFromStart);
  } catch (...) {
    return u"Error Reading From Stream."_uc;
  }
  try {
    return readLines(list, stream, [stream](std::string* line) {
      stream->readLine(line, StringLineEndingTypeNone, true);
    });
  } catch (...) {
    return u"Error Reading From Stream."_uc;
  }
}

ucstring stringlistLoadFromStream(ucstringlist* list, RyxStream* stream, bool ignoreMark,
                                  bool littleEndian, short characterSet) {
  if (!list) return u"Output is NULL."_uc;
  list->clear();
  if (!stream) return u"Input is NULL."_uc;
  try {
    reserveForStream(list, stream);
    stream->reposition(0, RyxStreamDirectionFromStart);
    // With ignoreMark set, reading starts at byte 0 with the caller's character set and byte
    // order, and nothing is skipped.
    if (!ignoreMark) {
      unsigned char first[4] = {0, 0, 0, 0};
      const long available = stream->size() < 4 ? stream->size() : 4;
      // Peeking leaves the position at 0, so text without a mark loses no bytes. A stream shorter
      // than four bytes is peeked only as far as it goes, and the count passed on tells the check
      // how many bytes are real.
      const int peeked = available > 0 ? stream->peekBytes(first, static_cast<int>(available)) : 0;
      std::int16_t detectedSet = characterSet;
      bool detectedLittle = littleEndian;
      std::uint16_t markLength = 0;
      if (checkForUnicodeCharSet(first, static_cast<std::uint16_t>(peeked), &detectedSet,
                                 &detectedLittle, &markLength)) {
        // Steps over the mark so that it does not become part of the first line; what was detected
        // then replaces the caller's choice.
        stream->reposition(markLength, RyxStreamDirectionFromStart);
        characterSet = detectedSet;
        littleEndian = detectedLittle;
      }
    }
  } catch (...) {
    return u"Error while checking for Byte Order Mark in Stream."_uc;
  }
  try {
    // Captures by reference, so each read uses the character set and byte order settled above.
    return readLines(list, stream, [&](ucstring* line) {
      stream->readLine(line, StringLineEndingTypeNone, characterSet, littleEndian, true);
    });
  } catch (...) {
    return u"Error Reading From Stream."_uc;
  }
}

namespace {

template <typename List, typename Load>
ucstring loadFromFile(List* list, RyxFileRef& file, Load load) {
  if (!list) return u"Output is NULL."_uc;
  // Emptied here as well, because the loader that clears the list is not reached when the file
  // cannot be opened.
  list->clear();
  std::unique_ptr<RyxFileStream> stream;
  try {
    stream = std::make_unique<RyxFileStream>(kFileBufferSize);
  } catch (...) {
    return StrCat(u"Could not create File Stream for ") + posixPath(file);
  }
  try {
    if (!stream->attachToFile(file, RyxFileStreamModeRead, nullptr)) {
      return StrCat(u"Could not Open File for Reading: ") + posixPath(file) + u"; " +
             stream->errorString();
    }
    return load(stream.get());
  } catch (...) {
    return StrCat(u"Error Opening or Reading from ") + posixPath(file);
  }
}

}  // namespace

ucstring stringlistLoadFromFile(std::vector<std::string>* list, RyxFileRef& file) {
  return loadFromFile(list, file, [list](RyxStream* stream) {
    return stringlistLoadFromStream(list, stream);
  });
}

ucstring stringlistLoadFromFile(ucstringlist* list, RyxFileRef& file, short characterSet) {
  return loadFromFile(list, file, [list, characterSet](RyxStream* stream) {
    // Asks for the mark check and falls back to high byte first, the order in which UTF-16 lists
    // are saved.
    return stringlistLoadFromStream(list, stream, false, false, characterSet);
  });
}

ucstring stringlistSaveToStream(const std::vector<std::string>& list, RyxStream* stream,
                                StringLineEndingType lineEnding) {
  if (list.empty()) return {};
  if (!stream) return u"Output is NULL."_uc;
  try {
    return saveToStream(list, stream, lineEnding, RyxStreamCharacterSetUTF8);
  } catch (...) {
    return u"Error Writing Lines to the Stream."_uc;
  }
}

ucstring stringlistSaveToStream(const ucstringlist& list, RyxStream* stream,
                                StringLineEndingType lineEnding, short characterSet, bool writeMark) {
  // Tested before the stream, so an empty list succeeds even with a null stream and never gets a
  // mark.
  if (list.empty()) return {};
  if (!stream) return u"Output is NULL."_uc;
  try {
    if (writeMark) {
      static const unsigned char kUTF8Mark[] = {0xEF, 0xBB, 0xBF};
      static const unsigned char kUTF16Mark[] = {0xFE, 0xFF};
      int written = 0, length = 0;
      if (characterSet == RyxStreamCharacterSetUTF8) {
        length = sizeof kUTF8Mark;
        written = stream->writeBytes(kUTF8Mark, length);
      } else if (characterSet == RyxStreamCharacterSetUTF16) {
        length = sizeof kUTF16Mark;
        written = stream->writeBytes(kUTF16Mark, length);
      }
      // A short write counts as a failure too. For any other character set both numbers stay 0, so
      // no mark is written and no error arises.
      if (written != length) return StrCat(u"Error Writing out Byte Order Mark: ") + stream->errorString();
    }
    return saveToStream(list, stream, lineEnding, characterSet);
  } catch (...) {
    return u"Error Writing Lines to the Stream."_uc;
  }
}

template <typename List>
ucstring stringlistSaveToFileT(const List& list, RyxFileRef& file, StringLineEndingType lineEnding,
                               short characterSet, bool writeMark, bool append) {
  // Appending nothing leaves the file untouched and does not create it; saving an empty list goes
  // on, so that the file ends up empty.
  if (list.empty() && append) return {};
  const char16_t* prefix = append ? u"Error Appending to " : u"Error Saving to ";
  bool isDir = false, isFile = false;
  if (!file.isValid(&isDir, &isFile)) return StrCat(prefix) + posixPath(file) + u"; The Path is Invalid.";
  if (isDir) {
    return StrCat(prefix) + posixPath(file) + u"; The Path references a Folder instead of a File.";
  }
  if (!isFile && !file.createFile(nullptr, true)) {
    return StrCat(u"Error Creating File ") + posixPath(file) + u"; " + file.errorString();
  }

  std::unique_ptr<RyxFileStream> stream;
  try {
    stream = std::make_unique<RyxFileStream>(kFileBufferSize);
  } catch (...) {
    return StrCat(u"Could not create File Stream for ") + posixPath(file);
  }
  try {
    if (!stream->attachToFile(file, RyxFileStreamModeWrite, nullptr)) {
      return StrCat(u"Could not open File for Writing: ") + stream->errorString();
    }
    if (append) {
      // No line ending is put between the old content and the first new item: appending "b" to a
      // file holding "a" gives "ab", so the content must already end with one if "b" is to be its
      // own line.
      if (!stream->reposition(0, RyxStreamDirectionFromEnd)) {
        return StrCat(u"Could not set File Position to the End: ") + stream->errorString();
      }
    } else if (!stream->resize(0, RyxStreamDirectionFromStart)) {
      return StrCat(u"Could not set File Size to 0: ") + stream->errorString();
    }
    ucstring error = saveListToStream(list, stream.get(), lineEnding, characterSet, writeMark);
    if (!error.empty()) return error;
    // The last bytes are still in the stream's buffer: a save succeeds only once they are in
    // the file.
    stream->flushWriteBuffer();
    return stream->errorString();
  } catch (...) {
    return StrCat(append ? u"Error Appending to File Stream for " : u"Error Saving to File Stream for ") +
           posixPath(file);
  }
}

// The header only declares the template, so other sources can link to it just for the list types
// instantiated here. A further list type needs its own line, along with overloads of
// saveListToStream and writeLineOf that take it.
template ucstring stringlistSaveToFileT(const std::vector<std::string>&, RyxFileRef&,
                                        StringLineEndingType, short, bool, bool);
template ucstring stringlistSaveToFileT(const ucstringlist&, RyxFileRef&, StringLineEndingType,
                                        short, bool, bool);

ucstring stringlistSaveToFile(const std::vector<std::string>& list, RyxFileRef& file,
                              StringLineEndingType lineEnding) {
  return stringlistSaveToFileT(list, file, lineEnding, RyxStreamCharacterSetUTF8, false, false);
}

ucstring stringlistSaveToFile(const ucstringlist& list, RyxFileRef& file,
                              StringLineEndingType lineEnding, short characterSet, bool writeMark) {
  return stringlistSaveToFileT(list, file, lineEnding, characterSet, writeMark, false);
}

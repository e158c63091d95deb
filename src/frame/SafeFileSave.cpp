#include "frame/SafeFileSave.h"

#include <unistd.h>

#include "core/files/RyxStream.h"
#include "core/text/StringConcatenator.h"
#include "core/files/StringListFile.h"
#include "core/text/StringUtilities.h"
#include "mac/FileReplace.h"

namespace {

constexpr char16_t kMacError[] = u"; MacError: ";
constexpr char16_t kSavingTo[] = u"Error Saving to ";
constexpr char16_t kPathInvalid[] = u"; The Path is Invalid.";
constexpr char16_t kPathIsFolder[] = u"; The Path references a Folder instead of a File.";
constexpr char16_t kNotFlushed[] = u"Could not Flush File to Disk: ";
constexpr char16_t kNotReplaced[] = u"Could not Replace File: ";

ucstring posixPath(const RyxFileRef& ref) {
  return ref.pathAsString(RyxFileRefPathStylePOSIX, true);
}

// Beside the target; the process id keeps two processes that save the same file at once
// from writing into one temporary file.
RyxFileRef temporaryFileFor(const RyxFileRef& file) {
  RyxFileRef temporary = file;
  const ucstring name = file.getLastItem(RyxFileRefPathStyleInternal);
  temporary.removeLastItem();
  temporary.addItem(StrCat(u".") + name + u"." +
                    ucstringFromUTF8String(stringFromInteger(static_cast<long>(getpid()))) +
                    u".tmp");
  return temporary;
}

template <typename Write>
ucstring replaceFile(RyxFileRef& file, Write write) {
  bool isFolder = false;
  bool isFile = false;
  if (!file.isValid(&isFolder, &isFile)) return StrCat(kSavingTo) + posixPath(file) + kPathInvalid;
  if (isFolder) return StrCat(kSavingTo) + posixPath(file) + kPathIsFolder;

  RyxFileRef temporary = temporaryFileFor(file);
  const std::string temporaryPath = ucstringToUTF8String(posixPath(temporary));
  const auto fail = [&temporary](const ucstring& error) {
    if (temporary.fileExists()) temporary.removeFile();
    return error;
  };

  ucstring error = write(temporary);
  if (!error.empty()) return fail(error);

  OSErr result = syncItemToDisk(temporaryPath.c_str());
  if (result != noErr)
    return fail(StrCat(kNotFlushed) + posixPath(file) + kMacError +
                RyxFileRef::ucstringFromMacError(result));

  const std::string targetPath = ucstringToUTF8String(posixPath(file));
  result = renameItemReplacing(temporaryPath.c_str(), targetPath.c_str());
  if (result != noErr)
    return fail(StrCat(kNotReplaced) + posixPath(file) + kMacError +
                RyxFileRef::ucstringFromMacError(result));

  // The rename itself reaches the disk with the folder; the new content is complete either way.
  RyxFileRef folder = file;
  folder.removeLastItem();
  syncItemToDisk(ucstringToUTF8String(posixPath(folder)).c_str());
  return ucstring();
}

}  // namespace

ucstring saveListReplacingFile(const ucstringlist& list, RyxFileRef& file,
                               StringLineEndingType lineEnding, short characterSet,
                               bool writeMark) {
  return replaceFile(file, [&](RyxFileRef& temporary) {
    return stringlistSaveToFile(list, temporary, lineEnding, characterSet, writeMark);
  });
}

ucstring saveListReplacingFile(const std::vector<std::string>& list, RyxFileRef& file,
                               StringLineEndingType lineEnding) {
  return replaceFile(file, [&](RyxFileRef& temporary) {
    return stringlistSaveToFile(list, temporary, lineEnding);
  });
}

#include "frame/SafeFileSave.h"

#include <unistd.h>

#include "core/files/ItemOwnership.h"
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
constexpr char16_t kNotAFile[] = u"; The Path references neither a File nor a Folder.";
constexpr char16_t kNoLink[] = u"Could not Follow the Link: ";
constexpr char16_t kModeNotKept[] = u"Could not Keep the File's Permissions: ";
constexpr char16_t kFolderNotOwn[] =
    u"; The Folder belongs to another User or others may change what is in it.";
constexpr char16_t kFileNotOwn[] = u"; The File belongs to another User.";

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

// Where the save must go: a symbolic link is followed to the file it names, so that the link
// stays and its target gets the new content.
ucstring resolveTarget(RyxFileRef& file) {
  const std::string path = ucstringToUTF8String(posixPath(file));
  std::string resolved;
  const OSErr result = resolveSymbolicLinks(path.c_str(), &resolved);
  if (result != noErr)
    return StrCat(kNoLink) + posixPath(file) + kMacError + RyxFileRef::ucstringFromMacError(result);
  if (resolved != path) {
    RyxFileRef target;
    if (!target.parsePath(ucstringFromUTF8String(resolved)))
      return StrCat(kNoLink) + posixPath(file) + u"; " + target.errorString();
    file = target;
  }
  return ucstring();
}

template <typename Write>
ucstring replaceFile(RyxFileRef& target, RyxFileAccess newFileAccess, Write write) {
  RyxFileRef file = target;
  const ucstring linkError = resolveTarget(file);
  if (!linkError.empty()) return linkError;

  bool isFolder = false;
  bool isFile = false;
  if (!file.isValid(&isFolder, &isFile)) return StrCat(kSavingTo) + posixPath(file) + kPathInvalid;
  if (isFolder) return StrCat(kSavingTo) + posixPath(file) + kPathIsFolder;
  const std::string targetPath = ucstringToUTF8String(posixPath(file));
  ItemKind kind = ItemKind::Missing;
  OSErr result = itemKind(targetPath.c_str(), &kind);
  if (result == noErr && kind == ItemKind::Other)
    return StrCat(kSavingTo) + posixPath(file) + kNotAFile;
  // What is saved is this user's: it goes only into a folder that no one else may change, and
  // never takes the place of another user's file, wherever a link leads.
  RyxFileRef holder = file;
  holder.removeLastItem();
  if (!folderClosedToOthers(ucstringToUTF8String(posixPath(holder)), false))
    return StrCat(kSavingTo) + posixPath(file) + kFolderNotOwn;
  if (kind == ItemKind::RegularFile && !itemIsOwn(targetPath))
    return StrCat(kSavingTo) + posixPath(file) + kFileNotOwn;

  RyxFileRef temporary = temporaryFileFor(file);
  const std::string temporaryPath = ucstringToUTF8String(posixPath(temporary));
  const auto fail = [&temporary](const ucstring& error) {
    if (temporary.fileExists()) temporary.removeFile();
    return error;
  };

  // The temporary file has the old file's permissions, or the access asked for a new one,
  // before it holds anything, so that content meant for its owner alone is never readable by
  // others, not even for a moment. A temporary file of that name is a leftover of a process
  // that had this one's id and ended in the middle of a save: it goes, so that the new one is
  // made as asked.
  if (temporary.fileExists()) temporary.removeFile();
  const bool replacing = kind == ItemKind::RegularFile;
  if (!temporary.createFile(nullptr, false, replacing ? RyxFileAccess::Default : newFileAccess))
    return fail(StrCat(u"Error Creating File ") + posixPath(temporary) + u"; " +
                temporary.errorString());
  if (replacing) {
    result = copyModeAndOwner(targetPath.c_str(), temporaryPath.c_str());
    if (result != noErr)
      return fail(StrCat(kModeNotKept) + posixPath(file) + kMacError +
                  RyxFileRef::ucstringFromMacError(result));
  }

  ucstring error = write(temporary);
  if (!error.empty()) return fail(error);

  result = syncItemToDisk(temporaryPath.c_str());
  if (result != noErr)
    return fail(StrCat(kNotFlushed) + posixPath(file) + kMacError +
                RyxFileRef::ucstringFromMacError(result));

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
                               bool writeMark, RyxFileAccess newFileAccess) {
  return replaceFile(file, newFileAccess, [&](RyxFileRef& temporary) {
    return stringlistSaveToFile(list, temporary, lineEnding, characterSet, writeMark);
  });
}

ucstring saveListReplacingFile(const std::vector<std::string>& list, RyxFileRef& file,
                               StringLineEndingType lineEnding) {
  return replaceFile(file, RyxFileAccess::Default, [&](RyxFileRef& temporary) {
    return stringlistSaveToFile(list, temporary, lineEnding);
  });
}

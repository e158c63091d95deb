#include "frame/SafeFileSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "core/files/RyxByteStream.h"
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
// The refusal that follows says why: this only names what was refused.
constexpr char16_t kFolderNotOwn[] = u"; The Folder is refused: ";
constexpr char16_t kFileNotOwn[] = u"; The File belongs to another User: move it away.";

using Encode = std::function<ucstring(RyxStream*)>;

ucstring text(const std::string& utf8) { return ucstringFromUTF8String(utf8); }

ucstring macError(OSErr error) { return StrCat(kMacError) + RyxFileRef::ucstringFromMacError(error); }

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() { reset(); }
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

ucstring replaceFileIn(const ClosedFolder& holder, const std::string& targetName,
                       RyxFileAccess newFileAccess, const Encode& encode) {
  // Where the save goes: a symbolic link at the name leads, link after link, into a folder
  // judged from the root down, and the file there gets the content.
  ClosedFolder folder = holder.duplicate();
  std::string name = targetName;
  std::string path = joined(holder.path(), name);
  const ucstring refusal = folder.followLinks(&name, &path);
  if (!refusal.empty()) {
    if (folder.refusal() == ClosedFolder::Refusal::NotClosed)
      return StrCat(kSavingTo) + text(path) + kFolderNotOwn + refusal;
    return StrCat(kNoLink) + text(joined(holder.path(), targetName)) + u"; " + refusal;
  }
  struct stat old {};
  OSErr result = itemStatusAt(folder.descriptor(), name.c_str(), &old);
  const bool replacing = result == noErr;
  if (result != noErr && result != fnfErr) return StrCat(kSavingTo) + text(path) + macError(result);
  if (replacing && S_ISDIR(old.st_mode)) return StrCat(kSavingTo) + text(path) + kPathIsFolder;
  if (replacing && !S_ISREG(old.st_mode)) return StrCat(kSavingTo) + text(path) + kNotAFile;
  // What is saved is this user's: it never takes the place of another user's file.
  if (replacing && old.st_uid != geteuid()) return StrCat(kSavingTo) + text(path) + kFileNotOwn;

  // Beside the target; the process id keeps two processes that save the same file at once
  // from writing into one temporary file.
  const std::string temporary = "." + name + "." + std::to_string(static_cast<long>(getpid())) + ".tmp";
  const std::string temporaryPath = joined(folder.path(), temporary);
  const int at = folder.descriptor();
  const auto fail = [at, &temporary](const ucstring& error) {
    removeItemAt(at, temporary.c_str());
    return error;
  };

  // A temporary file of that name is a leftover of a process that had this one's id and ended
  // in the middle of a save: it goes, so that the new one is made as asked. The new one is
  // made only where nothing is, never through a link; it has the old file's permissions, or
  // the access asked for a new one, before it holds anything, so that content meant for its
  // owner alone is never readable by others, not even for a moment.
  removeItemAt(at, temporary.c_str());
  Descriptor file;
  result = openFileAt(at, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL,
                      replacing ? 0600 : ryxFileMode(newFileAccess, false), &file.fd);
  if (result != noErr)
    return StrCat(u"Error Creating File ") + text(temporaryPath) + u"; " +
           RyxFileRef::ucstringFromMacError(result);
  if (replacing) {
    result = copyModeAndOwnerTo(old, file.fd);
    if (result != noErr) return fail(StrCat(kModeNotKept) + text(path) + macError(result));
  }

  RyxByteStream bytes;
  const ucstring error = encode(&bytes);
  if (!error.empty()) return fail(error);
  result = writeFileContent(file.fd, bytes.bytes());
  if (result != noErr)
    return fail(StrCat(u"Could not write to file; MacError: ") +
                RyxFileRef::ucstringFromMacError(result));

  result = syncDescriptorToDisk(file.fd);
  if (result != noErr) return fail(StrCat(kNotFlushed) + text(path) + macError(result));
  file.reset();

  result = renameItemAt(at, temporary.c_str(), name.c_str());
  if (result != noErr) return fail(StrCat(kNotReplaced) + text(path) + macError(result));

  // The rename itself reaches the disk with the folder; the new content is complete either way.
  syncDescriptorToDisk(at);
  return ucstring();
}

ucstring replaceFileAt(RyxFileRef& file, RyxFileAccess newFileAccess, const Encode& encode) {
  const ucstring path = file.pathAsString(RyxFileRefPathStylePOSIX, true);
  bool isFolder = false;
  bool isFile = false;
  if (!file.isValid(&isFolder, &isFile)) return StrCat(kSavingTo) + path + kPathInvalid;
  if (isFolder) return StrCat(kSavingTo) + path + kPathIsFolder;
  RyxFileRef holderRef = file;
  holderRef.removeLastItem();
  ClosedFolder holder;
  const ucstring refusal =
      holder.openFrom(ucstringToUTF8String(holderRef.pathAsString(RyxFileRefPathStylePOSIX, true)),
                      false);
  if (!refusal.empty()) {
    if (holder.refusal() == ClosedFolder::Refusal::NotClosed)
      return StrCat(kSavingTo) + path + kFolderNotOwn + refusal;
    return StrCat(kSavingTo) + path + u"; " + refusal;
  }
  return replaceFileIn(holder, ucstringToUTF8String(file.getLastItem(RyxFileRefPathStyleInternal)),
                       newFileAccess, encode);
}

}  // namespace

ucstring saveListReplacingFileIn(const ucstringlist& list, const ClosedFolder& folder,
                                 const ucstring& name, StringLineEndingType lineEnding,
                                 short characterSet, bool writeMark,
                                 RyxFileAccess newFileAccess) {
  return replaceFileIn(folder, ucstringToUTF8String(name), newFileAccess,
                       [&](RyxStream* stream) {
                         return stringlistSaveToStream(list, stream, lineEnding, characterSet,
                                                       writeMark);
                       });
}

ucstring saveListReplacingFile(const ucstringlist& list, RyxFileRef& file,
                               StringLineEndingType lineEnding, short characterSet,
                               bool writeMark, RyxFileAccess newFileAccess) {
  return replaceFileAt(file, newFileAccess, [&](RyxStream* stream) {
    return stringlistSaveToStream(list, stream, lineEnding, characterSet, writeMark);
  });
}

ucstring saveListReplacingFileIn(const std::vector<std::string>& list, const ClosedFolder& folder,
                                 const ucstring& name, StringLineEndingType lineEnding) {
  return replaceFileIn(folder, ucstringToUTF8String(name), RyxFileAccess::Default,
                       [&](RyxStream* stream) {
                         return stringlistSaveToStream(list, stream, lineEnding);
                       });
}

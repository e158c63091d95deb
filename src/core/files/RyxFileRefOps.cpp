// The file-system operations of RyxFileRef: existence tests, creating files and folders,
// deleting files, modification dates, standard folders, selecting a subfolder, and the texts
// of the operating system's file errors.
//
// Every operation first sorts the reference into one of four states (see classify) and
// answers each state, with or without a child name, with its own result and message.
#include "core/files/RyxFileRef.h"

#include <iterator>
#include <memory>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

using namespace ryx_internal;

namespace {

// Beginnings of the messages. Those that end in a colon and a space are completed with an item's
// name, and kMacError joins an error code to a finished message.
constexpr char16_t kPathIsInvalid[] = u"Path is invalid.";
constexpr char16_t kFileIsFolder[] = u"File is not a File (it's a Folder): ";
constexpr char16_t kFolderIsFile[] = u"Folder is not a Folder (it's a File): ";
constexpr char16_t kParentIsFile[] = u"Parent Folder is not a Folder (it's a File): ";
constexpr char16_t kParentMissing[] = u"Parent Folder does not exist: ";
constexpr char16_t kFileMissing[] = u"File does not exist: ";
constexpr char16_t kFolderMissing[] = u"Folder does not exist: ";
constexpr char16_t kItemMissing[] = u"Item does not exist: ";
constexpr char16_t kFileOrFolderMissing[] = u"File or Directory does not exist: ";
constexpr char16_t kFolderNameTaken[] = u"A Folder with that name already exists: ";
constexpr char16_t kFileNameTaken[] = u"A File with that name already exists: ";
constexpr char16_t kFileExists[] = u"File already exists: ";
constexpr char16_t kFolderExists[] = u"Folder already exists: ";
constexpr char16_t kNoParentRef[] = u"Could not make Parent Folder FSRef";
constexpr char16_t kNoFileRef[] = u"Could not make File Ref";
constexpr char16_t kCreateFileFailed[] = u"Could not create File: ";
constexpr char16_t kCreateFolderFailed[] = u"Could not create Folder: ";
constexpr char16_t kDeleteFailed[] = u"Could not delete File: ";
constexpr char16_t kDateFailed[] = u"Could not get Modification Date: ";
constexpr char16_t kSystemFolderFailed[] = u"Error getting System Folder: ";
constexpr char16_t kMacError[] = u"; MacError: ";

// What the path names: nothing usable, an existing folder or file, or a missing item whose
// parent folder exists.
enum class ItemState { Invalid, Folder, File, Missing };

// Folds isValid's answer and its two outputs into one state. An undefined reference comes out as
// Invalid. A valid path with neither output set is a place where the item could be made, hence
// Missing.
ItemState classify(const RyxFileRef& ref) {
  bool folder = false;
  bool file = false;
  if (!ref.isValid(&folder, &file)) return ItemState::Invalid;
  if (folder) return ItemState::Folder;
  if (file) return ItemState::File;
  return ItemState::Missing;
}

// The child name as the operating system writes it; false when there is none.
bool childName(const ucstring* child, ucstring* name) {
  if (!child || child->empty()) return false;
  *name = *child;
  // Encoding and then decoding turns a '/' in the name into ':', so that the name stays a single
  // path component: "a/b" becomes "a%2Fb" and then "a:b".
  RyxFileRef::encodeSlashes(name);
  RyxFileRef::decodeSlashes(name, RyxFileRefPathStylePOSIX);
  return true;
}

// What a child of an existing folder is.
struct Child {
  OSErr result = noErr;  // non-zero: the child is missing
  bool folder = false;
  // Meaningful only while result is noErr.
  FSRef ref;
};

// Looks for the child by its full path. Callers come here only when classify has answered Folder,
// so an error concerns the child and not its parent. The name must be in the form childName gives,
// because it is joined to a path that is already decoded.
Child probeChild(const RyxFileRef& ref, const ucstring& name) {
  ucstring path = ref.pathAsString(RyxFileRefPathStylePOSIX, true);
  // The delimiter is added only where it is lacking, so a child "a" of the root gives "/a" and not
  // "//a".
  RyxFileRef::addEndingPathDelimiter(&path, RyxFileRefPathStylePOSIX);
  path += name;
  Child child;
  Boolean isDirectory = 0;
  child.result = FSPathMakeRef(ucstringToUTF8String(path).c_str(), &child.ref, &isDirectory);
  child.folder = isDirectory != 0;
  return child;
}

// Resolves an existing item's own POSIX path.
bool makeRef(const ucstring& path, FSRef* ref, bool* folder) {
  // On failure *folder keeps the value the caller gave it.
  Boolean isDirectory = 0;
  if (FSPathMakeRef(ucstringToUTF8String(path).c_str(), ref, &isDirectory) != noErr)
    return false;
  *folder = isDirectory != 0;
  return true;
}

// For the message "Could not delete File: a.txt" and the code -45 this gives "Could not delete
// File: a.txt; MacError: -45 (File is Locked)".
ucstring withMacError(const ucstring& message, OSErr code) {
  return StrCat(message) + kMacError + RyxFileRef::ucstringFromMacError(code);
}

// The domain and folder type that FSFindFolder is asked for.
struct SystemFolder {
  short domain;
  OSType type;
};

// Indexed directly by RyxFileRefSystemFolder, so the rows must stay in the order of that enum:
// value 5, the preferences, is the sixth row. A new enum value needs its row at the same place.
constexpr SystemFolder kSystemFolders[] = {
    {kOnAppropriateDisk, kSystemFolderType},
    {kUserDomain, kDesktopFolderType},
    {kOnAppropriateDisk, kSystemDesktopFolderType},
    {kOnAppropriateDisk, kTrashFolderType},
    {kSystemDomain, kStartupFolderType},
    {kUserDomain, kPreferencesFolderType},
    {kUserDomain, kApplicationSupportFolderType},
    {kUserDomain, kTemporaryFolderType},
    {kOnAppropriateDisk, kApplicationsFolderType},
    {kUserDomain, kDocumentsFolderType},
    {kOnAppropriateDisk, kChewableItemsFolderType},
};

struct MacErrorText {
  int code;
  const char16_t* suffix;
};

// Searched by code from the top; no code occurs twice, so the order does not matter. Each suffix
// brings the space that parts it from the number.
constexpr MacErrorText kMacErrorTexts[] = {
    {0, u" (No Error)"},
    {-33, u" (Directory Full)"},
    {-34, u" (Disk Full)"},
    {-35, u" (No Such Volume)"},
    {-42, u" (Too Many Files Open)"},
    {-43, u" (File Not Found)"},
    {-44, u" (Disk is Write Protected)"},
    {-45, u" (File is Locked)"},
    {-46, u" (Volume is Locked)"},
    {-47, u" (File/Folder is in use)"},
    {-48, u" (Duplicate Filename)"},
    {-50, u" (Parameter Error)"},
    {-53, u" (Volume was Ejected)"},
    {-54, u" (Permission Error)"},
    {-56, u" (No Such Drive)"},
    {-61, u" (Write Permission Error)"},
    {-120, u" (Folder Not Found)"},
    {-124, u" (Volume was Disconnected)"},
};

// The line comes from the caller, since __LINE__ used in here would always give this function's
// own.
void traceLine(unsigned line, const ucstring& text) {
  if (debugTracing()) debugOutput(__FILE__, line, text, 0);
}

// "Checking " + the full path of the child about to be resolved.
ucstring checkingText(const RyxFileRef& ref, const ucstring& child) {
  // Builds the path by the same steps as probeChild, so that the trace shows what is really looked
  // up; a change to one belongs in the other as well.
  ucstring path = ref.pathAsString(RyxFileRefPathStylePOSIX, true);
  RyxFileRef::addEndingPathDelimiter(&path, RyxFileRefPathStylePOSIX);
  return StrCat(u"Checking ") + path + child;
}

// Tracing is tested before the text is built, because pathAsString asks for the volume list each
// time and that work would be wasted.
void traceChecking(const char16_t* function, const RyxFileRef& ref, const ucstring& child) {
  if (debugTracing()) traceLine(__LINE__, StrCat(function) + checkingText(ref, child));
}

// The outcome of an existence test: its message, else "Yes" or "No".
void traceOutcome(const char16_t* function, const ucstring& error, bool result) {
  if (!debugTracing()) return;
  traceLine(__LINE__, StrCat(function) + (!error.empty() ? error
                                          : result      ? u"Yes"_uc
                                                        : u"No"_uc));
}

// The last trace line of an operation: its error, or whether it succeeded.
ucstring outcomeText(const RyxFileRef& ref, bool result) {
  // The message goes first because a failure may come without one: createDir can answer false with
  // an empty errorString, and then "Failure" is shown.
  if (!ref.errorString().empty()) return ref.errorString();
  return result ? u"Success"_uc : u"Failure"_uc;
}

}  // namespace

// A folder gets the execute bits on top of read and write, since without them the items inside it
// could not be reached: 0700 against 0600.
std::uint16_t ryxFileMode(RyxFileAccess access, bool folder) {
  if (access == RyxFileAccess::OwnerOnly) return folder ? 0700 : 0600;
  return folder ? 0777 : 0666;
}

// Makes the item `name` inside the folder at `parentPath`, as a file or a folder.
static bool createItem(RyxFileRef* ref, const ucstring& parentPath, const ucstring& name,
                       bool folder, RyxFileAccess access) {
  // Creation takes a reference to the parent and a bare name, not a full path. Both callers,
  // createFile and createDir, pass the parent path and the name already decoded for POSIX.
  FSRef parent;
  bool parentIsFolder = false;
  // A parent that turns out to be a file is refused with the same message as one that cannot be
  // resolved.
  if (!makeRef(parentPath, &parent, &parentIsFolder) || !parentIsFolder) {
    ref->mutableErrorString() = StrCat(kNoParentRef);
    return false;
  }
  const std::string nativeName = ucstringToUTF8String(name);
  // The permissions go with the creation, so that the item is never more open than asked.
  FSCatalogInfo info;
  // Set for either access, but read by the system only when the mask below names the permissions.
  info.permissions.mode = ryxFileMode(access, folder);
  const FSCatalogInfoBitmap which =
      access == RyxFileAccess::Default ? kFSCatInfoNone : kFSCatInfoPermissions;
  const OSErr result = folder ? FSCreateDirectoryUnicode(&parent, nativeName, which, &info)
                              : FSCreateFileUnicode(&parent, nativeName, which, &info);
  if (result != noErr) {
    ref->mutableErrorString() =
        withMacError(StrCat(folder ? kCreateFolderFailed : kCreateFileFailed) + name, result);
    return false;
  }
  return true;
}

// The code -43 gives "-43 (File Not Found)"; a code without a row, such as -36, gives the bare
// number "-36".
ucstring RyxFileRef::ucstringFromMacError(int code) {
  const ucstring number = ucstringFromUTF8String(stringFromInteger(code));
  for (const MacErrorText& text : kMacErrorTexts)
    if (text.code == code) return StrCat(number) + text.suffix;
  return number;
}

// Being const, this leaves errorString as it was, so a caller that gets false finds no reason
// there.
bool RyxFileRef::pathAsFSRef(FSRef* ref, bool itself) const {
  bool folder = false;
  bool file = false;
  if (!isValid(&folder, &file)) return false;
  // Neither flag set means that the item is missing though its parent exists: enough for a
  // reference to the parent, not for one to the item.
  if (itself && !folder && !file) return false;
  // The flag also decides whether the last item stays in the path: for "/Users/Shared/a" the text
  // is that path itself, or "/Users/Shared" for the parent.
  const ucstring path = pathAsString(RyxFileRefPathStylePOSIX, itself);
  if (path.empty()) return false;
  return FSPathMakeRef(ucstringToUTF8String(path).c_str(), ref, nullptr) == noErr;
}

bool RyxFileRef::setToSystemFolder(RyxFileRefSystemFolder folder) {
  mutableErrorString().clear();
  // Starting from "not found" lets a value outside the table end in the same failure branch as a
  // folder the system cannot find.
  OSErr result = fnfErr;
  FSRef found;
  // The enum is a plain int underneath and may carry any number, so both bounds are tested before
  // it serves as an index.
  if (folder >= 0 && static_cast<std::size_t>(folder) < std::size(kSystemFolders)) {
    const SystemFolder& entry = kSystemFolders[folder];
    // The true asks the system to create the folder when it is not there yet.
    result = FSFindFolder(entry.domain, entry.type, true, &found);
  }
  // The items and the defined flag are still untouched here, so after a failure the reference
  // points where it did before.
  if (result != noErr) {
    mutableErrorString() = StrCat(kSystemFolderFailed) + ucstringFromMacError(result);
    traceLine(__LINE__, StrCat(u"RyxFileRef::setToSystemFolder: ") + errorString());
    return false;
  }
  set(found);
  if (debugTracing())
    traceLine(__LINE__, StrCat(u"RyxFileRef::setToSystemFolder: ") +
                            pathAsString(RyxFileRefPathStyleInternal, true));
  return true;
}

// Works like the other operations below: a lambda returns from whichever branch applies, having
// left its message in errorString, and the code after it traces the one result. Only an existing
// file, the item itself or a child of the folder, gives true.
bool RyxFileRef::fileExists(const ucstring* child) {
  const bool result = [&]() -> bool {
    mutableErrorString().clear();
    ucstring& error = mutableErrorString();
    ucstring name;
    const bool hasChild = childName(child, &name);
    switch (classify(*this)) {
      case ItemState::Invalid:
        error = StrCat(kPathIsInvalid);
        return false;
      case ItemState::Folder: {
        if (!hasChild) {
          // The reference's own item is shown in its escaped form, while a child is shown as the
          // system writes it: the same name appears as "a%2Fb" here and as "a:b" in the messages
          // for a child.
          error = StrCat(kFileIsFolder) + getLastItem(RyxFileRefPathStyleInternal);
          return false;
        }
        traceChecking(u"RyxFileRef::fileExists: ", *this, name);
        const Child found = probeChild(*this, name);
        // Whatever error the lookup gives counts as missing; the appended code tells the actual
        // cause.
        if (found.result != noErr) {
          error = withMacError(StrCat(kFileMissing) + name, found.result);
          return false;
        }
        if (found.folder) {
          error = StrCat(kFileIsFolder) + name;
          return false;
        }
        return true;
      }
      case ItemState::File:
        if (!hasChild) return true;
        // A file cannot hold a child, so the fault reported is that of the parent, not of the
        // child.
        error = StrCat(kParentIsFile) + getLastItem(RyxFileRefPathStyleInternal);
        return false;
      case ItemState::Missing:
        // With a child, the missing item is the folder that should hold it, so the message speaks
        // of the parent.
        error = StrCat(hasChild ? kParentMissing : kFileMissing) +
                getLastItem(RyxFileRefPathStyleInternal);
        return false;
    }
    // Each of the four states returns above; this serves only the way past the switch that the
    // language still allows.
    return false;
  }();
  traceOutcome(u"RyxFileRef::fileExists: ", errorString(), result);
  return result;
}

// The counterpart of fileExists with the roles of file and folder exchanged: only an existing
// folder gives true. selectDirName relies on both forms, with and without a child.
bool RyxFileRef::dirExists(const ucstring* child) {
  const bool result = [&]() -> bool {
    mutableErrorString().clear();
    ucstring& error = mutableErrorString();
    ucstring name;
    const bool hasChild = childName(child, &name);
    switch (classify(*this)) {
      case ItemState::Invalid:
        error = StrCat(kPathIsInvalid);
        return false;
      case ItemState::Folder: {
        if (!hasChild) return true;
        traceChecking(u"RyxFileRef::dirExists: ", *this, name);
        const Child found = probeChild(*this, name);
        if (found.result != noErr) {
          error = withMacError(StrCat(kFolderMissing) + name, found.result);
          return false;
        }
        if (!found.folder) {
          error = StrCat(kFolderIsFile) + name;
          return false;
        }
        return true;
      }
      case ItemState::File:
        // With a child the file stands where its parent folder should be; without one it stands
        // where the folder itself was asked for.
        error = StrCat(hasChild ? kParentIsFile : kFolderIsFile) +
                getLastItem(RyxFileRefPathStyleInternal);
        return false;
      case ItemState::Missing:
        error = StrCat(hasChild ? kParentMissing : kFolderMissing) +
                getLastItem(RyxFileRefPathStyleInternal);
        return false;
    }
    return false;
  }();
  traceOutcome(u"RyxFileRef::dirExists: ", errorString(), result);
  return result;
}

// Something is created in two cases only: the item itself is missing while its parent exists, or
// the reference is an existing folder that lacks the child. Missing parents are not made here,
// unlike in createDir.
bool RyxFileRef::createFile(const ucstring* child, bool existingIsSuccess, RyxFileAccess access) {
  const std::unique_ptr<FunctionDebug> debug = debugScope(__FILE__, __LINE__, "RyxFileRef::createFile");
  const bool result = [&]() -> bool {
    mutableErrorString().clear();
    ucstring& error = mutableErrorString();
    ucstring name;
    const bool hasChild = childName(child, &name);
    switch (classify(*this)) {
      case ItemState::Invalid:
        error = StrCat(kPathIsInvalid);
        return false;
      case ItemState::Folder: {
        if (!hasChild) {
          error = StrCat(kFolderNameTaken) + getLastItem(RyxFileRefPathStyleInternal);
          return false;
        }
        if (debug) debug->output(__LINE__, checkingText(*this, name));
        const Child found = probeChild(*this, name);
        // Any lookup error leads to the attempt, and the result of the creation then decides.
        if (found.result != noErr)
          return createItem(this, pathAsString(RyxFileRefPathStylePOSIX, true), name, false,
                            access);
        // A folder of that name is a failure even with existingIsSuccess, which speaks for files
        // only.
        if (found.folder) {
          error = StrCat(kFolderNameTaken) + name;
          return false;
        }
        // Nothing is opened or written, so the file keeps its contents; a caller that needs an
        // empty file cannot rely on true here.
        if (existingIsSuccess) return true;
        error = StrCat(kFileExists) + name;
        return false;
      }
      case ItemState::File:
        if (hasChild) {
          error = StrCat(kParentIsFile) + getLastItem(RyxFileRefPathStyleInternal);
          return false;
        }
        if (existingIsSuccess) return true;
        error = StrCat(kFileExists) + getLastItem(RyxFileRefPathStyleInternal);
        return false;
      case ItemState::Missing:
        if (hasChild) {
          error = StrCat(kParentMissing) + getLastItem(RyxFileRefPathStyleInternal);
          return false;
        }
        // The path is split into parent and name: "/Users/Shared/a" is made as "a" inside
        // "/Users/Shared".
        return createItem(this, pathAsString(RyxFileRefPathStylePOSIX, false),
                          getLastItem(RyxFileRefPathStylePOSIX), false, access);
    }
    return false;
  }();
  if (debug) debug->output(__LINE__, outcomeText(*this, result));
  return result;
}

// Makes the folder, and where its parents are missing calls itself on a copy that is one item
// shorter until it reaches a level whose parent exists. The levels are then made from the top down
// as the calls return.
bool RyxFileRef::createDir(const ucstring* child, RyxFileAccess access) {
  const std::unique_ptr<FunctionDebug> debug = debugScope(__FILE__, __LINE__, "RyxFileRef::createDir");
  const bool result = [&]() -> bool {
    mutableErrorString().clear();
    ucstring name;
    const bool hasChild = childName(child, &name);
    // Has to come before classify, which answers Invalid for an undefined reference too; that
    // branch would go on to create folders from the leftover items.
    if (!defined()) {
      // Items left behind in an undefined reference name no place to create.
      mutableErrorString() = StrCat(kPathIsInvalid);
      return false;
    }
    switch (classify(*this)) {
      case ItemState::Invalid: {
        // The missing parents first, one level at a time; a failed level keeps its message in
        // its own reference and leaves this one's empty.
        const ucstringlist& items = pathList();
        // At least one item must remain below the root: "~" and a folder, or "Volumes", a volume
        // name and a folder. This ends the recursion, as a home folder or a volume is never
        // created, and neither is anything under a network root.
        const bool home = items.size() >= 2 && isHomeRoot(items[0]);
        const bool volume = items.size() >= 3 && isVolumesRoot(items[0]);
        if (!home && !volume) return false;
        RyxFileRef parent;
        // The copy is shortened, not this reference, which must still name the full path for the
        // second call below.
        parent.mutablePathList() = items;
        parent.setDefined(true);
        parent.removeLastItem();
        // The order matters: only when the parent stands does this reference change from Invalid
        // to Missing, the state in which it can be made. With only "a" present, "a/b/c/d" first
        // makes "b", then "c", then "d". A file among the parents stops the climb, since its own
        // call answers false.
        if (!parent.createDir(nullptr, access) || !createDir(nullptr, access)) return false;
        // With a child the request is for the child, so it is made once its folder stands.
        return hasChild ? createDir(child, access) : true;
      }
      case ItemState::Folder: {
        if (!hasChild) {
          // A folder already there is a failure, with no option to accept it as createFile has; a
          // caller content with an existing folder asks dirExists first.
          mutableErrorString() = StrCat(kFolderExists) + getLastItem(RyxFileRefPathStyleInternal);
          return false;
        }
        if (debug) debug->output(__LINE__, checkingText(*this, name));
        const Child found = probeChild(*this, name);
        // As in createFile, a child that cannot be looked up is taken as absent and its creation
        // is tried.
        if (found.result != noErr)
          return createItem(this, pathAsString(RyxFileRefPathStylePOSIX, true), name, true,
                            access);
        mutableErrorString() = StrCat(found.folder ? kFolderExists : kFileNameTaken) + name;
        return false;
      }
      case ItemState::File:
        mutableErrorString() = StrCat(hasChild ? kParentIsFile : kFileNameTaken) +
                               getLastItem(RyxFileRefPathStyleInternal);
        return false;
      case ItemState::Missing:
        if (hasChild) {
          mutableErrorString() = StrCat(kParentMissing) + getLastItem(RyxFileRefPathStyleInternal);
          return false;
        }
        // Also the step that ends each level of the recursion, once the parent exists.
        return createItem(this, pathAsString(RyxFileRefPathStylePOSIX, false),
                          getLastItem(RyxFileRefPathStylePOSIX), true, access);
    }
    return false;
  }();
  if (debug) debug->output(__LINE__, outcomeText(*this, result));
  return result;
}

// Deletes only what was found to be a file. A folder is turned away in each branch before
// FSDeleteObject is reached, because that call would delete an empty folder as well.
bool RyxFileRef::removeFile(const ucstring* child) {
  const std::unique_ptr<FunctionDebug> debug = debugScope(__FILE__, __LINE__, "RyxFileRef::removeFile");
  const bool result = [&]() -> bool {
    mutableErrorString().clear();
    ucstring& error = mutableErrorString();
    ucstring name;
    const bool hasChild = childName(child, &name);
    switch (classify(*this)) {
      case ItemState::Invalid:
        error = StrCat(kPathIsInvalid);
        return false;
      case ItemState::Folder: {
        if (!hasChild) {
          error = StrCat(kFileIsFolder) + getLastItem(RyxFileRefPathStyleInternal);
          return false;
        }
        if (debug) debug->output(__LINE__, checkingText(*this, name));
        const Child found = probeChild(*this, name);
        if (found.result != noErr) {
          error = StrCat(kFileMissing) + name;
          return false;
        }
        if (found.folder) {
          error = StrCat(kFileIsFolder) + name;
          return false;
        }
        // noErr is zero, so the branch is entered only on a failure, with its code at hand.
        if (const OSErr result = FSDeleteObject(&found.ref)) {
          error = withMacError(StrCat(kDeleteFailed) + name, result);
          return false;
        }
        return true;
      }
      case ItemState::File: {
        const ucstring last = getLastItem(RyxFileRefPathStyleInternal);
        if (hasChild) {
          error = StrCat(kParentIsFile) + last;
          return false;
        }
        FSRef item;
        bool folder = false;
        // The path is resolved anew after classify, and the item may have changed in between, so
        // the folder test is made again on the reference that will be deleted.
        if (!makeRef(pathAsString(RyxFileRefPathStylePOSIX, true), &item, &folder) || folder) {
          error = StrCat(kNoFileRef);
          return false;
        }
        if (const OSErr result = FSDeleteObject(&item)) {
          error = withMacError(StrCat(kDeleteFailed) + last, result);
          return false;
        }
        return true;
      }
      case ItemState::Missing:
        error = StrCat(hasChild ? kParentMissing : kFileMissing) +
                getLastItem(RyxFileRefPathStyleInternal);
        return false;
    }
    return false;
  }();
  if (debug) debug->output(__LINE__, outcomeText(*this, result));
  return result;
}

// Accepts files and folders alike, both for the item itself and for a child.
RyxDateTime RyxFileRef::modificationDate(const ucstring* child) {
  const std::unique_ptr<FunctionDebug> debug =
      debugScope(__FILE__, __LINE__, "RyxFileRef::modificationDate");
  const RyxDateTime result = [&]() -> RyxDateTime {
    mutableErrorString().clear();
    ucstring& error = mutableErrorString();
    RyxDateTime date;
    // Set before anything can fail, so each failing branch returns this date. As an item may
    // really bear it, errorString is what tells a failure from a result.
    date.encodeDateTime({1970, 1, 1, 0, 0, 0, 0});
    ucstring name;
    const bool hasChild = childName(child, &name);

    // Reads the date of an existing item; `shown` names it in the message.
    auto readDate = [&](const FSRef& item, const ucstring& shown) {
      FSCatalogInfo info;
      if (const OSErr result = FSGetCatalogInfo(&item, &info, nullptr, nullptr)) {
        error = withMacError(StrCat(kDateFailed) + shown, result);
        return;
      }
      // Reached only after a successful read; otherwise the date set at the start stays.
      date.setDateTime(info.contentModDate);
    };

    // Kept in a variable because folders and files share a branch below, which has to tell them
    // apart when there is a child.
    const ItemState state = classify(*this);
    switch (state) {
      case ItemState::Invalid:
        error = StrCat(kPathIsInvalid);
        break;
      case ItemState::Folder:
      case ItemState::File:
        if (hasChild && state == ItemState::File) {
          error = StrCat(kParentIsFile) + getLastItem(RyxFileRefPathStyleInternal);
        } else if (hasChild) {
          if (debug) debug->output(__LINE__, checkingText(*this, name));
        // Only a folder gets this far, since a child of a file was refused just above.
        const Child found = probeChild(*this, name);
          if (found.result != noErr)
            error = StrCat(kItemMissing) + name;
          else
            readDate(found.ref, name);
        } else {
          FSRef item;
          bool folder = false;
          // The folder flag is required by makeRef but not used, as either kind has a date.
          if (!makeRef(pathAsString(RyxFileRefPathStylePOSIX, true), &item, &folder))
            error = StrCat(kNoFileRef);
          else
            readDate(item, getLastItem(RyxFileRefPathStyleInternal));
        }
        break;
      case ItemState::Missing:
        error = StrCat(hasChild ? kParentMissing : kFileOrFolderMissing) +
                getLastItem(RyxFileRefPathStyleInternal);
        break;
    }
    return date;
  }();
  if (debug)
    debug->output(__LINE__, !errorString().empty() ? errorString()
                                                  : ucstringFromUTF8String(result.dateTimeString(false)));
  return result;
}

// Goes one level down into an existing subfolder, so repeated calls walk a path name by name, each
// checked against the disk.
bool RyxFileRef::selectDirName(const ucstring& name) {
  ucstring item = name;
  encodeSlashes(&item);
  if (debugTracing()) traceLine(__LINE__, StrCat(u"RyxFileRef::selectDirName: Selecting: ") + item);
  // The first test makes a failure speak of this folder itself, "Folder does not exist" and not
  // "Parent Folder does not exist". The second is then skipped, so that message stays in
  // errorString.
  const bool exists = dirExists(nullptr) && dirExists(&name);
  if (debugTracing())
    traceLine(__LINE__, StrCat(u"RyxFileRef::selectDirName: ") +
                            (exists ? u"DirName Existed" : u"DirName did not Exist"));
  // The escaped form is stored, as the path list requires, whereas dirExists was given the plain
  // name and converts it itself.
  if (exists) mutablePathList().push_back(std::move(item));
  // After a failure the items are still there but the reference is undefined, so later operations
  // find the path invalid until it is defined again.
  setDefined(exists);
  return exists;
}

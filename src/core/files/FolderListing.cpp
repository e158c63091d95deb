// RyxFileRefEx::listItems: the names of every item of a folder, in a path style.
#include <memory>
#include <new>

#include "core/files/RyxFileRef.h"
#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"

using namespace ryx_internal;

namespace {

constexpr char16_t kListIsNull[] = u"Output Item Name List is NULL.";
constexpr char16_t kPathIsInvalid[] = u"Path is Invalid: ";
constexpr char16_t kFolderIsFile[] = u"Folder is not a Folder (it's a File): ";
constexpr char16_t kFolderMissing[] = u"Folder does not exist: ";
constexpr char16_t kNoFolderRef[] = u"Could not make Folder Ref; MacError: ";
constexpr char16_t kNoIterator[] = u"Could not create File System Iterator; MacError: ";
constexpr char16_t kNoNameBuffer[] = u"Could not allocate memory for Item Name array.";
constexpr char16_t kIterationFailed[] = u"There was an error iterating the files; MacError: ";

// Names read per call of the iterator.
constexpr ItemCount kNamesPerRead = 32;

// Closes the iterator on every path.
struct IteratorCloser {
  void operator()(FSIteratorStandIn* iterator) const { FSCloseIterator(iterator); }
};

}  // namespace

RyxFileRefEx::~RyxFileRefEx() = default;

// The work sits in a lambda so that each of its returns leads to the one debug output at the end.
// True means the folder was read to its end, also when it is empty.
bool RyxFileRefEx::listItems(ucstringlist* items, RyxFileRefPathStyle style) {
  const std::unique_ptr<FunctionDebug> debug =
      debugScope(__FILE__, __LINE__, "RyxFileRefEx::listItems (ucstringlist result)");
  const bool result = [&]() -> bool {
    mutableErrorString().clear();
    ucstring& error = mutableErrorString();
    if (!items) {
      error = StrCat(kListIsNull);
      return false;
    }
    // Emptied before the first check of the path, so a refusal does not leave an earlier call's
    // names. An error in the middle of the reading does leave those read up to then.
    items->clear();

    bool folder = false;
    bool file = false;
    if (!isValid(&folder, &file)) {
      error = StrCat(kPathIsInvalid) + pathAsString(RyxFileRefPathStyleInternal, true);
      return false;
    }
    // A valid path may still name a file or nothing at all; the two flags tell which message fits.
    if (file || !folder) {
      error = StrCat(file ? kFolderIsFile : kFolderMissing) +
              getLastItem(RyxFileRefPathStyleInternal);
      return false;
    }

    const std::string path = ucstringToUTF8String(pathAsString(RyxFileRefPathStylePOSIX, true));
    if (debug) debug->output(__LINE__, "Examining Path: " + path);
    FSRef folderRef;
    Boolean isDirectory = 0;
    const OSErr made = FSPathMakeRef(path.c_str(), &folderRef, &isDirectory);
    if (made != noErr || !isDirectory) {
      error = StrCat(kNoFolderRef) + ucstringFromMacError(made);
      return false;
    }

    FSIterator opened = nullptr;
    // kFSIterateFlat lists the folder's own items without going down into its subfolders. Any
    // result but zero is an error.
    if (const OSErr result = FSOpenIterator(&folderRef, kFSIterateFlat, &opened)) {
      error = StrCat(kNoIterator) + ucstringFromMacError(result);
      return false;
    }
    // Takes over the iterator at once, so the returns below close it as well.
    const std::unique_ptr<FSIteratorStandIn, IteratorCloser> iterator(opened);

    // The nothrow form answers null when memory is short, which the next test turns into an error
    // text instead of an exception.
    const std::unique_ptr<std::string[]> names(new (std::nothrow) std::string[kNamesPerRead]);
    if (!names) {
      error = StrCat(kNoNameBuffer);
      return false;
    }

    for (;;) {
      ItemCount count = 0;
      const OSErr result = FSGetCatalogInfoBulk(iterator.get(), kNamesPerRead, &count, names.get());
      if (result != noErr && result != errFSNoMoreItems) {
        error = StrCat(kIterationFailed) + ucstringFromMacError(result);
        return false;
      }
      // The names are taken before the end is tested, since the call that reports errFSNoMoreItems
      // may still bring some: 70 items can come as 32, 32 and 6, the last 6 along with that
      // result.
      for (ItemCount i = 0; i < count; ++i) {
        ucstring name = ucstringFromUTF8String(names[i]);
        escapeNativeName(&name);
        decodeSlashes(&name, style);
        items->push_back(std::move(name));
      }
      if (result == errFSNoMoreItems) return true;
    }
  }();
  // The error text, cleared at the start, decides what is logged: the failure, or the number of
  // names, 0 included.
  if (debug)
    debug->output(__LINE__, !errorString().empty()
                                ? errorString()
                                : StrCat(u"Found ") +
                                      ucstringFromUTF8String(std::to_string(items ? items->size() : 0)) +
                                      u" Files.");
  return result;
}

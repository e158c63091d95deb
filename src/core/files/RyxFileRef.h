// RyxFileRef: the system's reference to a file or folder, and RyxFileRefEx, which also lists
// a folder.
//
// A reference keeps its path not as text but as a list of items under a root item, so that
// one reference reads from and writes to every path syntax the system meets:
//   home     "~", then the items below the home folder
//   volume   "Volumes", the volume's name, then the items from the volume's root
//   network  "Network", the server's name, then the share and the items below it
// Each item is a name in which '%', the backslash and '/' are escaped as "%25", "%5C" and
// "%2F" ("%2F" is the character that Mac names allow and POSIX paths show as ':').
//
// Texts come in through parsePath (POSIX, HFS, Windows, network and home paths, and the
// host's own paths with a prefix such as "filemac:", absolute or relative to the front
// database) and go out through pathAsString in a RyxFileRefPathStyle. The file-system
// operations work on the POSIX form.
//
// Failures: objects keep their last failure's message in errorString, emptied when an
// operation that reports one starts; the operation itself answers false or an empty value.
//
// Usage:
//   RyxFileRef prefs;
//   if (!prefs.setToSystemFolder(RyxFileRefSystemFolderPreferences)) return prefs.errorString();
//   prefs.addItem(u"Ryx Tavrel.txt"_uc);
//   if (!prefs.createFile(nullptr, true)) return prefs.errorString();
//   std::string path = ucstringToUTF8String(prefs.pathAsString(RyxFileRefPathStylePOSIX, true));
//
// A reference is used by one thread at a time; the volume list it asks for is shared, kept
// for 15 seconds in the core configuration while the worker thread runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dates/RyxDateTime.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "mac/FileSystem.h"

enum RyxFileRefPathStyle : int {
  RyxFileRefPathStyleInternal = 0,  // the items joined by '/', still escaped
  RyxFileRefPathStylePOSIX = 1,
  RyxFileRefPathStyleWindows = 2,  // refused on this platform: always an empty text
  RyxFileRefPathStyleHost = 3,     // the host's own path text, with the parsed prefix
};

// The standard folders of setToSystemFolder.
enum RyxFileRefSystemFolder : int {
  RyxFileRefSystemFolderSystem = 0,
  RyxFileRefSystemFolderDesktop = 1,
  RyxFileRefSystemFolderSystemDesktop = 2,
  RyxFileRefSystemFolderTrash = 3,
  RyxFileRefSystemFolderStartup = 4,
  RyxFileRefSystemFolderPreferences = 5,
  RyxFileRefSystemFolderApplicationSupport = 6,
  RyxFileRefSystemFolderTemporary = 7,
  RyxFileRefSystemFolderApplications = 8,
  RyxFileRefSystemFolderDocuments = 9,
  RyxFileRefSystemFolderChewableItems = 10,  // deleted by the system at the next start-up
};

// Who may use an item that createFile or createDir makes. An item already there keeps the
// permissions it has.
enum class RyxFileAccess {
  Default,    // as the platform makes items: a file 0666, a folder 0777, less the umask
  OwnerOnly,  // its owner alone: a file 0600, a folder 0700
};
// The permission bits asked for a new file or folder of that access.
std::uint16_t ryxFileMode(RyxFileAccess access, bool folder);

class RyxFileRef {
 public:
  // Not defined, no items, empty error text and protocol.
  RyxFileRef();
  // An empty reference on which parsePath has run; read defined() and errorString().
  explicit RyxFileRef(const ucstring& path);
  RyxFileRef(const RyxFileRef&) = default;
  RyxFileRef& operator=(const RyxFileRef&) = default;

  virtual void setDefined(bool defined);
  virtual bool defined() const;
  virtual ucstringlist& mutablePathList();
  virtual const ucstringlist& pathList() const;
  virtual ucstring& mutableErrorString();
  virtual const ucstring& errorString() const;
  // The host path prefix that parsePath found, without its colon, in the letters as typed.
  virtual ucstring& mutableProtocol();
  virtual const ucstring& protocol() const;
  virtual ~RyxFileRef();

  // ---- Items ----

  // Escapes the name, appends it and makes the reference defined. Checks nothing.
  void addItem(const ucstring& name);
  // Drops the last item when it lies below the root; the root always stays.
  void removeLastItem();
  // The last item below the root, decoded for the style; empty when there is none.
  ucstring getLastItem(RyxFileRefPathStyle style) const;

  // ---- Escaping and path texts (a null text is ignored) ----

  // Escapes one name in place: '%', the backslash and '/' become "%25", "%5C", "%2F". An
  // escape already made (also in lower case) is kept, so escaping twice changes nothing.
  static void encodeSlashes(ucstring* text);
  // Undoes the escapes as the style shows them: POSIX "\", ":", "%"; Windows "-", "-", "%";
  // host only the backslash; internal nothing.
  static void decodeSlashes(ucstring* text, RyxFileRefPathStyle style);
  // Turns a POSIX, HFS, Windows or plain-name path text into '/'-delimited escaped items.
  static void normalizePathDelimiters(ucstring* text);
  // Appends '/' (a backslash for Windows) unless the text already ends with it.
  static void addEndingPathDelimiter(ucstring* text, RyxFileRefPathStyle style);
  // The last piece of a path text in any syntax, escaped.
  static ucstring extractFileName(const ucstring& text);

  // ---- Volumes and native references ----

  // Fills `list` (may be null) with the volume lines, name "=" mount path, the boot volume
  // first with an empty mount path. 0 on failure; otherwise the number of volumes found (or
  // of cached lines).
  static std::size_t volumeNames(ucstringlist* list);
  // The boot volume's name; empty when it cannot be found.
  static ucstring rootVolumeName();
  // The items of the current user's home folder; empty when it cannot be found.
  void getUserPath(ucstringlist* list) const;
  // The items of a native reference; empty when it has no path or no volume list is had.
  void parseFSRef(const FSRef& ref, ucstringlist* list) const;
  // Points the reference at the native reference; always true.
  bool set(const FSRef& ref);

  // The reference as text in the style, with or without its last item; empty when not
  // defined and for the Windows style.
  ucstring pathAsString(RyxFileRefPathStyle style, bool includeLast) const;
  // True for an existing item and for a missing one whose parent folder exists (a place
  // where it may be created); the outputs tell an existing folder or file.
  bool isValid(bool* isDir, bool* isFile, bool unused = false) const;

  // ---- File-system operations ----
  // A child name (null or empty: none) names an item inside the referenced folder.

  // The native reference of the item itself (it must exist) or of its parent folder.
  bool pathAsFSRef(FSRef* ref, bool itself) const;
  bool setToSystemFolder(RyxFileRefSystemFolder folder);
  bool fileExists(const ucstring* child = nullptr);
  bool dirExists(const ucstring* child = nullptr);
  // Creates an empty file; with `existingIsSuccess` a file already there counts as made.
  bool createFile(const ucstring* child, bool existingIsSuccess,
                  RyxFileAccess access = RyxFileAccess::Default);
  // Creates a folder; without a child also its missing parents, each with the same access.
  bool createDir(const ucstring* child = nullptr, RyxFileAccess access = RyxFileAccess::Default);
  // Deletes a file, never a folder.
  bool removeFile(const ucstring* child = nullptr);
  // The content modification date; 1970-01-01 00:00:00.000 when it cannot be read.
  RyxDateTime modificationDate(const ucstring* child = nullptr);
  // Appends the escaped name when this is an existing folder with such a subfolder; the
  // reference stays defined only then.
  bool selectDirName(const ucstring& name);
  // The code in decimal and, for the known codes, its text in parentheses.
  static ucstring ucstringFromMacError(int code);

  // ---- Parsing ----

  // Replaces protocol, items and defined from a path text; false with a message on failure.
  bool parsePath(const ucstring& path);

 private:
  bool _defined = false;
  ucstringlist _pathList;
  ucstring _errorString;
  ucstring _protocol;
};

class RyxFileRefEx : public RyxFileRef {
 public:
  using RyxFileRef::RyxFileRef;
  ~RyxFileRefEx() override;

  // Empties `items` and fills it with the names of every item of the referenced folder, in
  // the platform's order, each escaped and then decoded for the style. False with a message
  // when the folder cannot be read to its end; the names read before a failure stay.
  bool listItems(ucstringlist* items, RyxFileRefPathStyle style);
};

// ---- Host locations for relative host paths ----
// A relative host path ("file:Sub/db.fmp12") lies in the folder of the front database file,
// else in that of the host application. The frame knows both; it installs them here. Each
// fills the reference and answers false when it cannot. Without them such paths start at the
// root.
using RyxFileRefLocation = bool (*)(RyxFileRef* out);
void setRyxFileRefHostLocations(RyxFileRefLocation frontDatabase, RyxFileRefLocation hostApplication);

namespace ryx_internal {
// Shared by the parts of RyxFileRef; not for callers.

// The root items: "~" exactly, "Volumes" and "Network" in any ASCII case.
bool isHomeRoot(const ucstring& item);
bool isVolumesRoot(const ucstring& item);
bool isNetworkRoot(const ucstring& item);
// Index of the first item below the root: 1 under "~", 2 under "Volumes" or "Network", 0
// for a list without a recognised root.
std::size_t firstItemBelowRoot(const ucstringlist& items);
// A name as the operating system writes it, made an item by plain replacement: '%', the
// backslash and ':' become "%25", "%5C", "%2F" (such a name holds no escapes yet).
void escapeNativeName(ucstring* name);
// A volume's name as the volume list holds it, made the item that stands for the volume: '%'
// and the backslash as above, and both '/' (the volume's own form of the character) and ':'
// (the form its mount folder shows) as "%2F". Items and volume names are compared only in
// this form.
ucstring escapedVolumeName(const ucstring& name);
// The items joined as the internal text form.
ucstring internalForm(const RyxFileRef& ref, bool includeLast);
}  // namespace ryx_internal

#include "frame/CertificateExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/files/ClosedFolder.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringList.h"
#include "core/files/StringListFile.h"
#include "frame/PluginPrefs.h"
#include "frame/SafeFileSave.h"
#include "mac/Bundle.h"
#include "mac/FileReplace.h"

namespace {

const ucstring kResourceName = u"curl-ca-bundle.crt"_uc;
constexpr char kHeaderLine1[] = "## Installed by Ryx Tavrel.";
constexpr char kHeaderLine2[] = "## Any changes made to this file, will be overwritten on startup.";

constexpr char16_t kNoTargetFolder[] = u"Path does not exist: ";
constexpr char16_t kNoBundleID[] = u"Could not create Bundle ID";
constexpr char16_t kNoBundle[] = u"Could not get Bundle Ref";
constexpr char16_t kNoFileName[] = u"Could not create File Name Ref";
constexpr char16_t kNoURL[] = u"Could not make URL for Resource";
constexpr char16_t kNoPath[] = u"Could not create Path to Resource";
constexpr char16_t kNoResource[] = u"Path doesn't exist";

// Releases a Core Foundation object made on the way, on every path.
class Released {
 public:
  explicit Released(CFTypeRef object) : object_(object) {}
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  ~Released() {
    if (object_) CFRelease(object_);
  }

 private:
  CFTypeRef object_;
};

// The resource's POSIX path in the plug-in's bundle, or the error text of the failed step.
ucstring locateResource(ucstring* path) {
  const CFStringRef identifier = ucstringCreateCFStringRef(pluginBundleIdentifier());
  if (!identifier) return StrCat(kNoBundleID);
  const Released identifierHeld(identifier);
  const CFBundleRef bundle = CFBundleGetBundleWithIdentifier(identifier);
  if (!bundle) return StrCat(kNoBundle);
  const CFStringRef name = ucstringCreateCFStringRef(kResourceName);
  if (!name) return StrCat(kNoFileName);
  const Released nameHeld(name);
  const CFURLRef url = CFBundleCopyResourceURL(bundle, name, nullptr, nullptr);
  if (!url) return StrCat(kNoURL);
  const Released urlHeld(url);
  const CFStringRef text = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
  if (!text) return StrCat(kNoPath);
  const Released textHeld(text);
  *path = ucstringFromCFStringRef(text);
  return ucstring();
}

// Whether the plain file `name` of `folder`, this user's, holds exactly the lines joined by
// CR LF, as the export writes them.
bool holdsExactly(const ClosedFolder& folder, const std::string& name,
                  const std::vector<std::string>& lines) {
  std::string expected;
  for (const std::string& line : lines) expected += (expected.empty() ? "" : "\r\n") + line;
  int fd = -1;
  if (openFileAt(folder.descriptor(), name.c_str(), O_RDONLY, 0, &fd) != noErr) return false;
  struct stat info {};
  std::string bytes;
  const bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                    info.st_size == static_cast<off_t>(expected.size()) &&
                    readFileContent(fd, &bytes) == noErr && bytes == expected;
  close(fd);
  return same;
}

// Removes what is at `name` in `folder` unless it is a folder.
void removeCopy(const ClosedFolder& folder, const std::string& name) {
  struct stat info {};
  if (itemStatusAt(folder.descriptor(), name.c_str(), &info) == noErr && !S_ISDIR(info.st_mode))
    removeItemAt(folder.descriptor(), name.c_str());
}

}  // namespace

ucstring pluginBundleIdentifier() { return u"com.ryx.Ryx-Tavrel"_uc; }

ucstring exportCURLCAFile(const RyxFileRef& folder, std::string* path) {
  RyxFileRef target;
  target.mutablePathList() = folder.pathList();
  target.setDefined(true);
  if (!target.dirExists())
    return StrCat(kNoTargetFolder) + target.pathAsString(RyxFileRefPathStylePOSIX, true);
  // The copy goes where the preferences go, along the way they judge: every step is taken
  // within the folder so opened.
  ClosedFolder opened;
  const ucstring refusal = PluginPrefs::openPrefsFolder(target, &opened);
  if (!refusal.empty()) return refusal;

  target.addItem(kResourceName);
  const std::string name = ucstringToUTF8String(kResourceName);
  // A failure leaves no certificate file behind, as the copy it would have replaced may be
  // outdated.
  const auto fail = [&opened, &name](const ucstring& why) {
    removeCopy(opened, name);
    return why;
  };

  ucstring resourcePath;
  ucstring error = locateResource(&resourcePath);
  if (!error.empty()) return fail(error);
  RyxFileRef resource;
  if (!resource.parsePath(resourcePath) || !resource.fileExists()) return fail(StrCat(kNoResource));
  std::vector<std::string> lines;
  error = stringlistLoadFromFile(&lines, resource);
  if (!error.empty()) return fail(error);
  lines.insert(lines.begin(), {kHeaderLine1, kHeaderLine2});

  // A copy that already holds exactly these bytes is left as it is: rewriting it safely costs
  // a sync of the disk at every start.
  if (!holdsExactly(opened, name, lines)) {
    removeCopy(opened, name);
    error = saveListReplacingFileIn(lines, opened, kResourceName, StringLineEndingTypeCRLF);
  }
  if (error.empty() && path)
    *path = ucstringToUTF8String(target.pathAsString(RyxFileRefPathStylePOSIX, true));
  return error;
}

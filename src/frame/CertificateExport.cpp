#include "frame/CertificateExport.h"

#include <vector>

#include "core/text/StringConcatenator.h"
#include "core/text/StringList.h"
#include "core/files/RyxFileStream.h"
#include "core/files/StringListFile.h"
#include "frame/SafeFileSave.h"
#include "mac/Bundle.h"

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

// Whether the file's bytes are the lines joined by CR LF, as the export writes them: the same
// lines (a reader that ends lines at CR, LF or CR LF) in a file of exactly that size.
bool holdsExactly(RyxFileRef& file, const std::vector<std::string>& lines) {
  if (lines.empty() || !file.fileExists()) return false;
  long expected = 2 * static_cast<long>(lines.size() - 1);
  for (const std::string& line : lines) expected += static_cast<long>(line.size());
  RyxFileStream stream(16384);
  if (!stream.attachToFile(file, RyxFileStreamModeRead, nullptr) || stream.size() != expected)
    return false;
  std::vector<std::string> onDisk;
  return stringlistLoadFromStream(&onDisk, &stream).empty() && onDisk == lines;
}

}  // namespace

ucstring pluginBundleIdentifier() { return u"com.ryx.Ryx-Tavrel"_uc; }

ucstring exportCURLCAFile(const RyxFileRef& folder, std::string* path) {
  RyxFileRef target;
  target.mutablePathList() = folder.pathList();
  target.setDefined(true);
  if (!target.dirExists())
    return StrCat(kNoTargetFolder) + target.pathAsString(RyxFileRefPathStylePOSIX, true);

  target.addItem(kResourceName);
  // A failure leaves no certificate file behind, as the copy it would have replaced may be
  // outdated.
  const auto fail = [&target](const ucstring& why) {
    if (target.fileExists()) target.removeFile();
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
  if (holdsExactly(target, lines)) {
    if (path) *path = ucstringToUTF8String(target.pathAsString(RyxFileRefPathStylePOSIX, true));
    return ucstring();
  }
  if (target.fileExists()) target.removeFile();
  error = saveListReplacingFile(lines, target, StringLineEndingTypeCRLF);
  if (error.empty() && path)
    *path = ucstringToUTF8String(target.pathAsString(RyxFileRefPathStylePOSIX, true));
  return error;
}

/*
 * Finds the host program, the plug-in's bundle and the front database on disk, and splits the
 * host's version text into three numbers. The first two start from POSIX paths that pass through
 * locate; the third evaluates a calculation in the host's current context and parses the answer
 * itself. The front database and the session number both depend on gFMX_ExternCallPtr and have a
 * fallback answer while it is null.
 */
#include "frame/HostLocations.h"

#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/CertificateExport.h"
#include "frame/PluginConfig.h"
#include "mac/Bundle.h"
#include "frame/EnvEvaluate.h"

std::atomic<FMX_ExternCallPtr> gFMX_ExternCallPtr{nullptr};

namespace {

// Makes `*out` name the absolute POSIX `path` and checks that it names a place; traces it as
// `function`: internal path.
bool locate(RyxFileRef* out, const std::string& path, const char* function) {
  // Refused before parsing, because the parser resolves relative paths against locations that this
  // code is still looking for.
  if (path.empty() || path[0] != '/') return false;
  if (!out->parsePath(ucstringFromUTF8String(path)) || !out->isValid(nullptr, nullptr))
    return false;
  if (debugMode())
    debugOutput(__FILE__, __LINE__,
                StrCat(ucstringFromUTF8CStr(function)) + u": " +
                    out->pathAsString(RyxFileRefPathStyleInternal, true),
                0);
  return true;
}

// Run before each search, so that a finder that gives up early does not leave the caller's earlier
// path, error text or protocol in place.
void empty(RyxFileRef* out) {
  out->setDefined(false);
  out->mutablePathList().clear();
  out->mutableErrorString().clear();
  out->mutableProtocol().clear();
}

std::string programPath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminator and cuts a long path without an error, so a result that fills the
  // buffer may be incomplete and is dropped: with a PATH_MAX of 4096, 4095 bytes is the longest
  // path accepted.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}


// Set while this thread asks the host for the front database: a relative answer would make
// the path parser ask again.
thread_local bool askingForFrontDatabase = false;

std::string sessionIDText() {
  // Read once into a local, so the null tests and the call use the same structure even if another
  // thread replaces the pointer meanwhile.
  const FMX_ExternCallPtr call = gFMX_ExternCallPtr;
  if (!call || !call->currentEnvironment) return "Undefined";
  fmx::ExprEnvAutoPtr environment;
  if (call->currentEnvironment(environment.get()) != 0) return "Undefined";
  return stringFromInteger(static_cast<long>(static_cast<std::int64_t>(environment->SessionID())));
}

ucstring hostVersionText() { return constFMVersionStr(); }

}  // namespace

bool fmAppLocation(RyxFileRef* out) {
  if (!out) return false;
  empty(out);
  return locate(out, programPath(), "fmAppLocation");
}

bool pluginLocation(RyxFileRef* out) {
  if (!out) return false;
  empty(out);
  // The bundle, not the library inside it: the folder that holds the bundle is where the
  // debug log may go.
  const CFStringRef identifier = ucstringCreateCFStringRef(pluginBundleIdentifier());
  if (!identifier) return false;
  // The bundle comes from a Get function and is not owned here, so it is not released; the
  // identifier, the URL and the path text are owned and each is released once used.
  const CFBundleRef bundle = CFBundleGetBundleWithIdentifier(identifier);
  CFRelease(identifier);
  if (!bundle) return false;
  const CFURLRef url = CFBundleCopyBundleURL(bundle);
  if (!url) return false;
  const CFStringRef text = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
  CFRelease(url);
  if (!text) return false;
  const std::string path = ucstringToUTF8String(ucstringFromCFStringRef(text));
  CFRelease(text);
  return locate(out, path, "pluginLocation");
}

bool frontDatabaseLocation(RyxFileRef* out) {
  if (!out) return false;
  empty(out);
  if (askingForFrontDatabase) return false;
  askingForFrontDatabase = true;
  struct Done {
    // Clears the flag on every way out, exceptions included. It is declared after the nested-call
    // test, so a nested call that returns there does not clear the flag of the outer one.
    ~Done() { askingForFrontDatabase = false; }
  } done;

  try {
    const FMX_ExternCallPtr call = gFMX_ExternCallPtr;
    if (!call || !call->currentEnvironment) return false;
    fmx::ExprEnvAutoPtr environment;
    if (call->currentEnvironment(environment.get()) != 0) return false;
    ucstring path;
    if (!envEvaluate(*environment, u"Get(FilePath)"_uc, &path, false, nullptr).empty())
      return false;
    // Not passed through locate, which would refuse a host path that does not start with '/'.
    if (!out->parsePath(path) || !out->isValid(nullptr, nullptr)) return false;
    if (debugMode())
      debugOutput(__FILE__, __LINE__,
                  StrCat(u"frontDatabaseLocation: ") +
                      out->pathAsString(RyxFileRefPathStyleInternal, true),
                  0);
    return true;
  } catch (...) {
    // The path parser calls this from the core, which expects an answer, not an exception.
    return false;
  }
}

ucstring fmVersion(unsigned short* major, unsigned short* minor, unsigned short* patch) {
  ucstring text = constFMVersionStr();
  // Cutting through a character removes everything up to and including it; a missing
  // character removes nothing.
  const auto cutThrough = [&text](std::size_t position) {
    if (position != ucstring::npos) text.erase(0, position + 1);
  };

  // Looks backwards from the first '.' for a space: in "Pro 12.0v5" the '.' is at index 6 and the
  // space at 3, which leaves "12.0v5".
  cutThrough(stringFindNth(text, unichar(' '), false, text.find(unichar('.')), -1));

  std::size_t end = text.find(unichar('.'));
  const auto majorNumber = static_cast<unsigned short>(stringToInteger(text.substr(0, end)));
  cutThrough(end);

  // The separator depends on the major number just read: "12.0v5" has become "0v5" and is cut at
  // the 'v' into 0 and 5, "16.0.2" has become "0.2" and is cut at the '.' into 0 and 2.
  end = text.find(unichar(majorNumber < 14 ? 'v' : '.'));
  const auto minorNumber = static_cast<unsigned short>(stringToInteger(text.substr(0, end)));
  cutThrough(end);

  const auto patchNumber = static_cast<unsigned short>(stringToInteger(text));

  if (major) *major = majorNumber;
  if (minor) *minor = minorNumber;
  if (patch) *patch = patchNumber;
  return StrCat(ucstringFromUTF8String(stringFromInteger(majorNumber))) + u'.' +
         ucstringFromUTF8String(stringFromInteger(minorNumber)) + u'.' +
         ucstringFromUTF8String(stringFromInteger(patchNumber));
}

// Hands over functions rather than values, so host facts that are set after this call still reach
// the log when it asks.
void pluginInstallHostServices() {
  setRyxFileRefHostLocations(&frontDatabaseLocation, &fmAppLocation);
  DebugLogHostServices services;
  services.apiVersion = &constFMAPIVersion;
  services.product = &constFMProduct;
  services.versionText = &hostVersionText;
  services.hasSessions = &envIsFM_15_0_Plus;
  services.sessionIDText = &sessionIDText;
  services.pluginLocation = &pluginLocation;
  setDebugLogHostServices(services);
}

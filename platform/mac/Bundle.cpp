#include "mac/Bundle.h"

#include <dlfcn.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "mac/FileSystem.h"

class CFBundleObject {
 public:
  explicit CFBundleObject(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class CFURLObject : public CFObject {
 public:
  explicit CFURLObject(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

namespace {

struct Injection {
  unsigned skip = 0;
  unsigned fail = 0;
};

struct Bundles {
  std::mutex mutex;
  // Every bundle ever handed out stays alive: callers keep their references.
  std::deque<CFBundleObject> all;
  std::map<std::string, CFBundleObject*> forTesting;
  bool ownLookedUp = false;
  std::string ownIdentifier;
  CFBundleObject* own = nullptr;
  std::map<BundleCall, Injection> injections;
};

Bundles& bundles() {
  static Bundles* instance = new Bundles;
  return *instance;
}

// Whether an injected failure answers this call; the caller holds the lock.
bool injected(Bundles& b, BundleCall call) {
  auto it = b.injections.find(call);
  if (it == b.injections.end() || it->second.fail == 0) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  if (--it->second.fail == 0) b.injections.erase(it);
  return true;
}

bool injected(BundleCall call) {
  Bundles& b = bundles();
  std::lock_guard<std::mutex> guard(b.mutex);
  return injected(b, call);
}

std::string utf8Of(CFStringRef string) {
  std::string out;
  if (!string) return out;
  const CFIndex length = CFStringGetLength(string);
  std::vector<UniChar> units(static_cast<std::size_t>(length));
  if (length > 0) CFStringGetCharacters(string, CFRangeMake(0, length), units.data());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Paths come from the file system and from the loader, so they are valid UTF-8.
CFStringRef createString(const std::string& text) {
  std::vector<UniChar> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto a = static_cast<unsigned char>(text[i]);
    std::uint32_t c = a;
    std::size_t more = 0;
    if (a >= 0xF0) {
      c = a & 0x07;
      more = 3;
    } else if (a >= 0xE0) {
      c = a & 0x0F;
      more = 2;
    } else if (a >= 0xC0) {
      c = a & 0x1F;
      more = 1;
    }
    ++i;
    for (; more > 0 && i < text.size(); --more, ++i)
      c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      units.push_back(static_cast<UniChar>(0xD800 + (c >> 10)));
      units.push_back(static_cast<UniChar>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<UniChar>(c));
    }
  }
  return CFStringCreateWithCharacters(kCFAllocatorDefault, units.data(),
                                      static_cast<CFIndex>(units.size()));
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastPieceOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The string value that follows <key>CFBundleIdentifier</key>; empty when there is none.
std::string identifierInInfoPlist(const std::string& contentsFolder) {
  std::ifstream file(fileSystemHostPathForTesting(contentsFolder + "/Info.plist"),
                     std::ios::binary);
  if (!file) return std::string();
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string key = "<key>CFBundleIdentifier</key>";
  std::size_t at = text.find(key);
  if (at == std::string::npos) return std::string();
  at = text.find("<string>", at + key.size());
  if (at == std::string::npos) return std::string();
  at += 8;
  const std::size_t end = text.find("</string>", at);
  if (end == std::string::npos) return std::string();
  std::string value = text.substr(at, end - at);
  const char* blanks = " \t\r\n";
  const std::size_t first = value.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

// The bundle folder around the shared library holding this code: the library lies in
// Contents or in Contents/MacOS.
std::string ownBundlePath() {
  static const char anchor = 0;
  Dl_info info{};
  if (!dladdr(&anchor, &info) || !info.dli_fname) return std::string();
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(info.dli_fname, nullptr),
                                                       &std::free);
  if (!resolved) return std::string();
  std::string folder = parentOf(resolved.get());
  if (lastPieceOf(folder) == "MacOS") folder = parentOf(folder);
  if (lastPieceOf(folder) != "Contents") return std::string();
  return parentOf(folder);
}

// The caller holds the lock.
void lookUpOwnBundle(Bundles& b) {
  if (b.ownLookedUp) return;
  b.ownLookedUp = true;
  const std::string path = ownBundlePath();
  if (path.empty()) return;
  b.ownIdentifier = identifierInInfoPlist(path + "/Contents");
  if (b.ownIdentifier.empty()) return;
  b.all.emplace_back(path);
  b.own = &b.all.back();
}

bool itemExists(const std::string& path) {
  return FSPathMakeRef(path.c_str(), nullptr, nullptr) == noErr;
}

}  // namespace

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (!bundleID) return nullptr;
  const std::string identifier = utf8Of(bundleID);
  Bundles& b = bundles();
  std::lock_guard<std::mutex> guard(b.mutex);
  if (injected(b, BundleCall::GetBundleWithIdentifier)) return nullptr;
  auto it = b.forTesting.find(identifier);
  if (it != b.forTesting.end()) return it->second;
  lookUpOwnBundle(b);
  return b.own && b.ownIdentifier == identifier ? b.own : nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  if (!bundle || injected(BundleCall::CopyBundleURL)) return nullptr;
  return new CFURLObject(bundle->path());
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName) {
  if (!bundle || !resourceName || injected(BundleCall::CopyResourceURL)) return nullptr;
  std::string name = utf8Of(resourceName);
  const std::string type = utf8Of(resourceType);
  if (!type.empty()) name += "." + type;
  if (name.empty() || name.find('/') != std::string::npos) return nullptr;
  std::string path = bundle->path() + "/Contents/Resources";
  const std::string subFolder = utf8Of(subDirName);
  if (!subFolder.empty()) path += "/" + subFolder;
  path += "/" + name;
  if (!itemExists(path)) return nullptr;
  return new CFURLObject(path);
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle) {
  if (!url || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  if (injected(BundleCall::URLCopyFileSystemPath)) return nullptr;
  return createString(url->path());
}

void setBundleForTesting(const std::string& identifier, const std::string& bundlePath) {
  Bundles& b = bundles();
  std::lock_guard<std::mutex> guard(b.mutex);
  if (bundlePath.empty()) {
    b.forTesting.erase(identifier);
    return;
  }
  b.all.emplace_back(bundlePath);
  b.forTesting[identifier] = &b.all.back();
}

void clearBundlesForTesting() {
  Bundles& b = bundles();
  std::lock_guard<std::mutex> guard(b.mutex);
  b.forTesting.clear();
}

void injectBundleFailureForTesting(BundleCall call, unsigned skipCalls, unsigned failCalls) {
  Bundles& b = bundles();
  std::lock_guard<std::mutex> guard(b.mutex);
  b.injections[call] = Injection{skipCalls, failCalls};
}

void clearBundleFailuresForTesting() {
  Bundles& b = bundles();
  std::lock_guard<std::mutex> guard(b.mutex);
  b.injections.clear();
}

std::string urlPathForPlatform(CFURLRef url) { return url ? url->path() : std::string(); }

// RyxFileRef::parsePath: any path text the system meets, made into items.
#include <atomic>
#include <memory>

#include "core/files/RyxFileRef.h"
#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

using namespace ryx_internal;

namespace {

constexpr char16_t kNoPath[] = u"No path or file name was specified.";
constexpr char16_t kNoVolumeNames[] = u"Could not get Volume Names.";
constexpr char16_t kIncompleteNetworkPath[] =
    u"UNC Path does not appear to be complete (missing server name and share name).";

// The host's path prefixes, in the order they are tried.
constexpr const char16_t* kHostPrefixes[] = {
    u"file:",    u"image:",    u"movie:",    u"filemac:", u"imagemac:",
    u"moviemac:", u"filewin:", u"imagewin:", u"moviewin:",
};

std::atomic<RyxFileRefLocation> frontDatabaseLocation{nullptr};
std::atomic<RyxFileRefLocation> hostApplicationLocation{nullptr};

// Set while a relative host path is being resolved on this thread: a location that is itself
// relative must not send the parser back to the same locations without end.
thread_local bool resolvingRelativePath = false;

// The folder that holds the front database file, else the host application, as an internal
// text form; false when neither can be had.
template <typename Trace>
bool relativeBase(ucstring* base, const Trace& trace) {
  if (resolvingRelativePath) return false;
  resolvingRelativePath = true;
  bool found = false;
  const RyxFileRefLocation locations[] = {frontDatabaseLocation.load(),
                                          hostApplicationLocation.load()};
  const char16_t* const failures[] = {u"Could not get Front Database Location",
                                      u"Could not get FM App Location; using Root."};
  for (int i = 0; i < 2 && !found; ++i) {
    RyxFileRef location;
    if (locations[i] && locations[i](&location)) {
      *base = internalForm(location, false);
      found = true;
    } else {
      trace(__LINE__, StrCat(failures[i]));
    }
  }
  resolvingRelativePath = false;
  return found;
}

enum class DotRule { Volume, Home };

// Splits a '/'-delimited text and drops empty and "." pieces; in a volume or network path
// ".." takes the piece before it with it, in a home-folder path it stays.
ucstringlist splitItems(const ucstring& text, DotRule rule) {
  ucstringlist pieces;
  stringlistSplitString(&pieces, text, u'/');
  ucstringlist items;
  items.reserve(pieces.size());
  for (ucstring& piece : pieces) {
    if (piece.empty() || piece == u"."_uc) continue;
    if (rule == DotRule::Volume && piece == u".."_uc) {
      if (!items.empty()) items.pop_back();
      continue;
    }
    items.push_back(std::move(piece));
  }
  return items;
}

void dropOneTrailingSlash(ucstring* text) {
  if (!text->empty() && text->back() == u'/') text->pop_back();
}

// Replaces the first item by the volume it names (by name or by its mount folder's name), or
// puts the boot volume in front when it names none.
// Items are escaped and the volume list is not: each name is compared in its item form.
void matchVolume(ucstringlist* items, const ucstringlist& volumes) {
  ucstring& first = items->front();
  for (const ucstring& line : volumes) {
    const ucstring name = escapedVolumeName(stringName(line, u'='));
    if (stringNormalizeUnicodeUpperCaseCompare(name, first)) {
      first = name;
      return;
    }
    const ucstring mount = stringValue(line, u'=');
    if (mount.empty()) continue;
    const std::size_t slash = mount.rfind(u'/');
    ucstring folder = slash == ucstring::npos ? mount : mount.substr(slash + 1);
    escapeNativeName(&folder);
    if (stringNormalizeUnicodeUpperCaseCompare(folder, first)) {
      first = name;
      return;
    }
  }
  items->insert(items->begin(), escapedVolumeName(stringlistNameAtIndex(volumes, 0, u'=')));
}

}  // namespace

void setRyxFileRefHostLocations(RyxFileRefLocation frontDatabase,
                                RyxFileRefLocation hostApplication) {
  frontDatabaseLocation.store(frontDatabase);
  hostApplicationLocation.store(hostApplication);
}

bool RyxFileRef::parsePath(const ucstring& path) {
  const std::unique_ptr<FunctionDebug> debug =
      debugScope(__FILE__, __LINE__, "RyxFileRef::parsePath");
  const auto trace = [&debug](unsigned line, const ucstring& text) {
    if (debug) debug->output(line, text);
  };
  trace(__LINE__, StrCat(u"Attempting to parse: \"") + path + u"\"");
  mutableErrorString().clear();
  const bool parsed = [&]() -> bool {
    if (path.empty()) {
      mutableErrorString() = StrCat(kNoPath);
      return false;
    }
    ucstring text = path;
    mutableProtocol().clear();
    for (const char16_t* prefix : kHostPrefixes) {
      const ucstring prefixText(reinterpret_cast<const unichar*>(prefix),
                                std::char_traits<char16_t>::length(prefix));
      if (!stringStartsWith(text, prefixText, true)) continue;
      mutableProtocol() = text.substr(0, prefixText.size() - 1);
      text = stringReplaceAll(text.substr(prefixText.size()), u":/"_uc, u"/"_uc, false);
      trace(__LINE__, StrCat(u"Found FM protocol:") + protocol());
      break;
    }
    if (text.empty()) {
      mutableErrorString() = StrCat(kNoPath);
      return false;
    }

    normalizePathDelimiters(&text);
    // ~x/y names a folder ~x, not the home folder.
    if (text.size() >= 2 && text[0] == u'~' && text[1] != u'/') text.insert(text.begin(), u'/');
    if (text[0] != u'/' && text[0] != u'~') {
      ucstring base;
      if (!protocol().empty()) {
        trace(__LINE__, u"Attempting to resolve relative filemaker path"_uc);
        if (relativeBase(&base, trace)) {
          if (base.empty() || base.back() != u'/') base.push_back(u'/');
          text = StrCat(base) + text;
        } else {
          text.insert(text.begin(), u'/');
        }
      } else {
        text.insert(text.begin(), u'/');
      }
    }
    if (stringStartsWith(text, u"/Network/"_uc, true)) text.replace(0, 8, u"/"_uc);
    trace(__LINE__, StrCat(u"Transformed path: \"") + text + u"\"");

    ucstringlist volumes;
    if (volumeNames(&volumes) == 0) {
      mutableErrorString() = StrCat(kNoVolumeNames);
      return false;
    }

    ucstringlist& items = mutablePathList();
    items.clear();
    if (text[0] == u'~') {
      text.erase(0, 1);
      if (!text.empty() && text[0] == u'/') text.erase(0, 1);
      dropOneTrailingSlash(&text);
      if (!text.empty()) items = splitItems(text, DotRule::Home);
      items.insert(items.begin(), u"~"_uc);
    } else if (text.size() >= 2 && text[0] == u'/' && text[1] == u'/') {
      text.erase(0, 2);
      dropOneTrailingSlash(&text);
      if (text.empty()) {
        mutableErrorString() = StrCat(kIncompleteNetworkPath);
        return false;
      }
      items = splitItems(text, DotRule::Volume);
      items.insert(items.begin(), u"Network"_uc);
    } else {
      text.erase(0, 1);
      dropOneTrailingSlash(&text);
      if (text.empty()) {
        items.push_back(u"Volumes"_uc);
        items.push_back(escapedVolumeName(stringlistNameAtIndex(volumes, 0, u'=')));
        return true;
      }
      items = splitItems(text, DotRule::Volume);
      if (!items.empty() && isVolumesRoot(items.front())) items.erase(items.begin());
      if (items.empty()) return true;
      matchVolume(&items, volumes);
      items.insert(items.begin(), u"Volumes"_uc);
    }
    return true;
  }();
  setDefined(parsed);
  if (debug) {
    if (errorString().empty())
      trace(__LINE__, StrCat(u"Final Path: ") + internalForm(*this, true));
    else
      trace(__LINE__, StrCat(u"Error: ") + errorString());
  }
  return parsed;
}

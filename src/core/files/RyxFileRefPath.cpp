// The path model of RyxFileRef: fields, item names and their escapes, the normalizing of path
// texts of every syntax, the item operations and the internal text form.
#include "core/files/RyxFileRef.h"

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

namespace {

constexpr unichar kPercent = u'%';
constexpr unichar kBackslash = u'\\';
constexpr unichar kSlash = u'/';
constexpr unichar kColon = u':';

unichar asciiUpper(unichar c) { return (c >= u'a' && c <= u'z') ? c - (u'a' - u'A') : c; }

// True when the two units at `at` make one of the escapes "25", "5C", "2F" (any case).
bool escapePairAt(const ucstring& text, std::size_t at) {
  // Both units must exist, so a '%' at the end of a text, or with one unit after it, counts as a
  // bare percent sign.
  if (at + 1 >= text.size()) return false;
  const unichar first = text[at];
  const unichar second = asciiUpper(text[at + 1]);
  return (first == u'2' && (second == u'5' || second == u'F')) ||
         (first == u'5' && second == u'C');
}

// Appends the escape that starts at `at` (its '%' included), its letter upper-cased.
void appendEscape(ucstring* out, const ucstring& text, std::size_t at) {
  // Does no bounds check of its own: callers have already found the pair with escapePairAt. The
  // upper case matters because decodeSlashes matches upper-case letters alone; "%2f" is stored as
  // "%2F".
  out->push_back(kPercent);
  out->push_back(text[at + 1]);
  out->push_back(asciiUpper(text[at + 2]));
}

// Copies up to the terminating zero, so the pointer must not be null.
void appendUnits(ucstring* out, const char16_t* units) {
  for (; *units; ++units) out->push_back(static_cast<unichar>(*units));
}

// Decided by the first delimiter met in a path text; PlainName stands when there is none.
enum class PathSyntax { PlainName, POSIX, Windows, HFS };

}  // namespace

namespace ryx_internal {

bool isHomeRoot(const ucstring& item) { return item == u"~"_uc; }

bool isVolumesRoot(const ucstring& item) { return stringUpperCase(item) == u"VOLUMES"_uc; }

bool isNetworkRoot(const ucstring& item) { return stringUpperCase(item) == u"NETWORK"_uc; }

// Index of the first item that may be removed or shown as a name. Below Volumes or Network the
// second item counts as part of the root, hence 2. The result can exceed the list size, as for a
// lone "Volumes", so callers compare it with size() before touching an item.
std::size_t firstItemBelowRoot(const ucstringlist& items) {
  if (items.empty()) return 0;
  if (isHomeRoot(items[0])) return 1;
  if (isVolumesRoot(items[0]) || isNetworkRoot(items[0])) return 2;
  return 0;
}

// A native name holds no escapes, so each '%' is escaped, even in "a%2Fb", which becomes
// "a%252Fb". A ':' becomes the slash escape, while '/' passes through unchanged.
void escapeNativeName(ucstring* name) {
  ucstring out;
  out.reserve(name->size() + 4);
  for (const unichar c : *name) {
    switch (c) {
      case kPercent:
        appendUnits(&out, u"%25");
        break;
      case kBackslash:
        appendUnits(&out, u"%5C");
        break;
      case kColon:
        appendUnits(&out, u"%2F");
        break;
      default:
        out.push_back(c);
    }
  }
  name->swap(out);
}

// Unlike escapeNativeName, this also escapes '/', so a volume name cannot split into two items:
// "A/B" becomes "A%2FB".
ucstring escapedVolumeName(const ucstring& name) {
  ucstring out;
  out.reserve(name.size() + 4);
  for (const unichar c : name) {
    if (c == kPercent)
      appendUnits(&out, u"%25");
    else if (c == kBackslash)
      appendUnits(&out, u"%5C");
    else if (c == kColon || c == kSlash)
      appendUnits(&out, u"%2F");
    else
      out.push_back(c);
  }
  return out;
}

// Joins the items as stored, escapes included: Volumes, HD, a gives "/Volumes/HD/a", or
// "/Volumes/HD" without the last. An undefined reference gives an empty text, which keeps it apart
// from a defined one without items, which gives "/".
ucstring internalForm(const RyxFileRef& ref, bool includeLast) {
  if (!ref.defined()) return ucstring();
  const ucstringlist& items = ref.pathList();
  ucstring text;
  std::size_t first = 0;
  if (!items.empty() && isHomeRoot(items[0])) {
    text.push_back(u'~');
    first = 1;
  }
  std::size_t end = items.size();
  // The home root is not dropped: a list of just "~" still gives "~".
  if (!includeLast && end > first) --end;
  for (std::size_t i = first; i < end; ++i) {
    text.push_back(kSlash);
    text += items[i];
  }
  if (text.empty()) text.push_back(kSlash);
  return text;
}

}  // namespace ryx_internal

using namespace ryx_internal;

RyxFileRef::RyxFileRef() = default;

// The parse result is not returned here; defined() and errorString() tell whether it worked.
RyxFileRef::RyxFileRef(const ucstring& path) { parsePath(path); }

RyxFileRef::~RyxFileRef() = default;

void RyxFileRef::setDefined(bool defined) { _defined = defined; }
bool RyxFileRef::defined() const { return _defined; }
ucstringlist& RyxFileRef::mutablePathList() { return _pathList; }
const ucstringlist& RyxFileRef::pathList() const { return _pathList; }
ucstring& RyxFileRef::mutableErrorString() { return _errorString; }
const ucstring& RyxFileRef::errorString() const { return _errorString; }
ucstring& RyxFileRef::mutableProtocol() { return _protocol; }
const ucstring& RyxFileRef::protocol() const { return _protocol; }

// Takes the name as one single item: "a/b" is stored as "a%2Fb" and adds no level. Adding an item
// also makes an undefined reference defined.
void RyxFileRef::addItem(const ucstring& name) {
  ucstring item = name;
  encodeSlashes(&item);
  if (debugTracing())
    debugOutput(__FILE__, __LINE__, StrCat(u"RyxFileRef::addItem: Adding: ") + item, 0);
  mutablePathList().push_back(std::move(item));
  setDefined(true);
}

void RyxFileRef::removeLastItem() {
  if (!defined()) return;
  ucstringlist& items = mutablePathList();
  if (items.empty()) return;
  const std::size_t below = firstItemBelowRoot(items);
  // A list without a recognised root has nothing that counts as removable.
  if (below == 0) return;
  // Volumes, HD, a has three items against a limit of 2 and loses "a"; Volumes, HD stays whole.
  if (items.size() > below) items.pop_back();
}

ucstring RyxFileRef::getLastItem(RyxFileRefPathStyle style) const {
  ucstring last;
  const ucstringlist& items = pathList();
  // For a list without a recognised root the limit is 0, so its last item is returned here
  // although removeLastItem leaves it in place. A bare root gives an empty text.
  if (defined() && !items.empty() && items.size() > firstItemBelowRoot(items)) {
    last = items.back();
    decodeSlashes(&last, style);
  }
  if (debugTracing())
    debugOutput(__FILE__, __LINE__, StrCat(u"RyxFileRef::getLastItem: ") + last, 0);
  return last;
}

// Escapes already present are kept, so a second run changes nothing. The price is that a name
// literally containing "%25" reads as already escaped. A ':' is left alone.
void RyxFileRef::encodeSlashes(ucstring* text) {
  if (!text || text->empty()) return;
  const ucstring& in = *text;
  std::size_t extra = 0;
  for (const unichar c : in)
    if (c == kPercent || c == kBackslash || c == kSlash) extra += 2;
  ucstring out;
  out.reserve(in.size() + extra + 4);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unichar c = in[i];
    // Must be tested before the bare '%', or "%2F" would turn into "%252F".
    if (c == kPercent && escapePairAt(in, i + 1)) {
      appendEscape(&out, in, i);
      i += 2;
    } else if (c == kPercent) {
      appendUnits(&out, u"%25");
    } else if (c == kBackslash) {
      appendUnits(&out, u"%5C");
    } else if (c == kSlash) {
      appendUnits(&out, u"%2F");
    } else {
      out.push_back(c);
    }
  }
  text->swap(out);
}

void RyxFileRef::decodeSlashes(ucstring* text, RyxFileRefPathStyle style) {
  if (!text || text->empty()) return;
  const char16_t* backslash;
  const char16_t* slash;
  bool percent;
  switch (style) {
    case RyxFileRefPathStylePOSIX:
      backslash = u"\\";
      slash = u":";
      percent = true;
      break;
    case RyxFileRefPathStyleWindows:
      backslash = u"-";
      slash = u"-";
      percent = true;
      break;
    case RyxFileRefPathStyleHost:
      backslash = u"\\";
      // Null marks an escape that stays as it is: in this style both "%2F" and "%25" survive, and
      // "%5C" alone is decoded.
      slash = nullptr;
      percent = false;
      break;
    default:
      return;
  }
  // The three escapes never overlap and no replacement forms a new one, so one pass gives
  // what replacing "%5C", then "%2F", then "%25" over the whole text gives.
  const ucstring& in = *text;
  ucstring out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == kPercent && i + 2 < in.size()) {
      const unichar a = in[i + 1];
      const unichar b = in[i + 2];
      if (a == u'5' && b == u'C') {
        appendUnits(&out, backslash);
        i += 2;
        continue;
      }
      if (a == u'2' && b == u'F' && slash) {
        appendUnits(&out, slash);
        i += 2;
        continue;
      }
      // The '%' written here is not scanned again, so "%252F" gives the text "%2F" and not a
      // slash.
      if (a == u'2' && b == u'5' && percent) {
        out.push_back(kPercent);
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  text->swap(out);
}

// Works in two passes: the first picks the syntax, marks the escapes and removes a drive colon;
// the second writes the text with '/' as its delimiter. "C:\Dir\a" gives "C/Dir/a", and "HD:a/b"
// gives "HD/a%2Fb".
void RyxFileRef::normalizePathDelimiters(ucstring* text) {
  if (!text) return;
  ucstring in = *text;
  // Which '%' begin an escape already made; decided as the scan reaches them, after any ':'
  // that the syntax decision removed before them.
  std::vector<bool> escape(in.size(), false);
  PathSyntax syntax = PathSyntax::PlainName;
  bool decided = false;
  std::size_t delimiters = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unichar c = in[i];
    if (c == kPercent) {
      if (escapePairAt(in, i + 1))
        escape[i] = true;
      else
        ++delimiters;
      continue;
    }
    if (c == kBackslash || c == kSlash || c == kColon) ++delimiters;
    // The first delimiter settles the syntax; later ones are just counted, to size the output.
    if (decided) continue;
    if (c == kBackslash) {
      syntax = PathSyntax::Windows;
      decided = true;
    } else if (c == kColon) {
      const unichar next = i + 1 < in.size() ? in[i + 1] : 0;
      if (next == kBackslash || next == kSlash) {
        // C:\Dir reads as C\Dir, a:/b as a/b.
        in.erase(i, 1);
        // The flags are indexed like the text, so each erase must be done on both.
        escape.erase(escape.begin() + static_cast<std::ptrdiff_t>(i));
        syntax = next == kBackslash ? PathSyntax::Windows : PathSyntax::POSIX;
        // Steps back so that the delimiter which moved into this place is counted too. At index 0
        // the unsigned value wraps, and the loop's increment brings it back to 0.
        --i;
      } else {
        syntax = PathSyntax::HFS;
      }
      decided = true;
    } else if (c == kSlash) {
      syntax = PathSyntax::POSIX;
      decided = true;
      // A drive letter written as /C:/Dir reads as /C/Dir.
      if (i + 2 < in.size() && in[i + 2] == kColon) {
        in.erase(i + 2, 1);
        escape.erase(escape.begin() + static_cast<std::ptrdiff_t>(i + 2));
      }
    }
  }

  ucstring out;
  // Each counted unit grows by at most two when escaped.
  out.reserve(in.size() + 2 * delimiters + 4);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unichar c = in[i];
    if (escape[i]) {
      appendEscape(&out, in, i);
      i += 2;
      continue;
    }
    // A bare '%' is escaped in every syntax, plain names included, so that later decoding restores
    // it.
    if (c == kPercent) {
      appendUnits(&out, u"%25");
      continue;
    }
    switch (syntax) {
      case PathSyntax::PlainName:
        out.push_back(c);
        break;
      case PathSyntax::POSIX:
        // Here '\' and ':' are ordinary characters of a name, so they are escaped and '/' passes:
        // "/ab:c" gives "/ab%2Fc".
        if (c == kBackslash)
          appendUnits(&out, u"%5C");
        else if (c == kColon)
          appendUnits(&out, u"%2F");
        else
          out.push_back(c);
        break;
      case PathSyntax::Windows:
        // The '/' must be escaped before '\' takes over its role, or the two could not be told
        // apart: "a\b/c" gives "a/b%2Fc". A later ':' is copied unchanged.
        if (c == kSlash)
          appendUnits(&out, u"%2F");
        else if (c == kBackslash)
          out.push_back(kSlash);
        else
          out.push_back(c);
        break;
      case PathSyntax::HFS:
        if (c == kBackslash)
          appendUnits(&out, u"%5C");
        else if (c == kSlash)
          appendUnits(&out, u"%2F");
        else if (c == kColon)
          out.push_back(kSlash);
        else
          out.push_back(c);
        break;
    }
  }
  text->swap(out);
}

void RyxFileRef::addEndingPathDelimiter(ucstring* text, RyxFileRefPathStyle style) {
  if (!text) return;
  unichar delimiter;
  switch (style) {
    case RyxFileRefPathStyleInternal:
    case RyxFileRefPathStylePOSIX:
    case RyxFileRefPathStyleHost:
      delimiter = kSlash;
      break;
    case RyxFileRefPathStyleWindows:
      delimiter = kBackslash;
      break;
    default:
      return;
  }
  // An empty text also receives the delimiter, and one that already ends in it is unchanged.
  if (text->empty() || text->back() != delimiter) text->push_back(delimiter);
}

// Accepts any of the path syntaxes, since the text is normalized first: "HD:a:b.txt" gives
// "b.txt". The name keeps its escapes, and a path ending in a delimiter gives an empty name.
ucstring RyxFileRef::extractFileName(const ucstring& text) {
  if (text.empty()) return ucstring();
  ucstring normalized = text;
  normalizePathDelimiters(&normalized);
  const std::size_t slash = normalized.rfind(kSlash);
  return slash == ucstring::npos ? normalized : normalized.substr(slash + 1);
}

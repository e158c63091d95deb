// Unicode normalization form C and full upper-casing on ICU, which works in UTF-16 like
// ucstring.
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/text/StringUtilities.h"

// An empty result for a non-empty text means that ICU failed or the text was too long. An empty
// text gives an empty result too, so a caller has to look at the input to tell the cases apart.
ucstring stringNormalizeUnicode(const ucstring& text) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return ucstring();
  if (text.empty()) return text;
  // ICU counts in int32_t. The bound of 536,870,911 units leaves room for the length and for the
  // 16 spare units added below, so neither cast can overflow.
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 4)) return ucstring();
  // ICU takes char16_t; copying keeps the two unit types apart.
  std::u16string source(text.size(), u'\0');
  std::memcpy(source.data(), text.data(), text.size() * sizeof(unichar));
  const auto length = static_cast<int32_t>(source.size());
  std::u16string result(static_cast<std::size_t>(length) + 16, u'\0');
  int32_t written = unorm2_normalize(nfc, source.data(), length, result.data(),
                                     static_cast<int32_t>(result.size()), &status);
  // On overflow ICU still returns the full length it needs, which sizes the second try. The status
  // must be cleared first, because ICU functions return at once when handed a failed status.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    result.assign(static_cast<std::size_t>(written), u'\0');
    written = unorm2_normalize(nfc, source.data(), length, result.data(),
                               static_cast<int32_t>(result.size()), &status);
  }
  if (U_FAILURE(status) || written < 0) return ucstring();
  ucstring normalized(static_cast<std::size_t>(written), 0);
  std::memcpy(normalized.data(), result.data(), normalized.size() * sizeof(unichar));
  return normalized;
}

// An e followed by U+0301 equals a single U+00E9 here, since both normalize to U+00E9. U+00E9 and
// U+00C9 stay different, because stringUpperCase changes only a-z.
bool stringNormalizeUnicodeUpperCaseCompare(const ucstring& a, const ucstring& b) {
  return stringUpperCase(stringNormalizeUnicode(a)) == stringUpperCase(stringNormalizeUnicode(b));
}

ucstring stringUpperCaseUnicode(const ucstring& text) {
  if (stringIsASCII(text)) return stringUpperCase(text);
  // Unlike stringNormalizeUnicode, this function falls back to ASCII upper-casing, here and after
  // an ICU failure, so the caller still gets the whole text.
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 4)) return stringUpperCase(text);
  std::u16string source(text.size(), u'\0');
  std::memcpy(source.data(), text.data(), text.size() * sizeof(unichar));
  const auto length = static_cast<int32_t>(source.size());
  // Full mappings can grow a text (one unit may become three), so a second pass takes the
  // length the first one asked for.
  std::u16string result(source.size() + 16, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = u_strToUpper(result.data(), static_cast<int32_t>(result.size()),
                                 source.data(), length, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    result.assign(static_cast<std::size_t>(written), u'\0');
    written = u_strToUpper(result.data(), static_cast<int32_t>(result.size()), source.data(),
                           length, "", &status);
  }
  if (U_FAILURE(status) || written < 0) return stringUpperCase(text);
  ucstring upper(static_cast<std::size_t>(written), 0);
  std::memcpy(upper.data(), result.data(), upper.size() * sizeof(unichar));
  return upper;
}

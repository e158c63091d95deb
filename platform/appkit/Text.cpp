#include "appkit/Text.h"

namespace appkit {

std::string utf8FromString(const String& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

String stringFromUTF8(const std::string& text) {
  String out;
  out.reserve(text.size());
  const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      out += char16_t(lead);
      ++i;
      continue;
    }
    // The bytes that may follow the lead byte first are narrower where a wider range would
    // spell an overlong form (E0, F0), a surrogate (ED) or a value past U+10FFFF (F4).
    const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t c = lead & (0x3F >> extra);
    size_t next = i + 1;
    int taken = 0;
    for (; taken < extra && next < text.size(); ++taken, ++next) {
      const unsigned char b = byte(next);
      if (taken == 0 ? b < low || b > high : (b & 0xC0) != 0x80) break;
      c = (c << 6) | (b & 0x3F);
    }
    if (extra == 0 || taken < extra) {
      // One replacement for each longest start of a character that cannot be completed.
      out += char16_t(0xFFFD);
      i = next;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
    i = next;
  }
  return out;
}

}  // namespace appkit

#include "dialog/DWTextLines.h"

#include <algorithm>

namespace {
constexpr unichar kCR = 0x0D;
constexpr unichar kLF = 0x0A;

bool isBlank(unichar unit) { return unit == u' ' || unit == u'\t' || unit == 0xA0; }

// One paragraph [begin, end): its widest line and its number of lines (at least 1).
void layOutParagraph(const std::vector<double>& advances, const ucstring& text, std::size_t begin,
                     std::size_t end, int wrapWidth, DWTextExtent* extent) {
  double line = 0;     // width up to the end of the line's last word
  double pending = 0;  // blanks after that word, counted once another word follows
  bool lineHasWord = false;
  int lines = 1;
  std::size_t i = begin;
  while (i < end) {
    if (isBlank(text[i])) {
      pending += advances[i++];
      continue;
    }
    double word = 0;
    std::size_t j = i;
    while (j < end && !isBlank(text[j])) word += advances[j++];
    if (wrapWidth > 0 && lineHasWord && line + pending + word > wrapWidth) {
      extent->widest = std::max(extent->widest, line);
      ++lines;
      line = word;
    } else {
      line += pending + word;
    }
    pending = 0;
    lineHasWord = true;
    i = j;
  }
  extent->widest = std::max(extent->widest, line);
  extent->lines += lines;
}
}  // namespace

DWTextExtent dwLayOutTextLines(const ucstring& text, const std::vector<double>& advances,
                               int wrapWidth) {
  DWTextExtent extent;
  if (text.empty()) return extent;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != kCR && text[i] != kLF) continue;
    layOutParagraph(advances, text, begin, i, wrapWidth, &extent);
    if (i + 1 < text.size() && text[i] == kCR && text[i + 1] == kLF) ++i;
    begin = i + 1;
  }
  return extent;
}

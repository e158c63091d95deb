// DWTextLines: breaking a text into the lines a measurer draws - at CR, LF and CR LF, and at
// blanks where a line would be wider than the wrap width - shared by the measurers.
#pragma once

#include <vector>

#include "core/text/ucstring.h"

struct DWTextExtent {
  double widest = 0;  // the widest line, trailing blanks left out
  int lines = 0;      // 0 for an empty text
};

// `advances` holds the width of each unit of `text` (0 for the second unit of a pair). With
// `wrapWidth` above 0 a line takes words while they fit; a word wider than the wrap width
// stands alone on its line, wider than the wrap width.
DWTextExtent dwLayOutTextLines(const ucstring& text, const std::vector<double>& advances,
                               int wrapWidth);

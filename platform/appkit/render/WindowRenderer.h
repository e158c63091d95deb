// WindowRenderer: draws a window of the window-toolkit stand-in into a PNG file, for a person
// to look at: the title bar with its title and buttons, then every visible view by its class
// (of a tab view only the selected page), and the focus ring on top. Text is set in DejaVu
// Sans at the controls' font size and wraps at the width of its view, breaking between words.
//
// As the platform's display does, the renderer asks each view needsDisplay before drawing it.
// In the key window the first responder is ringed when it is drawn and does not lie in a
// scroll view (a label, not editable and without a bezel, is not ringed); a scroll view is
// ringed when it says it draws its own ring (ScrollView::drawsOwnFocusRing).
//
// The picture is the window's frame size in pixels (title bar included).
#pragma once

#include <string>
#include <vector>

#include "appkit/Controls.h"
#include "appkit/Window.h"

namespace appkit {

// The size of the text the controls show, in points.
inline constexpr double kControlFontSize = 13;

// Writes the picture of `window` to `path`. Answers the empty text, or what went wrong (the
// font or the file could not be used); no half-written file is left behind on failure.
std::string renderWindowToPNG(const Window& window, const std::string& path);

// Splits `text` into the lines it is drawn in at `width` points (0: only at its own line breaks
// CR, LF and CRLF), breaking between words; a word wider than the width stands on its own line.
std::vector<std::string> wrapTextForRendering(const String& text, double width);

// Where the renderer draws a window's title, in points from the window's left edge: centred
// on the window; moved right of the title-bar buttons when it would reach under them; and,
// when it is too long for the room between the buttons and the right edge, cut after as many
// characters as fit with "…" (U+2026) at its end.
struct TitleLayout {
  String text;  // as drawn
  double left = 0, width = 0;
};
TitleLayout titleLayoutForRendering(const Window& window);

// The lines a text field shows as the renderer draws it: its text broken at the width it is
// drawn in (a label that wraps: its frame less a point on each side; otherwise only at its
// own line breaks), the height of a line, and how many of the lines its frame holds whole
// from the top (the others are clipped away).
struct TextFieldLines {
  std::vector<std::string> lines;
  double lineHeight = 0;
  size_t shown = 0;
};
TextFieldLines textFieldLinesForRendering(const TextField& field);

}  // namespace appkit

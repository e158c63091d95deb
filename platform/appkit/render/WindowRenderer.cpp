#include "appkit/render/WindowRenderer.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "appkit/Capture.h"
#include "appkit/ProcessUI.h"
#include "appkit/Text.h"

namespace appkit {
namespace {

// The font, loaded once for the process.
struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  std::string error;
};

const Font& font() {
  static Font* loaded = [] {
    auto* f = new Font;
    if (FT_Init_FreeType(&f->library) != 0) {
      f->error = "FreeType could not be initialised";
    } else if (FT_New_Face(f->library, RYX_FONT_FILE, 0, &f->face) != 0) {
      f->error = std::string("The font could not be loaded: ") + RYX_FONT_FILE;
    } else {
      f->cairoFace = cairo_ft_font_face_create_for_ft_face(f->face, 0);
    }
    return f;
  }();
  return *loaded;
}

// One scratch context for measuring outside a drawing.
double measure(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == 0xA0; }

// The lines of `text` at `width` (0: no wrapping), broken as the layout's text measurer breaks
// them: at CR, LF and CR LF, and between words where a line would grow wider than the width;
// the blanks at a break are dropped, and a word wider than the width stands alone.
std::vector<std::string> wrapWith(cairo_t* cr, const String& text, double width) {
  std::map<char16_t, double> advances;
  auto advance = [&](char16_t unit) {
    auto it = advances.find(unit);
    if (it == advances.end()) it = advances.emplace(unit, measure(cr, utf8FromString(String(1, unit)))).first;
    return it->second;
  };
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
    String line, pending;
    double lineWidth = 0, pendingWidth = 0;
    bool hasWord = false;
    for (size_t k = begin; k < i;) {
      if (isBlank(text[k])) {
        pending += text[k];
        pendingWidth += advance(text[k++]);
        continue;
      }
      String word;
      double wordWidth = 0;
      while (k < i && !isBlank(text[k])) {
        // A surrogate pair is measured as one character.
        if (text[k] >= 0xD800 && text[k] < 0xDC00 && k + 1 < i) {
          wordWidth += measure(cr, utf8FromString(text.substr(k, 2)));
          word += text.substr(k, 2);
          k += 2;
          continue;
        }
        wordWidth += advance(text[k]);
        word += text[k++];
      }
      if (width > 0 && hasWord && lineWidth + pendingWidth + wordWidth > width) {
        lines.push_back(utf8FromString(line));
        line = word;
        lineWidth = wordWidth;
      } else {
        line += pending + word;
        lineWidth += pendingWidth + wordWidth;
      }
      pending.clear();
      pendingWidth = 0;
      hasWord = true;
    }
    lines.push_back(utf8FromString(line));
    if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
    begin = i + 1;
  }
  return lines;
}

struct Painter {
  cairo_t* cr;
  const View* focus = nullptr;  // the view the key window's focus ring goes round, if any
  std::vector<Rect> rings;      // in the picture, drawn after everything else

  void color(const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }
  void gray(double level) { cairo_set_source_rgb(cr, level, level, level); }

  void roundedRect(double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }
  void fillStroke(const Color& fill, const Color& stroke) {
    color(fill);
    cairo_fill_preserve(cr);
    color(stroke);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  void frameRect(double x, double y, double w, double h, const Color& fill, const Color& stroke) {
    cairo_rectangle(cr, x + 0.5, y + 0.5, std::max(0.0, w - 1), std::max(0.0, h - 1));
    fillStroke(fill, stroke);
  }
  double lineHeight() {
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    return fe.height;
  }
  double ascent() {
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    return fe.ascent;
  }
  // Text in a box: wrapped at its width when asked, aligned, from the top (or centred
  // vertically when `middle`).
  void text(const String& s, double x, double y, double w, double h, int alignment, bool wrap,
            bool middle, const Color& c, bool underline = false) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, std::max(0.0, w), std::max(0.0, h));
    cairo_clip(cr);
    const auto lines = wrapWith(cr, s, wrap ? w : 0);
    const double lh = lineHeight();
    double top = middle ? y + (h - lh * double(lines.size())) / 2 : y;
    color(c);
    for (const std::string& line : lines) {
      const double width = measure(cr, line);
      double left = x;
      if (alignment == kCenterTextAlignment) left = x + (w - width) / 2;
      if (alignment == kRightTextAlignment) left = x + w - width;
      const double base = std::round(top + ascent());
      cairo_move_to(cr, std::round(left), base);
      cairo_show_text(cr, line.c_str());
      if (underline) {
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, std::round(left), base + 2.5);
        cairo_line_to(cr, std::round(left) + width, base + 2.5);
        cairo_stroke(cr);
      }
      top += lh;
    }
    cairo_restore(cr);
  }
};

const Color kTextColor = Color::black();
const Color kDisabledText{0.6, 0.6, 0.6, 1};
const Color kBorder{0.62, 0.62, 0.62, 1};
const Color kControlFill{0.98, 0.98, 0.98, 1};
const Color kAccent{0.2, 0.45, 0.9, 1};
const Color kFocusRing{0.2, 0.45, 0.9, 0.6};
const double kFocusRingWidth = 3;

void drawView(Painter& p, const View* view, double x, double y);

void drawChildren(Painter& p, const View* view, double x, double y) {
  for (const View* child : view->subviews()) {
    const Rect& f = child->frame();
    const double top = view->isFlipped() ? f.y : view->frame().height - f.y - f.height;
    drawView(p, child, x + f.x, y + top);
  }
}

void drawCheckOrRadio(Painter& p, bool radio, bool on, bool enabled, const String& title, double x,
                      double y, double w, double h) {
  const double size = 14;
  const double top = y + std::round((std::min(h, 18.0) - size) / 2);
  if (radio) {
    cairo_new_sub_path(p.cr);
    cairo_arc(p.cr, x + 2 + size / 2, top + size / 2, size / 2 - 0.5, 0, 2 * M_PI);
  } else {
    p.roundedRect(x + 2.5, top + 0.5, size - 1, size - 1, 3);
  }
  p.fillStroke(on ? kAccent : Color::white(), on ? kAccent : kBorder);
  if (on) {
    p.color(Color::white());
    if (radio) {
      cairo_arc(p.cr, x + 2 + size / 2, top + size / 2, 3, 0, 2 * M_PI);
      cairo_fill(p.cr);
    } else {
      cairo_set_line_width(p.cr, 2);
      cairo_move_to(p.cr, x + 5, top + 7);
      cairo_line_to(p.cr, x + 8, top + 10.5);
      cairo_line_to(p.cr, x + 13, top + 3.5);
      cairo_stroke(p.cr);
    }
  }
  p.text(title, x + size + 6, y, w - size - 6, std::min(h, 18.0), kLeftTextAlignment, false, true,
         enabled ? kTextColor : kDisabledText);
}

void drawButton(Painter& p, const Button* b, double x, double y, double w, double h) {
  if (b->buttonType() == kSwitchButton || b->buttonType() == kRadioButton) {
    drawCheckOrRadio(p, b->buttonType() == kRadioButton, b->state() == kOnState, b->isEnabled(),
                     b->title(), x, y, w, h);
    return;
  }
  // A push button draws inside the margin it was grown by.
  const double inset = b->bezelStyle() == kSmallSquareBezelStyle ? 2 : 6;
  const bool isDefault = b->keyEquivalent() == u"\r";
  p.roundedRect(x + inset + 0.5, y + inset + 0.5, w - 2 * inset - 1, h - 2 * inset - 1,
                b->bezelStyle() == kSmallSquareBezelStyle ? 1 : 5);
  p.fillStroke(isDefault ? kAccent : Color::white(), isDefault ? kAccent : kBorder);
  p.text(b->title(), x + inset, y + inset, w - 2 * inset, h - 2 * inset, kCenterTextAlignment, false,
         true, !b->isEnabled() ? kDisabledText : isDefault ? Color::white() : kTextColor);
}

String shownText(const TextField* t) {
  String shown = t->stringValue();
  if (dynamic_cast<const SecureTextField*>(t)) shown.assign(shown.size(), u'\u2022');
  return shown;
}

// A label's text fills its frame but for the point on each side the layout adds to it.
double textPad(const TextField* t) { return t->isBezeled() ? 3 : 1; }

void drawTextField(Painter& p, const TextField* t, double x, double y, double w, double h) {
  const bool enabled = t->isEnabled();
  if (t->isBezeled()) {
    p.frameRect(x, y, w, h, t->isEditable() ? Color::white() : kControlFill, kBorder);
  } else if (t->drawsBackground()) {
    p.frameRect(x, y, w, h, Color::white(), Color::white());
  }
  const String shown = shownText(t);
  const double pad = textPad(t);
  const Color c = !enabled ? kDisabledText : t->textAttributes().color;
  if (t->isBezeled()) {
    p.text(shown, x + pad, y, w - 2 * pad, h, t->alignment(), false, true, c);
  } else {
    p.text(shown, x + pad, y, w - 2 * pad, h, t->alignment(), t->wraps(), false, c,
           t->textAttributes().underlineStyle != 0);
  }
}

void drawArrows(Painter& p, double x, double y, double h) {
  p.color(Color::white());
  const double mid = y + h / 2;
  cairo_move_to(p.cr, x - 3, mid - 2);
  cairo_line_to(p.cr, x, mid - 5);
  cairo_line_to(p.cr, x + 3, mid - 2);
  cairo_move_to(p.cr, x - 3, mid + 2);
  cairo_line_to(p.cr, x, mid + 5);
  cairo_line_to(p.cr, x + 3, mid + 2);
  cairo_set_line_width(p.cr, 1.5);
  cairo_stroke(p.cr);
}

void drawPopUp(Painter& p, const PopUpButton* b, double x, double y, double w, double h) {
  const double inset = 3;
  p.roundedRect(x + inset + 0.5, y + inset + 0.5, w - 2 * inset - 1, h - 2 * inset - 1, 5);
  p.fillStroke(Color::white(), kBorder);
  p.roundedRect(x + w - inset - 19.5, y + inset + 2.5, 16, h - 2 * inset - 5, 4);
  p.fillStroke(kAccent, kAccent);
  drawArrows(p, x + w - inset - 11.5, y + inset, h - 2 * inset);
  const long i = b->indexOfSelectedItem();
  const String title = i >= 0 && i < b->numberOfItems() ? b->itemTitles()[i] : String();
  p.text(title, x + inset + 8, y + inset, w - 2 * inset - 30, h - 2 * inset, kLeftTextAlignment,
         false, true, b->isEnabled() ? kTextColor : kDisabledText);
}

void drawComboBox(Painter& p, const ComboBox* c, double x, double y, double w, double h) {
  p.frameRect(x, y, w - 18, h, Color::white(), kBorder);
  p.roundedRect(x + w - 19.5, y + 0.5, 19, h - 1, 4);
  p.fillStroke(kAccent, kAccent);
  drawArrows(p, x + w - 10, y, h);
  p.text(c->stringValue(), x + 3, y, w - 24, h, kLeftTextAlignment, false, true,
         c->isEnabled() ? kTextColor : kDisabledText);
}

void drawBox(Painter& p, const Box* b, double x, double y, double w, double h) {
  if (b->boxType() == kBoxSeparator) {
    p.color(kBorder);
    cairo_set_line_width(p.cr, 1);
    if (w >= h) {
      cairo_move_to(p.cr, x, std::floor(y + h / 2) + 0.5);
      cairo_line_to(p.cr, x + w, std::floor(y + h / 2) + 0.5);
    } else {
      cairo_move_to(p.cr, std::floor(x + w / 2) + 0.5, y);
      cairo_line_to(p.cr, std::floor(x + w / 2) + 0.5, y + h);
    }
    cairo_stroke(p.cr);
    return;
  }
  const bool titled = b->titlePosition() != kNoTitle;
  const double top = titled ? Box::kTitleHeight - 2 : 2;
  p.roundedRect(x + 0.5, y + top + 0.5, w - 1, h - top - 1, 4);
  p.fillStroke(Color{0, 0, 0, 0.04}, kBorder);
  if (titled && !b->title().empty()) {
    cairo_save(p.cr);
    cairo_set_font_size(p.cr, kControlFontSize - 2);
    p.text(b->title(), x + 6, y, w - 12, Box::kTitleHeight - 2, kLeftTextAlignment, false, false,
           kTextColor);
    cairo_restore(p.cr);
  }
}

void drawTabView(Painter& p, const TabView* t, double x, double y, double w, double h) {
  const double top = TabView::kTabHeight / 2;
  p.roundedRect(x + TabView::kMargin - 0.5, y + top + 0.5, w - 2 * TabView::kMargin + 1,
                h - top - TabView::kMargin, 4);
  p.fillStroke(Color{0, 0, 0, 0.04}, kBorder);
  std::vector<double> widths;
  double total = 0;
  for (const TabViewItem* item : t->tabViewItems()) {
    widths.push_back(std::ceil(measure(p.cr, utf8FromString(item->label()))) + 20);
    total += widths.back();
  }
  double left = x + std::round((w - total) / 2);
  for (size_t i = 0; i < widths.size(); ++i) {
    const bool selected = t->tabViewItems()[i] == t->selectedTabViewItem();
    cairo_rectangle(p.cr, left + 0.5, y + 2.5, widths[i] - 1, TabView::kTabHeight - 5);
    p.fillStroke(selected ? kAccent : Color::white(), selected ? kAccent : kBorder);
    p.text(t->tabViewItems()[i]->label(), left, y + 2, widths[i], TabView::kTabHeight - 4,
           kCenterTextAlignment, false, true, selected ? Color::white() : kTextColor);
    left += widths[i];
  }
}

void drawMatrix(Painter& p, const Matrix* m, double x, double y, double w, double h) {
  const long rows = std::max(1L, m->numberOfRows());
  const long cols = std::max(1L, m->numberOfColumns());
  const double rowHeight = std::min(18.0, h / double(rows));
  const double colWidth = w / double(cols);
  for (size_t i = 0; i < m->cells().size(); ++i) {
    const ButtonCell* cell = m->cells()[i];
    const double cx = x + colWidth * double(long(i) % cols);
    const double cy = y + rowHeight * double(long(i) / cols) + (rowHeight > 16 ? 0 : 0);
    drawCheckOrRadio(p, cell->buttonType() == kRadioButton, cell->state() == kOnState, m->isEnabled(),
                     cell->title(), cx, cy, colWidth, rowHeight);
  }
}

void drawTable(Painter& p, const TableView* t, double x, double y, double w, double) {
  const double rowHeight = 17;
  const auto& rows = t->rowTexts();
  for (size_t i = 0; i < rows.size(); ++i) {
    const double top = y + rowHeight * double(i);
    const bool selected =
        std::find(t->selectedRows().begin(), t->selectedRows().end(), long(i)) != t->selectedRows().end();
    if (selected) {
      cairo_rectangle(p.cr, x, top, w, rowHeight);
      p.color(kAccent);
      cairo_fill(p.cr);
    }
    p.text(rows[i], x + 4, top, w - 8, rowHeight, kLeftTextAlignment, false, true,
           selected ? Color::white() : t->isEnabled() ? kTextColor : kDisabledText);
  }
}

void drawScrollView(Painter& p, const ScrollView* s, double x, double y, double w, double h) {
  if (s->drawsBackground()) {
    cairo_rectangle(p.cr, x, y, w, h);
    p.color(s->backgroundColor());
    cairo_fill(p.cr);
  }
  const Rect& clip = s->clipFrame();
  cairo_save(p.cr);
  cairo_rectangle(p.cr, x + clip.x, y + clip.y, clip.width, clip.height);
  cairo_clip(p.cr);
  if (const View* doc = s->documentView(); doc && !doc->isHidden()) {
    const double dw = s->hasVerticalScroller() ? clip.width - 15 : clip.width;
    if (auto* tv = dynamic_cast<const TextView*>(doc)) {
      p.text(tv->string(), x + clip.x + 4, y + clip.y + 2, dw - 8, clip.height - 4, kLeftTextAlignment,
             true, false, kTextColor);
    } else if (auto* table = dynamic_cast<const TableView*>(doc)) {
      drawTable(p, table, x + clip.x, y + clip.y, dw, clip.height);
    }
  }
  cairo_restore(p.cr);
  if (s->hasVerticalScroller()) {
    cairo_rectangle(p.cr, x + w - 16.5, y + 1.5, 15, h - 3);
    p.fillStroke(Color{0.96, 0.96, 0.96, 1}, Color{0.9, 0.9, 0.9, 1});
  }
  p.frameRect(x, y, w, h, Color::clear(), Color::gray());
}

void drawProgress(Painter& p, const ProgressIndicator* b, double x, double y, double w, double h) {
  const double barHeight = std::min(h, 6.0);
  const double top = y + std::round((h - barHeight) / 2);
  p.roundedRect(x + 0.5, top + 0.5, w - 1, barHeight - 1, barHeight / 2);
  p.fillStroke(Color{0.9, 0.9, 0.9, 1}, Color{0.8, 0.8, 0.8, 1});
  if (b->isIndeterminate()) {
    cairo_save(p.cr);
    p.roundedRect(x + 0.5, top + 0.5, w - 1, barHeight - 1, barHeight / 2);
    cairo_clip(p.cr);
    p.color(kAccent);
    for (double sx = x - barHeight; sx < x + w; sx += 12) {
      cairo_move_to(p.cr, sx, top + barHeight);
      cairo_line_to(p.cr, sx + barHeight, top);
      cairo_line_to(p.cr, sx + barHeight + 5, top);
      cairo_line_to(p.cr, sx + 5, top + barHeight);
      cairo_fill(p.cr);
    }
    cairo_restore(p.cr);
    return;
  }
  const double span = b->maxValue() - b->minValue();
  const double fraction = span > 0 ? std::clamp((b->doubleValue() - b->minValue()) / span, 0.0, 1.0) : 0;
  if (fraction > 0) {
    p.roundedRect(x + 0.5, top + 0.5, (w - 1) * fraction, barHeight - 1, barHeight / 2);
    p.fillStroke(kAccent, kAccent);
  }
}

void drawSlider(Painter& p, const Slider* s, double x, double y, double w, double h) {
  const double mid = y + std::min(h, 20.0) / 2;
  p.roundedRect(x + 6.5, mid - 2, w - 13, 4, 2);
  p.fillStroke(Color{0.85, 0.85, 0.85, 1}, Color{0.75, 0.75, 0.75, 1});
  const long ticks = s->numberOfTickMarks();
  p.color(kBorder);
  cairo_set_line_width(p.cr, 1);
  for (long i = 0; i < ticks; ++i) {
    const double tx = std::floor(x + 8 + (w - 16) * (ticks > 1 ? double(i) / double(ticks - 1) : 0.5)) + 0.5;
    cairo_move_to(p.cr, tx, mid + 6);
    cairo_line_to(p.cr, tx, mid + 10);
  }
  cairo_stroke(p.cr);
  const double span = s->maxValue() - s->minValue();
  const double fraction = span > 0 ? std::clamp((s->doubleValue() - s->minValue()) / span, 0.0, 1.0) : 0;
  cairo_arc(p.cr, x + 8 + (w - 16) * fraction, mid, 6, 0, 2 * M_PI);
  p.fillStroke(Color::white(), kBorder);
}

void drawImage(Painter& p, const ImageView* v, double x, double y, double w, double h) {
  const Image* image = v->image();
  if (!image) return;
  cairo_surface_t* picture = cairo_image_surface_create_from_png(image->hostPath().c_str());
  if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
    const double iw = cairo_image_surface_get_width(picture);
    const double ih = cairo_image_surface_get_height(picture);
    double sx = w / iw, sy = h / ih;
    if (v->imageScaling() != kImageScaleAxesIndependently) sx = sy = std::min({1.0, sx, sy});
    cairo_save(p.cr);
    cairo_rectangle(p.cr, x, y, w, h);
    cairo_clip(p.cr);
    cairo_translate(p.cr, x + (w - iw * sx) / 2, y + (h - ih * sy) / 2);
    cairo_scale(p.cr, sx, sy);
    cairo_set_source_surface(p.cr, picture, 0, 0);
    cairo_paint(p.cr);
    cairo_restore(p.cr);
  }
  cairo_surface_destroy(picture);
}

void drawWebView(Painter& p, const WebView* v, double x, double y, double w, double h) {
  p.frameRect(x, y, w, h, Color::white(), kBorder);
  String shown;
  if (!v->loads().empty()) {
    const auto& load = v->loads().back();
    shown = load.kind == WebView::Load::URL ? load.text : String();
    if (load.kind == WebView::Load::HTML) {
      // The document's text without its markup.
      bool inTag = false;
      for (char16_t c : load.text) {
        if (c == u'<') inTag = true;
        else if (c == u'>') inTag = false;
        else if (!inTag) shown += c;
      }
    }
  }
  cairo_save(p.cr);
  cairo_set_font_size(p.cr, kControlFontSize - 2);
  p.text(shown, x + 6, y + 4, w - 12, h - 8, kLeftTextAlignment, true, false, Color{0.25, 0.25, 0.25, 1});
  cairo_restore(p.cr);
}

void drawView(Painter& p, const View* view, double x, double y) {
  if (view->isHidden()) return;
  const double w = view->frame().width, h = view->frame().height;
  // Asked before each redisplay; a view may decide here what it draws (its focus ring).
  (void)view->needsDisplay();
  if (view == p.focus) p.rings.push_back(Rect{x, y, w, h});
  if (auto* b = dynamic_cast<const Button*>(view)) {
    drawButton(p, b, x, y, w, h);
  } else if (auto* c = dynamic_cast<const ComboBox*>(view)) {
    drawComboBox(p, c, x, y, w, h);
  } else if (auto* t = dynamic_cast<const TextField*>(view)) {
    drawTextField(p, t, x, y, w, h);
  } else if (auto* u = dynamic_cast<const PopUpButton*>(view)) {
    drawPopUp(p, u, x, y, w, h);
  } else if (auto* m = dynamic_cast<const Matrix*>(view)) {
    drawMatrix(p, m, x, y, w, h);
  } else if (auto* s = dynamic_cast<const ScrollView*>(view)) {
    drawScrollView(p, s, x, y, w, h);
    if (s->drawsOwnFocusRing()) p.rings.push_back(Rect{x, y, w, h});
    return;  // the document is drawn in the clip area
  } else if (auto* box = dynamic_cast<const Box*>(view)) {
    drawBox(p, box, x, y, w, h);
  } else if (auto* tab = dynamic_cast<const TabView*>(view)) {
    drawTabView(p, tab, x, y, w, h);
  } else if (auto* bar = dynamic_cast<const ProgressIndicator*>(view)) {
    drawProgress(p, bar, x, y, w, h);
  } else if (auto* slider = dynamic_cast<const Slider*>(view)) {
    drawSlider(p, slider, x, y, w, h);
  } else if (auto* image = dynamic_cast<const ImageView*>(view)) {
    drawImage(p, image, x, y, w, h);
  } else if (auto* web = dynamic_cast<const WebView*>(view)) {
    drawWebView(p, web, x, y, w, h);
  } else if (dynamic_cast<const CaptureView*>(view)) {
    p.frameRect(x, y, w, h, Color{0.1, 0.1, 0.1, 1}, Color{0.1, 0.1, 0.1, 1});
    p.text(u"Camera", x, y, w, h, kCenterTextAlignment, false, true, Color{0.7, 0.7, 0.7, 1});
  } else if (auto* tv = dynamic_cast<const TextView*>(view)) {
    p.text(tv->string(), x + 4, y + 2, w - 8, h - 4, kLeftTextAlignment, true, false, kTextColor);
  }
  drawChildren(p, view, x, y);
}

// The view the platform rings in the window: the key window's first responder, unless it lies
// in a scroll view or is a plain label.
const View* focusRingView(const Window& window) {
  if (!window.isKeyWindow()) return nullptr;
  const auto* view = dynamic_cast<const View*>(window.firstResponder());
  if (!view) return nullptr;
  if (auto* field = dynamic_cast<const TextField*>(view); field && !field->isEditable() && !field->isBezeled())
    return nullptr;
  for (const View* up = view->superview(); up; up = up->superview())
    if (dynamic_cast<const ScrollView*>(up)) return nullptr;
  return view;
}

// A ring round the outside of each rectangle.
void drawFocusRings(Painter& p) {
  for (const Rect& r : p.rings) {
    const double out = kFocusRingWidth / 2;
    p.roundedRect(r.x - out, r.y - out, r.width + 2 * out, r.height + 2 * out, 3 + out);
    p.color(kFocusRing);
    cairo_set_line_width(p.cr, kFocusRingWidth);
    cairo_stroke(p.cr);
  }
}

void useTitleFont(cairo_t* cr, double bar) {
  if (bar < 22) cairo_set_font_size(cr, kControlFontSize - 2);
}

// Where the title goes in a title bar `width` wide (TitleLayout), measured in the font `cr`
// has, the title bar's.
TitleLayout placeTitle(cairo_t* cr, const String& title, double width) {
  const double kButtonsEnd = 70, kRightMargin = 10;
  const double room = width - kButtonsEnd - kRightMargin;
  TitleLayout placed{title, 0, measure(cr, utf8FromString(title))};
  if (placed.width > room) {
    placed.text.clear();
    placed.width = 0;
    // The longest beginning that fits with the ellipsis, its trailing blanks dropped and a
    // surrogate pair kept whole.
    for (size_t n = title.size(); n-- > 0;) {
      if (n > 0 && n < title.size() && title[n] >= 0xDC00 && title[n] < 0xE000) continue;
      String cut = title.substr(0, n);
      while (!cut.empty() && isBlank(cut.back())) cut.pop_back();
      cut += u'\u2026';
      const double cutWidth = measure(cr, utf8FromString(cut));
      if (cutWidth <= room) {
        placed = {cut, 0, cutWidth};
        break;
      }
    }
  }
  placed.left = std::clamp((width - placed.width) / 2, kButtonsEnd,
                           std::max(kButtonsEnd, width - kRightMargin - placed.width));
  return placed;
}

void drawTitleBar(Painter& p, const Window& window, double width, double bar) {
  if (bar <= 0) return;
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, bar);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0.93, 0.93, 0.93);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0.84, 0.84, 0.84);
  cairo_rectangle(p.cr, 0, 0, width, bar);
  cairo_set_source(p.cr, shade);
  cairo_fill(p.cr);
  cairo_pattern_destroy(shade);
  p.gray(0.7);
  cairo_move_to(p.cr, 0, bar - 0.5);
  cairo_line_to(p.cr, width, bar - 0.5);
  cairo_set_line_width(p.cr, 1);
  cairo_stroke(p.cr);
  const Color lights[3] = {{1, 0.37, 0.34, 1}, {1, 0.74, 0.18, 1}, {0.16, 0.79, 0.25, 1}};
  const double radius = bar >= 22 ? 6 : 4.5;
  for (int i = 0; i < 3; ++i) {
    const Button* button = window.standardWindowButton(i);
    if (!button || button->isHidden()) continue;
    cairo_arc(p.cr, 8 + radius + i * (2 * radius + 8), bar / 2, radius, 0, 2 * M_PI);
    p.fillStroke(button->isEnabled() ? lights[i] : Color{0.8, 0.8, 0.8, 1}, Color{0, 0, 0, 0.2});
  }
  cairo_save(p.cr);
  useTitleFont(p.cr, bar);
  const TitleLayout title = placeTitle(p.cr, window.title(), width);
  // Centred in a little more than its own width, so that no stroke of its outer letters is cut.
  p.text(title.text, title.left - 4, 0, title.width + 8, bar, kCenterTextAlignment, false, true,
         Color{0.2, 0.2, 0.2, 1});
  cairo_restore(p.cr);
}

void useFont(cairo_t* cr) {
  cairo_set_font_face(cr, font().cairoFace);
  cairo_set_font_size(cr, kControlFontSize);
  cairo_font_options_t* options = cairo_font_options_create();
  // Unhinted design metrics, as the layout measures them.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

std::mutex renderMutex;  // FreeType faces are not to be used from two threads at once

// Answers `ask` on a scratch context in the controls' font, for questions put outside a drawing;
// `fallback` when the font cannot be had.
template <class Answer, class Ask>
Answer askScratch(Answer fallback, Ask ask) {
  std::lock_guard lock(renderMutex);
  if (!font().error.empty()) return fallback;
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  useFont(cr);
  Answer answer = ask(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return answer;
}

}  // namespace

std::vector<std::string> wrapTextForRendering(const String& text, double width) {
  return askScratch(std::vector<std::string>{utf8FromString(text)},
                    [&](cairo_t* cr) { return wrapWith(cr, text, width); });
}

TitleLayout titleLayoutForRendering(const Window& window) {
  return askScratch(TitleLayout{window.title(), 0, 0}, [&](cairo_t* cr) {
    useTitleFont(cr, window.titleBarHeight());
    return placeTitle(cr, window.title(), double(std::max(1L, std::lround(window.frame().width))));
  });
}

TextFieldLines textFieldLinesForRendering(const TextField& field) {
  const String shown = shownText(&field);
  return askScratch(TextFieldLines{{utf8FromString(shown)}, 0, 0}, [&](cairo_t* cr) {
    TextFieldLines result;
    const Rect& frame = field.frame();
    const bool wraps = !field.isBezeled() && field.wraps();
    result.lines = wrapWith(cr, shown, wraps ? frame.width - 2 * textPad(&field) : 0);
    result.lineHeight = Painter{cr, nullptr, {}}.lineHeight();
    while (result.shown < result.lines.size() &&
           double(result.shown + 1) * result.lineHeight <= frame.height + 1e-9)
      ++result.shown;
    return result;
  });
}

namespace {

// Writes `bytes` into a new file beside `path` and renames it over whatever stands at `path`,
// so that a failure leaves no half-written picture. The new file is made under a name of its
// own that nothing stands at (never through a link, never a pipe that would keep the process
// waiting), so that nothing someone put beside the picture's place is written into.
std::string replaceWithBytes(const std::string& path, const std::string& bytes) {
  static std::atomic<unsigned long> counter{0};
  const std::size_t slash = path.rfind('/');
  const std::string beside = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." +
                             path.substr(slash == std::string::npos ? 0 : slash + 1) + "." +
                             std::to_string(static_cast<long>(getpid())) + ".";
  const auto failed = [&path](int error) {
    return "The picture could not be written to " + path + ": " + std::strerror(error);
  };
  std::string partial;
  int fd = -1;
  while (fd < 0) {
    partial = beside + std::to_string(++counter) + ".partial";
    fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return failed(errno);
  }
  int error = 0;
  for (std::size_t done = 0; error == 0 && done < bytes.size();) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno != EINTR) error = errno;
    if (written > 0) done += static_cast<std::size_t>(written);
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(partial.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return {};
  unlink(partial.c_str());
  return failed(error);
}

}  // namespace

std::string renderWindowToPNG(const Window& window, const std::string& path) {
  std::lock_guard lock(renderMutex);
  if (!font().error.empty()) return font().error;
  const int width = std::max(1, int(std::lround(window.frame().width)));
  const int height = std::max(1, int(std::lround(window.frame().height)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  useFont(cr);
  Painter p{cr, nullptr, {}};
  p.gray(0.93);
  cairo_paint(cr);
  const double bar = window.titleBarHeight();
  drawTitleBar(p, window, width, bar);
  if (const View* content = window.contentView()) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, bar, width, height - bar);
    cairo_clip(cr);
    p.focus = focusRingView(window);
    drawView(p, content, 0, bar);
    drawFocusRings(p);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  std::string bytes;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return "The picture could not be written to " + path + ": " + cairo_status_to_string(status);
  return replaceWithBytes(path, bytes);
  return {};
}

}  // namespace appkit

namespace appkit {
namespace {

// Linked in, the renderer draws the pictures a process asks for (RYX_UI_SNAPSHOTS).
const bool registered = [] {
  setWindowSnapshotter(&renderWindowToPNG);
  return true;
}();

}  // namespace
}  // namespace appkit

// The renderer: a picture of the window's frame size, text wrapped between words, the focus
// ring round the key window's first responder, and no file left behind when the picture
// cannot be written.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "appkit/Window.h"
#include "appkit/render/WindowRenderer.h"
#include "support/pictures.h"

using namespace appkit;

namespace {

TEST(Renderer, WritesAPictureOfTheWindowsFrameSize) {
  Window* w = make<Window>(Rect{100, 100, 240, 130}, kTitledWindowMask | kClosableWindowMask, 2, true);
  w->setTitle(u"Sample");
  TextField* label = make<TextField>(Rect{10, 10, 220, 40});
  label->setBezeled(false), label->setDrawsBackground(false), label->setWraps(true);
  label->setStringValue(u"A label long enough to wrap onto a second line");
  w->contentView()->addSubview(label);
  label->release();
  const std::string path = std::string(RYX_TEST_OUTPUT_DIR) + "/renderer_sample.png";
  ASSERT_EQ(renderWindowToPNG(*w, path), "");
  cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(picture), 240);
  EXPECT_EQ(cairo_image_surface_get_height(picture), 152);
  cairo_surface_destroy(picture);
  w->release();
}

// A scroll view that rings itself whenever it is told to.
class RingedScrollView : public ScrollView {
 public:
  using ScrollView::ScrollView;
  bool ring = false;
  bool drawsOwnFocusRing() const override { return ring; }
};

TEST(Renderer, TheKeyWindowsFirstResponderIsRingedOnTop) {
  Window* w = make<Window>(Rect{100, 100, 300, 200}, kTitledWindowMask, 2, true);
  auto place = [&](View* v) {
    w->contentView()->addSubview(v);
    v->release();
    return v;
  };
  auto* field = static_cast<TextField*>(place(make<TextField>(Rect{20, 150, 120, 22})));
  field->setStringValue(u"field");
  auto* label = static_cast<TextField*>(place(make<TextField>(Rect{160, 150, 120, 22})));
  label->setEditable(false), label->setSelectable(true), label->setBezeled(false);
  label->setStringValue(u"label");
  auto* plain = static_cast<ScrollView*>(place(make<ScrollView>(Rect{20, 20, 120, 100})));
  TextView* text = make<TextView>(Rect{0, 0, 120, 100});
  plain->setDocumentView(text);
  text->release();
  auto* ringed = static_cast<RingedScrollView*>(place(new RingedScrollView(Rect{160, 20, 120, 100})));
  const View* views[] = {field, label, plain, ringed};

  const std::string folder = std::string(RYX_TEST_OUTPUT_DIR) + "/";
  w->makeKeyWindow();
  ASSERT_EQ(renderWindowToPNG(*w, folder + "renderer_no_focus.png"), "");
  const PictureFile plainPicture(folder + "renderer_no_focus.png");
  ASSERT_TRUE(plainPicture.loaded());

  const struct Case {
    const char* name;
    Responder* focus;
    bool key;
    bool selfRinged;
    const View* ringed;  // the one view with a ring round it, or none
  } cases[] = {
      {"an edit field", field, true, false, field},
      {"an edit field of a window that is not key", field, false, false, nullptr},
      {"a selectable label", label, true, false, nullptr},
      {"a text view in a scroll view", text, true, false, nullptr},
      {"a scroll view that rings itself", nullptr, false, true, ringed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(w->makeFirstResponder(c.focus));
    if (c.key) w->makeKeyWindow(); else w->orderOut(nullptr);
    ringed->ring = c.selfRinged;
    const std::string path = folder + "renderer_focus.png";
    ASSERT_EQ(renderWindowToPNG(*w, path), "");
    const PictureFile picture(path);
    ASSERT_TRUE(picture.loaded());
    for (const View* v : views) {
      const Rect f = frameInAncestorFromTop(v, nullptr);
      const int changed = differingAround(plainPicture, picture, int(f.x), int(f.y + w->titleBarHeight()),
                                          int(f.width), int(f.height), 3);
      if (v == c.ringed) {
        // Most of the band round the frame is ring.
        EXPECT_GT(changed, int(f.width + f.height) * 2 * 3 / 2) << v->className();
      } else {
        EXPECT_EQ(changed, 0) << v->className();
      }
    }
  }
  w->orderOut(nullptr);
  w->release();
}

TEST(Renderer, AFolderThatDoesNotExistGivesAnErrorAndNoFile) {
  Window* w = make<Window>(Rect{0, 0, 20, 20}, kTitledWindowMask, 2, true);
  const std::string path = std::string(RYX_TEST_OUTPUT_DIR) + "/no such folder/x.png";
  EXPECT_NE(renderWindowToPNG(*w, path), "");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
  w->release();
}

// Whatever someone put beside the picture's place at a name they could foresee for an
// unfinished picture, the picture's own name with ".partial" added, is left as it is: a link
// to a file of the user's is not written through, a pipe no one reads does not keep the
// process waiting, a folder stays, and nothing else is left in the folder. What stands at the
// picture's own name is replaced as a whole by a picture that reads back, a link itself and not
// the file it leads to, and a folder there is told with its reason.
TEST(Renderer, NothingPlantedAtOrBesideThePicturesPlaceIsWrittenThrough) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(RYX_TEST_OUTPUT_DIR) / "renderer_planted";
  const fs::path picture = folder / "x.png";
  const fs::path partial = folder / "x.png.partial";
  const fs::path own = folder / "own.txt";
  enum Plant { Link, HardLink, Pipe, Folder };
  const struct {
    const char* what;
    fs::path at;
    Plant plant;
    bool written;  // a picture stands at its name afterwards
  } cases[] = {
      {"a link to the user's file beside it", partial, Link, true},
      {"a second name of the user's file beside it", partial, HardLink, true},
      {"a pipe beside it", partial, Pipe, true},
      {"a folder beside it", partial, Folder, true},
      {"a link to the user's file at its name", picture, Link, true},
      {"a second name of the user's file at its name", picture, HardLink, true},
      {"a pipe at its name", picture, Pipe, true},
      {"a folder at its name", picture, Folder, false},
  };
  Window* w = make<Window>(Rect{0, 0, 20, 20}, kTitledWindowMask, 2, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    { std::ofstream(own) << "the user's own"; }
    switch (c.plant) {
      case Link: fs::create_symlink(own, c.at); break;
      case HardLink: fs::create_hard_link(own, c.at); break;
      case Pipe: ASSERT_EQ(mkfifo(c.at.c_str(), 0600), 0); break;
      case Folder: fs::create_directory(c.at); break;
    }
    const std::string error = renderWindowToPNG(*w, picture.string());
    std::ifstream in(own, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own");
    const fs::file_status planted = fs::symlink_status(c.at);
    if (c.at == partial) {
      EXPECT_EQ(planted.type(), c.plant == Link     ? fs::file_type::symlink
                                : c.plant == Pipe   ? fs::file_type::fifo
                                : c.plant == Folder ? fs::file_type::directory
                                                    : fs::file_type::regular);
    }
    if (c.written) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(fs::symlink_status(picture).type(), fs::file_type::regular);
      cairo_surface_t* png = cairo_image_surface_create_from_png(picture.c_str());
      EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
      cairo_surface_destroy(png);
    } else {
      EXPECT_EQ(error, "The picture could not be written to " + picture.string() + ": Is a directory");
      EXPECT_TRUE(fs::is_directory(picture));
    }
    // Nothing is left beside it but what was there.
    std::size_t items = 0;
    for (const auto& item : fs::directory_iterator(folder)) (void)item, ++items;
    EXPECT_EQ(items, c.at == partial ? 3u : 2u);
  }
  w->release();
}

// A title is centred on the window; one that would reach under the title-bar buttons starts
// right of them; one too long for the room between them and the right edge is cut after as
// many characters as fit and ends in "…" - in the picture as well: the title's ink lies where
// its layout says, and the last character drawn is low and flat, the three dots.
TEST(Renderer, ATitleTooLongForItsWindowEndsInAnEllipsis) {
  const String longTitle = u"Ryx Tavrel - A FileMaker Pro Plug-in and a title too long for this window";
  struct Case {
    const char* name;
    String title;
    double width;
    bool cut;
    bool centred;
  } const cases[] = {
      {"fits", u"Sample", 240, false, true},
      {"fits only right of the buttons", u"Ryx Tavrel", 187, false, false},
      {"too long", longTitle, 240, true, false},
      {"too long, in a wide window", longTitle + u" " + longTitle, 600, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* w = make<Window>(Rect{100, 100, c.width, 60}, kTitledWindowMask | kClosableWindowMask, 2, true);
    w->setTitle(c.title);
    const TitleLayout title = titleLayoutForRendering(*w);
    const double kButtonsEnd = 70, kRightMargin = 10;
    EXPECT_GE(title.left, kButtonsEnd);
    EXPECT_LE(title.left + title.width, c.width - kRightMargin);
    if (c.cut) {
      ASSERT_GE(title.text.size(), 2u);
      EXPECT_EQ(title.text.back(), u'\u2026');
      const String kept = title.text.substr(0, title.text.size() - 1);
      EXPECT_EQ(c.title.substr(0, kept.size()), kept);
      EXPECT_NE(kept.back(), u' ') << "no blank before the ellipsis";
    } else {
      EXPECT_EQ(title.text, c.title);
    }
    if (c.centred) {
      EXPECT_DOUBLE_EQ(title.left, (c.width - title.width) / 2);
    } else {
      EXPECT_DOUBLE_EQ(title.left, kButtonsEnd);
    }

    const std::string path = std::string(RYX_TEST_OUTPUT_DIR) + "/renderer_title_" + std::to_string(&c - cases) + ".png";
    ASSERT_EQ(renderWindowToPNG(*w, path), "");
    const PictureFile picture(path);
    ASSERT_TRUE(picture.loaded());
    // The title's ink: dark grey pixels in the title bar.
    int first = -1, last = -1;
    std::vector<int> rowsAt(size_t(picture.width()), 0);
    for (int x = 0; x < picture.width(); ++x)
      for (int y = 0; y < int(w->titleBarHeight()); ++y) {
        const std::uint32_t p = picture.pixel(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r < 140 && r == g && g == b) {
          if (first < 0) first = x;
          last = x;
          ++rowsAt[size_t(x)];
        }
      }
    ASSERT_GE(first, 0);
    EXPECT_GE(first, int(title.left) - 1);
    EXPECT_LE(last, int(title.left + title.width) + 1);
    if (c.cut) {
      int tallest = 0;
      for (int x = last - 8; x <= last; ++x) tallest = std::max(tallest, rowsAt[size_t(x)]);
      EXPECT_LE(tallest, 3) << "dots at the end";
    }
    w->release();
  }
}

TEST(Renderer, WrapsBetweenWordsAtTheWidthAndKeepsItsOwnLineBreaks) {
  EXPECT_EQ(wrapTextForRendering(u"one two\rthree", 0), (std::vector<std::string>{"one two", "three"}));
  const auto lines = wrapTextForRendering(u"alpha beta gamma delta", 80);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (const auto& line : lines) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, "alpha beta gamma delta");
  EXPECT_EQ(wrapTextForRendering(u"unbreakablewordthatiswide", 20).size(), 1u);
}

}  // namespace

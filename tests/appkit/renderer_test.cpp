// The renderer: a picture of the window's frame size, text wrapped between words, and no file
// left behind when the picture cannot be written.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "appkit/Window.h"
#include "appkit/render/WindowRenderer.h"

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

TEST(Renderer, AFolderThatDoesNotExistGivesAnErrorAndNoFile) {
  Window* w = make<Window>(Rect{0, 0, 20, 20}, kTitledWindowMask, 2, true);
  const std::string path = std::string(RYX_TEST_OUTPUT_DIR) + "/no such folder/x.png";
  EXPECT_NE(renderWindowToPNG(*w, path), "");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
  w->release();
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

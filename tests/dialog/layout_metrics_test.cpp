// Metrics and spacing tables, the natural size of objects, and text measuring: the fixed
// measurer's rule, wrapping, and goldens of the pinned control font (advances taken from the
// font file's own tables).
#include <gtest/gtest.h>

#include <memory>

#include "dialog/DWLayoutMetrics.h"
#include "dialog/DWTextMeasurerFreeType.h"
#include "support/text.h"

namespace {

class MetricsTest : public ::testing::Test {
 protected:
  void SetUp() override { setDWTextMeasurer(std::make_shared<DWFixedTextMeasurer>(7, 16)); }
  void TearDown() override { setDWTextMeasurer(nullptr); }
};

TEST_F(MetricsTest, MetricsPerType) {
  struct Case {
    DWLOType type;
    DWLOMetrics m;
  };
  const Case cases[] = {
      {DWLOTypeButton, {true, 20, 0, 68, 28, false, false}},
      {DWLOTypeSmallButton, {true, 20, 0, 20, 10, false, false}},
      {DWLOTypeLabel, {true, 16, 14, 0, 2, false, false}},
      {DWLOTypeEdit, {false, 18, 14, 60, 0, true, false}},
      {DWLOTypeCheckBox, {true, 18, 14, 80, 26, false, false}},
      {DWLOTypeRadioGroup, {true, 18, 7, 80, 26, true, false}},
      {DWLOTypeRadioButton, {true, 18, 14, 80, 26, false, false}},
      {DWLOTypeComboBox, {false, 20, 0, 69, 38, true, false}},
      {DWLOTypeListBox, {false, 20, 0, 69, 38, true, true}},
      {DWLOTypeProgressBar, {false, 16, 0, 100, 0, true, false}},
      {DWLOTypeSeparator, {false, 3, 0, 50, 0, false, false}},
      {DWLOTypeSlider, {false, 25, 0, 100, 0, false, false}},
      {DWLOTypeWebView, {false, 20, 0, 69, 38, true, true}},
      {DWLOTypeCameraView, {false, 0, 0, 0, 0, true, true}},
      {DWLOTypeTabControl, {false, 0, 0, 0, 0, true, true}},
      {DWLOTypePicture, {}},
      {DWLOTypeFill, {}},
      {DWLOTypeSpace, {}},
      {DWLOTypeHBox, {}},
      {DWLOTypeVBox, {}},
      {DWLOTypeRadioController, {}},
      {DWLOTypeNone, {}},
      {static_cast<DWLOType>(99), {}},
  };
  for (const Case& c : cases) {
    DWLOMetrics m{true, 9, 9, 9, 9, true, true};
    getLayoutObjectMetrics(c.type, &m);
    EXPECT_EQ(m.measureText, c.m.measureText) << c.type;
    EXPECT_EQ(m.height, c.m.height) << c.type;
    EXPECT_EQ(m.rowGap, c.m.rowGap) << c.type;
    EXPECT_EQ(m.minWidth, c.m.minWidth) << c.type;
    EXPECT_EQ(m.padWidth, c.m.padWidth) << c.type;
    EXPECT_EQ(m.expandRight, c.m.expandRight) << c.type;
    EXPECT_EQ(m.expandDown, c.m.expandDown) << c.type;
  }
  getLayoutObjectMetrics(DWLOTypeButton, nullptr);  // nothing to fill
}

TEST_F(MetricsTest, SpacingTableAndInvalidCodes) {
  const int expected[14][2] = {{20, 14}, {20, 20}, {10, 12}, {24, 18}, {12, 16},
                               {20, 20}, {12, 12}, {6, 6},   {3, 4},   {3, 4},
                               {8, 8},   {8, 6},   {18, 50}, {28, 0}};
  for (int code = 0; code < 14; ++code) {
    int h = -1;
    int v = -1;
    getLayoutObjectSpacing(static_cast<DWLOSpaceType>(code), &h, &v);
    EXPECT_EQ(h, expected[code][0]) << code;
    EXPECT_EQ(v, expected[code][1]) << code;
  }
  for (int code : {14, -1, 1000}) {
    int h = 77;
    int v = 88;
    getLayoutObjectSpacing(static_cast<DWLOSpaceType>(code), &h, &v);
    EXPECT_EQ(h, 77) << code;
    EXPECT_EQ(v, 88) << code;
  }
  int h = 77;
  getLayoutObjectSpacing(DWLOSpaceTypeSiblings, &h, nullptr);
  EXPECT_EQ(h, 77);
  int v = 88;
  getLayoutObjectSpacing(DWLOSpaceTypeSiblings, nullptr, &v);
  EXPECT_EQ(v, 88);
}

TEST_F(MetricsTest, NaturalSizes) {
  struct Case {
    DWLOType type;
    const char16_t* text;
    int wrap;
    int width;
    int height;
  };
  // 7 pixels a unit, 16 a line.
  const Case cases[] = {
      {DWLOTypeButton, u"abcd", 0, 68, 20},           // 28 + 28, raised to 68
      {DWLOTypeButton, u"abcdefghijklmnop", 0, 140, 20},  // 112 + 28
      {DWLOTypeCheckBox, u"", 0, 80, 18},             // 0 + 26, raised to 80
      {DWLOTypeLabel, u"", 0, 2, 16},                 // 0 + 2
      {DWLOTypeLabel, u"ab\rcd\rxyz", 0, 23, 48},     // three lines
      {DWLOTypeLabel, u"aa bb cc", 35, 37, 32},       // wraps to "aa bb" / "cc"
      {DWLOTypeLabel, u"abcdefgh", 20, 58, 16},       // a long word sticks out
      {DWLOTypeEdit, u"whatever the text", 0, 60, 18},
      {DWLOTypeComboBox, u"x", 0, 69, 20},
      {DWLOTypeProgressBar, u"x", 0, 100, 16},
      {DWLOTypePicture, u"x", 0, 0, 0},
  };
  for (const Case& c : cases) {
    int width = c.wrap;
    int height = -1;
    calculateLayoutObjectSize(c.type, uc(c.text), &width, &height);
    EXPECT_EQ(width, c.width) << show(uc(c.text));
    EXPECT_EQ(height, c.height) << show(uc(c.text));
  }
  int height = 0;
  calculateLayoutObjectSize(DWLOTypeButton, uc(u"abcdefghijklmnop"), nullptr, &height);
  EXPECT_EQ(height, 20);
  int width = 0;
  calculateLayoutObjectSize(DWLOTypeButton, uc(u"abcdefghijklmnop"), &width, nullptr);
  EXPECT_EQ(width, 140);
}

TEST_F(MetricsTest, TextThatCannotBeMeasuredKeepsTheIncomingSizes) {
  setDWTextMeasurer(std::make_shared<DWFixedTextMeasurer>(7, 16, true));
  int width = 30;
  int height = 11;
  getTextDimensions(uc(u"text"), &width, &height);
  EXPECT_EQ(width, 30);
  EXPECT_EQ(height, 11);
  // The natural size then adds the pad width to the incoming width.
  width = 30;
  height = 0;
  calculateLayoutObjectSize(DWLOTypeCheckBox, uc(u"text"), &width, &height);
  EXPECT_EQ(width, 80);  // 30 + 26, raised to 80
  EXPECT_EQ(height, 18);
  width = 100;
  calculateLayoutObjectSize(DWLOTypeButton, uc(u"text"), &width, &height);
  EXPECT_EQ(width, 128);
}

TEST(FreeTypeMeasurer, GoldensOfThePinnedFont) {
  DWTextMeasurerFreeType measurer;
  ASSERT_TRUE(measurer.loaded()) << kDWControlFontPath << " is missing: install fonts-dejavu-core";
  struct Case {
    const char16_t* text;
    int wrap;
    int width;
    int height;
  };
  // Widths are the sums of the font's advances at 13 pixels (2048 units to the em),
  // rounded up; a line is (1901 + 483) / 2048 × 13 = 15.13 pixels high.
  const Case cases[] = {
      {u"OK", 0, 19, 16},
      {u"Cancel", 0, 45, 16},
      {u"Default Settings", 0, 105, 16},
      {u"Add Help Comments to External Functions", 0, 277, 16},
      {u"Visit us at:", 0, 69, 16},
      {u"Version 2.1.0", 0, 87, 16},
      {u"OK\rCancel", 0, 45, 31},                // two lines: 30.27 rounded up
      {u"Hello world", 60, 36, 31},              // "Hello" / "world", the wider (35.79)
      {u"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    for (int run = 0; run < 2; ++run) {
      int width = -1;
      int height = -1;
      ASSERT_TRUE(measurer.measure(uc(c.text), c.wrap, &width, &height));
      EXPECT_EQ(width, c.width) << show(uc(c.text));
      EXPECT_EQ(height, c.height) << show(uc(c.text));
    }
  }
}

// A surrogate without its partner is drawn as U+FFFD, as the text leaves for the screen in
// UTF-8, so it is measured as that character; a pair is measured as the one character it is.
TEST(FreeTypeMeasurer, ASurrogateAloneIsMeasuredAsTheCharacterDrawnForIt) {
  DWTextMeasurerFreeType measurer;
  ASSERT_TRUE(measurer.loaded());
  const auto widthOf = [&measurer](const ucstring& text) {
    int width = -1;
    int height = -1;
    EXPECT_TRUE(measurer.measure(text, 0, &width, &height));
    return width;
  };
  const ucstring replacement(1, unichar(0xFFFD));
  for (const unichar alone : {unichar(0xD83D), unichar(0xDE42)}) {
    EXPECT_EQ(widthOf(u"a"_uc + ucstring(1, alone) + u"b"_uc),
              widthOf(u"a"_uc + replacement + u"b"_uc))
        << std::hex << alone;
  }
  EXPECT_EQ(widthOf(ucstring{unichar(0xD83D), unichar(0xDE42)}), widthOf(uc(u"\U0001F642")));
}

TEST(FreeTypeMeasurer, AMissingFontMeasuresNothing) {
  DWTextMeasurerFreeType measurer("/nonexistent/font.ttf");
  EXPECT_FALSE(measurer.loaded());
  int width = 5;
  int height = 6;
  EXPECT_FALSE(measurer.measure(uc(u"OK"), 0, &width, &height));
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 6);
}

TEST(FreeTypeMeasurer, IsTheDefaultMeasurer) {
  setDWTextMeasurer(nullptr);
  int width = 0;
  int height = 0;
  getTextDimensions(uc(u"Cancel"), &width, &height);
  EXPECT_EQ(width, 45);
  EXPECT_EQ(height, 16);
}

}  // namespace

// Helpers of the dialog toolkit's tests: a fixed-metric measurer installed for the test
// (7 pixels a unit, 16 a line), PNG files made on the spot (png_bytes.h), and the
// window-frame rectangles of laid-out objects.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog/DWLayout.h"
#include "dialog/DWLayoutMetrics.h"
#include "dialog/png_bytes.h"
#include "support/text.h"

class FixedMetricsTest : public ::testing::Test {
 protected:
  void SetUp() override { setDWTextMeasurer(std::make_shared<DWFixedTextMeasurer>(7, 16)); }
  void TearDown() override { setDWTextMeasurer(nullptr); }
};

struct Rect {
  int left, top, width, height;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
};

// Whether positions of the node are relative to this ancestor's own frame.
inline bool isFrame(const DWLayoutObject& o) {
  return o.isBorderedBox() || o.type() == DWLOTypeTabControl;
}

// The node's rectangle in the window's content area, from its shown bounds.
inline Rect windowRect(DWLayoutIterator it) {
  Rect r{it->shownLeft(), it->shownTop(), it->shownWidth(), it->shownHeight()};
  for (auto* up = it.node->parent; up; up = up->parent) {
    if (!isFrame(up->data)) continue;
    const Rect frame = windowRect(DWLayoutIterator(up));
    r.left += frame.left;
    r.top += frame.top;
    break;
  }
  return r;
}

inline bool overlap(const Rect& a, const Rect& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

/*
 * Supplies the numbers that sizing dialog controls depends on: fixed metrics per control type,
 * gaps per spacing type, and text extents. A control's size starts from its type's metrics, adds
 * measured text where the type asks for it, and is then raised to the type's minimums. Text goes
 * through one process-wide measurer, which can be replaced at run time and is guarded by a mutex.
 */
#include "dialog/DWLayoutMetrics.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <mutex>

#include "dialog/DWTextLines.h"
#include "dialog/DWTextMeasurerFreeType.h"

// A type without a row gets a default-constructed DWLOMetrics, so the output is overwritten for
// any type value.
void getLayoutObjectMetrics(DWLOType type, DWLOMetrics* metrics) {
  if (!metrics) return;
  //                   measure height rowGap minWidth padWidth right  down
  switch (type) {
    case DWLOTypeButton:      *metrics = {true, 20, 0, 68, 28, false, false}; break;
    case DWLOTypeSmallButton: *metrics = {true, 20, 0, 20, 10, false, false}; break;
    case DWLOTypeLabel:       *metrics = {true, 16, 14, 0, 2, false, false}; break;
    case DWLOTypeEdit:        *metrics = {false, 18, 14, 60, 0, true, false}; break;
    case DWLOTypeCheckBox:    *metrics = {true, 18, 14, 80, 26, false, false}; break;
    case DWLOTypeRadioGroup:  *metrics = {true, 18, 7, 80, 26, true, false}; break;
    case DWLOTypeRadioButton: *metrics = {true, 18, 14, 80, 26, false, false}; break;
    case DWLOTypeComboBox:    *metrics = {false, 20, 0, 69, 38, true, false}; break;
    case DWLOTypeListBox:     *metrics = {false, 20, 0, 69, 38, true, true}; break;
    case DWLOTypeProgressBar: *metrics = {false, 16, 0, 100, 0, true, false}; break;
    case DWLOTypeSeparator:   *metrics = {false, 3, 0, 50, 0, false, false}; break;
    case DWLOTypeSlider:      *metrics = {false, 25, 0, 100, 0, false, false}; break;
    case DWLOTypeWebView:     *metrics = {false, 20, 0, 69, 38, true, true}; break;
    case DWLOTypeCameraView:  *metrics = {false, 0, 0, 0, 0, true, true}; break;
    case DWLOTypeTabControl:  *metrics = {false, 0, 0, 0, 0, true, true}; break;
    default:                  *metrics = DWLOMetrics{}; break;
  }
}

void getLayoutObjectSpacing(DWLOSpaceType spaceType, int* horizontal, int* vertical) {
  static constexpr int kSpacing[14][2] = {
      {20, 14}, {20, 20}, {10, 12}, {24, 18}, {12, 16}, {20, 20}, {12, 12},
      {6, 6},   {3, 4},   {3, 4},   {8, 8},   {8, 6},   {18, 50}, {28, 0},
  };
  // On a bad type or a null pointer neither output is written, so callers should initialise both.
  // The bound must grow with the table.
  if (!horizontal || !vertical || spaceType < 0 || spaceType > 13) return;
  *horizontal = kSpacing[spaceType][0];
  *vertical = kSpacing[spaceType][1];
}

// `width` is read as well as written: on entry it holds the wrap width for measured types. A
// button whose text measures 50 by 16 becomes 50 + 28 = 78 wide and 20 high; with 30-wide text, 58
// is raised to 68.
void calculateLayoutObjectSize(DWLOType type, const ucstring& text, int* width, int* height) {
  DWLOMetrics metrics;
  getLayoutObjectMetrics(type, &metrics);
  int w = 0;
  int h = 0;
  if (metrics.measureText) {
    // These starting values survive when measuring fails, because getTextDimensions then leaves
    // them untouched.
    int textWidth = width ? *width : 0;
    int textHeight = metrics.height;
    getTextDimensions(text, &textWidth, &textHeight);
    w = textWidth + metrics.padWidth;
    h = textHeight;
  } else {
    w = metrics.padWidth;
    h = metrics.height;
  }
  if (width) *width = std::max(w, metrics.minWidth);
  if (height) *height = std::max(h, metrics.height);
}

namespace {
std::mutex measurerMutex;
// Call only with measurerMutex held, as the returned reference exposes the shared slot itself.
std::shared_ptr<DWTextMeasurer>& measurerSlot() {
  static std::shared_ptr<DWTextMeasurer> measurer;
  return measurer;
}
}  // namespace

void setDWTextMeasurer(std::shared_ptr<DWTextMeasurer> measurer) {
  const std::lock_guard<std::mutex> lock(measurerMutex);
  measurerSlot() = std::move(measurer);
}

// Creates the FreeType measurer on first use, or again after a null was set. Returning a
// shared_ptr copy keeps the measurer alive for a caller that measures after the lock is released,
// even if another thread replaces it.
std::shared_ptr<DWTextMeasurer> dwTextMeasurer() {
  const std::lock_guard<std::mutex> lock(measurerMutex);
  if (!measurerSlot()) measurerSlot() = std::make_shared<DWTextMeasurerFreeType>();
  return measurerSlot();
}

void getTextDimensions(const ucstring& text, int* width, int* height) {
  const int wrapWidth = width ? *width : 0;
  int w = 0;
  int h = 0;
  if (!dwTextMeasurer()->measure(text, wrapWidth, &w, &h)) return;
  if (width) *width = w;
  if (height) *height = h;
}


bool DWFixedTextMeasurer::measure(const ucstring& text, int wrapWidth, int* width, int* height) {
  if (failing_) return false;
  // Gives each element of the text the same advance, so results don't depend on a font.
  const std::vector<double> advances(text.size(), double(charWidth_));
  const DWTextExtent extent = dwLayOutTextLines(text, advances, wrapWidth);
  *width = static_cast<int>(std::ceil(extent.widest));
  *height = extent.lines * lineHeight_;
  return true;
}

// DWLayoutMetrics: the per-type metrics and the spacing table of the layout engine, the
// natural size of an object from its metrics and its text, and the text measuring behind it.
//
// Text is measured by the process's DWTextMeasurer: by default the FreeType measurer of
// DWTextMeasurerFreeType.h with the pinned control font; tests install a DWFixedTextMeasurer
// (setDWTextMeasurer) so that their sizes follow from a simple rule.
#pragma once

#include <memory>

#include "core/text/ucstring.h"
#include "dialog/DWLayoutObject.h"

struct DWLOMetrics {
  bool measureText = false;  // the size follows the object's text
  int height = 0;            // the height, and the least height when the text is measured
  int rowGap = 0;            // between the rows of a radio group
  int minWidth = 0;          // least width
  int padWidth = 0;          // added to the text's width; the width of unmeasured types
  bool expandRight = false;  // takes a share of extra width by default
  bool expandDown = false;   // takes a share of extra height by default
};

enum DWLOSpaceType : int {
  DWLOSpaceTypeWindowLeftTop = 0,
  DWLOSpaceTypeWindowRightBottom = 1,
  DWLOSpaceTypeBoxLeftTop = 2,
  DWLOSpaceTypeBoxRightBottom = 3,
  DWLOSpaceTypeSiblings = 4,
  DWLOSpaceTypeBesideBox = 5,
  DWLOSpaceTypeButtons = 6,
  DWLOSpaceTypeSmallButtons = 7,
  DWLOSpaceTypeRadioButtons = 8,
  DWLOSpaceTypeCheckBoxes = 9,
  DWLOSpaceTypeEdits = 10,
  DWLOSpaceTypeSpare = 11,
  DWLOSpaceTypeTabLeftTop = 12,
  DWLOSpaceTypeTabRightBottom = 13,
};

// Fills the whole record for the type; types without metrics get zeros. Null does nothing.
void getLayoutObjectMetrics(DWLOType type, DWLOMetrics* metrics);

// Writes the (horizontal, vertical) pair of the spacing kind; with a null output or a code
// outside 0...13 neither output is touched.
void getLayoutObjectSpacing(DWLOSpaceType spaceType, int* horizontal, int* vertical);

// On entry *width is the wrap width (0, or a null width: no limit); on return the object's
// natural size from its metrics and, for types that measure it, its text. Null outputs are
// not written.
void calculateLayoutObjectSize(DWLOType type, const ucstring& text, int* width, int* height);

// On entry *width is the wrap width (0: none) and *height a fallback; on return the text's
// extent in the control font, whole pixels. When the text cannot be measured both keep
// what they held.
void getTextDimensions(const ucstring& text, int* width, int* height);

// Measures text in the font the controls use.
class DWTextMeasurer {
 public:
  virtual ~DWTextMeasurer() = default;
  // The extent of `text` (lines ended by CR, LF or CR LF), wrapped at words to `wrapWidth`
  // when it is above 0; a word wider than that sticks out. Fractions count as a whole
  // pixel. False when the text cannot be measured (outputs then untouched).
  virtual bool measure(const ucstring& text, int wrapWidth, int* width, int* height) = 0;
};

// The measurer getTextDimensions uses; null puts back the default (FreeType) measurer.
void setDWTextMeasurer(std::shared_ptr<DWTextMeasurer> measurer);
std::shared_ptr<DWTextMeasurer> dwTextMeasurer();

// A measurer with fixed metrics: every UTF-16 unit is `charWidth` wide (a blank as well),
// every line `lineHeight` high; wrapping at blanks as the real measurer does. `failing`
// makes every call answer false.
class DWFixedTextMeasurer : public DWTextMeasurer {
 public:
  explicit DWFixedTextMeasurer(int charWidth = 7, int lineHeight = 16, bool failing = false)
      : charWidth_(charWidth), lineHeight_(lineHeight), failing_(failing) {}
  bool measure(const ucstring& text, int wrapWidth, int* width, int* height) override;

 private:
  int charWidth_;
  int lineHeight_;
  bool failing_;
};

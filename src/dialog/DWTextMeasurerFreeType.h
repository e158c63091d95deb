// DWTextMeasurerFreeType: measures text with FreeType in one pinned font, DejaVu Sans at the
// regular control size (13 pixels), so that layouts come out the same on every machine that
// has the font package installed.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "dialog/DWLayoutMetrics.h"

// The font file and size the controls are measured in.
inline constexpr char kDWControlFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int kDWControlFontPixelSize = 13;

class DWTextMeasurerFreeType : public DWTextMeasurer {
 public:
  // Loads the font at once; a font that cannot be loaded makes every measure answer false.
  explicit DWTextMeasurerFreeType(const std::string& fontPath = kDWControlFontPath,
                                  int pixelSize = kDWControlFontPixelSize);
  ~DWTextMeasurerFreeType() override;
  DWTextMeasurerFreeType(const DWTextMeasurerFreeType&) = delete;
  DWTextMeasurerFreeType& operator=(const DWTextMeasurerFreeType&) = delete;

  bool loaded() const;
  bool measure(const ucstring& text, int wrapWidth, int* width, int* height) override;

 private:
  struct Face;
  std::unique_ptr<Face> face_;
  std::mutex mutex_;  // a FreeType face serves one call at a time
};

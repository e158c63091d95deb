#include "dialog/DWTextMeasurerFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <unordered_map>
#include <vector>

#include "dialog/DWTextLines.h"

struct DWTextMeasurerFreeType::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  double lineHeight = 0;
  std::unordered_map<FT_ULong, double> advances;  // by code point: glyphs load once

  double advance(FT_ULong codePoint) {
    const auto known = advances.find(codePoint);
    if (known != advances.end()) return known->second;
    double width = 0;
    const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
      width = face->glyph->linearHoriAdvance / 65536.0;
    advances.emplace(codePoint, width);
    return width;
  }

  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

DWTextMeasurerFreeType::DWTextMeasurerFreeType(const std::string& fontPath, int pixelSize)
    : face_(std::make_unique<Face>()) {
  if (FT_Init_FreeType(&face_->library) != 0) {
    face_->library = nullptr;
    return;
  }
  if (FT_New_Face(face_->library, fontPath.c_str(), 0, &face_->face) != 0 ||
      FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    if (face_->face) FT_Done_Face(face_->face);
    face_->face = nullptr;
    return;
  }
  // Unhinted design metrics, scaled: the same on every machine with the same font file.
  const double scale = double(pixelSize) / face_->face->units_per_EM;
  face_->lineHeight = face_->face->height * scale;
}

DWTextMeasurerFreeType::~DWTextMeasurerFreeType() = default;

bool DWTextMeasurerFreeType::loaded() const { return face_->face != nullptr; }

bool DWTextMeasurerFreeType::measure(const ucstring& text, int wrapWidth, int* width,
                                     int* height) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!face_->face) return false;
  std::vector<double> advances(text.size(), 0.0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    FT_ULong codePoint = text[i];
    const std::size_t first = i;
    if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (codePoint >= 0xD800 && codePoint < 0xE000) {
      // Drawn as the replacement character, as the text leaves for the screen in UTF-8.
      codePoint = 0xFFFD;
    }
    if (codePoint == 0x0D || codePoint == 0x0A) continue;
    advances[first] = face_->advance(codePoint);
  }
  const DWTextExtent extent = dwLayOutTextLines(text, advances, wrapWidth);
  *width = static_cast<int>(std::ceil(extent.widest - 1e-9));
  *height = static_cast<int>(std::ceil(extent.lines * face_->lineHeight - 1e-9));
  return true;
}

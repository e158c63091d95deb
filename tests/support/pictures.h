// Pictures the renderer wrote, read back for their pixels, and the comparison of two pictures
// of one window in a band round a rectangle.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

class PictureFile {
 public:
  explicit PictureFile(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(surface);
      width_ = cairo_image_surface_get_width(surface);
      height_ = cairo_image_surface_get_height(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          pixels_.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4));
    }
    cairo_surface_destroy(surface);
  }
  bool loaded() const { return !pixels_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // 0 outside the picture.
  std::uint32_t pixel(int x, int y) const {
    return x < 0 || y < 0 || x >= width_ || y >= height_ ? 0 : pixels_[std::size_t(y * width_ + x)];
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// How many pixels of the band `thickness` wide just outside the rectangle (left, top, width,
// height; in pixels of the pictures) differ between the two pictures.
inline int differingAround(const PictureFile& a, const PictureFile& b, int left, int top, int width,
                           int height, int thickness) {
  int count = 0;
  for (int y = top - thickness; y < top + height + thickness; ++y)
    for (int x = left - thickness; x < left + width + thickness; ++x) {
      const bool inside = x >= left && x < left + width && y >= top && y < top + height;
      if (!inside && a.pixel(x, y) != b.pixel(x, y)) ++count;
    }
  return count;
}

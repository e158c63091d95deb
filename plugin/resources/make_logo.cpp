// Draws the plug-in's logo, Plugin_Logo.png, which the bundle carries among its resources.
// Run again after a change and commit the picture it writes:
//   g++ -std=c++20 make_logo.cpp $(pkg-config --cflags --libs cairo cairo-ft freetype2) -o make_logo
//   ./make_logo Plugin_Logo.png
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_logo OUTPUT.png\n");
    return 2;
  }
  const int size = 64;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);

  // A rounded tile shaded from teal to deep blue.
  const double r = 14, m = 2, w = size - 2 * m;
  cairo_new_sub_path(cr);
  cairo_arc(cr, m + w - r, m + r, r, -M_PI / 2, 0);
  cairo_arc(cr, m + w - r, m + w - r, r, 0, M_PI / 2);
  cairo_arc(cr, m + r, m + w - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, m + r, m + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, size, size);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0.10, 0.70, 0.70);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0.08, 0.20, 0.55);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);

  // Three rows of a table, the middle one picked out.
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, 12, 14 + i * 8, 40, 5);
    cairo_set_source_rgba(cr, 1, 1, 1, i == 1 ? 0.95 : 0.45);
    cairo_fill(cr);
  }

  // The initials.
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) == 0 &&
      FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &face) == 0) {
    cairo_set_font_face(cr, cairo_ft_font_face_create_for_ft_face(face, 0));
  }
  cairo_set_font_size(cr, 20);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "RT", &extents);
  cairo_move_to(cr, (size - extents.x_advance) / 2, 56);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_show_text(cr, "RT");

  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}

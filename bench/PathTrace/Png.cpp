/*
 * Encodes the picture row by row through libpng, which reports its errors by jumping back to the
 * setjmp point. Success and failure after the open share one cleanup path. The picture's `rgb`
 * must hold width x height x 3 bytes.
 */
#include "Png.h"

#include <png.h>

#include <cstdio>

namespace PathTrace {

bool WritePng(const std::string& path, const Image& image, std::string& error) {
  // Set up front so that each failing return carries it; success clears it.
  error = "cannot write " + path;
  if (image.width <= 0 || image.height <= 0) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool written = false;
  // A libpng error returns here with a nonzero value, which skips the body with `written` still
  // false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
      png_write_row(png, &image.rgb[static_cast<size_t>(y) * image.width * 3]);
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that it runs even after a failure; it flushes the last data, so a full
  // disk may show only here.
  written = std::fclose(file) == 0 && written;
  if (written) error.clear();
  return written;
}

}  // namespace PathTrace

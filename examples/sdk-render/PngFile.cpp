/*
 * Checks that the pixel buffer matches the image size, then writes it through libpng's simplified
 * API.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdio>

namespace SdkRender {

bool WritePngRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error) {
  // The sides are widened before multiplying, so the product is not computed in int.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    error = "no image to write";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are tightly packed.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace SdkRender

/*
 * Turns two sources of pixels, a TGA file and a float accumulation buffer, into the same 8-bit RGB
 * layout with the top row first, so their brightness and pixels can be compared directly. ReadTga
 * loads the whole file and finishes its checks before it touches `image`, so a failed read leaves
 * the caller's picture as it was.
 */
#include "Image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace PathTrace {

double Image::MeanBrightness() const {
  if (rgb.empty()) return 0.0;
  double sum = 0.0;
  for (uint8_t v : rgb) sum += v;
  return sum / (255.0 * static_cast<double>(rgb.size()));
}

bool ReadTga(const std::string& path, Image& image, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The buffer iterators leave the stream's flags alone, so this catches a failed open; an empty
  // file goes on to the size test.
  if (!file.good() && !file.eof()) {
    error = "cannot read " + path;
    return false;
  }
  if (data.size() < 18) {
    error = path + " is not a TGA image";
    return false;
  }
  const size_t idLength = data[0];
  const int type = data[2], bits = data[16], descriptor = data[17];
  // Sizes are stored low byte first: bytes 128 and 2 give 128 | 2 << 8 = 640.
  const int width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
  const size_t bytesPerPixel = static_cast<size_t>(bits) / 8;
  if (data[1] != 0 || type != 2 || (bits != 24 && bits != 32)) {
    error = path + " is not an uncompressed true-colour TGA image";
    return false;
  }
  const size_t start = 18 + idLength, pixels = static_cast<size_t>(width) * height;
  // The first test keeps the unsigned subtraction from wrapping; bytesPerPixel is 3 or 4 here, so
  // the division cannot be by zero.
  if (data.size() < start || (data.size() - start) / bytesPerPixel < pixels) {
    error = path + " is shorter than its " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }
  const bool topFirst = (descriptor & 0x20) != 0;
  image.width = width;
  image.height = height;
  image.rgb.assign(pixels * 3, 0);
  for (int y = 0; y < height; ++y) {
    // In a bottom-first file of 480 rows, output row 0 comes from stored row 479.
    const int row = topFirst ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      const uint8_t* bgr = &data[start + (static_cast<size_t>(row) * width + x) * bytesPerPixel];
      uint8_t* out = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = bgr[2], out[1] = bgr[1], out[2] = bgr[0];
    }
  }
  return true;
}

Image ImageFromAccumulation(const std::vector<float>& rgba, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  for (size_t i = 0; i < static_cast<size_t>(width) * height && i * 4 + 3 < rgba.size(); ++i) {
    const float weight = rgba[i * 4 + 3];
    // Written as a negation so that a NaN weight is skipped too; such pixels stay black.
    if (!(weight > 0.0f)) continue;
    for (int c = 0; c < 3; ++c) {
      const float value = std::clamp(rgba[i * 4 + c] / weight, 0.0f, 1.0f);
      // A channel sum of 1.5 with weight 3 gives 0.5, then 127.5, stored as 127.
      image.rgb[i * 3 + c] = static_cast<uint8_t>(value * 255.0f);
    }
  }
  return image;
}

}  // namespace PathTrace

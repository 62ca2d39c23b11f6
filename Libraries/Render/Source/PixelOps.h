#pragma once
// Per-pixel helpers shared by the frame buffer and its display data server.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Orvex/Color.h>
#include <Orvex/Render/IToneMap.h>

namespace Orvex::Render {

// The pixel divided by its alpha in all four channels; an alpha of exactly
// 0 counts as 1, so such a pixel is copied unchanged.
inline Color4fSSE NormalizedByAlpha(const Color4fSSE& pixel) {
  Color4fSSE result = pixel;
  if (pixel.a != 0.0f) result /= pixel.a;
  return result;
}

// Copies the width x height pixels of in to out; the two may overlap.
inline void CopyImage(const Color4fSSE* in, Color4fSSE* out, int width, int height) {
  if (in != out && in != nullptr && out != nullptr)
    std::memmove(static_cast<void*>(out), in, ImagePixelCount(width, height) * sizeof(Color4fSSE));
}

// Fills the pixels of a sub-sampled image that were not computed from the
// computed ones, which sit on every n-th row and column from 0. With
// nearest set, a pixel takes the nearest computed pixel (ties go to the
// later one); otherwise the first pixel of its block. Pixels are pixelBytes
// long, rows stride bytes apart.
inline void FillSubSampledBlocks(uint8_t* image, int width, int height, size_t pixelBytes, size_t stride, int n,
                                 bool nearest) {
  if (n < 2 || width <= 0 || height <= 0) return;
  const int half = nearest ? n / 2 : 0;
  auto source = [n, half](int i, int size) {
    const int s = (i + half) / n * n;
    const int last = (size - 1) / n * n;
    return s > last ? last : s;
  };
  for (int y = 0; y < height; y += n) {
    uint8_t* row = image + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const int from = source(x, width);
      if (from != x) std::memcpy(row + x * pixelBytes, row + from * pixelBytes, pixelBytes);
    }
  }
  for (int y = 0; y < height; ++y) {
    const int from = source(y, height);
    if (from != y)
      std::memcpy(image + static_cast<size_t>(y) * stride, image + static_cast<size_t>(from) * stride,
                  pixelBytes * width);
  }
}

}  // namespace Orvex::Render

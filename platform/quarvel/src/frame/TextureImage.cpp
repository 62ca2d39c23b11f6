/*
 * Gives the component counts and sizes of texture formats and builds mip-map chains on the CPU.
 * BuildMipChain widens level 0 to four floats per texel, then filters each level from the previous
 * one until both sides are 1, appending all of them to one array.
 */
#include "frame/TextureImage.h"

#include <algorithm>

namespace quarvel {

int TexelChannels(QVenum format) {
  switch (format) {
    case QV_LUMINANCE: return 1;
    case QV_RGB: return 3;
    case QV_RGBA: return 4;
    default: return 0;
  }
}

int TexelComponentBytes(QVenum type) {
  switch (type) {
    case QV_UNSIGNED_BYTE: return 1;
    case QV_FLOAT: return 4;
    default: return 0;
  }
}

std::shared_ptr<const MipChain> BuildMipChain(const unsigned char* pixels, int width, int height, QVenum format,
                                              QVenum type) {
  auto chain = std::make_shared<MipChain>();
  const int channels = TexelChannels(format);
  // Unusable input gives an empty chain, not a null pointer.
  if (pixels == nullptr || channels == 0 || width < 1 || height < 1) return chain;
  // Level 0 as floats, then each level from the one above it.
  std::vector<float> above(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < above.size() / 4; ++i) ReadTexel(pixels, channels, type == QV_FLOAT, i, &above[4 * i]);
  int w = width, h = height;
  size_t total = 0;
  for (int lw = w, lh = h; lw > 1 || lh > 1;) {
    lw = std::max(1, lw / 2);
    lh = std::max(1, lh / 2);
    total += static_cast<size_t>(lw) * static_cast<size_t>(lh) * 4;
  }
  // Reserves the sum over all levels: a 5 x 3 image has levels 2 x 1 and 1 x 1, so (2 + 1) * 4 =
  // 12 floats.
  chain->texels.reserve(total);
  while (w > 1 || h > 1) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    MipChain::Level level{nw, nh, chain->texels.size()};
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        // The clamp matters only for a side of 1, where both indices become 0 and the same texels
        // count twice, which keeps the factor 0.25 right.
        const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int c = 0; c < 4; ++c) {
          auto at = [&](int tx, int ty) { return above[(static_cast<size_t>(ty) * static_cast<size_t>(w) + tx) * 4 + c]; };
          chain->texels.push_back((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1)) * 0.25f);
        }
      }
    chain->levels.push_back(level);
    // The new level runs from its offset to the end of texels, so this copies just that level as
    // the next source.
    above.assign(chain->texels.begin() + static_cast<std::ptrdiff_t>(level.offset), chain->texels.end());
    w = nw;
    h = nh;
  }
  return chain;
}

}  // namespace quarvel

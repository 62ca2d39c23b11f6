// 8-bit RGB pictures of the two renderers: the reference's TGA read back and
// our accumulated floats converted (Png.h writes them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PathTrace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows from the top

  // The mean of all channels in [0, 1]; 0 for an empty image.
  double MeanBrightness() const;
};

// Uncompressed true-colour TGA (24 or 32 bits, either row order); false with a message otherwise.
bool ReadTga(const std::string& path, Image& image, std::string& error);

// RGB divided by the summed sample weights in alpha, clamped to [0, 1]
// (no gamma, truncated, as the reference writes its pixels). Rows from the top.
Image ImageFromAccumulation(const std::vector<float>& rgba, int width, int height);

}  // namespace PathTrace

// A texture as frames sample it: the image's texels (the texture's own copy,
// or the host's memory with client storage), its parameters and its mip-map
// chain. Shared by the object model (which makes chains and takes the frame's
// table) and the runtime (which samples).
#pragma once

#include "quarvel/quarvel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quarvel {

// Levels 1 and below of a texture, every texel as four floats (luminance
// already spread to (L, L, L, 1), bytes already divided by 255).
struct MipChain {
  struct Level {
    int width = 0;
    int height = 0;
    size_t offset = 0;  // first float of the level in texels
  };
  std::vector<Level> levels;  // level 1 first
  std::vector<float> texels;
};

// Bytes per texel of a format and type (0 when not a texture format).
int TexelChannels(QVenum format);
int TexelComponentBytes(QVenum type);

// b / 255.0f for every byte b, the quotient's very bits: a look-up instead
// of a division for each byte texel read.
inline constexpr std::array<float, 256> kByteUnits = [] {
  std::array<float, 256> units{};
  for (int b = 0; b < 256; ++b) units[static_cast<size_t>(b)] = static_cast<float>(b) / 255.0f;
  return units;
}();

// Texel index of an image of channels components, bytes or floats, as RGBA floats.
inline void ReadTexel(const unsigned char* pixels, int channels, bool floats, size_t index, float out[4]) {
  float c[4] = {0, 0, 0, 1};
  for (int i = 0; i < channels; ++i) {
    if (floats) {
      const unsigned char* at = pixels + (index * static_cast<size_t>(channels) + static_cast<size_t>(i)) * 4;
      float value;
      std::memcpy(&value, at, 4);
      c[i] = value;
    } else {
      c[i] = kByteUnits[pixels[index * static_cast<size_t>(channels) + static_cast<size_t>(i)]];
    }
  }
  if (channels == 1) c[1] = c[2] = c[0];
  out[0] = c[0];
  out[1] = c[1];
  out[2] = c[2];
  out[3] = c[3];
}

// The chain of an image: each level halves the one above it (sides of 1
// stay 1), a texel the mean of its 2 x 2 texels of the level above (an odd
// side's last row or column is left out). Empty for a 1 x 1 image.
std::shared_ptr<const MipChain> BuildMipChain(const unsigned char* pixels, int width, int height, QVenum format,
                                              QVenum type);

struct TextureImage {
  uint32_t id = 0;
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 luminance, 3 RGB, 4 RGBA
  bool floats = false;
  QVint minFilter = QV_NEAREST_MIPMAP_LINEAR;
  QVint magFilter = QV_LINEAR;
  QVint wrapS = QV_REPEAT;
  QVint wrapT = QV_REPEAT;
  const unsigned char* pixels = nullptr;  // level 0
  std::shared_ptr<const void> keepAlive;  // the texture's own storage (null for client memory)
  std::shared_ptr<const MipChain> mips;   // null without a chain

  int Levels() const { return 1 + (mips ? static_cast<int>(mips->levels.size()) : 0); }
};

// Sampler values in a program's uniforms are resolved when the frame starts:
// the index of the frame's image with this bit set. Values read from uniform
// blocks are API texture ids, resolved at use.
inline constexpr uint64_t kResolvedSamplerBit = uint64_t{1} << 63;

// The textures of one frame.
struct TextureTable {
  std::vector<TextureImage> images;
  std::unordered_map<uint32_t, uint32_t> byId;  // API id -> position in images

  // The image a sampler value names, or null (none, a dead texture, an empty image).
  const TextureImage* Find(uint64_t sampler) const {
    if (sampler & kResolvedSamplerBit) {
      const uint64_t index = sampler & ~kResolvedSamplerBit;
      return index < images.size() ? &images[index] : nullptr;
    }
    if (sampler == 0 || sampler > UINT32_MAX) return nullptr;
    auto found = byId.find(static_cast<uint32_t>(sampler));
    return found == byId.end() ? nullptr : &images[found->second];
  }
  // The resolved value of an API id (0 when the frame has no image of that id).
  uint64_t Resolve(uint64_t id) const {
    if (id == 0 || id > UINT32_MAX) return 0;
    auto found = byId.find(static_cast<uint32_t>(id));
    return found == byId.end() ? 0 : (kResolvedSamplerBit | found->second);
  }
};

}  // namespace quarvel

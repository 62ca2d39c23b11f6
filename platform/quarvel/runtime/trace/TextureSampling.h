// Lookups in a frame's texture images: wrap modes, nearest and linear
// filters, mip-map levels chosen by level of detail, single texels and level
// sizes.
#pragma once

#include "frame/TextureImage.h"

namespace quarvel::trace {

// The filtered texel at uv (0, 0 the first texel's corner, 1, 1 the last
// one's far corner) with level of detail lod: lod <= 0 uses the
// magnification filter on level 0, lod > 0 the minification filter. NaN
// coordinates and a NaN lod count as 0.
void SampleTexture(const TextureImage& image, float u, float v, float lod, float out[4]);

// The level of detail of uv gradients: log2 of the longer footprint side in texels.
float GradientLod(const TextureImage& image, float dudx, float dvdx, float dudy, float dvdy);

// One texel of a level (level and coordinates clamped into range).
void FetchTexel(const TextureImage& image, int x, int y, int level, float out[4]);

// The size of a level (level clamped into the levels the image has).
void LevelSize(const TextureImage& image, int level, int& width, int& height);

}  // namespace quarvel::trace

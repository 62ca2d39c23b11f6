// The texture services generated code calls: filtered lookups, single
// texels and level sizes, through the frame's texture table.
#include "jit/Symbols.h"
#include "trace/TextureSampling.h"
#include "trace/Worker.h"

#include <algorithm>

namespace {

// Null when there is no worker or no texture table, or when the table has no image for the
// sampler. The services then return zeros.
const quarvel::TextureImage* ImageOf(QvInvocation* invocation, uint64_t sampler) {
  const QvWorker* worker = invocation->worker;
  return worker == nullptr || worker->textures == nullptr ? nullptr : worker->textures->Find(sampler);
}

}  // namespace

extern "C" {

// The meaning of a to d depends on mode: a alone is the lod for kQvTextureLod, all four are the
// gradients dudx, dvdx, dudy, dvdy for kQvTextureGrad, and other modes ignore them.
void qvrt_texture(QvInvocation* invocation, uint64_t sampler, float u, float v, int32_t mode, float a, float b, float c,
                  float d, float* out) {
  const quarvel::TextureImage* image = ImageOf(invocation, sampler);
  if (image == nullptr) {
    std::fill(out, out + 4, 0.0f);
    return;
  }
  // In the other modes lod 0 selects the magnification filter on level 0.
  const float lod = mode == kQvTextureLod ? a : mode == kQvTextureGrad ? quarvel::trace::GradientLod(*image, a, b, c, d) : 0.0f;
  quarvel::trace::SampleTexture(*image, u, v, lod, out);
}

// Coordinates are whole texels of the given level. With no image all four components are 0, alpha
// included.
void qvrt_texel_fetch(QvInvocation* invocation, uint64_t sampler, int32_t x, int32_t y, int32_t level, float* out) {
  const quarvel::TextureImage* image = ImageOf(invocation, sampler);
  if (image == nullptr) {
    std::fill(out, out + 4, 0.0f);
    return;
  }
  quarvel::trace::FetchTexel(*image, x, y, level, out);
}

void qvrt_texture_size(QvInvocation* invocation, uint64_t sampler, int32_t level, int32_t* out) {
  // These zeros stay when no image is found, so the caller sees a 0 by 0 size.
  int width = 0, height = 0;
  if (const quarvel::TextureImage* image = ImageOf(invocation, sampler))
    quarvel::trace::LevelSize(*image, level, width, height);
  out[0] = width;
  out[1] = height;
}

}  // extern "C"

namespace quarvel::trace {

void RegisterTextureServices(jit::SymbolRegistry& registry) {
  registry.RegisterFunction("qvrt_texture", &qvrt_texture);
  registry.RegisterFunction("qvrt_texel_fetch", &qvrt_texel_fetch);
  registry.RegisterFunction("qvrt_texture_size", &qvrt_texture_size);
}

}  // namespace quarvel::trace

/*
 * Computes texture lookups on the CPU. SampleTexture picks the filter and the mip level or levels
 * from the level of detail, and Filtered then reads one level through a LevelView, which hides
 * whether texels come from the image's own format or from the float mip chain. Coordinates are
 * scaled to texels, made finite and wrapped into the level before a texel is read. FetchTexel and
 * LevelSize use the same view but involve no filters or wrap modes.
 */
#include "trace/TextureSampling.h"

#include <algorithm>
#include <cmath>

namespace quarvel::trace {
namespace {

// One level of an image: level 0 in the image's own format, lower levels as RGBA floats.
struct LevelView {
  const TextureImage* image = nullptr;
  int level = 0;
  int width = 0;
  int height = 0;
  // Null for level 0, which is how Texel knows to convert from the image's own format.
  const float* texels = nullptr;  // lower levels

  LevelView(const TextureImage& source, int wanted) : image(&source) {
    // Out-of-range levels are clamped: with 4 levels, 9 becomes 3 and -2 becomes 0.
    level = std::clamp(wanted, 0, source.Levels() - 1);
    if (level == 0) {
      width = source.width;
      height = source.height;
      return;
    }
    // The mip chain leaves out level 0, so level 1 is its entry 0.
    const MipChain::Level& l = source.mips->levels[static_cast<size_t>(level - 1)];
    width = l.width;
    height = l.height;
    texels = source.mips->texels.data() + l.offset;
  }

  void Texel(int x, int y, float out[4]) const {
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    if (texels == nullptr) return ReadTexel(image->pixels, image->channels, image->floats, index, out);
    std::copy(texels + 4 * index, texels + 4 * index + 4, out);
  }
};

// A texel index wrapped into 0..size-1.
int Wrap(int64_t i, int size, QVint mode) {
  // 64 bits keep 2 * n from overflowing for large sides.
  const int64_t n = size;
  switch (mode) {
    case QV_CLAMP_TO_EDGE: return static_cast<int>(std::clamp<int64_t>(i, 0, n - 1));
    // The period is two sides, the second one reversed. With size 4, index 4 gives m = 4 and texel
    // 3, while -1 gives m = 7 and texel 0.
    case QV_MIRRORED_REPEAT: {
      const int64_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
      return static_cast<int>(m < n ? m : 2 * n - 1 - m);
    }
    // C++ remainders take the dividend's sign, hence the added n: with size 4, -1 becomes 3. Every
    // mode other than the two above repeats.
    default: return static_cast<int>(((i % n) + n) % n);
  }
}

// A coordinate in texels of a side, finite and far from the int64 limits.
double Texels(float coordinate, int size) {
  // NaN has to go before the clamp, which would let it through to an integer conversion with
  // undefined behaviour.
  if (std::isnan(coordinate)) coordinate = 0.0f;
  return std::clamp(static_cast<double>(coordinate) * size, -1e15, 1e15);
}

void Nearest(const LevelView& view, float u, float v, float out[4]) {
  // Floor, not truncation: u = -0.25 over 4 texels is index -1, whereas -0.5 truncated would give
  // 0.
  const int x = Wrap(static_cast<int64_t>(std::floor(Texels(u, view.width))), view.width, view.image->wrapS);
  const int y = Wrap(static_cast<int64_t>(std::floor(Texels(v, view.height))), view.height, view.image->wrapT);
  view.Texel(x, y, out);
}

void Linear(const LevelView& view, float u, float v, float out[4]) {
  // Texel centres lie at half-integers. With width 4, u = 0.5 gives tx = 1.5, so texels 1 and 2
  // are blended half and half.
  const double tx = Texels(u, view.width) - 0.5, ty = Texels(v, view.height) - 0.5;
  const double fx = std::floor(tx), fy = std::floor(ty);
  const float ax = static_cast<float>(tx - fx), ay = static_cast<float>(ty - fy);
  const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
  // Each neighbour is wrapped on its own, so a repeating image blends its last texel with its
  // first across the seam.
  const int x0 = Wrap(ix, view.width, view.image->wrapS), x1 = Wrap(ix + 1, view.width, view.image->wrapS);
  const int y0 = Wrap(iy, view.height, view.image->wrapT), y1 = Wrap(iy + 1, view.height, view.image->wrapT);
  float t00[4], t10[4], t01[4], t11[4];
  view.Texel(x0, y0, t00);
  view.Texel(x1, y0, t10);
  view.Texel(x0, y1, t01);
  view.Texel(x1, y1, t11);
  for (int c = 0; c < 4; ++c) {
    const float top = t00[c] + (t10[c] - t00[c]) * ax;
    const float bottom = t01[c] + (t11[c] - t01[c]) * ax;
    out[c] = top + (bottom - top) * ay;
  }
}

void Filtered(const TextureImage& image, int level, bool linear, float u, float v, float out[4]) {
  const LevelView view(image, level);
  if (linear)
    Linear(view, u, v, out);
  else
    Nearest(view, u, v, out);
}

}  // namespace

void SampleTexture(const TextureImage& image, float u, float v, float lod, float out[4]) {
  if (std::isnan(lod) || lod <= 0.0f) return Filtered(image, 0, image.magFilter == QV_LINEAR, u, v, out);
  const QVint filter = image.minFilter;
  // Without mip-mapping or lower levels, minification stays on level 0 and only the choice between
  // nearest and linear texels matters.
  if (filter == QV_NEAREST || filter == QV_LINEAR || image.Levels() == 1)
    return Filtered(image, 0, filter == QV_LINEAR || filter == QV_LINEAR_MIPMAP_NEAREST ||
                                  filter == QV_LINEAR_MIPMAP_LINEAR,
                    u, v, out);
  const bool linearTexels = filter == QV_LINEAR_MIPMAP_NEAREST || filter == QV_LINEAR_MIPMAP_LINEAR;
  const int last = image.Levels() - 1;
  const float d = std::min(lod, static_cast<float>(last));
  // Ties go to the finer level: lod 1.5 picks level 1 and lod 1.6 picks level 2.
  if (filter == QV_NEAREST_MIPMAP_NEAREST || filter == QV_LINEAR_MIPMAP_NEAREST) {
    // The nearest level: 0 up to lod 0.5, then ceil(lod + 0.5) - 1.
    const int level = d <= 0.5f ? 0 : static_cast<int>(std::ceil(d + 0.5f)) - 1;
    return Filtered(image, std::min(level, last), linearTexels, u, v, out);
  }
  // Between the two levels around lod.
  const int lower = static_cast<int>(std::floor(d));
  // For d = 2.25 the result is three quarters of level 2 and one quarter of level 3.
  const float t = d - static_cast<float>(lower);
  float a[4], b[4];
  Filtered(image, lower, linearTexels, u, v, a);
  // A whole-numbered lod needs no second lookup, and at the last level there is no coarser one to
  // read.
  if (t == 0.0f || lower >= last) {
    std::copy(a, a + 4, out);
    return;
  }
  Filtered(image, lower + 1, linearTexels, u, v, b);
  for (int c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
}

// At width 256, a dudx of 1/64 spans 4 texels and gives lod 2. A footprint under one texel gives a
// negative lod, which SampleTexture treats as magnification.
float GradientLod(const TextureImage& image, float dudx, float dvdx, float dudy, float dvdy) {
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  const float x = std::hypot(dudx * w, dvdx * h), y = std::hypot(dudy * w, dvdy * h);
  const float rho = std::max(x, y);
  if (!(rho > 0.0f)) return 0.0f;  // no footprint (or NaN): the base level
  return std::log2(rho);
}

void FetchTexel(const TextureImage& image, int x, int y, int level, float out[4]) {
  const LevelView view(image, level);
  // Clamped to the size of the chosen level, not of level 0.
  view.Texel(std::clamp(x, 0, view.width - 1), std::clamp(y, 0, view.height - 1), out);
}

void LevelSize(const TextureImage& image, int level, int& width, int& height) {
  const LevelView view(image, level);
  width = view.width;
  height = view.height;
}

}  // namespace quarvel::trace

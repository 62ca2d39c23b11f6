/*
 * Copies, samples and blends device-independent bitmaps pixel by pixel. The copy and composite
 * functions go through UlvaneUiDIBGetPixel and UlvaneUiDIBSetPixel, which take a header and a bits
 * pointer, so HasPixels is asked before those pointers are used. TolvekCompositeOverCameraFrame
 * takes its background colours from TolvekSampleDibBilinear, and all blending ends in Truncated.
 * The logo stamp works through the bitmap objects instead and clips its loops to the target
 * beforehand.
 */
#include "Shell/TolvekDibOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneDib.h>

namespace {

// Clamps before the cast, because casting a double outside the range of uint8_t is undefined. The
// fraction is dropped, not rounded: 127.9 gives 127 and 300.0 gives 255.
uint8_t Truncated(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

bool HasPixels(const CUlvaneUiDib& dib) { return dib.FindDIBHeader() != nullptr && dib.FindDIBBits() != nullptr; }

}  // namespace

void TolvekCopyDibColumns(const BITMAPINFOHEADER* targetHeader, const BITMAPINFOHEADER* sourceHeader, void* targetBits,
                          const void* sourceBits, int height, int width) {
#pragma omp parallel for schedule(static)
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      UlvaneUiPixel pixel;  // alpha 255 unless the source has its own
      // A pixel that cannot be read leaves the target's pixel as it was.
      if (UlvaneUiDIBGetPixel(sourceHeader, sourceBits, x, y, pixel))
        UlvaneUiDIBSetPixel(targetHeader, targetBits, x, y, pixel);
    }
}

CUlvaneUiDib* TolvekCopyDib(const CUlvaneUiDib& source) {
  auto copy = std::make_unique<CUlvaneUiDib>();
  // An 8-bit or 16-bit source becomes 24-bit, while a 32-bit source stays at 32 and keeps its
  // alpha.
  const int depth = source.BitCount() > 24 ? source.BitCount() : 24;
  if (!copy->CreateDib(source.Width(), source.Height(), depth)) return nullptr;
  // A source without pixels still gives a bitmap of its size, so null means only that the creation
  // failed.
  if (!HasPixels(source)) return copy.release();
  if (source.BitCount() == copy->BitCount()) {
    // Equal width and depth give equal row lengths, as DIB rows are padded to four bytes, so the
    // whole block can be copied at once.
    const size_t bytes = static_cast<size_t>(source.Stride()) * static_cast<size_t>(source.Height());
    std::memcpy(copy->FindDIBBits(), source.FindDIBBits(), bytes);
  } else {
    TolvekCopyDibColumns(copy->FindDIBHeader(), source.FindDIBHeader(), copy->FindDIBBits(), source.FindDIBBits(),
                         source.Height(), source.Width());
  }
  return copy.release();
}

void TolvekSampleDibBilinear(const BITMAPINFOHEADER* header, const void* bits, double x, double y, uint8_t& red,
                             uint8_t& green, uint8_t& blue) {
  // Set first, so a refused bitmap gives black rather than leaving the outputs unset.
  red = green = blue = 0;
  if (header == nullptr || bits == nullptr || header->biWidth <= 0 || header->biHeight == 0) return;
  const int width = header->biWidth;
  // A negative biHeight marks a top-down DIB; its magnitude is the number of rows.
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // NaN goes to 0; everything else onto the bitmap.
  x = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, static_cast<double>(width - 1));
  y = std::isnan(y) ? 0.0 : std::clamp(y, 0.0, static_cast<double>(height - 1));
  // The clamped values are not negative, so the cast rounds down: x = 2.25 gives ix = 2 and fx =
  // 0.25.
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const double fx = x - ix, fy = y - iy;
  UlvaneUiPixel p00;
  UlvaneUiDIBGetPixel(header, bits, ix, iy, p00);
  // The last column or row has no neighbour to read, so interpolation stops in both directions
  // there. With width 4, x = 3.0 gives ix + 1 = 4 and takes p00 alone.
  if (ix + 1 >= width || iy + 1 >= height) {
    red = p00.red, green = p00.green, blue = p00.blue;
    return;
  }
  UlvaneUiPixel p10, p01, p11;
  UlvaneUiDIBGetPixel(header, bits, ix + 1, iy, p10);
  UlvaneUiDIBGetPixel(header, bits, ix, iy + 1, p01);
  UlvaneUiDIBGetPixel(header, bits, ix + 1, iy + 1, p11);
  // The four weights add up to 1. With fx = 0.25 and fy = 0.5 they are 0.125 for p11 and p10 and
  // 0.375 for p01 and p00, so 100 on the left and 200 on the right give 125.
  auto mix = [&](uint8_t UlvaneUiPixel::*channel) {
    return Truncated((p11.*channel * fx + p01.*channel * (1 - fx)) * fy + (p10.*channel * fx + p00.*channel * (1 - fx)) * (1 - fy));
  };
  red = mix(&UlvaneUiPixel::red);
  green = mix(&UlvaneUiPixel::green);
  blue = mix(&UlvaneUiPixel::blue);
}

void TolvekCompositeOverCameraFrame(CUlvaneUiDib& composite, const CUlvaneUiDib& camera) {
  if (!HasPixels(composite) || !HasPixels(camera)) return;
  const BITMAPINFOHEADER* header = composite.FindDIBHeader();
  void* bits = composite.FindDIBBits();
  const BITMAPINFOHEADER* cameraHeader = camera.FindDIBHeader();
  const void* cameraBits = camera.FindDIBBits();
  const int width = composite.Width(), height = composite.Height();
  // In floating point: an integer x / width would be 0 for every column.
  const double scaleX = static_cast<double>(camera.Width()) / width;
  // A camera frame of 1080 rows behind a composite of 540 gives 2.0, so row 100 samples the frame
  // at row 200.
  const double scaleY = static_cast<double>(camera.Height()) / height;
#pragma omp parallel for schedule(static)
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      UlvaneUiPixel pixel;
      if (!UlvaneUiDIBGetPixel(header, bits, x, y, pixel) || pixel.alpha == 255) continue;
      UlvaneUiPixel sample;
      TolvekSampleDibBilinear(cameraHeader, cameraBits, x * scaleX, y * scaleY, sample.red, sample.green, sample.blue);
      // With alpha 0 the camera sample is used as it is. Otherwise alpha 51 gives a = 0.2, and red
      // 200 over a camera red of 100 becomes 200 * 0.2 + 100 * 0.8 = 120.
      if (pixel.alpha != 0) {
        const double a = pixel.alpha / 255.0;
        sample.red = Truncated(pixel.red * a + sample.red * (1 - a));
        sample.green = Truncated(pixel.green * a + sample.green * (1 - a));
        sample.blue = Truncated(pixel.blue * a + sample.blue * (1 - a));
      }
      // Being opaque now, the pixel is skipped if the composite is run again.
      sample.alpha = 255;
      UlvaneUiDIBSetPixel(header, bits, x, y, sample);
    }
}

void TolvekStampLogo(const KV_Viewport& viewport, CUlvaneUiDib& target, const CUlvaneUiDib& logo) {
  static const KV_3dPoint anchor(2.0, 2.0, 0.0);
  if (!HasPixels(target) || !HasPixels(logo)) return;
  KV_Xform worldToScreen;
  if (!viewport.GetXform(KV_world_cs, KV_screen_cs, worldToScreen)) return;
  const KV_3dPoint screen = worldToScreen * anchor;
  // Far-off (or undefined) places stamp nothing rather than overflow.
  const double limit = 1 << 30;
  // Written as a negated "less than" because comparisons with NaN are false, so NaN returns here
  // too. The limit of 2^30 also leaves room for the sums below where long has 32 bits.
  if (!(std::fabs(screen.x) < limit) || !(std::fabs(screen.y) < limit)) return;
  const long x0 = static_cast<long>(screen.x);
  // Turns a height above the bottom edge into a row: with a target of 600 rows, a screen y of 50
  // gives y0 = 550.
  const long y0 = static_cast<long>(target.Height()) - static_cast<long>(screen.y);
  // The logo pixels whose place lies inside the target.
  const long firstI = std::max(0L, -x0), endI = std::min<long>(logo.Width(), target.Width() - x0);
  // With y0 = 550, 100 logo rows and 600 target rows, j runs from 0 to 49; with y0 = -10 it starts
  // at 10. Without any overlap the end is not above the start and nothing is drawn.
  const long firstJ = std::max(0L, -y0), endJ = std::min<long>(logo.Height(), target.Height() - y0);
  for (long j = firstJ; j < endJ; ++j)
    for (long i = firstI; i < endI; ++i) {
      uint32_t over = 0, under = 0;
      logo.GetPixel(static_cast<int>(i), static_cast<int>(j), over);
      const int tx = static_cast<int>(x0 + i), ty = static_cast<int>(y0 + j);
      target.GetPixel(tx, ty, under);
      const double a = logo.GetAlpha(static_cast<int>(i), static_cast<int>(j)) / 255.0;
      uint32_t blended = 0;
      // Blends the three low bytes separately. Both colours are packed alike, so the order of the
      // channels does not matter here.
      for (int shift = 0; shift < 24; shift += 8) {
        const double channel = ((under >> shift) & 0xff) * (1 - a) + ((over >> shift) & 0xff) * a;
        blended |= static_cast<uint32_t>(Truncated(channel)) << shift;
      }
      target.SetPixel(tx, ty, blended, -1);
    }
}

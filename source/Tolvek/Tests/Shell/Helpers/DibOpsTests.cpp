// Copies, bilinear samples, the composite over a camera frame and the logo
// stamp on small bitmaps whose pixels the tests set one by one.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneDib.h>

#include "Shell/TolvekDibOps.h"

namespace {

uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

// Every pixel a colour of its own, alpha from the place too.
CUlvaneUiDib Pattern(int width, int height, int bits) {
  CUlvaneUiDib dib;
  dib.CreateDib(width, height, bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) dib.SetPixel(x, y, Rgb(10 * x, 20 * y, 3 * x + 5 * y), (x * 40 + y * 7) & 0xff);
  return dib;
}

uint32_t PixelAt(const CUlvaneUiDib& dib, int x, int y) {
  uint32_t c = 0;
  dib.GetPixel(x, y, c);
  return c;
}

TEST(TolvekCopyDib, KeepsSizeDepthPixelsAndAlpha) {
  for (const int bits : {24, 32}) {
    const CUlvaneUiDib source = Pattern(5, 3, bits);  // rows padded in 24 bits
    std::unique_ptr<CUlvaneUiDib> copy(TolvekCopyDib(source));
    ASSERT_TRUE(copy) << bits;
    EXPECT_EQ(copy->BitCount(), bits);
    ASSERT_EQ(copy->Width(), 5);
    ASSERT_EQ(copy->Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(PixelAt(*copy, x, y), PixelAt(source, x, y)) << bits << " " << x << "," << y;
        EXPECT_EQ(copy->GetAlpha(x, y), source.GetAlpha(x, y)) << bits << " " << x << "," << y;
      }
  }
  EXPECT_EQ(TolvekCopyDib(CUlvaneUiDib()), nullptr);  // nothing to allocate
}

TEST(TolvekCopyDibColumns, ConvertsBetweenDepths) {
  const struct {
    int from, to;
  } cases[] = {{24, 32}, {32, 24}, {32, 32}};
  for (const auto& c : cases) {
    const CUlvaneUiDib source = Pattern(7, 4, c.from);
    CUlvaneUiDib target;
    ASSERT_TRUE(target.CreateDib(7, 4, c.to));
    TolvekCopyDibColumns(target.FindDIBHeader(), source.FindDIBHeader(), target.FindDIBBits(), source.FindDIBBits(), 4, 7);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(PixelAt(target, x, y), PixelAt(source, x, y)) << c.from << "->" << c.to << " " << x << "," << y;
        // A source without alpha gives opaque pixels (and a target without
        // alpha reads as opaque).
        const int alpha = c.from == 24 || c.to == 24 ? 255 : source.GetAlpha(x, y);
        EXPECT_EQ(target.GetAlpha(x, y), alpha) << c.from << "->" << c.to;
      }
  }
}

// A 24-bit 2 x 2 bitmap with the colours of (0, 0), (1, 0), (0, 1), (1, 1).
CUlvaneUiDib TwoByTwo(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11) {
  CUlvaneUiDib dib;
  dib.CreateDib(2, 2, 24);
  dib.SetPixel(0, 0, c00);
  dib.SetPixel(1, 0, c10);
  dib.SetPixel(0, 1, c01);
  dib.SetPixel(1, 1, c11);
  return dib;
}

TEST(TolvekSampleDibBilinear, InterpolatesInsideAndNeverReadsOutside) {
  // Reds 0, 100, 200 and 40.
  const CUlvaneUiDib dib = TwoByTwo(Rgb(0, 255, 1), Rgb(100, 255, 2), Rgb(200, 255, 3), Rgb(40, 255, 4));
  const struct {
    double x, y;
    int red;
  } cases[] = {
      {0, 0, 0},
      {0.5, 0.5, 85},     // (40 + 200) / 4 + (100 + 0) / 4
      {0.25, 0.75, 126},  // (40 * .25 + 200 * .75) * .75 + (100 * .25) * .25 = 126.25
      {0.5, 0, 50},
      {1, 0, 100},        // the last column: the nearest pixel
      {1.9, 0.5, 100},
      {0.5, 1, 200},      // the last row: the pixel at the integer place
      {-0.5, 0, 0},       // before the first column: on the edge, no extrapolation
      {-7, -3, 0},
      {0, -0.5, 0},
      {25, 1e12, 40},
      {std::nan(""), std::nan(""), 0},
  };
  for (const auto& c : cases) {
    uint8_t r = 1, g = 1, b = 1;
    TolvekSampleDibBilinear(dib.FindDIBHeader(), dib.FindDIBBits(), c.x, c.y, r, g, b);
    EXPECT_EQ(r, c.red) << c.x << "," << c.y;
    EXPECT_EQ(g, 255) << c.x << "," << c.y;
  }
}

TEST(TolvekCompositeOverCameraFrame, AlphaSharesTheRenderedAndTheCameraColour) {
  // The composite is twice as wide as the camera frame: column x shows the
  // camera at x / 2 (in floating point, not x / width).
  const CUlvaneUiDib camera = TwoByTwo(Rgb(10, 20, 30), Rgb(200, 100, 50), Rgb(10, 20, 30), Rgb(200, 100, 50));
  CUlvaneUiDib composite;
  composite.CreateDib(4, 2, 32);
  const uint32_t rendered = Rgb(255, 0, 100);
  const struct {
    int x, alpha;
    uint32_t expected;
  } cases[] = {
      {0, 255, rendered},
      {0, 0, Rgb(10, 20, 30)},
      {2, 0, Rgb(200, 100, 50)},  // camera column 1
      {2, 128, Rgb(static_cast<int>(255 * 128 / 255.0 + 200 * 127 / 255.0), static_cast<int>(100 * 127 / 255.0),
                   static_cast<int>(100 * 128 / 255.0 + 50 * 127 / 255.0))},
      {3, 255, rendered},
  };
  for (const auto& c : cases) {
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) composite.SetPixel(x, y, rendered, 255);
    composite.SetPixel(c.x, 1, rendered, c.alpha);
    TolvekCompositeOverCameraFrame(composite, camera);
    EXPECT_EQ(PixelAt(composite, c.x, 1), c.expected) << c.x << " alpha " << c.alpha;
    EXPECT_EQ(composite.GetAlpha(c.x, 1), 255) << c.x << " alpha " << c.alpha;
    EXPECT_EQ(PixelAt(composite, c.x, 0), rendered);  // opaque neighbours stay
  }
}

TEST(TolvekStampLogo, BlendsTheVisiblePartAtTheAnchor) {
  CUlvaneUiDib logo;
  logo.CreateDib(3, 2, 32);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) logo.SetPixel(i, j, Rgb(200, 0, 0), i == 1 ? 0 : 255);  // the middle column clear
  const uint32_t ground = Rgb(0, 100, 50);

  // Parallel views whose camera moves the anchor (2, 2, 0) about the target.
  // Inside, cut off on each side and out of sight.
  for (const double cx : {2.0, 5.0, 7.0, 0.5, -0.45})
    for (const double cy : {2.0, 4.5, 0.5, -3.0}) {
      KV_Viewport viewport;
      viewport.SetProjection(false);
      viewport.SetCameraFrame(KV_3dPoint(cx, cy, 10), KV_3dVector(0, 0, -1), KV_3dVector(0, 1, 0));
      viewport.SetFrustum(-2, 2, -2, 2, 1, 100);
      viewport.SetScreenPort(0, 8, 8, 0);
      KV_Xform toScreen;
      ASSERT_TRUE(viewport.GetXform(KV_world_cs, KV_screen_cs, toScreen));
      const KV_3dPoint s = toScreen * KV_3dPoint(2, 2, 0);
      const int x0 = static_cast<int>(s.x), y0 = 8 - static_cast<int>(s.y);

      CUlvaneUiDib target;
      target.CreateDib(8, 8, 32);
      target.Fill(ground);
      TolvekStampLogo(viewport, target, logo);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const int i = x - x0, j = y - y0;
          const bool covered = i >= 0 && i < 3 && j >= 0 && j < 2 && i != 1;
          EXPECT_EQ(PixelAt(target, x, y), covered ? Rgb(200, 0, 0) : ground) << cx << "," << cy << " at " << x << "," << y;
          EXPECT_EQ(target.GetAlpha(x, y), 255);  // alpha stays
        }
    }
}

}  // namespace

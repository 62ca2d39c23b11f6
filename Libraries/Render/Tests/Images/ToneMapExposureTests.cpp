/*
 * Checks the linear exposure map pixel by pixel: its black and white points, its factor, the
 * sub-sampled passes and the life of a session. The settings go in through setters, InitSession
 * gives the image size and InitPass the pass number, and MapColors then writes the output. Outputs
 * are prefilled with values the map would not produce, so an untouched pixel can be told from a
 * mapped one.
 */
#include <Orvex/Render/ToneMapExposure.h>

#include <gtest/gtest.h>

#include "ToneMapTestSupport.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::Image;

namespace {
void ExpectColor(const Color4fSSE& actual, const Color4fSSE& expected, const std::string& where) {
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(actual[c], expected[c]) << where << " channel " << c;
}
}  // namespace

TEST(ToneMapExposure, MapsBlackAndWhitePointsAndExposure) {
  struct Case {
    float white, black, exposure;
    Color4fSSE in, out;
  };
  // Colour maps to (in - black) x exposure / (white - black), while alpha is scaled without
  // subtracting black. In the second row red gives (1.5 - 1) x 3 / 1 = 1.5 and alpha 1 x 3 = 3.
  // Nothing is clamped: 2 and -1 pass through the first row. A white point at or below the black
  // point gives all zeros.
  const Case cases[] = {
      {1.0f, 0.0f, 1.0f, {0.25f, 2.0f, -1.0f, 1.0f}, {0.25f, 2.0f, -1.0f, 1.0f}},
      {2.0f, 1.0f, 3.0f, {1.5f, 1.0f, 2.0f, 1.0f}, {1.5f, 0.0f, 3.0f, 3.0f}},
      {1.0f, 1.0f, 5.0f, {0.3f, 0.6f, 0.9f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
      {0.0f, 1.0f, 5.0f, {0.3f, 0.6f, 0.9f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    ToneMapExposure exposure;
    exposure.SetWhitePoint(c.white);
    exposure.SetBlackPoint(c.black);
    exposure.SetExposure(c.exposure);
    // Unequal sides would expose a swapped width and height.
    exposure.InitSession(5, 7);
    exposure.InitPass(3);
    Image in(5, 7, c.in), out(5, 7);
    exposure.MapColors(in.pixels, out.pixels);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 5; ++x)
        ExpectColor(out.At(x, y), c.out, "white " + std::to_string(c.white) + " at " + std::to_string(x) + "," + std::to_string(y));
    // In place gives the same.
    exposure.MapColors(in.pixels, in.pixels);
    ExpectColor(in.At(4, 6), c.out, "in place");
  }
}

TEST(ToneMapExposure, SubSampledPassWritesOnlyBlockCorners) {
  ToneMapExposure exposure;
  exposure.SetExposure(2.0f);
  exposure.InitSession(4, 4);
  exposure.InitPass(-1);
  Image in(4, 4, Color4fSSE(1, 1, 1, 1)), out(4, 4, Color4fSSE(-7, -7, -7, -7));
  exposure.MapColors(in.pixels, out.pixels);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Pass -1 works in 2x2 blocks, so 4 of the 16 pixels become 1 x 2 = 2 and the other 12 keep
      // -7.
      const bool corner = x % 2 == 0 && y % 2 == 0;
      EXPECT_EQ(out.At(x, y).g, corner ? 2.0f : -7.0f) << x << "," << y;
    }
}

TEST(ToneMapExposure, NothingBeforeTheSessionNorAfterShutdown) {
  ToneMapExposure exposure;
  exposure.SetExposure(4.0f);
  Image in(3, 3, Color4fSSE(1, 1, 1, 1)), out(3, 3, Color4fSSE(5, 5, 5, 5));
  exposure.MapColors(in.pixels, out.pixels);
  EXPECT_EQ(out.At(1, 1).r, 5.0f);

  exposure.InitSession(3, 3);
  exposure.Shutdown();
  exposure.MapColors(in.pixels, out.pixels);
  EXPECT_EQ(out.At(1, 1).r, 5.0f);

  // A new session after shutdown works again, with the setter's latest value.
  exposure.InitSession(3, 3);
  // Set after InitSession, yet it applies to the next MapColors without an InitPass: 1 x 0.5 =
  // 0.5.
  exposure.SetExposure(0.5f);
  exposure.MapColors(in.pixels, out.pixels);
  EXPECT_EQ(out.At(2, 2).r, 0.5f);
}

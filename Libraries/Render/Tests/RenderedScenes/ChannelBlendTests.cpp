// The plug-in's channel blends in a picture: two glowing squares whose
// colour is a two-texel bitmap with straight alpha laid "over" a colour,
// one through the alpha blend at amount 0.8 over a half-covering blue, one
// through the colour blend with a clear colour at amount 1, which gives
// the bitmap's colours unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <quarvel/quarvel.h>
#include <quarvel/quarvel_test.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

// Straight-alpha "over": top covers bottom with coverage amount x its alpha.
Vector4f Over(const Vector4f& top, const Vector4f& bottom, float amount) {
  const float a = std::clamp(amount * top.w, 0.0f, 1.0f);
  const float alpha = a + bottom.w * (1.0f - a);
  if (alpha <= 0.0f) return Vector4f(0, 0, 0, 0);
  const float k = bottom.w * (1.0f - a);
  return Vector4f((top.x * a + bottom.x * k) / alpha, (top.y * a + bottom.y * k) / alpha,
                  (top.z * a + bottom.z * k) / alpha, alpha);
}

struct BlendSquare {
  const char* className;
  Vector4f color;
  float amount;
  bool unchanged;  // shows the bitmap's own colours
};

const BlendSquare kSquares[2] = {{"TolvekTextureAlphaBlend", Vector4f(0, 0, 1, 0.5f), 0.8f, false},
                                 {"TolvekTextureConstantColorBlend_WithAlphaSupport", Vector4f(0, 0, 0, 0), 1.0f, true}};

// The bitmap's texels, left and right: red a quarter opaque, green opaque.
const Vector4f kTexels[2] = {Vector4f(1, 0, 0, 0.25f), Vector4f(0, 1, 0, 1.0f)};

const TopDownView kView{1.0f, 0.75f, 32, 24};

}  // namespace

TEST(ChannelBlendPicture, BlendsLayTheBitmapOverTheColourWithStraightAlpha) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  ASSERT_TRUE(kView.Apply(scene));
  std::vector<float> rgba;
  for (const Vector4f& t : kTexels) rgba.insert(rgba.end(), {t.x, t.y, t.z, t.w});
  _QVtexture* bitmap = scene.Bitmap(2, 1, rgba, QV_CLAMP_TO_EDGE);
  for (int k = 0; k < 2; ++k) {
    Effects::IShader* blend = scene.Make(kSquares[k].className, {{"m_rTexture", scene.Make("TextureImage", {{"m_sBitmap", bitmap}})},
                                                                 {"m_vColor", kSquares[k].color},
                                                                 {"m_fAmount", kSquares[k].amount}});
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(scene.AddMesh(MakePlane(0.5f), scene.AddMaterial(scene.Glow(blend), {{"m_iMaxGIRays", 0}}),
                            Matrix34f(1, 0, 0, 0, 1.5f, 0, 0, 0, 1, -0.5f + static_cast<float>(k), 0, 0)),
              nullptr);
  }
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(1));
  for (int k = 0; k < 2; ++k)
    for (int texel = 0; texel < 2; ++texel) {
      const Vector4f expected =
          kSquares[k].unchanged ? kTexels[texel] : Over(kTexels[texel], kSquares[k].color, kSquares[k].amount);
      const float x0 = -1.0f + static_cast<float>(k) + 0.5f * static_cast<float>(texel);
      int count = 0;
      for (int y = 0; y < kView.height; ++y)
        for (int x = 0; x < kView.width; ++x) {
          if (!kView.Inside(x, y, x0, x0 + 0.5f, -0.75f, 0.75f)) continue;
          const Color4f mean = scene.Mean(x, y);
          ASSERT_NEAR(mean.r, expected.x, 1e-5f) << kSquares[k].className << " texel " << texel;
          ASSERT_NEAR(mean.g, expected.y, 1e-5f) << kSquares[k].className << " texel " << texel;
          ASSERT_NEAR(mean.b, expected.z, 1e-5f) << kSquares[k].className << " texel " << texel;
          ++count;
        }
      EXPECT_GE(count, 20) << kSquares[k].className << " texel " << texel;
    }
}

// The plug-in's noise textures on glowing planes over the lookup tables as
// the scene builds them: an fBm of one octave shows the improved noise
// mapped between its two greys and the same picture when rendered again,
// the noise texture over each of the eight noise functions shows varying
// greys between its colours and nothing outside them, and the Perlin
// marble shows its veins where its turbulence puts them: one per period
// along every row without noise, wandering between rows with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include "ProceduralTextures.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

const Vector3f kDark(0.2f, 0.2f, 0.2f), kLight(0.8f, 0.8f, 0.8f);

// Glowing strips side by side over the view's 4 x 3 units: strip k of n
// covers x in [-2 + 4k / n, -2 + 4 (k + 1) / n] and y in [-2, 2] (one strip
// is a square plane filling the view), its coordinates 0 to 1 over it,
// glowing with the texture made for it.
std::vector<Color4f> RenderStrips(const TopDownView& view, int passes, int count,
                                  const std::function<Effects::IShader*(SceneBuilder&, int)>& makeTexture) {
  QuarvelTestReset();
  SceneBuilder scene;
  if (!scene.Init() || !view.Apply(scene)) return {};
  const float width = 4.0f / static_cast<float>(count);
  for (int k = 0; k < count; ++k) {
    Effects::IShader* texture = makeTexture(scene, k);
    if (texture == nullptr) {
      ADD_FAILURE() << "no texture for strip " << k;
      return {};
    }
    const Matrix34f frame(width, 0, 0, 0, 4, 0, 0, 0, 1, -2.0f + width * (static_cast<float>(k) + 0.5f), 0, 0);
    if (scene.AddMesh(MakePlane(0.5f), scene.AddMaterial(scene.Glow(texture), {{"m_iMaxGIRays", 0}}), frame) == nullptr)
      return {};
  }
  if (!scene.Open(view.width, view.height) || !scene.RenderPasses(passes)) return {};
  return scene.MeanImage();
}

std::vector<Color4f> RenderPlane(const TopDownView& view, int passes,
                                 const std::function<Effects::IShader*(SceneBuilder&)>& makeTexture) {
  return RenderStrips(view, passes, 1, [&](SceneBuilder& scene, int) { return makeTexture(scene); });
}

// The plane point's mesh coordinates.
Vector3f PlaneCoordinates(const TopDownView& view, int x, int y) {
  const Vector3f p = view.Centre(x, y);
  return Vector3f((p.x + 2.0f) / 4.0f, (p.y + 2.0f) / 4.0f, 0.0f);
}

bool SameImages(const std::vector<Color4f>& a, const std::vector<Color4f>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
  return true;
}

// Every pixel a grey between the two colours; the greys spread over at
// least the given part of that range.
void ExpectVaryingGreysBetweenTheColours(const std::vector<Color4f>& pixels, float spread) {
  ASSERT_FALSE(pixels.empty());
  float lowest = 1.0f, highest = 0.0f;
  std::set<float> greys;
  for (const Color4f& pixel : pixels) {
    ASSERT_NEAR(pixel.g, pixel.r, 1e-6f);
    ASSERT_NEAR(pixel.b, pixel.r, 1e-6f);
    ASSERT_GE(pixel.r, kDark.x - 1e-5f);
    ASSERT_LE(pixel.r, kLight.x + 1e-5f);
    lowest = std::min(lowest, pixel.r);
    highest = std::max(highest, pixel.r);
    greys.insert(pixel.r);
  }
  EXPECT_GE(highest - lowest, spread * (kLight.x - kDark.x));
  EXPECT_GT(greys.size(), pixels.size() / 4) << "few distinct greys";
}

}  // namespace

// Four passes spread each pixel's samples over the pixel, so its mean is
// the noise at its centre to within what the noise's curvature over a pixel
// (a sixteenth of a noise cell) gives.
TEST(NoisePicture, AnFbmOfOneOctaveShowsTheImprovedNoiseBetweenItsGreys) {
  const TopDownView view{2.0f, 1.5f, 64, 48};
  constexpr float kScale = 4.0f;
  auto fbm = [&](SceneBuilder& scene) -> Effects::IShader* {
    Effects::IShader* texture = TwoColours(scene, "TextureMpxFBm", MeshCoordinates(scene, kScale), kDark, kLight,
                                           {{"m_fRoughness", 0.5f}, {"m_fGain", 0.5f}, {"m_iMaxOctaves", 1}});
    SceneNoiseTables tables(scene);
    return tables.BindDeclared(texture) ? texture : nullptr;
  };
  const std::vector<Color4f> image = RenderPlane(view, 4, fbm);
  ASSERT_EQ(image.size(), static_cast<size_t>(view.width * view.height));
  for (int y = 0; y < view.height; ++y)
    for (int x = 0; x < view.width; ++x) {
      const Vector3f uvw = PlaneCoordinates(view, x, y) * kScale;
      const double t = 0.5 + 0.5 * Effects::Testing::ReferenceNoise(uvw.x, uvw.y, uvw.z);
      const float expected = kDark.x + static_cast<float>(t) * (kLight.x - kDark.x);
      ASSERT_NEAR(image[static_cast<size_t>(y * view.width + x)].r, expected, 0.01f) << "pixel " << x << ", " << y;
    }
  ExpectVaryingGreysBetweenTheColours(image, 0.5f);
  EXPECT_TRUE(SameImages(RenderPlane(view, 4, fbm), image)) << "a second picture differs";
}

namespace {

const char* const kFunctions[] = {"NoiseFunctionPerlin",          "NoiseFunctionValue",
                                  "NoiseFunctionPerlinPlusValue", "NoiseFunctionSparseConvolution",
                                  "NoiseFunctionLatticeConvolution", "NoiseFunctionAaltonen",
                                  "NoiseFunctionWardsHermite",    "NoiseFunctionSimplex"};
constexpr int kFunctionCount = 8;

}  // namespace

// One strip per noise function, each through the noise texture with three
// octaves over eight noise cells along its length, the sum's [-1, 1]
// mapped onto the colours.
TEST(NoisePicture, EveryNoiseFunctionGivesVaryingGreysBetweenItsColours) {
  const TopDownView view{2.0f, 1.5f, 64, 48};
  auto noise = [&](SceneBuilder& scene, int k) -> Effects::IShader* {
    Effects::IShader* function = scene.Make(kFunctions[k]);
    SceneNoiseTables tables(scene);
    if (!tables.BindDeclared(function)) return nullptr;
    return TwoColours(scene, "TextureMpxNoise", MeshCoordinates(scene, 8.0f), kDark, kLight,
                      {{"m_iSynthesisType", 0},
                       {"m_iOctaveCount", 3},
                       {"m_fFrequencyMult", 2.0f},
                       {"m_fAmplitudeMult", 0.5f},
                       {"m_fClampMin", -1.0f},
                       {"m_fClampMax", 1.0f},
                       {"m_iScaleToClamp", 0},
                       {"m_iInvert", 0},
                       {"m_fGain", 0.5f},
                       {"m_noiseFunction", function}});
  };
  const std::vector<Color4f> image = RenderStrips(view, 1, kFunctionCount, noise);
  ASSERT_EQ(image.size(), static_cast<size_t>(view.width * view.height));
  const float width = 4.0f / kFunctionCount;
  for (int k = 0; k < kFunctionCount; ++k) {
    SCOPED_TRACE(kFunctions[k]);
    const float x0 = -2.0f + width * static_cast<float>(k);
    std::vector<Color4f> strip;
    for (int y = 0; y < view.height; ++y)
      for (int x = 0; x < view.width; ++x)
        if (view.Inside(x, y, x0, x0 + width, -1.5f, 1.5f)) strip.push_back(image[static_cast<size_t>(y * view.width + x)]);
    EXPECT_GE(strip.size(), 200u);
    ExpectVaryingGreysBetweenTheColours(strip, 0.25f);
  }
}

namespace {

constexpr float kVeinPeriod = 0.25f;
constexpr int kMarbleLevels = 3;

// The marble over the mesh coordinates with veins of period 0.25 in u:
// four periods across the picture, each with one vein of colour two (where
// the sine of its phase is positive).
std::vector<Color4f> Marble(const TopDownView& view, float noise) {
  return RenderPlane(view, 1, [&](SceneBuilder& scene) -> Effects::IShader* {
    Effects::IShader* marble = TwoColours(scene, "TextureMpxPerlinMarble", MeshCoordinates(scene, 1.0f), kDark, kLight,
                                          {{"m_fSize", kVeinPeriod},
                                           {"m_fColor1Saturation", 1.0f},
                                           {"m_fColor2Saturation", 1.0f},
                                           {"m_iLevels", kMarbleLevels},
                                           {"m_fNoise", noise},
                                           {"m_fBlur", 0.2f}});
    SceneNoiseTables tables(scene);
    return tables.BindDeclared(marble) ? marble : nullptr;
  });
}

// The sine of the vein phase at mesh coordinates: u over the period moved
// by the noise times the turbulence of the levels (absolute improved noise
// at doubling frequencies and halving amplitudes).
double VeinSine(const Vector3f& uvw, float noise) {
  const double x = uvw.x / kVeinPeriod, y = uvw.y / kVeinPeriod, z = uvw.z / kVeinPeriod;
  double turbulence = 0.0, amplitude = 1.0, frequency = 1.0;
  for (int i = 0; i < kMarbleLevels; ++i, amplitude *= 0.5, frequency *= 2.0)
    turbulence += amplitude * std::fabs(Effects::Testing::ReferenceNoise(x * frequency, y * frequency, z * frequency));
  return std::sin(2.0 * 3.14159265358979323846 * (x + noise * turbulence));
}

// Whether a pixel lies wholly inside a vein or wholly between veins: the
// sine has one sign, clear of the blurred edge, at the pixel's centre and
// corners (where its samples fall).
bool VeinSideKnown(const TopDownView& view, int x, int y, float noise, bool& inside) {
  const Vector3f centre = PlaneCoordinates(view, x, y);
  const float du = 0.5f * view.PixelWidth() / 4.0f, dv = 0.5f * view.PixelHeight() / 4.0f;
  const double sine = VeinSine(centre, noise);
  if (std::fabs(sine) < 0.5) return false;
  for (const float su : {-1.0f, 1.0f})
    for (const float sv : {-1.0f, 1.0f})
      if ((VeinSine(centre + Vector3f(su * du, sv * dv, 0.0f), noise) > 0.0) != (sine > 0.0)) return false;
  inside = sine > 0.0;
  return true;
}

}  // namespace

// Pixels whose vein phase is well away from a vein's edge show colour two
// inside veins and colour one between them; without noise every row
// crosses the four veins, with it the veins wander, so rows differ.
TEST(NoisePicture, TheMarbleShowsItsVeinsStraightWithoutNoiseAndWanderingWithIt) {
  const TopDownView view{2.0f, 1.5f, 64, 48};
  const float middle = 0.5f * (kDark.x + kLight.x);
  for (const float noise : {0.0f, 1.0f}) {
    SCOPED_TRACE(noise == 0.0f ? "without noise" : "with noise");
    const std::vector<Color4f> image = Marble(view, noise);
    ASSERT_EQ(image.size(), static_cast<size_t>(view.width * view.height));
    std::set<std::vector<bool>> rows;
    int judged = 0;
    for (int y = 0; y < view.height; ++y) {
      std::vector<bool> row;
      int veins = 0;
      for (int x = 0; x < view.width; ++x) {
        const bool vein = image[static_cast<size_t>(y * view.width + x)].r > middle;
        veins += vein && (x == 0 || !row.back()) ? 1 : 0;
        row.push_back(vein);
        bool inside = false;
        if (!VeinSideKnown(view, x, y, noise, inside)) continue;
        ASSERT_EQ(vein, inside) << "pixel " << x << ", " << y;
        ++judged;
      }
      if (noise == 0.0f) {
        EXPECT_EQ(veins, 4) << "row " << y;
      }
      EXPECT_GE(veins, 1) << "row " << y;
      rows.insert(row);
    }
    EXPECT_GT(judged, view.width * view.height / 2);
    if (noise != 0.0f) {
      EXPECT_GT(rows.size(), 4u);
    }
  }
}

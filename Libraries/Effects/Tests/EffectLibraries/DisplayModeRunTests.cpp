// The display modes run on the ray-tracing stand-in from the libraries' own
// code: receivers on the plane z = 0 facing +z send their occlusion rays,
// which reach the scene's accumulator primitive (the library's
// SurfaceAccumulator) unless a ceiling at height h stops them; the
// simple-lighting colour on a sphere.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// The ray attributes and path globals the effects manager declares.
constexpr const char* kDeclarations =
    "rayattribute vec3 color;\nrayattribute int auxInfo;\nrayattribute int depthInfo;\nrayattribute int samplingState;\n"
    "rayattribute vec3 prefixPrimitiveAuxColor;\nrayattribute float prefixPrimitiveAuxFloat;\n"
    "rayattribute float dP;\nrayattribute float dPdT;\n"
    "float g_rayMinContrib;\nivec4 g_rayDepthMax;\nint g_rayDepthMaxTotal;\n";

// Receivers at q[i] facing +z, seen from above, occluded by the mode's rays
// carrying the tint.
std::string Frame(const std::string& mode, const std::string& tint) {
  return R"(
uniform vec4 q[64];
uniform vec3 alignment;
void setup() { qv_OutputRayCount = 64; }
void main() {
  StaticInit();
  g_rayMinContrib = 0.0;
  g_rayDepthMax = ivec4(2, 0, 0, 1);
  g_rayDepthMaxTotal = 4;
  vec3 vP = q[qv_PixelCoord.x].xyz;
  UtilityShading_SetHit(vP, vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vP + vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, -1.0), 1.0, true);
  )" + mode + "_Occlusion(vec3(1.0), " + tint + ");\n}\n";
}

constexpr const char* kCeilingRay = "void main() { }\n";
constexpr const char* kCeilingVertex = "attribute vec3 a_Position;\nvoid main() { qv_Position = vec4(a_Position, 1.0); }\n";

constexpr int kGrid = 4;  // the occlusion directions: a kGrid x kGrid cosine-lobe set
constexpr int kReceivers = 5;

// Cosine-distributed local directions (z = normal) from a grid of the square.
std::vector<std::array<float, 3>> CosineDirections() {
  std::vector<std::array<float, 3>> directions;
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) {
      const double u = (i + 0.5) / kGrid, v = (j + 0.5) / kGrid;
      const double r = std::sqrt(u), phi = 2.0 * 3.14159265358979 * v;
      directions.push_back({float(r * std::cos(phi)), float(r * std::sin(phi)), float(std::sqrt(1.0 - u))});
    }
  return directions;
}

class DisplayModes : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram accumulatorCode({}, {});
    _QVprogram* accumulator = LinkProgram({{QV_RAY_SHADER, Text(accumulatorCode, {{"SurfaceAccumulator", "Shade"}},
                                                                "void main() { SurfaceAccumulator_Shade(); }\n",
                                                                "rayattribute vec3 color;\n")}});
    ASSERT_NE(accumulator, nullptr);
    qvGenPrimitives(1, &accumulator_);
    qvBindPrimitive(QV_PRIMITIVE, accumulator_);
    qvUseProgram(accumulator);
  }
  // A ceiling at height h that stops every ray reaching it.
  void AddCeiling(float h) {
    _QVprogram* program = LinkProgram({{QV_RAY_SHADER, kCeilingRay}, {QV_VERTEX_SHADER, kCeilingVertex}});
    ASSERT_NE(program, nullptr);
    const float s = 1000.0f;
    ASSERT_NE(DrawTriangle(program, {-s, -s, h, s, -s, h, s, s, h, -s, -s, h, s, s, h, -s, s, h}), 0u);
  }
  // The mode's occlusion with the cosine-lobe directions.
  void UseMode(const std::string& mode, const std::string& tint = "vec3(1.0)") {
    ClassProgram code({{mode + ".m_rAOIntegrator", "IntegratorCosineLobe"}},
                      {{"IntegratorCosineLobe.m_aSamples", kGrid * kGrid}});
    Use(code, {{"UtilityShading", "SetHit"}, {"UtilityDisplayModes", "Gooch"}, {mode, "Occlusion"}}, Frame(mode, tint),
        kDeclarations);
    qvUniformp(At(mode + "_m_hAccumulator"), accumulator_);
    std::vector<float> samples;
    for (const auto& d : CosineDirections()) samples.insert(samples.end(), d.begin(), d.end());
    SetVec3s("IntegratorCosineLobe_m_aSamples", samples);
    Set("UtilityIntegrators_m_iTotalBudget", kGrid * kGrid);
    Set("UtilityIntegrators_m_iSequenceLength", kGrid * kGrid);
    Set(mode + "_m_iMaxAORays", kGrid * kGrid);
  }
  // The colour each receiver along x gathers.
  std::vector<std::array<float, 3>> Gathered() {
    std::vector<float> q;
    for (int i = 0; i < kReceivers; ++i) q.insert(q.end(), {-2.0f + i, 0.5f * i, 0.0f, 0.0f});
    SetVec4s("q", q);
    return Render(kReceivers);
  }

  QVprimitive accumulator_ = 0;
};

// The share of the cosine directions a ceiling at h stops within the radius.
double Stopped(float h, float radius) {
  int stopped = 0;
  for (const auto& d : CosineDirections()) stopped += d[2] * radius >= h ? 1 : 0;
  return double(stopped) / (kGrid * kGrid);
}

TEST_F(DisplayModes, AmbientOcclusionOfAnOpenPlaneIsOne) {
  UseMode("SurfaceDisplayMode_AO");
  for (const auto& pixel : Gathered())
    for (float channel : pixel) EXPECT_NEAR(channel, 1.0f, 1e-5f);
}

// Under a ceiling at h every direction is occluded; limited to a radius
// below h nothing is; with a radius above h the directions steep enough to
// reach it within the radius are.
TEST_F(DisplayModes, AmbientOcclusionUnderACeilingFollowsTheRadius) {
  AddCeiling(2.0f);
  UseMode("SurfaceDisplayMode_AO");
  for (const auto& pixel : Gathered()) EXPECT_NEAR(pixel[0], 0.0f, 1e-5f);
  Set("SurfaceDisplayMode_AO_m_bLimitRadius", 1);
  Set("SurfaceDisplayMode_AO_m_fRadius", 1.5f);
  for (const auto& pixel : Gathered()) EXPECT_NEAR(pixel[0], 1.0f, 1e-5f);
  Set("SurfaceDisplayMode_AO_m_fRadius", 3.0f);
  const double expected = 1.0 - Stopped(2.0f, 3.0f);
  ASSERT_GT(expected, 0.0);
  ASSERT_LT(expected, 1.0);
  for (const auto& pixel : Gathered()) EXPECT_NEAR(pixel[0], expected, 1e-5);
}

// The Gooch tint: colour 1 where the normal faces the alignment, the mean of
// the two colours where it is perpendicular.
TEST_F(DisplayModes, GoochTintsTheOcclusion) {
  // The mode's tint of the receivers' normal with its default colours.
  UseMode("SurfaceDisplayMode_AO_Gooch",
          "UtilityDisplayModes_Gooch(vec3(0.0, 0.0, 1.0), alignment, vec3(1.0, 1.0, 0.2), vec3(0.0, 0.0, 0.6))");
  Set("alignment", std::array<float, 3>{0.0f, 0.0f, 2.0f});
  for (const auto& pixel : Gathered()) {
    EXPECT_NEAR(pixel[0], 1.0f, 1e-5f);
    EXPECT_NEAR(pixel[1], 1.0f, 1e-5f);
    EXPECT_NEAR(pixel[2], 0.2f, 1e-5f);
  }
  Set("alignment", std::array<float, 3>{1.0f, 0.0f, 0.0f});
  for (const auto& pixel : Gathered()) {
    EXPECT_NEAR(pixel[0], 0.5f, 1e-5f);
    EXPECT_NEAR(pixel[1], 0.5f, 1e-5f);
    EXPECT_NEAR(pixel[2], 0.4f, 1e-5f);
  }
}

// The lit colour over a sphere seen along -z: light colour x (diffuse x
// N.L + (R.L)^n), dark where the light is behind.
TEST_F(DisplayModes, SimpleLightingColoursASphere) {
  constexpr const char* kEntry = R"(
uniform vec4 q[64];
void main() {
  vec3 vN = normalize(q[qv_PixelCoord.x].xyz);
  accumulate(0, UtilityDisplayModes_SimpleDirect(vN, vec3(0.0, 0.0, 1.0), normalize(vec3(1.0, 2.0, 1.0)),
                                                 vec3(1.0, 0.95, 0.9), vec3(0.8), true, 0.6));
}
)";
  ClassProgram code({}, {});
  Use(code, {{"UtilityDisplayModes", "SimpleDirect"}}, kEntry);
  const double exponent = std::pow(2.0, 1.0 + 12.0 * 0.6);
  std::vector<float> q;
  std::vector<std::array<double, 3>> normals;
  for (int i = 0; i < 24; ++i) {
    const double theta = 0.1 + 1.4 * (i % 6) / 5.0, phi = 1.6 * (i / 6);
    normals.push_back({std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)});
    q.insert(q.end(), {float(normals.back()[0]), float(normals.back()[1]), float(normals.back()[2]), 0.0f});
  }
  SetVec4s("q", q);
  const auto pixels = Render(24);
  const double light[3] = {1.0 / std::sqrt(6.0), 2.0 / std::sqrt(6.0), 1.0 / std::sqrt(6.0)};
  const double color[3] = {1.0, 0.95, 0.9};
  int lit = 0, dark = 0;
  for (int i = 0; i < 24; ++i) {
    const auto& n = normals[i];
    const double cosine = n[0] * light[0] + n[1] * light[1] + n[2] * light[2];
    // The view (0, 0, 1) mirrored about the normal.
    const double mirror[3] = {2.0 * n[2] * n[0], 2.0 * n[2] * n[1], 2.0 * n[2] * n[2] - 1.0};
    const double highlight =
        std::pow(std::max(0.0, mirror[0] * light[0] + mirror[1] * light[1] + mirror[2] * light[2]), exponent);
    for (int c = 0; c < 3; ++c) {
      const double expected = cosine > 0.0 ? color[c] * (0.8 * cosine + highlight) : 0.0;
      EXPECT_NEAR(pixels[i][c], expected, 1e-4) << "normal " << i << " channel " << c;
    }
    (cosine > 0.0 ? lit : dark) += 1;
  }
  EXPECT_GT(lit, 0);
  EXPECT_GT(dark, 0);
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

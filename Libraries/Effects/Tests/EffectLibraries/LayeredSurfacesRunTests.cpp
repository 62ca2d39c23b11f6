// The weights of the plug-in's layered surfaces, the utility material's
// choice of sub-node, the paper lobe and the velvet reflectivity, run on
// the ray-tracing stand-in from the libraries' own code: every case one
// pixel, shaded at a point of normal +z seen from the angle q[i].w (in the
// xz plane), from the front unless n[i].y is 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

using Rgb = std::array<float, 3>;
constexpr double kPi = 3.14159265358979;

constexpr const char* kEntry = R"(
uniform vec4 q[64];
uniform ivec4 n[64];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  int k = n[i].x;
  vec3 vN = vec3(0.0, 0.0, 1.0);
  vec3 vV = vec3(sin(q[i].w), 0.0, cos(q[i].w));
  UtilityShading_SetHit(vec3(0.0), vN, vN, vV, -vV, 1.0, n[i].y == 0);
  vec3 r = vec3(-1.0);
  CASES
  accumulate(0, r);
}
)";

class LayeredSurfaces : public StandInRun {
 protected:
  // A program of the methods whose entry runs the case lines.
  void Program(const std::vector<std::pair<std::string, std::string>>& methods, const std::string& cases,
               std::map<std::string, std::string> bindings = {}) {
    std::string entry = kEntry;
    entry.replace(entry.find("CASES"), 5, cases);
    ClassProgram code(std::move(bindings), {});
    std::vector<std::pair<std::string, std::string>> all = methods;
    all.push_back({"UtilityShading", "SetHit"});
    Use(code, all, entry);
  }
  std::vector<Rgb> Run(const std::vector<std::array<float, 4>>& q, const std::vector<std::vector<int>>& n) {
    return RunCases(q, n);
  }
};

// Angle between view and normal theta: t = clamp((theta - start) / (end -
// start), 0, 1)^decay; weights (1 - t, t), or additive (1, t) / (1 + t); the
// curve texture remaps t by its red channel.
TEST_F(LayeredSurfaces, AngularWeightsFollowStartEndDecayAndCurve) {
  Program({{"SurfaceAngularBlend", "Weights"}}, "r = vec3(SurfaceAngularBlend_Weights(), 0.0);");
  struct Row {
    float start, end, decay;
    int additive;
  };
  const std::vector<float> angles = {0.0f, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f};
  for (const Row& row : {Row{0.0f, 1.5707964f, 1.0f, 0}, Row{0.0f, 1.5707964f, 2.5f, 0}, Row{0.5f, 1.0f, 1.0f, 0},
                         Row{0.0f, 1.5707964f, 1.0f, 1}, Row{0.5f, 1.0f, 0.5f, 1}}) {
    SCOPED_TRACE(::testing::Message() << "start " << row.start << " end " << row.end << " decay " << row.decay
                                      << " additive " << row.additive);
    Set("SurfaceAngularBlend_m_fStartAngleRads", row.start);
    Set("SurfaceAngularBlend_m_fEndAngleRads", row.end);
    Set("SurfaceAngularBlend_m_fDecay", row.decay);
    Set("SurfaceAngularBlend_m_iAdditive", row.additive);
    std::vector<std::array<float, 4>> q;
    for (float a : angles) q.push_back({0.0f, 0.0f, 0.0f, a});
    const std::vector<Rgb> weights = Run(q, std::vector<std::vector<int>>(q.size(), {0}));
    for (size_t i = 0; i < angles.size(); ++i) {
      const double t = std::pow(std::clamp(double(angles[i] - row.start) / double(row.end - row.start), 0.0, 1.0), double(row.decay));
      const double first = row.additive != 0 ? 1.0 / (1.0 + t) : 1.0 - t;
      const double second = row.additive != 0 ? t / (1.0 + t) : t;
      EXPECT_NEAR(weights[i][0], first, 1e-5) << "angle " << angles[i];
      EXPECT_NEAR(weights[i][1], second, 1e-5) << "angle " << angles[i];
      EXPECT_LE(weights[i][0] + weights[i][1], 1.0f + 1e-6f);
    }
  }
  // A falling curve: t' = 1 - texel(t).
  std::vector<float> curve(512);
  for (int i = 0; i < 512; ++i) curve[i] = 1.0f - float(i) / 512.0f;
  SetTable("SurfaceAngularBlend_m_sCustomCurve", 512, 1, curve);
  Set("SurfaceAngularBlend_m_fStartAngleRads", 0.0f);
  Set("SurfaceAngularBlend_m_fEndAngleRads", 1.5707964f);
  Set("SurfaceAngularBlend_m_fDecay", 1.0f);
  Set("SurfaceAngularBlend_m_iAdditive", 0);
  Set("SurfaceAngularBlend_m_iDoCustomCurve", 1);
  const std::vector<Rgb> curved = Run({{0, 0, 0, 0.0f}, {0, 0, 0, 0.6f}, {0, 0, 0, 1.5f}}, {{0}, {0}, {0}});
  for (size_t i = 0; i < curved.size(); ++i) {
    const double t = std::clamp(std::vector<double>{0.0, 0.6, 1.5}[i] / 1.5707964, 0.0, 1.0);
    const double remapped = 1.0 - std::floor(t * 512.0) / 512.0;
    EXPECT_NEAR(curved[i][1], remapped, 1e-5) << i;
    EXPECT_NEAR(curved[i][0] + curved[i][1], 1.0, 1e-6) << i;
  }
}

double Fresnel(double cosI, double ior) {
  const double sin2T = (1.0 - cosI * cosI) / (ior * ior);
  const double cosT = std::sqrt(1.0 - sin2T);
  const double rs = (cosI - ior * cosT) / (cosI + ior * cosT);
  const double rp = (ior * cosI - cosT) / (ior * cosI + cosT);
  return 0.5 * (rs * rs + rp * rp);
}

// The Fresnel blend's weight of element 1 is the exact dielectric
// reflectance of the view angle at the IOR in the red of m_rIOR; IOR 1
// (the default white) reflects nothing, and an unusable IOR neither.
TEST_F(LayeredSurfaces, FresnelBlendFollowsExactFresnelOfItsIOR) {
  Program({{"SurfaceFresnelBlend", "Weight"}}, "r = vec3(SurfaceFresnelBlend_Weight(), 0.0, 0.0);",
          {{"SurfaceFresnelBlend.m_rIOR", "TextureConstantColor"}});
  const std::vector<float> angles = {0.0f, 0.5f, 1.0f, 1.3f, 1.5f};
  std::vector<std::array<float, 4>> q;
  for (float a : angles) q.push_back({0.0f, 0.0f, 0.0f, a});
  for (float ior : {1.5f, 2.4f, 1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(ior);
    Set("TextureConstantColor_m_vColor", Rgb{ior, 7.0f, 7.0f});
    const std::vector<Rgb> weights = Run(q, std::vector<std::vector<int>>(q.size(), {0}));
    for (size_t i = 0; i < angles.size(); ++i) {
      const double expected = ior > 1.0f ? Fresnel(std::cos(angles[i]), ior) : 0.0;
      EXPECT_NEAR(weights[i][0], expected, 2e-5) << "angle " << angles[i];
    }
  }
}

// World angular: the squared normal components, summing to 1; double-sided:
// the side the ray sees keeps 1 - b.
TEST_F(LayeredSurfaces, WorldAngularAndDoubleSidedWeightsAreConvex) {
  Program({{"TolvekShaders", "WorldAngularWeights"}, {"TolvekShaders", "FacingShare"}},
          "if (k == 0) r = TolvekShaders_WorldAngularWeights(q[i].xyz);\n"
          "  if (k == 1) r = vec3(TolvekShaders_FacingShare(n[i].y == 0, q[i].x), 0.0, 0.0);");
  const std::vector<std::array<float, 4>> normals = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0.6f, 0, 0.8f, 0}, {0.48f, 0.6f, -0.64f, 0}};
  const std::vector<Rgb> weights = Run(normals, std::vector<std::vector<int>>(normals.size(), {0}));
  for (size_t i = 0; i < normals.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(weights[i][c], normals[i][c] * normals[i][c], 1e-6) << i;
  const std::vector<Rgb> shares =
      Run({{0.0f, 0, 0, 0}, {0.0f, 0, 0, 0}, {0.25f, 0, 0, 0}, {0.25f, 0, 0, 0}, {2.0f, 0, 0, 0}, {-1.0f, 0, 0, 0}},
          {{1, 0}, {1, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 1}});
  const std::vector<float> expected = {1.0f, 0.0f, 0.75f, 0.25f, 0.0f, 0.0f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(shares[i][0], expected[i], 1e-6) << i;
}

// The utility material shades sub-node 0 for reflection rays, 1 for
// refraction, 2 for indirect diffuse, 3 for shadow rays and 5 for every
// other class; 4 and 6 are never picked.
TEST_F(LayeredSurfaces, UtilityPicksTheSubNodeByRayClassAndNeverFourOrSix) {
  Program({{"TolvekShaders", "UtilitySubNode"}}, "r = vec3(float(TolvekShaders_UtilitySubNode(n[i].z)), 0.0, 0.0);");
  std::vector<std::array<float, 4>> q;
  std::vector<std::vector<int>> n;
  for (int rayClass = -1; rayClass <= 8; ++rayClass) {
    q.push_back({0, 0, 0, 0});
    n.push_back({0, 0, rayClass});
  }
  const std::vector<Rgb> picked = Run(q, n);
  for (size_t i = 0; i < picked.size(); ++i) {
    const int rayClass = n[i][2];
    const float expected = rayClass >= 0 && rayClass <= 3 ? float(rayClass) : 5.0f;
    EXPECT_EQ(picked[i][0], expected) << "class " << rayClass;
  }
}

// Paper: 0.7 rho / pi |cos| on the lit side, 0.3 rho / pi |cos| through to
// the back, reciprocal; every sample weighs rho, with the pdf of Pdf, and
// 30 % of them go to the back side.
TEST_F(LayeredSurfaces, PaperReflectsSeventyAndTransmitsThirtyPercent) {
  Program({{"BRDFPaper", "Eval"}, {"BRDFPaper", "Pdf"}, {"BRDFPaper", "Sample"}, {"BRDFPaper", "Albedo"}},
          "if (k == 0) r = BRDFPaper_Eval(normalize(q[i].xyz), vV);\n"
          "  if (k == 1) r = BRDFPaper_Albedo(vV);\n"
          "  if (k == 2) {\n"
          "    vec3 vIn; float fPdf;\n"
          "    vec3 w = BRDFPaper_Sample(vV, q[i].xyz, vIn, fPdf);\n"
          "    r = vec3(w.y, fPdf - BRDFPaper_Pdf(vIn, vV), dot(vIn, vN) < 0.0 ? 1.0 : 0.0);\n"
          "  }",
          {{"BRDFPaper.m_rColor", "TextureConstantColor"}});
  Set("TextureConstantColor_m_vColor", Rgb{0.8f, 0.5f, 1.7f});
  const Rgb rho{0.8f, 0.5f, 1.0f};
  // Light from above and from below, seen from above at 0.4 rad.
  struct Light {
    float x, z;
    double share;
  };
  const std::vector<Light> lights = {{0.0f, 1.0f, 0.7}, {0.6f, 0.8f, 0.7}, {0.6f, -0.8f, 0.3}, {0.0f, -1.0f, 0.3}};
  std::vector<std::array<float, 4>> q;
  for (const Light& l : lights) q.push_back({l.x, 0.0f, l.z, 0.4f});
  q.push_back({0, 0, 0, 0.4f});
  const std::vector<Rgb> values = Run(q, {{0}, {0}, {0}, {0}, {1}});
  for (size_t i = 0; i < lights.size(); ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(values[i][c], rho[c] * lights[i].share / kPi * std::abs(lights[i].z), 1e-6) << "light " << i;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(values.back()[c], rho[c], 1e-6);

  // Reciprocity: f(a, b) = f(b, a) for directions on either side.
  const std::vector<float> polar = {0.2f, 1.1f, 2.0f, 2.9f};
  std::vector<std::array<float, 4>> pairs;
  for (float a : polar)
    for (float b : polar) {
      pairs.push_back({std::sin(a), 0.0f, std::cos(a), b});
      pairs.push_back({std::sin(b), 0.0f, std::cos(b), a});
    }
  const std::vector<Rgb> evals = Run(pairs, std::vector<std::vector<int>>(pairs.size(), {0}));
  for (size_t i = 0; i < evals.size(); i += 2) {
    const double cosA = std::abs(pairs[i][2]), cosB = std::abs(pairs[i + 1][2]);
    EXPECT_NEAR(evals[i][0] / cosA, evals[i + 1][0] / cosB, 1e-5) << i;
  }

  // Samples over a grid of cosine-lobe points: weight rho, consistent pdf,
  // the back side taken for 30 % of the azimuths.
  std::vector<std::array<float, 4>> samples;
  const int rings = 2, around = 30;
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < around; ++i) {
      const float radius = (j + 0.5f) / rings, phi = float(2.0 * kPi * (i + 0.5) / around);
      samples.push_back({radius * std::cos(phi), radius * std::sin(phi), std::sqrt(1.0f - radius * radius), 0.4f});
    }
  const std::vector<Rgb> sampled = Run(samples, std::vector<std::vector<int>>(samples.size(), {2}));
  int back = 0;
  for (size_t i = 0; i < sampled.size(); ++i) {
    EXPECT_NEAR(sampled[i][0], rho[1], 1e-5) << i;
    EXPECT_NEAR(sampled[i][1], 0.0, 1e-6) << i;
    back += sampled[i][2] > 0.5f ? 1 : 0;
  }
  EXPECT_EQ(back, int(0.3 * samples.size()));
}

// Locked to the sheen, the velvet's reflectivity is the base times sin^e of
// the view angle (here e = 1, the white edginess); unlocked, the base.
TEST_F(LayeredSurfaces, VelvetReflectivityFollowsTheSheensGrazingTerm) {
  Program({{"TolvekVelvetReflectivity", "Color"}}, "r = TolvekVelvetReflectivity_Color().rgb;",
          {{"TolvekVelvetReflectivity.m_rBaseReflectivity", "TextureConstantColor4"},
           {"TolvekVelvetReflectivity.m_rEdginess", "TextureWhite"}});
  SetVec4s("TextureConstantColor4_m_vColor", {0.4f, 0.6f, 0.8f, 1.0f});
  const std::vector<float> angles = {0.0f, 0.5f, 1.2f, 1.5707964f};
  std::vector<std::array<float, 4>> q;
  for (float a : angles) q.push_back({0, 0, 0, a});
  for (int locked : {0, 1}) {
    Set("TolvekVelvetReflectivity_m_iLockToSheen", locked);
    const std::vector<Rgb> colours = Run(q, std::vector<std::vector<int>>(q.size(), {0}));
    for (size_t i = 0; i < angles.size(); ++i) {
      const double scale = locked != 0 ? std::sin(angles[i]) : 1.0;
      EXPECT_NEAR(colours[i][0], 0.4 * scale, 1e-5) << "locked " << locked << " angle " << angles[i];
      EXPECT_NEAR(colours[i][2], 0.8 * scale, 1e-5) << "locked " << locked << " angle " << angles[i];
    }
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

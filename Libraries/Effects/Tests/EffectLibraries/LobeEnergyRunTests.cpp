// The reflectance models run on the ray-tracing stand-in from the libraries'
// own code: for eight view angles from normal to grazing, the directional
// albedo by midpoint quadrature of Eval over the hemisphere and by the
// lobe's own Sample over a stratified cosine-lobe grid, and the largest
// relative difference between Eval(a, b) / cos a and Eval(b, a) / cos b
// over 256 direction pairs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// LOBE stands for the class of the case.
constexpr const char* kEntry = R"(
uniform vec4 q[8];
uniform ivec4 n[8];
vec3 Direction(int k) {
  float c = max(qvHashToFloat(2 * k + 1), 0.02);
  float a = 6.2831853 * qvHashToFloat(2 * k + 2);
  float s = sqrt(1.0 - c * c);
  return vec3(s * cos(a), s * sin(a), c);
}
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  float fTheta = q[i].x;
  vec3 vN = vec3(0.0, 0.0, 1.0);
  vec3 vOut = vec3(sin(fTheta), 0.0, cos(fTheta));
  UtilityShading_SetHit(vec3(0.0), vN, vN, vOut, -vOut, 1.0, true);
  float fQuadrature = 0.0;
  for (int a = 0; a < 64; ++a) {
    float t = (float(a) + 0.5) * (1.5707963 / 64.0);
    for (int b = 0; b < 128; ++b) {
      float p = (float(b) + 0.5) * (6.2831853 / 128.0);
      fQuadrature += LOBE_Eval(vec3(sin(t) * cos(p), sin(t) * sin(p), cos(t)), vOut).x * sin(t);
    }
  }
  fQuadrature *= (1.5707963 / 64.0) * (6.2831853 / 128.0);
  float fSampled = 0.0;
  for (int a = 0; a < 48; ++a) {
    for (int b = 0; b < 48; ++b) {
      vec3 vIn;
      float fPdf;
      vec3 vLocal = UtilitySampling_CosineLobe((vec2(float(a), float(b)) + vec2(0.5)) / 48.0);
      fSampled += LOBE_Sample(vOut, vLocal, vIn, fPdf).x;
    }
  }
  fSampled /= 2304.0;
  float fError = 0.0;
  for (int k = 0; k < 256; ++k) {
    vec3 a = Direction(1000 * i + k);
    vec3 b = Direction(1000 * i + 500 + k);
    float fab = LOBE_Eval(a, b).x / a.z;
    float fba = LOBE_Eval(b, a).x / b.z;
    fError = max(fError, abs(fab - fba) / max(max(fab, fba), 1.0e-3));
  }
  accumulate(0, vec3(fQuadrature, fSampled, fError));
}
)";

struct Lobe {
  const char* name;  // of the case, for the test's name
  const char* lobe;  // the class
  std::map<std::string, std::string> bindings;
  std::map<std::string, float> floats;  // uniforms "Class_member"
  std::map<std::string, float> greys;   // vec3 uniforms set to (v, v, v)
  bool quadrature;                      // the lobe is wide enough for the quadrature
  bool reciprocal;
  bool reachesOne;  // albedo 1 at every view
};

const std::map<std::string, std::string> kPhongBindings = {{"BRDFPhong.m_rColor", "TextureWhite"},
                                                           {"BRDFPhong.m_rGloss", "TextureConstantColor"}};
const std::map<std::string, std::string> kBlinnBindings = {{"BRDFBlinn.m_rColor", "TextureWhite"},
                                                           {"BRDFBlinn.m_rGloss", "TextureConstantColor"}};
const std::map<std::string, std::string> kOrenNayarBindings = {{"BRDFOrenNayar.m_rColor", "TextureWhite"},
                                                               {"BRDFOrenNayar.m_rRoughness", "TextureConstantColor"}};
const char* const kGrey = "TextureConstantColor_m_vColor";

const std::vector<Lobe> kLobes = {
    {"Lambert", "BRDFLambert", {{"BRDFLambert.m_rColor", "TextureWhite"}}, {}, {}, true, true, true},
    {"OrenNayarSmooth", "BRDFOrenNayar", kOrenNayarBindings, {}, {{kGrey, 0.0f}}, true, true, true},
    {"OrenNayarRoughness02", "BRDFOrenNayar", kOrenNayarBindings, {}, {{kGrey, 0.2f}}, true, true, false},
    {"OrenNayarRoughness05", "BRDFOrenNayar", kOrenNayarBindings, {}, {{kGrey, 0.5f}}, true, true, false},
    {"OrenNayarRoughness1", "BRDFOrenNayar", kOrenNayarBindings, {}, {{kGrey, 1.0f}}, true, true, false},
    {"PhongGloss0", "BRDFPhong", kPhongBindings, {}, {{kGrey, 0.0f}}, true, true, false},
    // The gloss of a host shine of 5 out of 255, at full gain.
    {"PhongGlossOfShine5", "BRDFPhong", kPhongBindings, {}, {{kGrey, 5.0f / 255.0f}}, true, true, false},
    {"PhongGloss03", "BRDFPhong", kPhongBindings, {}, {{kGrey, 0.3f}}, true, true, false},
    {"PhongGloss05", "BRDFPhong", kPhongBindings, {}, {{kGrey, 0.5f}}, false, true, false},
    {"PhongGloss1", "BRDFPhong", kPhongBindings, {}, {{kGrey, 1.0f}}, false, true, false},
    {"PhongGloss05Unsoftened", "BRDFPhong", kPhongBindings, {{"BRDFPhong_m_fSpecularSoften", 0.0f}}, {{kGrey, 0.5f}},
     false, true, false},
    {"PhongGainTwiceGloss0", "BRDFPhong", kPhongBindings, {{"BRDFPhong_m_fSpecularGain", 1.0f}}, {{kGrey, 0.0f}}, true,
     true, false},
    {"BlinnGloss0", "BRDFBlinn", kBlinnBindings, {}, {{kGrey, 0.0f}}, true, true, false},
    {"BlinnGloss02", "BRDFBlinn", kBlinnBindings, {}, {{kGrey, 0.2f}}, true, true, false},
    {"BlinnGloss05", "BRDFBlinn", kBlinnBindings, {}, {{kGrey, 0.5f}}, false, true, false},
    {"AddLambertPhong",
     "BRDFAdd",
     {{"BRDFAdd.m_aBRDFs[0]", "BRDFLambert"},
      {"BRDFAdd.m_aBRDFs[1]", "BRDFPhong"},
      {"BRDFLambert.m_rColor", "TextureWhite"},
      {"BRDFPhong.m_rColor", "TextureWhite"},
      {"BRDFPhong.m_rGloss", "TextureConstantColor"}},
     {},
     {{kGrey, 0.2f}},
     true,
     true,
     false},
    {"SheenEdgy",
     "BRDFSheen",
     {{"BRDFSheen.m_rColor", "TextureWhite"},
      {"BRDFSheen.m_rBackscatter", "TextureConstantColor"},
      {"BRDFSheen.m_rEdginess", "TextureRed"},
      {"BRDFSheen.m_rRoughness", "TextureConstantColor4"},
      {"BRDFSheen.m_rSheenLevel", "TextureWhite"}},
     {{"BRDFSheen_m_fGain", 1.0f}},
     {{kGrey, 0.8f}},
     true,
     false,
     false},
};

void PrintTo(const Lobe& lobe, std::ostream* out) { *out << lobe.name; }

// Runs a lobe: per view angle (quadrature albedo, sampled albedo, largest
// reciprocity difference).
class LobeRun : public StandInRun {
 protected:
  std::vector<std::array<float, 3>> Run(const Lobe& lobe) {
    std::string entry = kEntry;
    for (size_t at = entry.find("LOBE"); at != std::string::npos; at = entry.find("LOBE", at))
      entry.replace(at, 4, lobe.lobe);
    ClassProgram code(lobe.bindings, {});
    Use(code,
        {{lobe.lobe, "Eval"}, {lobe.lobe, "Sample"}, {"UtilitySampling", "CosineLobe"}, {"UtilityShading", "SetHit"}},
        entry);
    if (HasFatalFailure()) return {};
    for (const auto& [name, value] : lobe.floats) Set(name, value);
    for (const auto& [name, value] : lobe.greys) Set(name, std::array<float, 3>{value, value, value});
    // The sheen's roughness (the only four-component colour of a case).
    if (std::string(lobe.lobe) == "BRDFSheen") SetVec4s("TextureConstantColor4_m_vColor", {0.5f, 0.5f, 0.5f, 1.0f});
    std::vector<std::array<float, 4>> views;
    for (int i = 0; i < 8; ++i) views.push_back({float(i) * 1.55f / 7.0f, 0.0f, 0.0f, 0.0f});
    return RunCases(views, {});
  }
};

class LobeEnergy : public LobeRun, public ::testing::WithParamInterface<Lobe> {};

TEST_P(LobeEnergy, AlbedoAtMostOneSampleMatchesEvalAndEvalIsReciprocal) {
  const Lobe& lobe = GetParam();
  const auto results = Run(lobe);
  ASSERT_EQ(results.size(), 8u);
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE("view angle " + std::to_string(float(i) * 1.55f / 7.0f));
    const float quadrature = results[i][0], sampled = results[i][1], reciprocity = results[i][2];
    EXPECT_LE(sampled, 1.01f);
    EXPECT_GT(sampled, 0.0f);
    if (lobe.quadrature) {
      EXPECT_LE(quadrature, 1.005f);
      // Heavy tails (rough Oren-Nayar at grazing views) leave the stratified
      // estimate a little low; a wrong density would differ far more.
      EXPECT_NEAR(sampled, quadrature, 0.03f);
    }
    if (lobe.reachesOne) { EXPECT_NEAR(quadrature, 1.0f, 0.005f); }
    if (lobe.reciprocal) { EXPECT_LT(reciprocity, 1.0e-3f); }
  }
}

INSTANTIATE_TEST_SUITE_P(Lobes, LobeEnergy, ::testing::ValuesIn(kLobes),
                         [](const ::testing::TestParamInfo<Lobe>& info) { return std::string(info.param.name); });

class LobeGloss : public LobeRun {};

// Gloss above 1 is read as percent: 50 is the lobe of 0.5.
TEST_F(LobeGloss, GlossAboveOneIsReadAsPercent) {
  const auto found = std::find_if(kLobes.begin(), kLobes.end(),
                                 [](const Lobe& l) { return std::string(l.name) == "PhongGloss05"; });
  ASSERT_NE(found, kLobes.end());
  Lobe lobe = *found;
  const auto fraction = Run(lobe);
  lobe.greys[kGrey] = 50.0f;
  const auto percent = Run(lobe);
  ASSERT_EQ(fraction.size(), percent.size());
  for (size_t i = 0; i < fraction.size(); ++i) EXPECT_FLOAT_EQ(percent[i][1], fraction[i][1]) << "view " << i;
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

// The material surfaces' energy split, the dielectric, the reflectivity,
// Fresnel and channel-blend textures and the absorptions, run on the
// ray-tracing stand-in from the libraries' own code: every case one pixel.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// Case kinds, as the entries tell them apart.
enum Kind { kReflectivity, kRefractivity, kDiffuse, kTransmittance, kDielectric, kBlend };
enum TextureKind {
  kAlphaBlend,
  kAlphaBlendAlpha,
  kColorBlend,
  kColorBlendAlpha,
  kExponential,
  kLinear,
  kFresnel,
  kGradient,
  kMix
};

// The start of both entries: the case's kind k and the normal.
constexpr const char* kCaseStart = R"(
uniform vec4 q[16];
uniform ivec4 n[16];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  int k = n[i].x;
  vec3 vN = vec3(0.0, 0.0, 1.0);
)";

// The view at the given cosine to the normal, on the front or back side.
constexpr const char* kMaterialCases = R"(  float c = q[i].x;
  vec3 vV = vec3(sqrt(max(0.0, 1.0 - c * c)), 0.0, c);
  UtilityShading_SetHit(vec3(0.0), vN, vN, vV, -vV, 1.0, n[i].y != 0);
  vec3 r = vec3(-1.0);
  if (k == 0) r = TextureKV_MaterialReflectivity_Color().rgb;
  if (k == 1) r = TextureKV_MaterialRefractivity_Color().rgb;
  if (k == 2) r = SurfaceKV_MaterialAssembly_EvalDiffuse(vN);
  if (k == 3) r = SurfaceKV_MaterialAssembly_Transmittance();
  if (k == 4) r = SurfaceAssemblyDielectric_Transmittance();
  if (k == 5) r = SurfaceBlend_Transmittance();
  accumulate(0, r);
}
)";

constexpr const char* kTextureCases = R"(  UtilityShading_SetHit(vec3(0.0), vN, vN, vN, -vN, 1.0, true);
  vec3 r = vec3(-1.0);
  if (k == 0) r = TolvekTextureAlphaBlend_Color().rgb;
  if (k == 1) r = vec3(TolvekTextureAlphaBlend_Color().a);
  if (k == 2) r = TolvekTextureConstantColorBlend_WithAlphaSupport_Color().rgb;
  if (k == 3) r = vec3(TolvekTextureConstantColorBlend_WithAlphaSupport_Color().a);
  if (k == 4) r = AbsorptionExponentialRGB_Transmittance(q[i].x);
  if (k == 5) r = AbsorptionLinearRGB_Transmittance(q[i].x);
  if (k == 6) r = TextureFresnel_Color().rgb;
  if (k == 7) r = TextureGradient_ColorAt(vec3(0.5, q[i].x, 0.0)).rgb;
  if (k == 8) r = TextureMix_Color().rgb;
  accumulate(0, r);
}
)";

// Exact unpolarised reflectance of light arriving at the cosine from the
// medium of index 1 onto index ior (or from inside when the cosine's side
// says so: inside = true).
double Fresnel(double cosine, double ior, bool inside = false) {
  const double eta = inside ? 1.0 / ior : ior;
  const double sin2 = (1.0 - cosine * cosine) / (eta * eta);
  if (sin2 >= 1.0) return 1.0;
  const double cosT = std::sqrt(1.0 - sin2);
  const double rs = (cosine - eta * cosT) / (cosine + eta * cosT);
  const double rp = (eta * cosine - cosT) / (eta * cosine + cosT);
  return 0.5 * (rs * rs + rp * rp);
}

struct MaterialCase {
  int kind;
  float cosine;  // of the view, or the distance for absorptions
  bool front;
  std::array<double, 3> expected;
};

std::array<double, 3> Grey(double v) { return {v, v, v}; }

class LawsRun : public StandInRun {
 protected:
  void Expect(const std::vector<MaterialCase>& cases, double tolerance = 1e-5) {
    std::vector<std::array<float, 4>> q;
    std::vector<std::vector<int>> n;
    for (const MaterialCase& c : cases) {
      q.push_back({c.cosine, 0.0f, 0.0f, 0.0f});
      n.push_back({c.kind, c.front ? 1 : 0});
    }
    const auto results = RunCases(q, n);
    ASSERT_EQ(results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(results[i][channel], cases[i].expected[channel], tolerance)
            << "case " << i << " kind " << cases[i].kind << " at " << cases[i].cosine << " channel " << channel;
  }
};

// The plug-in's material surface as the basic material builds it: the
// reflectance texture gives R, the refractivity texture T, the Lambert base
// the rest; a dielectric with its probe's white filter.
class MaterialLaws : public LawsRun {
 protected:
  void SetUp() override {
    LawsRun::SetUp();
    ClassProgram code({{"TextureKV_MaterialReflectivity.m_rTransparency", "TextureConstantColor"},
                       {"TextureKV_MaterialReflectivity.m_rReflectivity", "TextureConstantColor4"},
                       {"TextureKV_MaterialRefractivity.m_rTransparency", "TextureConstantColor"},
                       {"SurfaceKV_MaterialAssembly.m_rReflectColor", "TextureKV_MaterialReflectivity"},
                       {"SurfaceKV_MaterialAssembly.m_rRefractColor", "TextureKV_MaterialRefractivity"},
                       {"SurfaceKV_MaterialAssembly.m_rBRDFBase", "BRDFLambert"},
                       {"SurfaceKV_MaterialAssembly.m_rBRDFHighlight", "BRDFNull"},
                       {"SurfaceKV_MaterialAssembly.m_rBaseLevel", "TextureWhite"},
                       {"SurfaceKV_MaterialAssembly.m_rHighlightLevel", "TextureWhite"},
                       {"SurfaceKV_MaterialAssembly.m_rRefractProbe", "RayProbeSpecularRefract"},
                       {"BRDFLambert.m_rColor", "TextureWhite"},
                       {"RayProbeSpecularRefract.m_rFilterColor", "TextureWhite"},
                       {"SurfaceAssemblyDielectric.m_rReflectColor", "TextureWhite"},
                       {"SurfaceAssemblyDielectric.m_rRefractColor", "TextureWhite"},
                       {"SurfaceAssemblyDielectric.m_rRefractProbe", "RayProbeSpecularRefract"},
                       {"SurfaceBlend.m_aSurfaces[0]", "SurfaceAssemblyDielectric"},
                       {"SurfaceBlend.m_aSurfaces[1]", "SurfaceNull"},
                       {"SurfaceBlend.m_rMixTexture", "TextureConstantColor4"}},
                      {});
    Use(code,
        {{"TextureKV_MaterialReflectivity", "Color"},
         {"TextureKV_MaterialRefractivity", "Color"},
         {"SurfaceKV_MaterialAssembly", "EvalDiffuse"},
         {"SurfaceKV_MaterialAssembly", "Transmittance"},
         {"SurfaceAssemblyDielectric", "Transmittance"},
         {"SurfaceBlend", "Transmittance"},
         {"UtilityShading", "SetHit"}},
        std::string(kCaseStart) + kMaterialCases);
    if (HasFatalFailure()) return;
    Set("SurfaceKV_MaterialAssembly_m_iDoReflect", 1);
    Set("SurfaceKV_MaterialAssembly_m_iDoRefract", 1);
  }
  // Transparency t (grey) and reflectivity r (grey).
  void Material(float transparency, float reflectivity) {
    Set("TextureConstantColor_m_vColor", std::array<float, 3>{transparency, transparency, transparency});
    SetVec4s("TextureConstantColor4_m_vColor", {reflectivity, reflectivity, reflectivity, 1.0f});
  }
};

constexpr double kInvPi = 0.318309886;

// Transparency 1 at IOR 1.52 reflects 4.3 % at normal incidence and
// transmits the rest: R + T = 1 at every angle, nothing left for the base.
TEST_F(MaterialLaws, AClearMaterialSplitsByFresnelWithNothingLeftForTheBase) {
  Material(1.0f, 0.0f);
  const double normal = Fresnel(1.0, 1.52);
  ASSERT_NEAR(normal, 0.0426, 1e-4);
  const double oblique = Fresnel(0.5, 1.52);
  Expect({{kReflectivity, 1.0f, true, Grey(normal)},
          {kRefractivity, 1.0f, true, Grey(1.0 - normal)},
          {kTransmittance, 1.0f, true, Grey(1.0 - normal)},
          {kDiffuse, 1.0f, true, Grey(0.0)},
          {kReflectivity, 0.5f, true, Grey(oblique)},
          {kTransmittance, 0.5f, true, Grey(1.0 - oblique)},
          {kDiffuse, 0.5f, true, Grey(0.0)}});
}

// An opaque reflectivity r mirrors r and keeps (1 - r) for the diffuse base;
// transparent, it reflects r + (1 - r) F and the transmission takes what is
// left within its own (1 - F) share.
TEST_F(MaterialLaws, ReflectivityMirrorsItsShareAndTheBaseKeepsTheRest) {
  Material(0.0f, 0.3f);
  Expect({{kReflectivity, 1.0f, true, Grey(0.3)},
          {kDiffuse, 1.0f, true, Grey(0.7 * kInvPi)},
          {kTransmittance, 1.0f, true, Grey(0.0)},
          {kReflectivity, 0.3f, true, Grey(0.3)},
          {kDiffuse, 0.3f, true, Grey(0.7 * kInvPi)}});
  Material(1.0f, 0.3f);
  const double f = Fresnel(1.0, 1.52);
  const double r = 0.3 + 0.7 * f;
  Expect({{kReflectivity, 1.0f, true, Grey(r)},
          {kTransmittance, 1.0f, true, Grey(1.0 - r)},
          {kDiffuse, 1.0f, true, Grey(0.0)}});
}

// The Fresnel switch makes a 0.99 reflector a dielectric: R is the
// Fresnel reflectance, the base keeps the rest.
TEST_F(MaterialLaws, TheFresnelSwitchMakesAStrongReflectorADielectric) {
  Material(0.0f, 0.99f);
  Set("TextureKV_MaterialReflectivity_m_iFresnelHack", 1);
  const double f = Fresnel(1.0, 1.52);
  Expect({{kReflectivity, 1.0f, true, Grey(f)}, {kDiffuse, 1.0f, true, Grey((1.0 - f) * kInvPi)}});
}

// Glass: shadow rays keep 1 - F; from inside past the critical angle
// (41.8 degrees at IOR 1.5) nothing leaves by refraction.
TEST_F(MaterialLaws, TheDielectricTransmitsOneMinusFresnelAndNothingPastTheCriticalAngle) {
  Material(0.0f, 0.0f);
  const double critical = std::sqrt(1.0 - 1.0 / (1.5 * 1.5));  // cosine of the critical angle
  Expect({{kDielectric, 1.0f, true, Grey(0.96)},
          {kDielectric, 0.5f, true, Grey(1.0 - Fresnel(0.5, 1.5))},
          {kDielectric, 1.0f, false, Grey(0.96)},
          {kDielectric, 0.8f, false, Grey(1.0 - Fresnel(0.8, 1.5, true))},
          {kDielectric, float(critical) - 0.01f, false, Grey(0.0)},
          {kDielectric, 0.5f, false, Grey(0.0)}});
}

// A blend of glass (element 0) and an opaque surface (element 1) by the mix
// texture's red: mix 0, 1/2 and 1 give the glass's, the mean and the
// opaque transmittance; the curve remaps the mix by smoothstep(A, B, m).
TEST_F(MaterialLaws, TheSurfaceBlendMixesItsElementsByTheMixTexture) {
  const double glass = 0.96;
  for (float mixed : {0.0f, 0.5f, 1.0f}) {
    Material(0.0f, mixed);
    Expect({{kBlend, 1.0f, true, Grey((1.0 - mixed) * glass)}});
  }
  Material(0.0f, 0.25f);
  Set("SurfaceBlend_m_iMixCurveOn", 1);
  const double curve = 0.25 * 0.25 * (3.0 - 2.0 * 0.25);
  Expect({{kBlend, 1.0f, true, Grey((1.0 - curve) * glass)}});
  Set("SurfaceBlend_m_fMixCurveA", 0.5f);
  Expect({{kBlend, 1.0f, true, Grey(glass)}});
}

class TextureLaws : public LawsRun {
 protected:
  void SetUp() override {
    LawsRun::SetUp();
    ClassProgram code({{"TolvekTextureAlphaBlend.m_rTexture", "TextureConstantColor4"},
                       {"TolvekTextureConstantColorBlend_WithAlphaSupport.m_rTexture", "TextureConstantColor4"},
                       {"AbsorptionExponentialRGB.m_rColor", "TextureConstantColor"},
                       {"AbsorptionLinearRGB.m_rColor", "TextureConstantColor"},
                       {"TextureFresnel.m_rColor", "TextureWhite"},
                       {"TextureGradient.m_aTextures[0]", "TextureRed"},
                       {"TextureGradient.m_aTextures[1]", "TextureWhite"},
                       {"TextureGradient.m_aTextures[2]", "TextureBlack"},
                       {"TextureMix.m_aTextures[0]", "TextureRed"},
                       {"TextureMix.m_aTextures[1]", "TextureBlack"},
                       {"TextureMix.m_rTextureMask", "TextureConstantColor"}},
                      {});
    Use(code,
        {{"TolvekTextureAlphaBlend", "Color"},
         {"TolvekTextureConstantColorBlend_WithAlphaSupport", "Color"},
         {"AbsorptionExponentialRGB", "Transmittance"},
         {"AbsorptionLinearRGB", "Transmittance"},
         {"TextureFresnel", "Color"},
         {"TextureGradient", "ColorAt"},
         {"TextureMix", "Color"},
         {"UtilityShading", "SetHit"}},
        std::string(kCaseStart) + kTextureCases);
  }
};

// Straight-alpha "over": red at alpha 1/2 over opaque blue gives an opaque
// purple; with colour (0, 0, 0, 0) and amount 1 the texture is unchanged.
TEST_F(TextureLaws, ChannelBlendsFollowStraightAlphaOver) {
  SetVec4s("TextureConstantColor4_m_vColor", {1.0f, 0.0f, 0.0f, 0.5f});
  SetVec4s("TolvekTextureAlphaBlend_m_vColor", {0.0f, 0.0f, 1.0f, 1.0f});
  Expect({{kAlphaBlend, 0, true, {0.5, 0.0, 0.5}},
          {kAlphaBlendAlpha, 0, true, Grey(1.0)},
          {kColorBlend, 0, true, {1.0, 0.0, 0.0}},
          {kColorBlendAlpha, 0, true, Grey(0.5)}});
  // Amount 1/2 over transparent black: coverage 1/4, colour unchanged.
  Set("TolvekTextureAlphaBlend_m_fAmount", 0.5f);
  SetVec4s("TolvekTextureAlphaBlend_m_vColor", {0.0f, 0.0f, 0.0f, 0.0f});
  Expect({{kAlphaBlend, 0, true, {1.0, 0.0, 0.0}}, {kAlphaBlendAlpha, 0, true, Grey(0.25)}});
}

// Beer-Lambert transmits exactly the colour at s = 1 (distance 2 at scale
// 1/2) and its square root half way; the linear law falls to the colour at
// s = 1 along a straight line.
TEST_F(TextureLaws, AbsorbersFollowTheirLawsOverTheDistance) {
  Set("TextureConstantColor_m_vColor", std::array<float, 3>{0.5f, 0.25f, 1.0f});
  Set("AbsorptionExponentialRGB_m_fTScale", 0.5f);
  Set("AbsorptionLinearRGB_m_fTScale", 0.5f);
  Expect({{kExponential, 2.0f, true, {0.5, 0.25, 1.0}},
          {kExponential, 1.0f, true, {std::sqrt(0.5), 0.5, 1.0}},
          {kExponential, 0.0f, true, Grey(1.0)},
          {kExponential, 7.0f, true, {0.5, 0.25, 1.0}},
          {kLinear, 2.0f, true, {0.5, 0.25, 1.0}},
          {kLinear, 1.0f, true, {0.75, 0.625, 1.0}}});
  // A scale that is not finite is a step at the start.
  Set("AbsorptionExponentialRGB_m_fTScale", INFINITY);
  Expect({{kExponential, 0.5f, true, {0.5, 0.25, 1.0}}, {kExponential, -0.5f, true, Grey(1.0)}});
}

// Three stops along v: element 0 at the top, 1 in the middle, 2 at the
// bottom, linear between and constant beyond; the mix by the mask's red.
TEST_F(TextureLaws, TheGradientHasItsThreeStopsAndTheMixFollowsItsMask) {
  Set("TextureConstantColor_m_vColor", std::array<float, 3>{0.25f, 0.0f, 0.0f});
  Expect({{kGradient, 1.0f, true, {1.0, 0.0, 0.0}},
          {kGradient, 0.75f, true, {1.0, 0.5, 0.5}},
          {kGradient, 0.5f, true, Grey(1.0)},
          {kGradient, 0.25f, true, Grey(0.5)},
          {kGradient, 0.0f, true, Grey(0.0)},
          {kGradient, 1.5f, true, {1.0, 0.0, 0.0}},
          {kGradient, -0.5f, true, Grey(0.0)},
          {kMix, 0.0f, true, {0.75, 0.0, 0.0}}});
}

TEST_F(TextureLaws, TheFresnelTextureIsTheColourTimesTheReflectanceOfTheView) {
  Expect({{kFresnel, 0, true, Grey(Fresnel(1.0, 1.5))}});
}

// The diffuse models keep their colour, and the assembly its lobe weights,
// for the shading point they were read at: a read after the point moved
// (new mesh coordinates) must read the textures again. The colour (and the
// assembly's base level) is the gradient along v (red at 1, white at 1/2,
// black at 0); each case reads it at v = 1/4 first, then at q.x. The
// assembly's diffuse value at the normal, times pi, is the level times the
// Lambert colour: the gradient squared.
constexpr const char* kBrdfColourCases = R"(  UtilityShading_SetHit(vec3(0.0), vN, vN, vN, -vN, 1.0, true);
  UtilityShading_SetUVW(vec3(0.0, 0.25, 0.0));
  vec3 vFirst = BRDFLambert_Albedo(vN) + BRDFOrenNayar_Albedo(vN) + BRDFPaper_Albedo(vN) + SurfaceAssembly_EvalDiffuse(vN);
  if (n[i].y != 0) UtilityShading_SetUVW(vec3(0.0, q[i].x, 0.0));
  vec3 r = vFirst;
  if (k == 0) r = BRDFLambert_Albedo(vN);
  if (k == 1) r = BRDFLambert_Eval(vN, vN) * 3.14159265;
  if (k == 2) r = BRDFOrenNayar_Albedo(vN);
  if (k == 3) r = BRDFPaper_Albedo(vN);
  if (k == 4) r = SurfaceAssembly_EvalDiffuse(vN) * 3.14159265;
  accumulate(0, r);
}
)";

class BrdfColours : public LawsRun {
 protected:
  void SetUp() override {
    LawsRun::SetUp();
    ClassProgram code({{"BRDFLambert.m_rColor", "TextureGradient"},
                       {"BRDFOrenNayar.m_rColor", "TextureGradient"},
                       {"BRDFOrenNayar.m_rRoughness", "TextureBlack"},
                       {"BRDFPaper.m_rColor", "TextureGradient"},
                       {"TextureGradient.m_rCoordGen", "CoordGenUVW"},
                       {"TextureGradient.m_aTextures[0]", "TextureRed"},
                       {"TextureGradient.m_aTextures[1]", "TextureWhite"},
                       {"TextureGradient.m_aTextures[2]", "TextureBlack"},
                       {"SurfaceAssembly.m_rBRDFBase", "BRDFLambert"},
                       {"SurfaceAssembly.m_rBRDFHighlight", "BRDFNull"},
                       {"SurfaceAssembly.m_rBaseLevel", "TextureGradient"},
                       {"SurfaceAssembly.m_rHighlightLevel", "TextureWhite"},
                       {"SurfaceAssembly.m_rReflectColor", "TextureBlack"},
                       {"SurfaceAssembly.m_rRefractColor", "TextureBlack"}},
                      {});
    Use(code,
        {{"BRDFLambert", "Albedo"},
         {"BRDFLambert", "Eval"},
         {"BRDFOrenNayar", "Albedo"},
         {"BRDFPaper", "Albedo"},
         {"SurfaceAssembly", "EvalDiffuse"},
         {"UtilityShading", "SetHit"},
         {"UtilityShading", "SetUVW"}},
        std::string(kCaseStart) + kBrdfColourCases);
  }
};

TEST_F(BrdfColours, AColourIsReadAgainOnceTheShadingPointMoved) {
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    // Moved: the colour at the new coordinates; not moved: the first read's.
    Expect({{kind, 1.0f, true, {1.0, 0.0, 0.0}},
            {kind, 0.75f, true, {1.0, 0.5, 0.5}},
            {kind, 0.0f, true, Grey(0.0)},
            {kind, 1.0f, false, Grey(0.5)}});
  }
  // The assembly's lobe weights likewise (the level and the colour both
  // follow the point, so the value is the gradient squared).
  Expect({{4, 1.0f, true, {1.0, 0.0, 0.0}},
          {4, 0.75f, true, {1.0, 0.25, 0.25}},
          {4, 0.0f, true, Grey(0.0)},
          {4, 1.0f, false, Grey(0.25)}});
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

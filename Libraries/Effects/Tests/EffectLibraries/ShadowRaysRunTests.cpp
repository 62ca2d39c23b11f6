// Shadow classes run on the ray-tracing stand-in from the libraries' own
// code: a frame program per row of receivers calls a shadow's Trace towards
// a point light; its rays find the scene's accumulator primitive (the
// library's SurfaceAccumulator) unless an occluding half-plane between the
// light and the receivers stops them. Each receiver's pixel holds the share
// of its unit contribution that arrived.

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

// The ray attributes the effects manager declares.
constexpr const char* kAttributes =
    "rayattribute vec3 color;\nrayattribute int auxInfo;\nrayattribute int depthInfo;\nrayattribute int samplingState;\n"
    "rayattribute vec3 prefixPrimitiveAuxColor;\nrayattribute float prefixPrimitiveAuxFloat;\n"
    "rayattribute float dP;\nrayattribute float dPdT;\n";

// Receivers along x at z = 0 facing +z, each shaded by the body.
std::string Frame(const std::string& body) {
  return R"(
uniform vec4 q[64];
void setup() { qv_OutputRayCount = 64; }
void main() {
  StaticInit();
  vec3 vP = q[qv_PixelCoord.x].xyz;
  UtilityShading_SetHit(vP, vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vP, vec3(0.0, 0.0, -1.0), 1.0, true);
)" + body + "}\n";
}

// A shadow class's Trace towards a point light at (0, 0, 4).
std::string ShadowBody(const std::string& shadow) {
  return "  vec3 vToLight = vec3(0.0, 0.0, 4.0) - vP;\n  float fDistance = length(vToLight);\n  " + shadow +
         "_Trace(vToLight / fDistance, fDistance, vec3(1.0));\n";
}

// A dome lighting the receiver through its own shadow, each sample carrying
// an even share.
constexpr const char* kDomeBody = R"(
  int n = LightDome_GetSampleCount();
  for (int k = 0; k < n; ++k) {
    vec3 vToLight;
    float fDistance;
    vec3 vLight;
    vec2 vIllum;
    if (LightDome_Sample(vP, k, vToLight, fDistance, vLight, vIllum) != 0)
      LightDome_Shadow(vToLight, fDistance, vec3(1.0) / float(n));
  }
)";

// The occluder: stops a shadow ray, or passes it on with its throughput
// times pass when the ray allows transparent shadows.
constexpr const char* kOccluderRay = R"(
rayattribute vec3 color;
rayattribute int auxInfo;
uniform float pass;
void main() {
  if (pass > 0.0 && (auxInfo & 256) != 0) {
    color = color * pass;
    qvContinueRay();
  }
}
)";
constexpr const char* kOccluderVertex = "attribute vec3 a_Position;\nvoid main() { qv_Position = vec4(a_Position, 1.0); }\n";

constexpr int kReceivers = 31;
constexpr int kGrid = 4;  // the shadows' integrator samples: a kGrid x kGrid grid

class ShadowRays : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    // The accumulator primitive.
    ClassProgram accumulatorCode({}, {});
    _QVprogram* accumulator = LinkProgram(
        {{QV_RAY_SHADER, Text(accumulatorCode, {{"SurfaceAccumulator", "Shade"}}, "void main() { SurfaceAccumulator_Shade(); }\n",
                              "rayattribute vec3 color;\n")}});
    ASSERT_NE(accumulator, nullptr);
    qvGenPrimitives(1, &accumulator_);
    qvBindPrimitive(QV_PRIMITIVE, accumulator_);
    qvUseProgram(accumulator);
    // The occluder: the half-plane x < 0 at z = 2.
    occluderProgram_ = LinkProgram({{QV_RAY_SHADER, kOccluderRay}, {QV_VERTEX_SHADER, kOccluderVertex}});
    ASSERT_NE(occluderProgram_, nullptr);
    occluder_ = DrawTriangle(occluderProgram_, {0, -50, 2, 0, 50, 2, -50, 0, 2});
    ASSERT_NE(occluder_, 0u);
  }

  // The frame program calling the shadow class, its integrator bound to the
  // rectangle integrator with a grid of samples.
  void UseShadow(const std::string& shadow) {
    ClassProgram code({{shadow + ".m_rIntegrator", "IntegratorRect"}}, {{"IntegratorRect.m_aSamples", kGrid * kGrid}});
    Use(code, {{"UtilityShading", "SetHit"}, {shadow, "Trace"}}, Frame(ShadowBody(shadow)), kAttributes);
    if (HasUniform(shadow + "_m_hAccumulator")) qvUniformp(At(shadow + "_m_hAccumulator"), accumulator_);
    if (HasUniform("IntegratorRect_m_aSamples")) {
      std::vector<float> grid;
      for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) grid.insert(grid.end(), {-1.0f + (2.0f * i + 1.0f) / kGrid, -1.0f + (2.0f * j + 1.0f) / kGrid});
      SetVec2s("IntegratorRect_m_aSamples", grid);
      Set("UtilityIntegrators_m_iTotalBudget", kGrid * kGrid);
      Set("UtilityIntegrators_m_iSequenceLength", kGrid * kGrid);
      Set(shadow + "_m_iMaxSamplesPerShade", kGrid * kGrid);
    }
  }
  // The dome with its sharp shadow and one bright direction for all its
  // samples, sky rotation identity.
  void UseDome(const std::array<float, 3>& direction) {
    ClassProgram code({{"LightDome.m_rShadow", "ShadowSharp"}, {"LightDome.m_rIntegrator", "IntegratorDirColor"}},
                      {{"IntegratorDirColor.m_aSamplesA", 1}, {"IntegratorDirColor.m_aSamplesB", 1}});
    Use(code, {{"UtilityShading", "SetHit"}, {"LightDome", "GetSampleCount"}, {"LightDome", "Sample"}, {"LightDome", "Shadow"}},
        Frame(kDomeBody), kAttributes);
    qvUniformp(At("ShadowSharp_m_hAccumulator"), accumulator_);
    SetVec3s("IntegratorDirColor_m_aSamplesA", {direction[0], direction[1], direction[2]});
    SetVec3s("IntegratorDirColor_m_aSamplesB", {1.0f, 1.0f, 1.0f});
    Set("LightDome_m_iMaxSamplesPerShade", 4);
    SetMatrix3("LightDome_m_mSkyTM", {1, 0, 0, 0, 1, 0, 0, 0, 1});
  }
  bool HasUniform(const std::string& name) { return qvGetUniformLocation(program_, name.c_str()) >= 0; }
  // The transmittance the occluder gives transparent shadow rays (0: opaque).
  // Only an opaque one stays an occluder: one that passes shadow rays must
  // run its program for them.
  void OccluderPasses(float pass) {
    qvBindPrimitive(QV_PRIMITIVE, occluder_);
    qvUniform1f(qvGetUniformLocation(occluderProgram_, "pass"), pass);
    qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_OCCLUDER, pass > 0.0f ? 0 : 1);
    qvBindPrimitive(QV_PRIMITIVE, 0);
  }
  // The arrived share at each receiver x from -1.5 to 1.5 (times the scale).
  std::vector<float> Arrived(float scale = 1.0f) {
    std::vector<float> q;
    for (int i = 0; i < kReceivers; ++i) q.insert(q.end(), {scale * X(i), 0.0f, 0.0f, 0.0f});
    SetVec4s("q", q);
    std::vector<float> shares;
    for (const auto& pixel : Render(kReceivers)) shares.push_back(pixel[0]);
    return shares;
  }
  static float X(int i) { return -1.5f + 3.0f * i / (kReceivers - 1); }
  // Receivers neither in full light nor in full shadow.
  static int Penumbra(const std::vector<float>& shares) {
    int count = 0;
    for (float share : shares) count += share > 0.01f && share < 0.99f ? 1 : 0;
    return count;
  }

  QVprimitive accumulator_ = 0, occluder_ = 0;
  _QVprogram* occluderProgram_ = nullptr;
};

// Behind the occluder (x < 0) a sharp shadow of intensity i leaves 1 - i of
// the light; in the light everything arrives; the null shadow never occludes.
TEST_F(ShadowRays, TheUnshadowedShareArrivesAtOnceAndTheRestOnlyWhereUnoccluded) {
  struct Row {
    const char* shadow;
    float intensity;
    float inShadow;
  };
  for (const Row& row : {Row{"ShadowSharp", 1.0f, 0.0f}, Row{"ShadowSharp", 0.6f, 0.4f}, Row{"ShadowNull", 1.0f, 1.0f}}) {
    SCOPED_TRACE(::testing::Message() << row.shadow << " at intensity " << row.intensity);
    UseShadow(row.shadow);
    if (HasUniform(std::string(row.shadow) + "_m_fIntensity")) Set(std::string(row.shadow) + "_m_fIntensity", row.intensity);
    const std::vector<float> shares = Arrived();
    for (int i = 0; i < kReceivers; ++i)
      if (X(i) != 0.0f) {
        EXPECT_NEAR(shares[i], X(i) < 0.0f ? row.inShadow : 1.0f, 1e-5f) << "x " << X(i);
      }
  }
}

// A sharp shadow (plain or an array's element) of a ray with its own
// throughput, for a weight of three different channels: in the light the
// throughput times the weight arrives, behind the occluder the share of it
// that the intensity leaves, whatever the intensity.
TEST_F(ShadowRays, TheThroughputAndTheWeightArriveInEveryChannel) {
  const std::array<float, 3> throughput = {0.5f, 1.0f, 2.0f}, weight = {0.25f, 2.0f, 1.0f};
  for (const char* shadow : {"ShadowSharp", "ShadowSharpArray"}) {
    const std::string name = shadow;
    const bool array = name == "ShadowSharpArray";
    ClassProgram code({}, {{name + ".m_fBias", 1},
                           {name + ".m_iDoTransparency", 1},
                           {name + ".m_fIntensity", 1},
                           {name + ".m_bEmitDifferentials", 1}});
    Use(code, {{"UtilityShading", "SetHit"}, {"UtilityShading", "SetRay"}, {name, "Trace"}},
        Frame("  UtilityShading_SetRay(0, 0, vec3(0.5, 1.0, 2.0), 0);\n"
              "  vec3 vToLight = vec3(0.0, 0.0, 4.0) - vP;\n  float fDistance = length(vToLight);\n  " +
              name + "_Trace(" + (array ? "0, " : "") + "vToLight / fDistance, fDistance, vec3(0.25, 2.0, 1.0));\n"),
        kAttributes);
    if (HasFatalFailure()) return;
    qvUniformp(At(name + "_m_hAccumulator"), accumulator_);
    if (array) {
      SetFloats(name + "_m_fBias", {0.01f});
      qvUniform1i(At(name + "_m_iDoTransparency"), 0);
      qvUniform1i(At(name + "_m_bEmitDifferentials"), 0);
    }
    for (float intensity : {1.0f, 0.6f, 0.0f}) {
      SCOPED_TRACE(::testing::Message() << shadow << " at intensity " << intensity);
      if (array)
        SetFloats(name + "_m_fIntensity", {intensity});
      else
        Set(name + "_m_fIntensity", intensity);
      std::vector<float> q;
      for (int i = 0; i < kReceivers; ++i) q.insert(q.end(), {X(i), 0.0f, 0.0f, 0.0f});
      SetVec4s("q", q);
      const auto pixels = Render(kReceivers);
      for (int i = 0; i < kReceivers; ++i) {
        if (X(i) == 0.0f) continue;
        const float kept = X(i) < 0.0f ? 1.0f - intensity : 1.0f;
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(pixels[i][c], kept * throughput[c] * weight[c], 1e-5f) << "x " << X(i) << " channel " << c;
      }
    }
  }
}

// With transparent shadows a surface of transmittance 0.5 passes half of the
// occluded share; without them it stops it.
TEST_F(ShadowRays, TransparentShadowsPassTheOccludersTransmittance) {
  OccluderPasses(0.5f);
  for (int transparency : {1, 0}) {
    SCOPED_TRACE(transparency);
    UseShadow("ShadowSharp");
    Set("ShadowSharp_m_iDoTransparency", transparency);
    Set("ShadowSharp_m_fIntensity", 0.6f);
    const std::vector<float> shares = Arrived();
    EXPECT_NEAR(shares.front(), transparency != 0 ? 0.4f + 0.6f * 0.5f : 0.4f, 1e-5f);
    EXPECT_NEAR(shares.back(), 1.0f, 1e-5f);
  }
}

// The soft shadows split the contribution evenly over their rays: all of it
// arrives in the light, none in the umbra; the penumbra lies about the
// sharp edge (half at x = 0), rises monotonically and widens with the
// light's size (area) or the blur angle.
TEST_F(ShadowRays, SoftShadowsWidenThePenumbraWithTheLightsSize) {
  struct Row {
    const char* shadow;
    const char* size;
    std::vector<float> sizes;
  };
  for (const Row& row : {Row{"ShadowAreaPlanar", "m_fWidthHalf", {0.0f, 0.25f, 0.75f}},
                         Row{"ShadowBlurred", "m_fBlurPixels", {0.0f, 60.0f, 200.0f}}}) {
    UseShadow(row.shadow);
    int previous = -1;
    for (float size : row.sizes) {
      SCOPED_TRACE(::testing::Message() << row.shadow << " " << row.size << " " << size);
      Set(std::string(row.shadow) + "_" + row.size, size);
      if (std::string(row.size) == "m_fWidthHalf") Set(std::string(row.shadow) + "_m_fHeightHalf", size);
      const std::vector<float> shares = Arrived();
      EXPECT_NEAR(shares.front(), 0.0f, 1e-5f);
      EXPECT_NEAR(shares.back(), 1.0f, 1e-5f);
      if (size > 0.0f) {
        EXPECT_NEAR(shares[kReceivers / 2], 0.5f, 1e-5f);
      }
      for (int i = 1; i < kReceivers; ++i) EXPECT_LE(shares[i - 1], shares[i] + 1e-6f) << "x " << X(i);
      const int penumbra = Penumbra(shares);
      EXPECT_GT(penumbra, previous);
      previous = penumbra;
    }
  }
}

// The shadow rays of a shading point share their origin: each one asked
// for is, bit for bit, the origin made afresh from the context as it is
// now, so a kept one is made again when the point, the normal, the bias
// (zero of either sign) or the side of the light changed. Red counts the
// origins that differ from a fresh one, green the checks.
TEST_F(ShadowRays, ASharedOriginFollowsThePointTheNormalTheBiasAndTheSide) {
  ClassProgram code({}, {});
  Use(code,
      {{"UtilityShading", "SetHit"}, {"UtilityShading", "SetP"}, {"UtilityShading", "SetNg"},
       {"UtilityShading", "OffsetOrigin"}, {"UtilityShadows", "Origin"}},
      R"(
float wrong = 0.0;
float checks = 0.0;
void Check(vec3 vToLight, float fBias) {
  checks += 1.0;
  if (floatBitsToInt(UtilityShadows_Origin(vToLight, fBias)) != floatBitsToInt(UtilityShading_OffsetOrigin(vToLight, fBias)))
    wrong += 1.0;
}
void main() {
  StaticInit();
  vec3 vUp = vec3(0.0, 0.6, 0.8);
  vec3 vDown = vec3(0.0, 0.6, -0.8);
  UtilityShading_SetHit(vec3(0.5, 2.0, 3.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0), vec3(0.0, 0.0, -1.0), 1.0, true);
  Check(vUp, 0.01);
  Check(vUp, 0.01);
  Check(vUp, 0.5);
  Check(vDown, 0.5);
  Check(vDown, 0.0);
  Check(vDown, -0.0);
  UtilityShading_SetP(vec3(-1.0, 2.0, 3.0));
  Check(vDown, -0.0);
  UtilityShading_SetNg(vec3(0.0, 0.0, -1.0));
  Check(vDown, -0.0);
  UtilityShading_SetHit(vec3(4.0, 0.0, 0.02), vec3(1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0), vec3(0.0), vec3(-1.0, 0.0, 0.0), 1.0, true);
  Check(vDown, -0.0);
  accumulate(0, vec3(wrong, checks, 0.0));
}
)",
      kAttributes);
  const std::array<float, 3> pixel = Render(1)[0];
  EXPECT_EQ(pixel[0], 0.0f);
  EXPECT_EQ(pixel[1], 9.0f);
}

// One bright direction from +x above: the occluder's shadow falls away from
// it (beyond x = -2 on the receivers); turning the sky half a turn about z
// brings the light from -x and moves the shadow's edge to x = 2.
TEST_F(ShadowRays, ADomesShadowFallsAwayFromItsBrightDirectionAndTurnsWithTheSky) {
  const float s = 0.70710678f;
  UseDome({s, 0.0f, s});
  struct Turn {
    std::array<float, 9> rows;
    float edge;
  };
  for (const Turn& turn : {Turn{{1, 0, 0, 0, 1, 0, 0, 0, 1}, -2.0f}, Turn{{-1, 0, 0, 0, -1, 0, 0, 0, 1}, 2.0f}}) {
    SCOPED_TRACE(turn.edge);
    SetMatrix3("LightDome_m_mSkyTM", turn.rows);
    const std::vector<float> shares = Arrived(2.0f);
    for (int i = 0; i < kReceivers; ++i) {
      const float x = 2.0f * X(i);
      if (std::abs(x - turn.edge) > 0.05f) {
        EXPECT_NEAR(shares[i], x < turn.edge ? 0.0f : 1.0f, 1e-5f) << "x " << x;
      }
    }
  }
}

// The shadow matte under the check's own light manager: point lights of the
// uniforms, one sample each, their shadows sharp.
constexpr const char* kMatteLightsDeclared = R"(
int MatteLights_GetLightCount();
int MatteLights_GetSampleCount(int iLight);
int MatteLights_Sample(int iLight, int iSample, out vec3 vToLight, out float fDistance, out vec3 vLight, out vec2 vIllum);
void MatteLights_Shadow(int iLight, vec3 vToLight, float fDistance, vec3 vWeight);
)";
constexpr const char* kMatteLights = R"(
uniform int lightCount;
uniform vec3 lightPosition[2];
uniform vec3 lightIntensity[2];
uniform int receiveShadows;
int MatteLights_GetLightCount() { return lightCount; }
int MatteLights_GetSampleCount(int iLight) { return 1; }
int MatteLights_Sample(int iLight, int iSample, out vec3 vToLight, out float fDistance, out vec3 vLight, out vec2 vIllum) {
  vec3 d = lightPosition[iLight] - UtilityShading_P();
  fDistance = length(d);
  vToLight = d / fDistance;
  vLight = lightIntensity[iLight] / (fDistance * fDistance);
  vIllum = vec2(1.0);
  return 1;
}
void MatteLights_Shadow(int iLight, vec3 vToLight, float fDistance, vec3 vWeight) {
  ShadowSharp_Trace(vToLight, fDistance, vWeight);
}
)";

struct MatteLight {
  std::array<float, 3> position, intensity;
};

class ShadowMatte : public ShadowRays {
 protected:
  void UseMatte() {
    ClassProgram code({{"SurfaceTolvekShadowMatte.m_rLightManager", "MatteLights"},
                       {"SurfaceTolvekShadowMatte.m_rBackgroundTexture", "TextureConstantColor"},
                       {"SurfaceTolvekShadowMatte.m_rAccumColor", "AccumulatorColorStd"},
                       {"SurfaceTolvekShadowMatte.m_rReflectProbe", "RayProbeNull"},
                       {"SurfaceTolvekShadowMatte.m_rReflectColor", "TextureBlack"}},
                      {});
    Use(code,
        {{"UtilityShading", "SetHit"},
         {"UtilityShading", "SetReceiveShadows"},
         {"UtilityShading", "P"},
         {"ShadowSharp", "Trace"},
         {"SurfaceTolvekShadowMatte", "ShadeWeighted"}},
        kMatteLights +
            Frame("  UtilityShading_SetReceiveShadows(receiveShadows != 0);\n"
                  "  SurfaceTolvekShadowMatte_ShadeWeighted(vec3(1.0));\n"),
        std::string(kAttributes) + kMatteLightsDeclared);
    qvUniformp(At("ShadowSharp_m_hAccumulator"), accumulator_);
    Set("TextureConstantColor_m_vColor", kBackground);
    Set("receiveShadows", 1);
  }
  void Lights(const std::vector<MatteLight>& lights) {
    lights_ = lights;
    std::vector<float> positions(6, 0.0f), intensities(6, 0.0f);
    for (size_t i = 0; i < lights.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        positions[3 * i + c] = lights[i].position[c];
        intensities[3 * i + c] = lights[i].intensity[c];
      }
    Set("lightCount", static_cast<int>(lights.size()));
    SetVec3s("lightPosition", positions);
    SetVec3s("lightIntensity", intensities);
  }
  // The irradiance of light l at the receiver (x, 0, 0) facing +z.
  double Irradiance(size_t l, int c, double x) const {
    const double dx = lights_[l].position[0] - x, dy = lights_[l].position[1], dz = lights_[l].position[2];
    const double d2 = dx * dx + dy * dy + dz * dz;
    return lights_[l].intensity[c] * std::max(dz, 0.0) / (d2 * std::sqrt(d2));
  }
  std::vector<std::array<float, 3>> Matte() {
    std::vector<float> q;
    for (int i = 0; i < kReceivers; ++i) q.insert(q.end(), {X(i), 0.0f, 0.0f, 0.0f});
    SetVec4s("q", q);
    return Render(kReceivers);
  }
  void ExpectEverywhere(const std::array<float, 3>& expected) {
    const auto seen = Matte();
    for (int i = 0; i < kReceivers; ++i)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[i][c], expected[c], 1e-5f) << "x " << X(i) << " channel " << c;
  }

  static constexpr std::array<float, 3> kBackground = {0.2f, 0.5f, 0.9f};
  std::vector<MatteLight> lights_;
};

// Unshadowed ground shows the background exactly; under the occluder
// (x < 0, hidden from the light above x = 0) it is darker by the blocked
// share of the irradiance: all of it with one light, light A's share of
// each channel with a second, unblocked light B far to the right (B has no
// blue, so the shadow has none).
TEST_F(ShadowMatte, ShowsTheBackgroundTimesTheUnblockedShareOfTheLight) {
  UseMatte();
  Lights({{{0.0f, 0.0f, 4.0f}, {10.0f, 10.0f, 10.0f}}});
  auto seen = Matte();
  for (int i = 0; i < kReceivers; ++i) {
    if (X(i) == 0.0f) continue;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[i][c], X(i) < 0.0f ? 0.0f : kBackground[c], 1e-5f) << "x " << X(i);
  }

  Lights({{{0.0f, 0.0f, 4.0f}, {10.0f, 10.0f, 10.0f}}, {{40.0f, 0.0f, 4.0f}, {3000.0f, 1000.0f, 0.0f}}});
  seen = Matte();
  for (int i = 0; i < kReceivers; ++i) {
    if (X(i) == 0.0f) continue;
    for (int c = 0; c < 3; ++c) {
      const double a = Irradiance(0, c, X(i)), b = Irradiance(1, c, X(i));
      const double expected = X(i) < 0.0f ? kBackground[c] * b / (a + b) : kBackground[c];
      EXPECT_NEAR(seen[i][c], expected, 1e-5 * std::max(1.0, expected)) << "x " << X(i) << " channel " << c;
    }
  }
}

// Without occluders (the occluder passing every shadow ray), without
// lights, or on a material that does not receive shadows the matte cannot
// be told from the background.
TEST_F(ShadowMatte, IsInvisibleWithoutOccludersLightsOrShadows) {
  UseMatte();
  Lights({{{0.0f, 0.0f, 4.0f}, {10.0f, 10.0f, 10.0f}}, {{40.0f, 0.0f, 4.0f}, {3000.0f, 1000.0f, 0.0f}}});
  OccluderPasses(1.0f);
  ExpectEverywhere(kBackground);
  OccluderPasses(0.0f);
  Set("receiveShadows", 0);
  ExpectEverywhere(kBackground);
  Set("receiveShadows", 1);
  Lights({});
  ExpectEverywhere(kBackground);
  // A light below the ground lights nothing, so the background shows too.
  Lights({{{0.0f, 0.0f, -4.0f}, {10.0f, 10.0f, 10.0f}}});
  ExpectEverywhere(kBackground);
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

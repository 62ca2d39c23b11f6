// Reflection and refraction probes run on the ray-tracing stand-in from the
// libraries' own code: camera rays from a frame program hit a plane at
// z = 0 whose ray program calls a probe's Trace; the probe's rays inherit
// the camera rays' miss target, a sky whose program adds each arriving
// ray's direction times its throughput. Each pixel is one camera ray.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// The ray attributes and globals the effects manager declares.
constexpr const char* kDeclarations =
    "rayattribute vec3 color;\nrayattribute int auxInfo;\nrayattribute int depthInfo;\n"
    "rayattribute int samplingState;\nrayattribute vec3 prefixPrimitiveAuxColor;\n"
    "rayattribute float prefixPrimitiveAuxFloat;\nrayattribute float dP;\nrayattribute float dPdT;\n"
    "float g_rayMinContrib;\nivec4 g_rayDepthMax;\nint g_rayDepthMaxTotal;\n";

// Camera ray i along q[i].xyz through the point (q[i].w, 0, 0) of the plane.
constexpr const char* kCamera = R"(
uniform vec4 q[32];
uniform primitive sky;
void setup() { qv_OutputRayCount = 1; }
void main() {
  vec4 c = q[qv_PixelCoord.x];
  vec3 d = normalize(c.xyz);
  color = vec3(1.0);
  auxInfo = 32;
  depthInfo = 0;
  samplingState = 0;
  prefixPrimitiveAuxColor = vec3(0.0);
  prefixPrimitiveAuxFloat = 0.0;
  qvBeginSample(vec2(qv_PixelCoord) + vec2(0.5));
  qvEmitRay(5, vec3(c.w, 0.0, 0.0) - 2.0 * d, d, 0.0, 100.0, sky);
}
)";

// The plane's shade: the context from the hit with the normal towards the
// viewer, the depth limits, then the probe.
constexpr const char* kPlane = R"(
void setup() {
  qv_OutputRayCount[0] = 64;
  qv_OutputRayCount[1] = 64;
}
void main() {
  StaticInit();
  g_rayMinContrib = 0.0;
  g_rayDepthMax = ivec4(4);
  g_rayDepthMaxTotal = 8;
  vec3 vN = dot(qv_GeometricNormal, qv_RayDirection) < 0.0 ? qv_GeometricNormal : -qv_GeometricNormal;
  UtilityShading_SetHit(qv_HitPosition, vN, vN, qv_RayOrigin, qv_RayDirection, qv_HitDistance, qv_FrontFacing);
  UtilityShading_SetRay(qv_RayClass, depthInfo, color, samplingState);
  PROBE_Trace(vec3(1.0));
}
)";

constexpr const char* kPlaneVertex = "attribute vec3 a_Position;\nvoid main() { qv_Position = vec4(a_Position, 1.0); }\n";
constexpr const char* kSky = "rayattribute vec3 color;\nvoid main() { accumulate(0, color * qv_RayDirection); }\n";

constexpr int kGlossySamples = 16;

using Direction = std::array<double, 3>;

// A camera direction at the angle (radians) from the plane's normal, coming
// from above (down) or from below.
Direction Incoming(double angle, bool fromAbove) {
  return {std::sin(angle), 0.0, fromAbove ? -std::cos(angle) : std::cos(angle)};
}

class ProbeRays : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    _QVprogram* sky = LinkProgram({{QV_RAY_SHADER, kSky}});
    ASSERT_NE(sky, nullptr);
    qvGenPrimitives(1, &sky_);
    qvBindPrimitive(QV_PRIMITIVE, sky_);
    qvUseProgram(sky);
  }

  // The plane running the probe class, its inputs bound by the bindings.
  void UseProbe(const std::string& probe, const std::map<std::string, std::string>& bindings,
                const std::map<std::string, int>& arrays = {}) {
    ClassProgram code(bindings, arrays);
    std::string entry = kPlane;
    entry.replace(entry.find("PROBE"), 5, probe);
    const std::string text =
        Text(code, {{"UtilityShading", "SetHit"}, {"UtilityShading", "SetRay"}, {probe, "Trace"}}, entry, kDeclarations);
    ASSERT_FALSE(text.empty());
    plane_ = LinkProgram({{QV_RAY_SHADER, text}, {QV_VERTEX_SHADER, kPlaneVertex}});
    ASSERT_NE(plane_, nullptr);
    plane_id_ = DrawTriangle(plane_, {-50, -50, 0, 50, -50, 0, 0, 50, 0});
    ASSERT_NE(plane_id_, 0u);
    ClassProgram camera({}, {});
    Use(camera, {}, kCamera, kDeclarations);
    if (HasFatalFailure()) return;
    qvUniformp(At("sky"), sky_);
  }

  // The summed directions (times throughput) that reached the sky for each
  // camera ray.
  std::vector<Direction> Shoot(const std::vector<Direction>& directions) {
    std::vector<float> q;
    for (const Direction& d : directions) q.insert(q.end(), {float(d[0]), float(d[1]), float(d[2]), 0.0f});
    qvBindPrimitive(QV_PRIMITIVE, 0);
    SetVec4s("q", q);
    std::vector<Direction> arrived;
    for (const auto& pixel : Render(static_cast<int>(directions.size()))) arrived.push_back({pixel[0], pixel[1], pixel[2]});
    return arrived;
  }

  QVprimitive sky_ = 0, plane_id_ = 0;
  _QVprogram* plane_ = nullptr;
};

void ExpectDirection(const Direction& arrived, const Direction& expected, double tolerance, const std::string& what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(arrived[c], expected[c], tolerance) << what << " component " << c;
}

// The mirror probe sends each camera ray on exactly mirrored about the
// plane, with the filter colour's weight.
TEST_F(ProbeRays, TheMirrorProbeReflectsExactly) {
  UseProbe("RayProbeSpecularReflect",
           {{"RayProbeSpecularReflect.m_rFilterColor", "TextureWhite"}, {"RayProbeSpecularReflect.m_rFocusTexture", "TextureWhite"}});
  if (HasFatalFailure()) return;
  std::vector<Direction> in;
  for (double angle : {0.0, 0.3, 0.7, 1.2, 1.5}) in.push_back(Incoming(angle, true));
  const auto arrived = Shoot(in);
  ASSERT_EQ(arrived.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i)
    ExpectDirection(arrived[i], {in[i][0], in[i][1], -in[i][2]}, 1e-5, "ray " + std::to_string(i));
}

// Snell's law entering (IOR 1.5), leaving below the critical angle, and
// total internal reflection past it (the mirror ray).
TEST_F(ProbeRays, TheRefractionProbeFollowsSnellAndReflectsPastTheCriticalAngle) {
  UseProbe("RayProbeSpecularRefract", {{"RayProbeSpecularRefract.m_rFilterColor", "TextureWhite"},
                                       {"RayProbeSpecularRefract.m_rFocusTexture", "TextureWhite"}});
  if (HasFatalFailure()) return;
  const double ior = 1.5;
  std::vector<Direction> in, expected;
  for (double angle : {0.0, 0.5, 1.2}) {
    // From above: the plane's front side faces up.
    in.push_back(Incoming(angle, true));
    const double s = std::sin(angle) / ior;
    expected.push_back({s, 0.0, -std::sqrt(1.0 - s * s)});
  }
  for (double angle : {0.3, 0.6}) {
    in.push_back(Incoming(angle, false));
    const double s = std::sin(angle) * ior;
    expected.push_back({s, 0.0, std::sqrt(1.0 - s * s)});
  }
  for (double angle : {0.8, 1.3}) {  // past asin(1 / 1.5) = 0.73
    in.push_back(Incoming(angle, false));
    expected.push_back({std::sin(angle), 0.0, -std::cos(angle)});
  }
  const auto arrived = Shoot(in);
  ASSERT_EQ(arrived.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) ExpectDirection(arrived[i], expected[i], 1e-5, "ray " + std::to_string(i));
}

// The glossy probe's rays spread about the mirror direction, more as the
// focus falls: the mean direction's cosine to the mirror falls with it,
// and focus 1 is a mirror.
TEST_F(ProbeRays, GlossyReflectionsWidenAsTheFocusFalls) {
  UseProbe("RayProbeGlossyReflect",
           {{"RayProbeGlossyReflect.m_rFilterColor", "TextureWhite"},
            {"RayProbeGlossyReflect.m_rFocusTexture", "TextureConstantColor"},
            {"RayProbeGlossyReflect.m_rGlossyIntegrator", "IntegratorVariableAngle"},
            {"RayProbeGlossyReflect.m_rFocusRemap", "RemapFloatNull"}},
           {{"IntegratorVariableAngle.m_aSamples", kGlossySamples}});
  if (HasFatalFailure()) return;
  // Cosine-lobe samples of a 4 x 4 grid.
  std::vector<float> samples;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double u = (i + 0.5) / 4.0, v = (j + 0.5) / 4.0;
      const double r = std::sqrt(u), phi = 2.0 * M_PI * v;
      samples.insert(samples.end(), {float(r * std::cos(phi)), float(r * std::sin(phi)), float(std::sqrt(1.0 - u))});
    }
  // The integrator's samples and budget are uniforms of the plane's program,
  // set on the plane's primitive.
  auto planeUniform = [&](const char* name) { return qvGetUniformLocation(plane_, name); };
  ASSERT_GE(planeUniform("IntegratorVariableAngle_m_aSamples"), 0);
  qvBindPrimitive(QV_PRIMITIVE, plane_id_);
  qvUniform3fv(planeUniform("IntegratorVariableAngle_m_aSamples"), kGlossySamples, samples.data());
  qvUniform1i(planeUniform("UtilityIntegrators_m_iTotalBudget"), kGlossySamples);
  qvUniform1i(planeUniform("UtilityIntegrators_m_iSequenceLength"), kGlossySamples);
  qvUniform1i(planeUniform("RayProbeGlossyReflect_m_iMaxSamplesPerShade"), kGlossySamples);
  const Direction in = Incoming(0.4, true);
  const Direction mirror = {in[0], in[1], -in[2]};
  std::vector<double> cosines;
  for (float focus : {1.0f, 0.6f, 0.4f, 0.2f}) {
    qvBindPrimitive(QV_PRIMITIVE, plane_id_);
    const float grey[3] = {focus, focus, focus};
    qvUniform3fv(planeUniform("TextureConstantColor_m_vColor"), 1, grey);
    const Direction sum = Shoot({in})[0];
    cosines.push_back(sum[0] * mirror[0] + sum[1] * mirror[1] + sum[2] * mirror[2]);
  }
  EXPECT_NEAR(cosines[0], 1.0, 1e-3);
  for (size_t i = 1; i < cosines.size(); ++i) EXPECT_LT(cosines[i], cosines[i - 1] - 1e-4) << "focus step " << i;
  EXPECT_GT(cosines.back(), 0.5);
}

// What a decaying reflection ray carries where it arrives: the fade factor
// and the first two components of the fade colour.
constexpr const char* kFadeSeen =
    "rayattribute vec3 prefixPrimitiveAuxColor;\nrayattribute float prefixPrimitiveAuxFloat;\n"
    "void main() { accumulate(0, vec3(prefixPrimitiveAuxFloat, prefixPrimitiveAuxColor.xy)); }\n";

// Decaying mirror rays name the decay prefix: a wall at x = 1 shows the fade
// factor t / m_fMaxDistance at the distance t the ray travelled to it; a
// ray that would travel farther ends at the maximum distance, misses and
// arrives fully faded, to the decay colour or, with the flag, to the decay
// texture. Without a prefix primitive nothing fades.
TEST_F(ProbeRays, DecayingReflectionsFadeWithDistanceToTheDecayColourOrTexture) {
  UseProbe("RayProbeSpecularReflect",
           {{"RayProbeSpecularReflect.m_rFilterColor", "TextureWhite"}, {"RayProbeSpecularReflect.m_rFocusTexture", "TextureWhite"}});
  if (HasFatalFailure()) return;
  // The decay prefix.
  ClassProgram decayCode({{"PrefixSurfaceLinearDecay.m_rDecayTexture", "TextureConstantColor4"}}, {});
  _QVprogram* decay = LinkProgram(
      {{QV_PREFIX_RAY_SHADER, Text(decayCode, {{"PrefixSurfaceLinearDecay", "Shade"}},
                                   "void main() {\n  StaticInit();\n  PrefixSurfaceLinearDecay_Shade();\n}\n", kDeclarations)}});
  ASSERT_NE(decay, nullptr);
  QVprimitive prefix = 0;
  qvGenPrimitives(1, &prefix);
  qvBindPrimitive(QV_PRIMITIVE, prefix);
  qvUseProgram(decay);
  qvUniform1f(qvGetUniformLocation(decay, "PrefixSurfaceLinearDecay_m_fMaxDistance"), 4.0f);
  const float color[3] = {0.25f, 0.5f, 0.75f};
  qvUniform3fv(qvGetUniformLocation(decay, "PrefixSurfaceLinearDecay_m_vDecayColor"), 1, color);
  const float texture[4] = {0.9f, 0.8f, 0.7f, 1.0f};
  qvUniform4fv(qvGetUniformLocation(decay, "TextureConstantColor4_m_vColor"), 1, texture);
  // The wall and the sky beyond it both show what arrives.
  _QVprogram* seen = LinkProgram({{QV_RAY_SHADER, kFadeSeen}, {QV_VERTEX_SHADER, kPlaneVertex}});
  ASSERT_NE(seen, nullptr);
  ASSERT_NE(DrawTriangle(seen, {1, -50, -1, 1, 50, -1, 1, 0, 100}), 0u);
  _QVprogram* beyond = LinkProgram({{QV_RAY_SHADER, kFadeSeen}});
  ASSERT_NE(beyond, nullptr);
  QVprimitive sky = 0;
  qvGenPrimitives(1, &sky);
  qvBindPrimitive(QV_PRIMITIVE, sky);
  qvUseProgram(beyond);
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvUniformp(At("sky"), sky);
  // The probe decays to 4 through the prefix.
  qvBindPrimitive(QV_PRIMITIVE, plane_id_);
  qvUniform1i(qvGetUniformLocation(plane_, "RayProbeSpecularReflect_m_bDoDecay"), 1);
  qvUniform1f(qvGetUniformLocation(plane_, "RayProbeSpecularReflect_m_fMaxDistance"), 4.0f);
  qvUniformp(qvGetUniformLocation(plane_, "RayProbeSpecularReflect_m_hDecayPrefixPrim"), prefix);

  const std::vector<double> angles = {1.2, 0.6, 0.3, 0.2};
  std::vector<Direction> in;
  for (double angle : angles) in.push_back(Incoming(angle, true));
  auto faded = Shoot(in);
  ASSERT_EQ(faded.size(), angles.size());
  for (size_t i = 0; i < angles.size(); ++i) {
    const double factor = std::min(1.0 / std::sin(angles[i]) / 4.0, 1.0);
    ExpectDirection(faded[i], {factor, 0.25, 0.5}, 1e-5, "ray " + std::to_string(i));
  }
  ASSERT_GT(1.0 / std::sin(angles.back()), 4.0);  // the last ray misses: fully faded

  qvBindPrimitive(QV_PRIMITIVE, prefix);
  qvUniform1i(qvGetUniformLocation(decay, "PrefixSurfaceLinearDecay_m_iDecayToTexture"), 1);
  faded = Shoot(in);
  ExpectDirection(faded.front(), {1.0 / std::sin(angles.front()) / 4.0, 0.9, 0.8}, 1e-5, "to the texture");
  ExpectDirection(faded.back(), {1.0, 0.9, 0.8}, 1e-5, "to the texture, missed");

  qvBindPrimitive(QV_PRIMITIVE, plane_id_);
  qvUniformp(qvGetUniformLocation(plane_, "RayProbeSpecularReflect_m_hDecayPrefixPrim"), 0);
  faded = Shoot(in);
  for (size_t i = 0; i < angles.size(); ++i) ExpectDirection(faded[i], {0.0, 0.0, 0.0}, 1e-6, "without a prefix");
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

// Prefix programs over rays (a linear distance decay in front of a wall, the
// end of a ray, shadow rays blocked or not) and the ray cones that programs
// read, through the public API.
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

// Camera rays over [-1, 1]^2 from z = 5 down to the wall at z = 0: normal
// rays with the decay prefix (mode 0), shadow rays towards the target with
// it (mode 1), rays with a cone of the given spread (mode 2), or normal
// rays with the decay prefix in even columns and none in odd ones (mode 3:
// a batch of deliveries to one primitive that alternate between running a
// prefix and not).
const char* kConeCamera = R"(
uniform int mode;
uniform primitive env;
uniform primitive decay;
uniform primitive target;
uniform float spread;
void main() {
  vec2 p = (vec2(qv_PixelCoord) + 0.5) / 4.0 - 1.0;
  vec3 o = vec3(p, 5.0);
  vec3 d = vec3(0.0, 0.0, -1.0);
  if (mode == 0) qvEmitRay(0, o, d, 0.0, 20.0, env, decay);
  else if (mode == 1) qvEmitShadowRay(3, o, d, 0.0, 10.0, target, decay);
  else if (mode == 3) {
    if (qv_PixelCoord.x % 2 == 0) qvEmitRay(0, o, d, 0.0, 20.0, env, decay);
    else qvEmitRay(0, o, d, 0.0, 20.0, env);
  } else {
    qvSetRayCone(0.0, spread);
    qvEmitRay(0, o, d, 0.0, 20.0, env);
  }
}
)";

const char* kAttributes = "rayattribute vec3 prefixPrimitiveAuxColor;\nrayattribute float prefixPrimitiveAuxFloat;\n";

// The decay prefix: fade factor t / max for a hit (0.25 for a miss) and
// the fade colour; it marks that it ran (blue 0.25, or 0.5 for a shadow ray).
const char* kDecay = R"(
uniform float m_fMaxDistance;
uniform vec3 m_vDecayColor;
uniform int endRay;
void main() {
  prefixPrimitiveAuxFloat = qv_HitFound ? clamp(qv_HitDistance / m_fMaxDistance, 0.0, 1.0) : 0.25;
  prefixPrimitiveAuxColor = m_vDecayColor;
  accumulate(0, vec3(0.0, 0.0, qv_RayIsShadow ? 0.5 : 0.25));
  if (endRay != 0) qvEndRay();
}
)";

// The wall is red and the environment green, both blended towards the fade
// colour; with cones (mode 2) the wall reports its cone and sends a child
// up into the environment, which reports the child's width plus 100 x spread.
const char* kWall = R"(
uniform int mode;
void main() {
  if (mode == 2) {
    accumulate(0, vec3(qv_RayConeWidth, qv_RayConeSpread, 0.0));
    qvEmitRay(0, qv_HitPosition + vec3(0.0, 0.0, 0.01), vec3(0.0, 0.0, 1.0), 0.0, 20.0);
    return;
  }
  accumulate(0, mix(vec3(1.0, 0.0, 0.0), prefixPrimitiveAuxColor, prefixPrimitiveAuxFloat));
}
)";

const char* kConeEnvironment = R"(
uniform int mode;
void main() {
  if (mode == 2) {
    accumulate(0, vec3(0.0, 0.0, qv_RayConeWidth + 100.0 * qv_RayConeSpread));
    return;
  }
  accumulate(0, mix(vec3(0.0, 1.0, 0.0), prefixPrimitiveAuxColor, prefixPrimitiveAuxFloat));
}
)";

const char* kTarget = "void main() { accumulate(0, vec3(1.0, 0.0, 0.0)); }\n";

class PrefixConeRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Build();
  }

  // The scene on the current context: the wall covers the pixels with x + y <= 6.
  void Build() {
    AttachMemory(8, 8);
    qvViewport(0, 0, 8, 8);
    env_ = Primitive(QV_RAY_SHADER, kConeEnvironment);
    decay_ = Primitive(QV_PREFIX_RAY_SHADER, kDecay);
    target_ = Primitive(QV_RAY_SHADER, kTarget);
    wall_ = Primitive(QV_RAY_SHADER, kWall);
    const float corners[9] = {-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0};
    _QVbuffer* buffer = nullptr;
    qvGenBuffers(1, &buffer);
    qvBindBuffer(QV_ARRAY_BUFFER, buffer);
    qvBufferData(QV_ARRAY_BUFFER, sizeof corners, corners, QV_STATIC_DRAW);
    qvVertexAttribBuffer(0, 3, QV_FLOAT, 0, 12, 0);
    qvDrawVertexAttribIndices(QV_TRIANGLES, 3);
    frame_ = UseFrameProgram(kConeCamera);
    qvUniformp(Location(frame_, "env"), env_);
    qvUniformp(Location(frame_, "decay"), decay_);
    qvUniformp(Location(frame_, "target"), target_);
    Set(decay_, "m_fMaxDistance", 10.0f);
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    qvBindPrimitive(QV_PRIMITIVE, decay_);
    qvUniform3fv(Location(programs_[decay_], "m_vDecayColor"), 1, blue);
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }

  QVprimitive Primitive(QVenum kind, const std::string& text) {
    _QVprogram* program = Link({Compile(kind, std::string(kAttributes) + text)});
    const QVprimitive primitive = NewBoundPrimitive();
    qvUseProgram(program);
    programs_[primitive] = program;
    return primitive;
  }
  static QVint Location(_QVprogram* program, const char* name) { return qvGetUniformLocation(program, name); }

  void Set(QVprimitive primitive, const char* name, float value) {
    qvBindPrimitive(QV_PRIMITIVE, primitive);
    qvUniform1f(Location(programs_[primitive], name), value);
  }
  void SetInt(QVprimitive primitive, const char* name, int value) {
    qvBindPrimitive(QV_PRIMITIVE, primitive);
    qvUniform1i(Location(primitive == 0 ? frame_ : programs_[primitive], name), value);
  }

  // Renders in the mode and checks every pixel against covered and uncovered colours.
  void Expect(int mode, const std::array<float, 3>& covered, const std::array<float, 3>& uncovered) {
    ExpectByColumn(mode, {covered, uncovered}, {covered, uncovered});
  }
  // The same with the colours (covered, uncovered) of even and odd columns apart.
  using Colours = std::array<std::array<float, 3>, 2>;
  void ExpectByColumn(int mode, const Colours& even, const Colours& odd) {
    for (QVprimitive primitive : {QVprimitive{0}, env_, wall_}) SetInt(primitive, "mode", mode);
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
        const float* p = &memory_[(static_cast<size_t>(y) * 8 + x) * 4];
        const std::array<float, 3>& e = (x % 2 == 0 ? even : odd)[x + y <= 6 ? 0 : 1];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], e[static_cast<size_t>(c)], 1e-5f) << "channel " << c;
        EXPECT_FLOAT_EQ(p[3], 1.0f);
      }
  }

  std::map<QVprimitive, _QVprogram*> programs_;
  _QVprogram* frame_ = nullptr;
  QVprimitive env_ = 0, decay_ = 0, target_ = 0, wall_ = 0;
};

TEST_F(PrefixConeRenderTest, ALinearDecayPrefixBlendsTheWallAndTheEnvironmentBehindIt) {
  // The wall is 5 away: half way to the fade colour; a miss fades by 0.25.
  Expect(0, {0.5f, 0.0f, 0.75f}, {0.0f, 0.75f, 0.5f});
}

TEST_F(PrefixConeRenderTest, RaysWithAndWithoutAPrefixToOnePrimitiveEachRunTheirOwnPrograms) {
  // Even columns as with the prefix above; odd ones unblended, the prefix
  // never run.
  ExpectByColumn(3, {{{0.5f, 0.0f, 0.75f}, {0.0f, 0.75f, 0.5f}}}, {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}});
  SetInt(decay_, "endRay", 1);
  ExpectByColumn(3, {{{0.0f, 0.0f, 0.25f}, {0.0f, 0.0f, 0.25f}}}, {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}});
}

TEST_F(PrefixConeRenderTest, EndingTheRayInThePrefixKeepsTheHitAndMissProgramsFromRunning) {
  SetInt(decay_, "endRay", 1);
  Expect(0, {0.0f, 0.0f, 0.25f}, {0.0f, 0.0f, 0.25f});
}

TEST_F(PrefixConeRenderTest, APrefixRunsOnUnblockedShadowRaysOnly) {
  Expect(1, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.5f});
}

TEST_F(PrefixConeRenderTest, ACameraConeWidensWithDistanceAndChildrenInheritIt) {
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvUniform1f(Location(frame_, "spread"), 0.01f);
  // At the wall (t = 5): width 0.05; its child starts with that width and
  // the spread; rays that miss report width 0 and the spread.
  Expect(2, {0.05f, 0.01f, 1.05f}, {0.0f, 0.0f, 1.0f});
}

TEST_F(PrefixConeRenderTest, AContextWithoutDifferentialsTracksNoCones) {
  qvGetError();
  QuarvelDestroyContext(context_);
  const QVint64 attributes[3] = {QV_CONTEXT_NO_DIFFERENTIALS, 1, 0};
  context_ = QuarvelCreateContext(attributes, &DiagnosticLog::Record, &diagnostics_);
  ASSERT_NE(context_, nullptr);
  ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
  programs_.clear();
  Build();
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvUniform1f(Location(frame_, "spread"), 0.01f);
  Expect(2, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
}

}  // namespace

// Frames that trace: camera rays from the frame program, surfaces drawn from
// buffers with their vertex programs, the environment as miss target,
// shadow rays, payloads and budgets, through the public API.
#include "RenderFixture.h"

#include "trace/Random.h"

#include <quarvel/quarvel_streams.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

// An orthographic camera over [-1, 1]^2 looking down -z from z = 5, one ray
// per pixel of an 8 x 8 film, with the environment as miss target.
const char* kCamera =
    "uniform primitive m_hEnvironment;\n"
    "rayattribute float tag;\n"
    "void main() {\n"
    "  vec2 p = (vec2(qv_PixelCoord) + 0.5) / 4.0 - 1.0;\n"
    "  tag = 1.0;\n"
    "  qvEmitRay(0, vec3(p, 5.0), vec3(0.0, 0.0, -1.0), 0.0, qv_Infinity, m_hEnvironment);\n"
    "  tag = 2.0;\n"
    "}\n";

// The same camera from z = 0.5, below the surfaces that shadow and
// transmission rays meet above the drawn one at z = 0.
const char* kCameraFromAbove =
    "uniform primitive m_hEnvironment;\n"
    "void main() {\n"
    "  vec2 p = (vec2(qv_PixelCoord) + 0.5) / 4.0 - 1.0;\n"
    "  qvEmitRay(0, vec3(p, 0.5), vec3(0.0, 0.0, -1.0), 0.0, qv_Infinity, m_hEnvironment);\n"
    "}\n";

const char* kVertex =
    "attribute vec3 a_Position;\nattribute vec3 a_Color;\nvarying vec3 Color;\n"
    "transformed varying vec3 Normal;\n"
    "void main() { qv_Position = vec4(a_Position, 1.0); Color = a_Color; Normal = vec3(1.0, 0.0, 0.0); }\n";

class TraceRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    AttachMemory(8, 8);
    qvViewport(0, 0, 8, 8);
  }

  // A primitive with the program of the ray shader text (and the vertex shader, when given).
  QVprimitive Surface(const std::string& ray, const std::string& vertex = "") {
    std::vector<_QVshader*> shaders{Compile(QV_RAY_SHADER, ray)};
    if (!vertex.empty()) shaders.push_back(Compile(QV_VERTEX_SHADER, vertex));
    _QVprogram* program = Link(shaders);
    const QVprimitive primitive = NewBoundPrimitive();
    qvUseProgram(program);
    programs_.push_back(program);
    return primitive;
  }

  // Draws a triangle of (x, y, z) corners into the bound primitive, with colours when the program has them.
  void DrawTriangle(const std::vector<float>& corners, const std::vector<float>& colours = {1, 0, 0, 0, 1, 0, 0, 0, 1}) {
    _QVprogram* program = programs_.back();
    Attribute(program, "a_Position", corners, 0);
    Attribute(program, "a_Color", colours, -1);
    qvDrawVertexAttribIndices(QV_TRIANGLES, static_cast<QVsizei>(corners.size() / 3));
  }

  void Attribute(_QVprogram* program, const char* name, const std::vector<float>& values, QVint fallback) {
    QVint location = qvGetAttribLocation(program, name);
    if (location < 0) location = fallback;
    if (location < 0) return;
    _QVbuffer* buffer = nullptr;
    qvGenBuffers(1, &buffer);
    qvBindBuffer(QV_ARRAY_BUFFER, buffer);
    qvBufferData(QV_ARRAY_BUFFER, static_cast<QVsizeiptr>(values.size() * 4), values.data(), QV_STATIC_DRAW);
    qvVertexAttribBuffer(location, 3, QV_FLOAT, 0, 12, 0);
  }

  void UseCamera(QVprimitive environment, const char* text = kCamera) {
    _QVprogram* frame = UseFrameProgram(text);
    qvUniformp(qvGetUniformLocation(frame, "m_hEnvironment"), environment);
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }

  void Transform(const std::vector<float>& rows) {
    qvPrimitiveParameterMatrixf(QV_PRIMITIVE, QV_PRIMITIVE_TRANSFORM, rows.data());
  }

  QuarvelTestRuntimeCounters Counters() {
    QuarvelTestRuntimeCounters counters{};
    EXPECT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
    return counters;
  }

  const float* Pixel(int x, int y) const { return &memory_[(static_cast<size_t>(y) * 8 + x) * 4]; }

  std::vector<_QVprogram*> programs_;
};

TEST_F(TraceRenderTest, ATriangleCoversItsPixelsAndTheEnvironmentTheRest) {
  const QVprimitive environment = Surface("void main() { accumulate(0, vec3(0.25, 0.5, 0.75)); }");
  Surface("varying vec3 Color;\nvoid main() { accumulate(0, vec3(1.0, qv_FrontFacing ? 1.0 : 0.0, qv_GeometricNormal.z)); }",
          kVertex);
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  UseCamera(environment);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const float* p = Pixel(x, y);
      const bool covered = x + y <= 6;
      SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
      EXPECT_FLOAT_EQ(p[0], covered ? 1.0f : 0.25f);
      EXPECT_FLOAT_EQ(p[1], covered ? 1.0f : 0.5f);
      EXPECT_FLOAT_EQ(p[2], covered ? 1.0f : 0.75f);
      EXPECT_FLOAT_EQ(p[3], 1.0f);  // one sample of weight 1
    }
}

// Front side and normal as the surface program sees them: R is 1 for a
// front hit, G and B the normal's z and x mapped from [-1, 1] to [0, 1].
const char* kFacing =
    "varying vec3 Color;\n"
    "void main() { accumulate(0, vec3(qv_FrontFacing ? 1.0 : 0.0, 0.5 + 0.5 * qv_GeometricNormal.z,"
    " 0.5 + 0.5 * qv_GeometricNormal.x)); }\n";

struct FacingCase {
  std::string name;
  std::vector<float> transform;
  QVenum frontFace;
  bool front;
  float normalZ;
};

class TraceFacingTest : public TraceRenderTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(TraceFacingTest, FrontFacingAndGeometricNormalFollowTheTransformAndFrontFace) {
  const FacingCase& c = GetParam();
  const QVprimitive environment = Surface("void main() { accumulate(0, vec3(0.25)); }");
  Surface(kFacing, kVertex);
  // A triangle around the origin, wound counter-clockwise seen from the camera.
  DrawTriangle({-0.6f, -0.6f, 0, 0.6f, -0.6f, 0, 0, 0.6f, 0});
  Transform(c.transform);
  qvFrontFace(c.frontFace);
  UseCamera(environment);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  const float* centre = Pixel(4, 4);  // film position (0.125, 0.125)
  EXPECT_FLOAT_EQ(centre[0], c.front ? 1.0f : 0.0f);
  EXPECT_NEAR(centre[1], 0.5f + 0.5f * c.normalZ, 1e-6f);
  EXPECT_NEAR(centre[2], 0.5f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceFacingTest,
    ::testing::Values(FacingCase{"CounterClockwise", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, QV_CCW, true, 1.0f},
                      FacingCase{"Clockwise", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, QV_CW, false, -1.0f},
                      FacingCase{"MovedAndTurned", {0, 1, 0, -1, 0, 0, 0, 0, 1, 0.1f, 0, -2}, QV_CCW, true, 1.0f},
                      FacingCase{"Mirrored", {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, QV_CCW, false, -1.0f},
                      FacingCase{"MirroredClockwise", {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, QV_CW, true, 1.0f}),
    [](const ::testing::TestParamInfo<FacingCase>& info) { return info.param.name; });

TEST_F(TraceRenderTest, AColourVaryingInterpolatesToTheBarycentricBlend) {
  const QVprimitive environment = Surface("void main() { accumulate(0, vec3(0.0)); }");
  Surface("varying vec3 Color;\nvoid main() { accumulate(0, Color); }", kVertex);
  DrawTriangle({-1, -1, 0, 1, -1, 0, -1, 1, 0});
  // A quarter turn about z: the corners go to (1, -1), (1, 1) and (-1, -1).
  Transform({0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0});
  UseCamera(environment);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  // Pixel (6, 2) is film point (0.625, -0.375); in object space (-0.375, -0.625):
  // weights 1 - u - v, u, v with u = (x + 1) / 2, v = (y + 1) / 2.
  const float u = (-0.375f + 1) / 2, v = (-0.625f + 1) / 2;
  const float* p = Pixel(6, 2);
  EXPECT_NEAR(p[0], 1 - u - v, 1e-5f);
  EXPECT_NEAR(p[1], u, 1e-5f);
  EXPECT_NEAR(p[2], v, 1e-5f);
}

TEST_F(TraceRenderTest, VaryingsReadThroughACalleeInterpolateAndMissesReadThemAsZero) {
  // One primitive is both the triangle and the environment. Its program
  // reads Color only in a callee and never Normal; a ray that misses reads
  // Color as zero whatever hits were shaded before it.
  const QVprimitive both = Surface(
      "varying vec3 Color;\nvarying vec3 Normal;\nvec3 Colour() { return Color; }\n"
      "void main() { accumulate(0, qv_HitFound ? Colour() : Colour() + vec3(0.25, 0.5, 0.75)); }",
      kVertex);
  DrawTriangle({-1, -1, 0, 1, -1, 0, -1, 1, 0});
  UseCamera(both);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  int covered = 0, missed = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      if (x + y == 7) continue;  // on the long edge
      SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
      const float* p = Pixel(x, y);
      const float fx = (x + 0.5f) / 4 - 1, fy = (y + 0.5f) / 4 - 1;
      if (x + y < 7) {
        ++covered;
        const float u = (fx + 1) / 2, v = (fy + 1) / 2;
        EXPECT_NEAR(p[0], 1 - u - v, 1e-5f);
        EXPECT_NEAR(p[1], u, 1e-5f);
        EXPECT_NEAR(p[2], v, 1e-5f);
      } else {
        ++missed;
        EXPECT_EQ(p[0], 0.25f);
        EXPECT_EQ(p[1], 0.5f);
        EXPECT_EQ(p[2], 0.75f);
      }
    }
  EXPECT_EQ(covered, 28);
  EXPECT_EQ(missed, 28);
}

TEST_F(TraceRenderTest, ASetupThatReadsAVaryingReadsZero) {
  // No hit is delivered to setup: its varyings read zero (they were a null pointer).
  Surface("varying vec3 Color;\nfloat g;\nvoid setup() { g = Color.x + 0.25; }\nvoid main() { accumulate(0, vec3(g)); }",
          kVertex);
  DrawTriangle({-1, -1, 0, 1, -1, 0, -1, 1, 0});
  UseCamera(Surface("void main() { }"));
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_EQ(Pixel(0, 0)[0], 0.25f);
}

TEST_F(TraceRenderTest, VaryingsReadOnlyOnOnePathHoldTheirHitsValues) {
  // Varyings are interpolated on their first read: the hits left of x = 0
  // read only Normal, the others only Color (in a callee), one after the
  // other in a batch, so a value interpolated for the wrong hit or slot shows.
  Surface(
      "varying vec3 Color;\nvarying vec3 Normal;\nvec3 Colour() { return Color; }\n"
      "void main() { accumulate(0, qv_HitPosition.x > 0.0 ? Colour() : 0.5 * Normal); }",
      kVertex);
  DrawTriangle({-1, -1, 0, 1, -1, 0, -1, 1, 0});
  UseCamera(Surface("void main() { }"));
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  int left = 0, right = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 7 - y; ++x) {
      SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
      const float* p = Pixel(x, y);
      const float fx = (x + 0.5f) / 4 - 1, fy = (y + 0.5f) / 4 - 1;
      if (fx < 0) {
        ++left;
        EXPECT_NEAR(p[0], 0.5f, 1e-6f);
        EXPECT_NEAR(p[1], 0.0f, 1e-6f);
        EXPECT_NEAR(p[2], 0.0f, 1e-6f);
      } else {
        ++right;
        const float u = (fx + 1) / 2, v = (fy + 1) / 2;
        EXPECT_NEAR(p[0], 1 - u - v, 1e-5f);
        EXPECT_NEAR(p[1], u, 1e-5f);
        EXPECT_NEAR(p[2], v, 1e-5f);
      }
    }
  EXPECT_EQ(left, 22);
  EXPECT_EQ(right, 6);
}

TEST_F(TraceRenderTest, BuiltinsReadOnlyThroughCalleesAreProvidedWhateverTheOtherProgramsRead) {
  // A delivery provides only the built-ins its program reads; these
  // programs read theirs only in callees, between deliveries of programs
  // that read others (or none), so a missed read would see what an earlier
  // ray left or nothing at all.
  const QVprimitive environment = Surface(
      "vec3 Away() { return qv_HitFound ? vec3(9.0) : -qv_RayDirection; }\n"
      "void main() { accumulate(0, Away()); }");
  Surface("void main() { accumulate(0, vec3(0.5)); }");
  DrawTriangle({-1, -1, 0, 1, -1, 0, -1, 1, 0});
  Surface(
      "vec3 Where() { return qv_HitPosition + vec3(float(qv_RayDepth), qv_FrontFacing ? 10.0 : 20.0, qv_RayTMin); }\n"
      "vec3 Shade() { return Where(); }\n"
      "void main() { accumulate(0, Shade()); }");
  DrawTriangle({1, 1, 0, 0, 1, 0, 1, 0, 0});
  UseCamera(environment);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  int plain = 0, described = 0, missed = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      if (x + y == 7 || x + y == 11) continue;  // on an edge
      SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
      const float* p = Pixel(x, y);
      const float fx = (x + 0.5f) / 4 - 1, fy = (y + 0.5f) / 4 - 1;
      if (fx + fy < 0) {
        ++plain;
        EXPECT_EQ(p[0], 0.5f);
        EXPECT_EQ(p[2], 0.5f);
      } else if (fx > 0 && fy > 0 && fx + fy > 1) {
        ++described;
        EXPECT_NEAR(p[0], fx + 1.0f, 1e-5f);  // camera rays have depth 1
        EXPECT_NEAR(p[1], fy + 10.0f, 1e-5f);
        EXPECT_NEAR(p[2], 0.0f, 1e-5f);
      } else {
        ++missed;
        EXPECT_EQ(p[0], 0.0f);
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_EQ(p[2], 1.0f);
      }
    }
  EXPECT_EQ(plain, 28);
  EXPECT_EQ(described, 6);
  EXPECT_EQ(missed, 18);
}

TEST_F(TraceRenderTest, TransformedNormalsFollowTheRotation) {
  const QVprimitive environment = Surface("void main() { }");
  Surface("varying vec3 Normal;\nvoid main() { accumulate(0, 0.5 + 0.5 * Normal); }", kVertex);
  DrawTriangle({-1, -1, 0, 1, -1, 0, -1, 1, 0});
  Transform({0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0});  // a quarter turn about z takes x to y
  UseCamera(environment);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  const float* p = Pixel(6, 2);
  EXPECT_NEAR(p[0], 0.5f, 1e-5f);
  EXPECT_NEAR(p[1], 1.0f, 1e-5f);
  EXPECT_NEAR(p[2], 0.5f, 1e-5f);
}

TEST_F(TraceRenderTest, ShadowRaysAndQueriesSeeOnlyVisibleOccluders) {
  // Camera rays start at z = 0.5 and hit the surface at z = 0. The surface
  // sends a shadow ray up to the light, through a blocker at z = 1, and
  // writes what qvOccluded and qvClosestHit say about the same segment.
  const QVprimitive environment = Surface("void main() { }");
  const QVprimitive light = Surface("void main() { accumulate(0, vec3(1.0, 0.0, 0.0)); }");
  Surface("uniform primitive u_Light;\n"
          "void main() {\n"
          "  vec3 from = qv_HitPosition + vec3(0.0, 0.0, 0.25);\n"
          "  qvEmitShadowRay(0, from, vec3(0.0, 0.0, 1.0), 0.0, 10.0, u_Light);\n"
          "  bool blocked = qvOccluded(from, vec3(0.0, 0.0, 1.0), 0.0, 10.0);\n"
          "  float distance = qvClosestHit(from, vec3(0.0, 0.0, 1.0), 0.0, 10.0);\n"
          "  accumulate(0, vec3(0.0, blocked ? 1.0 : 0.0, distance < 10.0 ? 1.0 : 0.0));\n"
          "}\n");
  qvUniformp(qvGetUniformLocation(programs_.back(), "u_Light"), light);
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  const QVprimitive blocker = Surface("void main() { }");
  DrawTriangle({-1, -1, 1, 0.9f, -1, 1, -1, 0.9f, 1});
  UseCamera(environment, kCameraFromAbove);
  struct Case {
    const char* name;
    QVint occluder;
    QVint visible;
    float light;     // the shadow ray reached the light
    float occluded;  // qvOccluded
    float found;     // qvClosestHit found a surface
  };
  for (const Case& c : {Case{"Occluder", 1, 1, 0, 1, 1}, Case{"NotAnOccluder", 0, 1, 1, 0, 1},
                        Case{"Invisible", 1, 0, 1, 0, 0}}) {
    qvBindPrimitive(QV_PRIMITIVE, blocker);
    qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_OCCLUDER, c.occluder);
    qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_VISIBLE, c.visible);
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR)) << c.name;
    const float* p = Pixel(1, 1);
    EXPECT_FLOAT_EQ(p[0], c.light) << c.name;
    EXPECT_FLOAT_EQ(p[1], c.occluded) << c.name;
    EXPECT_FLOAT_EQ(p[2], c.found) << c.name;
  }
}

TEST_F(TraceRenderTest, TransmissionRaysEndAtOccludersAndRunTheOtherSurfaces) {
  // The surface at z = 0 sends a transmission ray up to z = 10.25 carrying a
  // share of 1 and, with u_Normal, a normal ray of share 0.25 beside it (the
  // two then go in one batch). A filter at z = 1 halves the share, counts
  // its runs in green and passes the ray on; a wall at z = 2 counts its runs
  // in blue and ends the ray. The light (the rays' miss target) adds the
  // share in red.
  const QVprimitive environment = Surface("void main() { }");
  const QVprimitive light = Surface("rayattribute float share;\nvoid main() { accumulate(0, vec3(share, 0.0, 0.0)); }");
  const QVprimitive emitter = Surface("rayattribute float share;\n"
          "uniform primitive u_Light;\n"
          "uniform int u_Normal;\n"
          "void setup() { qv_OutputRayCount[0] = 2; }\n"
          "void main() {\n"
          "  share = 1.0;\n"
          "  qvEmitTransmissionRay(0, qv_HitPosition + vec3(0.0, 0.0, 0.25), vec3(0.0, 0.0, 1.0), 0.0, 10.0, u_Light);\n"
          "  if (u_Normal == 0) return;\n"
          "  share = 0.25;\n"
          "  qvEmitRay(0, qv_HitPosition + vec3(0.0, 0.0, 0.25), vec3(0.0, 0.0, 1.0), 0.0, 10.0, u_Light);\n"
          "}\n");
  _QVprogram* const source = programs_.back();
  qvUniformp(qvGetUniformLocation(source, "u_Light"), light);
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  const QVprimitive filter =
      Surface("rayattribute float share;\nvoid main() { accumulate(0, vec3(0.0, 1.0, 0.0)); share *= 0.5; qvContinueRay(); }");
  DrawTriangle({-1, -1, 1, 0.9f, -1, 1, -1, 0.9f, 1});
  const QVprimitive wall = Surface("void main() { accumulate(0, vec3(0.0, 0.0, 1.0)); }");
  DrawTriangle({-1, -1, 2, 0.9f, -1, 2, -1, 0.9f, 2});
  UseCamera(environment, kCameraFromAbove);
  // A normal ray runs whatever it meets, occluder or not.
  struct Case {
    const char* name;
    QVint filterOccludes, wallVisible, wallOccludes, normal;
    float light, filterRuns, wallRuns;
  };
  for (const Case& c : {Case{"ThroughTheFilter", 0, 0, 0, 0, 0.5f, 1, 0},
                        Case{"FilterAsOccluder", 1, 0, 0, 0, 0, 0, 0},
                        Case{"OccluderBehindTheFilter", 0, 1, 1, 0, 0, 1, 0},
                        Case{"WallThatIsNoOccluder", 0, 1, 0, 0, 0, 1, 1},
                        Case{"OccluderInFrontOfAnOccluder", 1, 1, 1, 0, 0, 0, 0},
                        Case{"ThroughTheFilterWithANormalRay", 0, 0, 0, 1, 0.625f, 2, 0},
                        Case{"FilterAsOccluderWithANormalRay", 1, 0, 0, 1, 0.125f, 1, 0},
                        Case{"OccluderBehindTheFilterWithANormalRay", 0, 1, 1, 1, 0, 2, 1},
                        Case{"WallThatIsNoOccluderWithANormalRay", 0, 1, 0, 1, 0, 2, 2},
                        Case{"OccluderInFrontOfAnOccluderWithANormalRay", 1, 1, 1, 1, 0, 1, 1}}) {
    qvBindPrimitive(QV_PRIMITIVE, emitter);
    qvUniform1i(qvGetUniformLocation(source, "u_Normal"), c.normal);
    qvBindPrimitive(QV_PRIMITIVE, filter);
    qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_OCCLUDER, c.filterOccludes);
    qvBindPrimitive(QV_PRIMITIVE, wall);
    qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_VISIBLE, c.wallVisible);
    qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_OCCLUDER, c.wallOccludes);
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR)) << c.name;
    const float* p = Pixel(1, 1);
    EXPECT_FLOAT_EQ(p[0], c.light) << c.name;
    EXPECT_FLOAT_EQ(p[1], c.filterRuns) << c.name;
    EXPECT_FLOAT_EQ(p[2], c.wallRuns) << c.name;
  }
}

// Miss and target programs that add a ray attribute (plainly, through a
// call, scaled, swizzled, twice, after a write) get the camera's ray as a
// miss and as a shadow ray's target and add what their text says, to the
// attachment a literal or a uniform names as the frame has it.
TEST_F(TraceRenderTest, ProgramsThatAddAnAttributeAddWhatTheirTextSays) {
  const char* kAttributes = "rayattribute vec3 color;\nrayattribute vec4 glow;\nuniform int target;\n";
  struct Case {
    const char* name;
    const char* main;
    QVint target;
    std::array<float, 4> pixel;  // the attachment's pixel (its alpha adds the sample's weight, 1)
  };
  const Case cases[] = {
      {"Attribute", "void main() { accumulate(0, color); }", 0, {0.25f, 0.5f, 0.75f, 1.0f}},
      {"FourComponents", "void main() { accumulate(0, glow); }", 0, {0.125f, 0.25f, 0.375f, 1.5f}},
      {"UniformTarget", "void main() { accumulate(target, color); }", 0, {0.25f, 0.5f, 0.75f, 1.0f}},
      {"UniformTargetWithoutMemory", "void main() { accumulate(target, color); }", 3, {0.0f, 0.0f, 0.0f, 1.0f}},
      {"ThroughACall", "void Add() { accumulate(0, color); }\nvoid main() { Add(); }", 0, {0.25f, 0.5f, 0.75f, 1.0f}},
      {"Scaled", "void main() { accumulate(0, 2.0 * color); }", 0, {0.5f, 1.0f, 1.5f, 1.0f}},
      {"Swizzled", "void main() { accumulate(0, color.zyx); }", 0, {0.75f, 0.5f, 0.25f, 1.0f}},
      {"Twice", "void main() { accumulate(0, color); accumulate(0, color); }", 0, {0.5f, 1.0f, 1.5f, 1.0f}},
      {"AfterAWrite", "void main() { color.x = 1.0; accumulate(0, color); }", 0, {1.0f, 0.5f, 0.75f, 1.0f}},
  };
  for (const bool shadow : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (shadow ? " as a shadow ray's target" : " as a miss"));
      const QVprimitive environment = Surface(std::string(kAttributes) + c.main);
      qvUniform1i(qvGetUniformLocation(programs_.back(), "target"), c.target);
      UseCamera(environment, shadow ? "uniform primitive m_hEnvironment;\nrayattribute vec3 color;\nrayattribute vec4 glow;\n"
                                      "void main() {\n  color = vec3(0.25, 0.5, 0.75);\n  glow = vec4(0.125, 0.25, 0.375, 0.5);\n"
                                      "  qvEmitShadowRay(0, vec3(0.0, 0.0, 5.0), vec3(0.0, 0.0, 1.0), 0.0, 10.0, m_hEnvironment);\n}\n"
                                    : "uniform primitive m_hEnvironment;\nrayattribute vec3 color;\nrayattribute vec4 glow;\n"
                                      "void main() {\n  color = vec3(0.25, 0.5, 0.75);\n  glow = vec4(0.125, 0.25, 0.375, 0.5);\n"
                                      "  qvEmitRay(0, vec3(0.0, 0.0, 5.0), vec3(0.0, 0.0, 1.0), 0.0, qv_Infinity, m_hEnvironment);\n}\n");
      std::fill(memory_.begin(), memory_.end(), 0.0f);
      qvRenderFrame();
      ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
      for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(Pixel(2, 5)[k], c.pixel[k]) << "channel " << k;
    }
  }
}

TEST_F(TraceRenderTest, ChildrenSeeThePayloadAtEmissionAndBudgetsAndDepthRefuse) {
  const QVprimitive environment = Surface("rayattribute float tag;\nvoid main() { accumulate(0, vec3(tag, float(qv_RayDepth), 0.0)); }");
  Surface("rayattribute float tag;\n"
          "void setup() { qv_OutputRayCount[0] = 2; }\n"
          "void main() {\n"
          "  tag = tag + 10.0;\n"
          "  for (int i = 0; i < 3; ++i) qvEmitRay(0, qv_HitPosition + vec3(0.0, 0.0, 0.01), vec3(0.0, 0.0, 1.0));\n"
          "  tag = 100.0;\n"
          "}\n");
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  UseCamera(environment);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  // A covered pixel: two children (budget 2) of depth 2 miss into the
  // environment (inherited) with tag 1 + 10 each.
  EXPECT_FLOAT_EQ(Pixel(0, 0)[0], 22.0f);
  EXPECT_FLOAT_EQ(Pixel(0, 0)[1], 4.0f);
  // An uncovered pixel: the camera ray itself, tag 1 at depth 1.
  EXPECT_FLOAT_EQ(Pixel(7, 7)[0], 1.0f);
  EXPECT_FLOAT_EQ(Pixel(7, 7)[1], 1.0f);
  const QuarvelTestRuntimeCounters counters = Counters();
  EXPECT_EQ(counters.refusedByBudget, 28);  // one per covered pixel
  // With ray depth 1 the children are refused by depth.
  qvFrameParameter1i(QV_RAY_DEPTH, 1);
  std::fill(memory_.begin(), memory_.end(), 0.0f);
  qvRenderFrame();
  EXPECT_EQ(Counters().refusedByDepth, 28 * 3);
  EXPECT_FLOAT_EQ(Pixel(0, 0)[0], 0.0f);
}

TEST_F(TraceRenderTest, TheSameSceneRendersBitIdenticallyWithOneAndEightThreads) {
  std::vector<std::vector<float>> images;
  for (int threads : {1, 8}) {
    QuarvelDestroyContext(context_);
    QuarvelTestSetThreadCount(threads);
    const QVint64 attributes[] = {QV_CONTEXT_THREADS, threads, 0};
    context_ = QuarvelCreateContext(attributes, &DiagnosticLog::Record, &diagnostics_);
    ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
    AttachMemory(8, 8);
    qvViewport(0, 0, 8, 8);
    programs_.clear();
    const QVprimitive environment = Surface("void main() { accumulate(0, vec3(qvRandom(), qvRandom(), 0.5)); }");
    Surface("void main() { accumulate(0, vec3(qvRandom())); qvEmitRay(0, qv_HitPosition, normalize(qvRandom3() - 0.5)); }");
    DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
    UseCamera(environment);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    images.push_back(memory_);
  }
  QuarvelTestSetThreadCount(0);
  EXPECT_EQ(images[0], images[1]);
}

// A frame's random streams start from its number: the number set again
// renders the same picture, and the frames after it take the numbers after
// it, as a new context's frames do from 0. The test control tells the
// number of the last frame.
TEST_F(TraceRenderTest, AFrameNumberSetAgainRendersTheSameStreams) {
  const QVprimitive environment = Surface("void main() { accumulate(0, vec3(qvRandom(), qvRandom(), 0.5)); }");
  Surface("void main() { accumulate(0, vec3(qvRandom())); qvEmitRay(0, qv_HitPosition, normalize(qvRandom3() - 0.5)); }");
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  UseCamera(environment);
  auto frame = [&] {
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    qvRenderFrame();
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    return memory_;
  };
  auto next = [] {
    QVint number = -1;
    qvGetFrameParameteriv(QV_FRAME_NUMBER, &number);
    return number;
  };
  auto last = [&] {
    QuarvelTestFrameInfo info{};
    EXPECT_EQ(QuarvelTestGetFrameInfo(context_, &info), QV_TRUE);
    return info.lastFrameNumber;
  };
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(last(), -1) << "no frame yet";
  const std::vector<float> first = frame(), second = frame();
  EXPECT_NE(first, second) << "the numbers reach the streams";
  frame();
  EXPECT_EQ(next(), 3);
  struct Case {
    const char* how;
    std::function<void()> set;
  };
  const Case cases[] = {
      {"as an integer", [] { qvFrameParameter1i(QV_FRAME_NUMBER, 0); }},
      {"as a float", [] { qvFrameParameter1f(QV_FRAME_NUMBER, 0.0f); }},
  };
  for (const Case& c : cases) {
    c.set();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR)) << c.how;
    EXPECT_EQ(next(), 0) << c.how;
    EXPECT_EQ(frame(), first) << c.how;
    EXPECT_EQ(last(), 0) << c.how;
    EXPECT_EQ(frame(), second) << c.how;
    EXPECT_EQ(last(), 1) << c.how;
  }
  qvFrameParameter1i(QV_FRAME_NUMBER, -1);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
  EXPECT_EQ(next(), 2) << "a refused number leaves the next one";
}

TEST_F(TraceRenderTest, AChildRayDrawsFromItsEmittersStreamWhereverItsNumbersAreDrawn) {
  // The surface at z = 0 restarts its stream from a seed and sends a child
  // up (after a shadow ray to nothing, so that the child is its second
  // emission, when asked). The child's numbers are drawn by the program it
  // reaches, after a surface at z = 1 that draws none and passes it on, or
  // by its own child, sent by a program that only emits: each must start
  // from the stream the runtime derives from the surface's state at the
  // emission and the emission's number (the runtime makes it only where
  // code reads it).
  const QVprimitive environment = Surface("void main() { }");
  const QVprimitive drawer = Surface("void main() { accumulate(0, vec3(qvRandom(), qvRandom(), 1.0)); }");
  const QVprimitive relay = Surface("uniform primitive u_Drawer;\n"
                                    "void main() { qvEmitRay(0, qv_RayOrigin, qv_RayDirection, 0.0, qv_Infinity, u_Drawer); }\n");
  qvUniformp(qvGetUniformLocation(programs_.back(), "u_Drawer"), drawer);
  const QVprimitive source = Surface("uniform primitive u_Target;\n"
                                     "uniform primitive u_Nowhere;  // never set: no primitive\n"
                                     "uniform int u_ShadowFirst;\n"
                                     "void setup() { qv_OutputRayCount[0] = 2; }\n"
                                     "void main() {\n"
                                     "  qvSeedRandom(7);\n"
                                     "  vec3 from = qv_HitPosition + vec3(0.0, 0.0, 0.25);\n"
                                     "  if (u_ShadowFirst != 0) qvEmitShadowRay(0, from, vec3(1.0, 0.0, 0.0), 0.0, 1.0, u_Nowhere);\n"
                                     "  qvEmitRay(0, from, vec3(0.0, 0.0, 1.0), 0.0, qv_Infinity, u_Target);\n"
                                     "}\n");
  _QVprogram* const program = programs_.back();
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  const QVprimitive passer = Surface("void main() { qvContinueRay(); }");
  DrawTriangle({-1, -1, 1, 0.9f, -1, 1, -1, 0.9f, 1});
  UseCamera(environment, kCameraFromAbove);
  const uint64_t seeded = quarvel::trace::SeededState(7);
  struct Case {
    const char* name;
    QVprimitive target;
    QVint passerVisible, shadowFirst;
    uint64_t state;  // what the drawing program starts from
  };
  const Case cases[] = {
      {"DrawnWhereItEnds", drawer, 0, 0, quarvel::trace::ChildRayState(seeded, 0)},
      {"AsTheSecondEmission", drawer, 0, 1, quarvel::trace::ChildRayState(seeded, 1)},
      {"PastASurfaceThatDrawsNone", drawer, 1, 0, quarvel::trace::ChildRayState(seeded, 0)},
      {"PastASurfaceAsTheSecondEmission", drawer, 1, 1, quarvel::trace::ChildRayState(seeded, 1)},
      {"ByItsChild", relay, 0, 0, quarvel::trace::ChildRayState(quarvel::trace::ChildRayState(seeded, 0), 0)},
      {"ByItsChildPastASurface", relay, 1, 1,
       quarvel::trace::ChildRayState(quarvel::trace::ChildRayState(seeded, 1), 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvBindPrimitive(QV_PRIMITIVE, source);
    qvUniformp(qvGetUniformLocation(program, "u_Target"), c.target);
    qvUniform1i(qvGetUniformLocation(program, "u_ShadowFirst"), c.shadowFirst);
    qvBindPrimitive(QV_PRIMITIVE, passer);
    qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_VISIBLE, c.passerVisible);
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR)) << diagnostics_.Text();
    uint64_t state = c.state;
    const float first = quarvel::trace::NextRandomFloat(state);
    const float second = quarvel::trace::NextRandomFloat(state);
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{3, 2}}) {
      const float* p = Pixel(x, y);
      EXPECT_EQ(p[0], first) << "pixel " << x << ", " << y;
      EXPECT_EQ(p[1], second) << "pixel " << x << ", " << y;
      EXPECT_EQ(p[2], 1.0f) << "pixel " << x << ", " << y;
    }
    EXPECT_EQ(Pixel(7, 7)[2], 0.0f);  // uncovered: the camera ray reached the environment
  }
}

TEST_F(TraceRenderTest, ProgramsThatCannotEmitRenderAsTheSameProgramsThatMight) {
  // The environment's program never emits, so the runtime leaves out its
  // emission set-up; the same program with an emission on a path never
  // taken (depth > 1000) gets it, and both frames must be the same bits
  // (random numbers, payload, depth and cone as the ray has them). The
  // surface emits only through a helper, and its children must arrive.
  const std::string shading =
      "rayattribute float tag;\n"
      "void main() {\n"
      "  accumulate(0, vec3(qvRandom() + tag, qv_RayConeWidth, float(qv_RayDepth)));\n";
  const std::string never[] = {"  if (qv_RayDepth > 1000) accumulate(0, qv_RayOrigin);\n}\n",
                               "  if (qv_RayDepth > 1000) qvEmitRay(0, qv_RayOrigin, qv_RayDirection);\n}\n"};
  std::vector<std::vector<float>> images;
  for (const std::string& end : never) {
    // A context of its own: both frames are the first of their context.
    QuarvelDestroyContext(context_);
    context_ = QuarvelCreateContext(nullptr, &DiagnosticLog::Record, &diagnostics_);
    ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
    AttachMemory(8, 8);
    qvViewport(0, 0, 8, 8);
    programs_.clear();
    const QVprimitive environment = Surface(shading + end);
    Surface("rayattribute float tag;\n"
            "void Bounce() { qvEmitRay(0, qv_HitPosition, normalize(qvRandom3() - vec3(0.5, 0.5, -1.0))); }\n"
            "void main() { tag = tag + 10.0; Bounce(); }\n");
    DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
    UseCamera(environment);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR)) << diagnostics_.Text();
    images.push_back(memory_);
  }
  EXPECT_EQ(images[0], images[1]);
  // A covered pixel: the surface's child (depth 2, tag 1 + 10); an uncovered one: the camera ray.
  memory_ = images[0];
  EXPECT_EQ(Pixel(0, 0)[2], 2.0f);
  EXPECT_GE(Pixel(0, 0)[0], 11.0f);
  EXPECT_LT(Pixel(0, 0)[0], 12.0f);
  EXPECT_EQ(Pixel(7, 7)[2], 1.0f);
  EXPECT_GE(Pixel(7, 7)[0], 1.0f);
  EXPECT_LT(Pixel(7, 7)[0], 2.0f);
  EXPECT_EQ(Counters().refusedByBudget, 0);
}

TEST_F(TraceRenderTest, RaysQueuedByTheProgramsThemselvesRenderAsThoseTheRuntimeQueues) {
  // Camera rays of two samples a pixel, children of random, unnormalised
  // directions and classes, shadow rays with a target and a payload the
  // programs write, emitted by the generated code itself (a 16-byte
  // payload; from the second tile on, when the worker has records to
  // reuse) and, with a second program whose
  // attributes make the payload larger than generated code copies, all
  // through the runtime's service: the same picture and counts.
  const char* kSurface =
      "rayattribute vec4 tag;\n"
      "uniform primitive u_Light;\n"
      "void setup() { qv_OutputRayCount[0] = 2; qv_OutputRayCount[3] = 1; }\n"
      "void main() {\n"
      "  tag.x = tag.x * 0.5 + qvRandom();\n"
      "  tag.y = tag.y + 1.0;\n"
      "  vec3 from = qv_HitPosition + vec3(0.0, 0.0, 0.01);\n"
      "  qvEmitRay(qvRandom() < 0.5 ? 0 : 3, from, qvRandom3() - vec3(0.5, 0.5, -0.2));\n"
      "  tag.z = 4.0;\n"
      "  qvEmitShadowRay(0, from, vec3(0.0, 0.0, 3.0), 0.0, 10.0, u_Light);\n"
      "  qvEmitRay(0, from, vec3(qvRandom() - 0.5, 0.0, 2.0));\n"
      "}\n";
  std::vector<std::vector<float>> images;
  std::vector<QuarvelTestRuntimeCounters> counts;
  std::vector<QVint64> secondary;
  for (bool largePayload : {false, true}) {
    QuarvelDestroyContext(context_);
    QuarvelTestSetThreadCount(1);  // one worker: its second tile reuses the first one's records
    const QVint64 attributes[] = {QV_CONTEXT_THREADS, 1, 0};
    context_ = QuarvelCreateContext(attributes, &DiagnosticLog::Record, &diagnostics_);
    ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
    AttachMemory(32, 16);
    qvViewport(0, 0, 32, 16);
    programs_.clear();
    const QVprimitive environment = Surface(
        "rayattribute vec4 tag;\n"
        "void main() { accumulate(0, vec3(tag.x + qvRandom(), tag.y + qv_RayDirection.x, float(qv_RayDepth + qv_RayClass))); }");
    const QVprimitive light = Surface("rayattribute vec4 tag;\nvoid main() { accumulate(0, vec3(0.0, 0.0, tag.z)); }");
    if (largePayload)
      Surface("rayattribute vec4 tag;\nrayattribute vec4 a0;\nrayattribute vec4 a1;\nrayattribute vec4 a2;\n"
              "rayattribute vec4 a3;\nvoid main() { a3 = a0 + a1 + a2; }");
    Surface(kSurface);
    qvUniformp(qvGetUniformLocation(programs_.back(), "u_Light"), light);
    DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
    UseCamera(environment,
              "uniform primitive m_hEnvironment;\nrayattribute vec4 tag;\n"
              "void setup() { qv_OutputRayCount = 2; }\n"
              "void main() {\n"
              "  for (int s = 0; s < 2; ++s) {\n"
              "    vec2 film = vec2(qv_PixelCoord) + vec2(0.25 + 0.5 * float(s), 0.5);\n"
              "    qvBeginSample(film, 0.5);\n"
              "    vec2 p = film / vec2(16.0, 8.0) - 1.0;\n"
              "    tag = vec4(p, 0.0, 0.0);\n"
              "    qvEmitRay(0, vec3(p, 5.0), vec3(0.0, 0.0, -1.0), 0.0, qv_Infinity, m_hEnvironment);\n"
              "  }\n"
              "}\n");
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    images.push_back(memory_);
    counts.push_back(Counters());
    secondary.emplace_back();
    qvGetLongv(QV_STAT_SECONDARY_RAYS, &secondary.back());
  }
  QuarvelTestSetThreadCount(0);
  EXPECT_EQ(images[0], images[1]);
  EXPECT_EQ(secondary[0], secondary[1]);
  EXPECT_EQ(counts[0].refusedByBudget, counts[1].refusedByBudget);
  // Of each covered pixel's three emissions one is refused by the budget
  // when the first child took class 0's second ray.
  EXPECT_GT(counts[0].refusedByBudget, 0);
  EXPECT_EQ((secondary[0] + counts[0].refusedByBudget) % 3, 0);
  EXPECT_LT(counts[0].refusedByBudget, (secondary[0] + counts[0].refusedByBudget) / 3);
  // Covered pixels saw their light (tag.z 4) and their children's depth (2) and classes.
  EXPECT_GE(images[0][2], 4.0f + 2.0f);
}

TEST_F(TraceRenderTest, DeletingPrimitivesAndProgramsBetweenFramesIsSafe) {
  const QVprimitive environment = Surface("void main() { accumulate(0, vec3(0.25)); }");
  const QVprimitive surface = Surface("void main() { accumulate(0, vec3(1.0)); }");
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  UseCamera(environment);
  qvRenderFrame();
  EXPECT_FLOAT_EQ(Pixel(0, 0)[0], 1.0f);
  qvDeletePrimitives(1, &surface);
  qvDeleteProgram(programs_[1]);
  std::fill(memory_.begin(), memory_.end(), 0.0f);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_FLOAT_EQ(Pixel(0, 0)[0], 0.25f);  // the environment where the surface was
  qvDeletePrimitives(1, &environment);
  std::fill(memory_.begin(), memory_.end(), 0.0f);
  qvRenderFrame();
  EXPECT_FLOAT_EQ(Pixel(0, 0)[0], 0.0f);
}


std::vector<float> Rgba(const float* pixel) { return {pixel, pixel + 4}; }

// A buffer bound to target holding values.
template <class T>
_QVbuffer* FilledBuffer(QVenum target, const std::vector<T>& values) {
  _QVbuffer* buffer = nullptr;
  qvGenBuffers(1, &buffer);
  qvBindBuffer(target, buffer);
  qvBufferData(target, static_cast<QVsizeiptr>(values.size() * sizeof(T)), values.data(), QV_STATIC_DRAW);
  return buffer;
}

TEST_F(TraceRenderTest, AttributesAProgramDoesNotDeclarePassThroughToItsChildren) {
  // The camera sets both attributes; the surface knows only tag and emits a
  // child; the environment reads both.
  const QVprimitive environment = Surface(
      "rayattribute float tag;\nrayattribute vec2 other;\n"
      "void main() { accumulate(0, vec3(tag, other)); }");
  Surface("rayattribute float tag;\n"
          "void main() { tag = tag + 10.0; qvEmitRay(0, qv_HitPosition + vec3(0.0, 0.0, 0.01), vec3(0.0, 0.0, 1.0)); }");
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  UseCamera(environment,
            "uniform primitive m_hEnvironment;\nrayattribute float tag;\nrayattribute vec2 other;\n"
            "void main() {\n"
            "  vec2 p = (vec2(qv_PixelCoord) + 0.5) / 4.0 - 1.0;\n"
            "  tag = 1.0; other = vec2(3.0, 4.0);\n"
            "  qvEmitRay(0, vec3(p, 5.0), vec3(0.0, 0.0, -1.0), 0.0, qv_Infinity, m_hEnvironment);\n"
            "}\n");
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  const std::vector<float> covered = Rgba(Pixel(0, 0));
  EXPECT_EQ(covered, (std::vector<float>{11, 3, 4, 1}));  // through the surface
  const std::vector<float> uncovered = Rgba(Pixel(7, 7));
  EXPECT_EQ(uncovered, (std::vector<float>{1, 3, 4, 1}));  // straight to the environment
}

TEST_F(TraceRenderTest, AContinuedRayPassesTheSurfaceWithItsDepthAndPayload) {
  // A glass pane at z = 1 over a floor at z = 0. The pane may emit nothing
  // (budget 0) and still lets the camera ray go on; the floor sees the ray's
  // depth and the pane's change to the payload.
  const QVprimitive environment = Surface("void main() { accumulate(0, vec3(0.0, 0.0, 9.0)); }");
  Surface("rayattribute float tag;\n"
          "void main() { accumulate(0, vec3(float(qv_RayDepth), tag, 0.0)); }");
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  Surface("rayattribute float tag;\n"
          "void setup() { qv_OutputRayCount[0] = 0; }\n"
          "void main() { tag = tag + 5.0; accumulate(0, vec3(0.0, 0.0, 0.5)); bool passed = qvContinueRay();\n"
          "  accumulate(0, vec3(0.0, 0.0, passed ? 0.25 : 0.0)); }");
  // The pane covers the film's left half only.
  DrawTriangle({-1, -1, 1, 0, -1, 1, -1, 0.9f, 1});
  UseCamera(environment);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  // Pixel (0, 0): pane then floor; the camera wrote tag 1 and changed it to 2 after emitting.
  EXPECT_EQ(Rgba(Pixel(0, 0)), (std::vector<float>{1, 6, 0.75f, 1}));
  // Pixel (5, 0): the floor only.
  EXPECT_EQ(Rgba(Pixel(5, 0)), (std::vector<float>{1, 1, 0, 1}));
  EXPECT_EQ(Counters().refusedByBudget, 0);
}

TEST_F(TraceRenderTest, SeparatePositionAndNormalIndexStreamsShadeEachFaceWithItsNormal) {
  // A square of four positions, two triangles; one normal per triangle through its own index stream.
  Surface("varying vec3 Normal;\nvoid main() { accumulate(0, Normal); }",
          "attribute vec3 a_Position;\nattribute vec3 a_Normal;\nvarying vec3 Normal;\n"
          "void main() { qv_Position = vec4(a_Position, 1.0); Normal = a_Normal; }\n");
  _QVprogram* program = programs_.back();  // in use on the bound primitive
  const QVint position = qvGetAttribLocation(program, "a_Position");
  const QVint normal = qvGetAttribLocation(program, "a_Normal");
  ASSERT_GE(position, 0);
  ASSERT_GE(normal, 0);
  FilledBuffer<float>(QV_ARRAY_BUFFER, {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
  qvVertexAttribBuffer(position, 3, QV_FLOAT, 0, 0, 0);
  FilledBuffer<uint32_t>(QV_ELEMENT_ARRAY_BUFFER, {0, 1, 2, 0, 2, 3});
  qvVertexAttribIndicesBuffer(position, QV_UNSIGNED_INT, 0, 0);
  FilledBuffer<float>(QV_ARRAY_BUFFER, {0.25f, 0, 1, 0.75f, 0, 1});
  qvVertexAttribBuffer(normal, 3, QV_FLOAT, 0, 0, 0);
  FilledBuffer<uint16_t>(QV_ELEMENT_ARRAY_BUFFER, {0, 0, 0, 1, 1, 1});
  qvVertexAttribIndicesBuffer(normal, QV_UNSIGNED_SHORT, 0, 0);
  qvDrawVertexAttribIndices(QV_TRIANGLES, 6);
  UseCamera(0);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  // Below the diagonal from (-1, -1) to (1, 1) the first triangle, above it the second.
  EXPECT_EQ(Rgba(Pixel(6, 1)), (std::vector<float>{0.25f, 0, 1, 1}));
  EXPECT_EQ(Rgba(Pixel(1, 6)), (std::vector<float>{0.75f, 0, 1, 1}));
}

TEST_F(TraceRenderTest, PositionDerivativesFollowTheMappingOfAVec2OrVec3Varying) {
  // A uv-mapped square turned a quarter about z: the object's dP/du = (2, 0, 0)
  // and dP/dv = (0, 2, 0) become (0, 2, 0) and (-2, 0, 0). Coord carries
  // 2 * uv (half the derivatives); Flat maps every corner onto a line.
  Surface("varying vec2 UV;\nvarying vec3 Coord;\nvarying vec2 Flat;\n"
          "void main() {\n"
          "  vec3 du = vec3(7.0); vec3 dv = vec3(7.0); bool ok;\n"
          "  int k = qv_PixelCoord.x % 3;\n"
          "  if (k == 0) ok = qvPositionDerivatives(UV, du, dv);\n"
          "  else if (k == 1) ok = qvPositionDerivatives(Coord, du, dv);\n"
          "  else ok = qvPositionDerivatives(Flat, du, dv);\n"
          "  accumulate(0, vec4(qv_PixelCoord.y % 2 == 0 ? du : dv, ok ? 1.0 : 0.0));\n"
          "}\n",
          "attribute vec3 a_Position;\nattribute vec2 a_UV;\n"
          "varying vec2 UV;\nvarying vec3 Coord;\nvarying vec2 Flat;\n"
          "void main() { qv_Position = vec4(a_Position, 1.0); UV = a_UV; Coord = vec3(2.0 * a_UV, 5.0);"
          " Flat = vec2(a_UV.x, 2.0 * a_UV.x); }\n");
  _QVprogram* program = programs_.back();
  const QVint position = qvGetAttribLocation(program, "a_Position");
  const QVint uv = qvGetAttribLocation(program, "a_UV");
  ASSERT_GE(position, 0);
  ASSERT_GE(uv, 0);
  FilledBuffer<float>(QV_ARRAY_BUFFER, {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
  qvVertexAttribBuffer(position, 3, QV_FLOAT, 0, 0, 0);
  FilledBuffer<float>(QV_ARRAY_BUFFER, {0, 0, 1, 0, 1, 1, 0, 1});
  qvVertexAttribBuffer(uv, 2, QV_FLOAT, 0, 0, 0);
  FilledBuffer<uint32_t>(QV_ELEMENT_ARRAY_BUFFER, {0, 1, 2, 0, 2, 3});
  qvVertexAttribIndicesBuffer(position, QV_UNSIGNED_INT, 0, 0);
  qvVertexAttribIndicesBuffer(uv, QV_UNSIGNED_INT, 0, 0);
  qvDrawVertexAttribIndices(QV_TRIANGLES, 6);
  Transform({0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0});
  UseCamera(0);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  const std::vector<std::vector<float>> expected = {
      {0, 2, 0, 2}, {-2, 0, 0, 2},  // vec2: dP/du, dP/dv, found (alpha = weight + 1)
      {0, 1, 0, 2}, {-1, 0, 0, 2},  // vec3
      {0, 0, 0, 1}, {0, 0, 0, 1},   // degenerate: zero outputs, not found
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::vector<float>& want = expected[static_cast<size_t>(2 * (x % 3) + y % 2)];
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(Pixel(x, y)[c], want[static_cast<size_t>(c)], 1e-5f) << x << ", " << y << " channel " << c;
    }
}

TEST_F(TraceRenderTest, TwoPrimitivesDrawingTheSameBuffersShareOneGeometry) {
  Surface("uniform float u_Value;\nvoid main() { accumulate(0, vec3(u_Value)); }");
  _QVprogram* program = programs_.back();
  const QVint value = qvGetUniformLocation(program, "u_Value");
  _QVbuffer* corners = FilledBuffer<float>(QV_ARRAY_BUFFER, {-1, -1, 0, 0, -1, 0, -1, 0, 0});
  auto draw = [&](float v) {
    qvUniform1f(value, v);
    qvBindBuffer(QV_ARRAY_BUFFER, corners);
    qvVertexAttribBuffer(0, 3, QV_FLOAT, 0, 12, 0);
    qvDrawVertexAttribIndices(QV_TRIANGLES, 3);
  };
  draw(1.0f);
  NewBoundPrimitive();
  qvUseProgram(program);
  draw(2.0f);
  Transform({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0});  // moved by (1, 1)
  UseCamera(0);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_FLOAT_EQ(Pixel(0, 0)[0], 1.0f);  // film (-0.875, -0.875): the first
  EXPECT_FLOAT_EQ(Pixel(4, 4)[0], 2.0f);  // film (0.125, 0.125): the moved one
  EXPECT_FLOAT_EQ(Pixel(7, 0)[0], 0.0f);
  const QuarvelTestRuntimeCounters counters = Counters();
  EXPECT_EQ(counters.geometriesBuilt, 1);
  EXPECT_EQ(counters.geometriesShared, 1);
}

TEST_F(TraceRenderTest, AStopDuringALargeGeometryBuildEndsTheFrameAndKeepsNothingHalfBuilt) {
  // A million small triangles laid out by the vertex stage from the vertex number alone.
  const QVprimitive environment = Surface("void main() { accumulate(0, vec3(0.5)); }");
  Surface("void main() { accumulate(0, vec3(1.0)); }",
          "void main() {\n"
          "  int t = qv_VertexID / 3; int c = qv_VertexID % 3;\n"
          "  vec2 p = vec2(-1.0) + 0.002 * vec2(float(t % 1000), float(t / 1000));\n"
          "  if (c == 1) p.x = p.x + 0.002;\n"
          "  if (c == 2) p.y = p.y + 0.002;\n"
          "  qv_Position = vec4(p, 0.0, 1.0);\n"
          "}\n");
  qvDrawVertexAttribIndices(QV_TRIANGLES, 3000000);
  UseCamera(environment);
  // Native code first, so the frame goes straight to the build.
  const char* log = nullptr;
  for (_QVprogram* program : programs_) ASSERT_EQ(QuarvelTestCompileProgramNow(context_, program, &log), QV_TRUE) << log;
  QVint framePrograms = 0;
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvGetIntegerv(QV_CURRENT_PROGRAM, &framePrograms);
  ASSERT_EQ(QuarvelTestCompileProgramNow(context_, reinterpret_cast<_QVprogram*>(static_cast<uintptr_t>(framePrograms)), &log),
            QV_TRUE)
      << log;

  std::thread stopper([&] {
    QuarvelTestFrameInfo info{};
    while (QuarvelTestGetFrameInfo(context_, &info) && info.framesInFlight == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well into the build
    QuarvelStopContext(context_);
  });
  qvRenderFrame();
  stopper.join();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_FRAME_STOPPED));
  // The build was ended where it was (not finished and then dropped), nothing
  // of it was kept, and no tile ran.
  EXPECT_EQ(Counters().geometryBuildsCutShort, 1);
  EXPECT_EQ(Counters().geometriesBuilt, 0);
  EXPECT_EQ(memory_, std::vector<float>(memory_.size(), 0.0f));
  // The next frame builds it whole.
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_EQ(Counters().geometriesBuilt, 1);
  EXPECT_EQ(Counters().geometryBuildsCutShort, 1);
}

TEST_F(TraceRenderTest, SetupRunsAgainOnlyWhenWhatItIsMadeFromChanged) {
  // The frame program's setup doubles a uniform (blue); the surface's setup
  // multiplies its uniform by a block element (red).
  const QVprimitive surface = Surface("uniform float u_Gain;\nuniformblock Factors { float f[1]; };\nfloat gain;\n"
                                      "void setup() { gain = u_Gain * Factors.f[0]; }\n"
                                      "void main() { accumulate(0, vec3(gain, 0.0, 0.0)); }\n");
  _QVprogram* surfaceProgram = programs_.back();
  qvUniform1f(qvGetUniformLocation(surfaceProgram, "u_Gain"), 3.0f);
  _QVbuffer* factors = FilledBuffer<float>(QV_ARRAY_BUFFER, {2.0f});
  qvUniformBlockBuffer(qvGetUniformBlockIndex(surfaceProgram, "Factors"), factors);
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});
  auto cameraWith = [](const char* setup) {
    return std::string("uniform float u_Scale;\nfloat scale;\n") + setup +
           "void main() {\n"
           "  vec2 p = (vec2(qv_PixelCoord) + 0.5) / 4.0 - 1.0;\n"
           "  qvEmitRay(0, vec3(p, 5.0), vec3(0.0, 0.0, -1.0));\n"
           "  accumulate(0, vec3(0.0, 0.0, scale));\n"
           "}\n";
  };
  _QVprogram* frame = UseFrameProgram(cameraWith("void setup() { scale = 2.0 * u_Scale; }\n"));
  qvUniform1f(qvGetUniformLocation(frame, "u_Scale"), 1.0f);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  _QVtexture* extra = nullptr;
  auto onSurface = [&](auto&& change) {
    qvBindPrimitive(QV_PRIMITIVE, surface);
    change();
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    int64_t setups;  // setups run by the frame
    float red;
    float blue;
  };
  const std::vector<Step> steps = {
      {"the first frame", [] {}, 2, 6, 2},
      {"nothing changed", [] {}, 0, 6, 2},
      {"a surface uniform",
       [&] { onSurface([&] { qvUniform1f(qvGetUniformLocation(surfaceProgram, "u_Gain"), 4.0f); }); }, 1, 8, 2},
      {"the block's buffer contents",
       [&] {
         const float five = 5.0f;
         qvBindBuffer(QV_ARRAY_BUFFER, factors);
         qvBufferData(QV_ARRAY_BUFFER, sizeof five, &five, QV_STATIC_DRAW);
       },
       1, 20, 2},
      {"the surface's transform", [&] { onSurface([&] { Transform({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -0.5f}); }); }, 1, 20,
       2},
      {"a frame uniform",
       [&] {
         qvBindPrimitive(QV_PRIMITIVE, 0);
         qvUniform1f(qvGetUniformLocation(frame, "u_Scale"), 3.0f);
       },
       1, 20, 6},
      {"a primitive made", [&] { NewBoundPrimitive(); }, 2, 20, 6},
      {"a texture made", [&] { qvGenTextures(1, &extra); }, 2, 20, 6},
      {"... given its first image",
       [&] {
         const float texel[4] = {0, 0, 0, 0};
         qvBindTexture(QV_TEXTURE_2D, extra);
         qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 1, 1, 0, QV_RGBA, QV_FLOAT, texel);
       },
       2, 20, 6},  // samplers resolve into the frame's texture images
      {"a setup reading the frame number",
       [&] { UseFrameProgram(cameraWith("void setup() { scale = float(qv_FrameNumber - qv_FrameNumber) + 7.0; }\n")); },
       2, 20, 7},  // another program on the null primitive orders the primitives anew
      {"... runs every frame", [] {}, 1, 20, 7},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    const int64_t before = Counters().setupsRun;
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    EXPECT_EQ(Counters().setupsRun - before, step.setups);
    EXPECT_EQ(Rgba(Pixel(0, 0)), (std::vector<float>{step.red, 0, step.blue, 1}));
  }
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnvironment() { unsetenv(name_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

TEST_F(TraceRenderTest, HitsEmittingManyRaysFillTheRayMemoryAndTheFrameGoesOn) {
  const QVprimitive environment = Surface("void main() { accumulate(0, vec3(1.0, 0.0, 0.0)); }");
  Surface("void setup() { qv_OutputRayCount[0] = 4096; }\n"
          "void main() {\n"
          "  for (int i = 0; i < 4096; ++i) qvEmitRay(0, qv_HitPosition + vec3(0.0, 0.0, 0.01), vec3(0.0, 0.0, 1.0));\n"
          "}\n");
  DrawTriangle({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0});  // 28 of the 64 pixels
  UseCamera(environment);
  {
    const ScopedEnvironment memory("QUARVEL_RAY_MEMORY", "1");  // about ten thousand rays per worker
    qvRenderFrame();
  }
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  const QuarvelTestRuntimeCounters counters = Counters();
  QVint64 primary = 0, secondary = 0, traced = 0;
  qvGetLongv(QV_STAT_PRIMARY_RAYS, &primary);
  qvGetLongv(QV_STAT_SECONDARY_RAYS, &secondary);
  qvGetLongv(QV_STAT_RAYS_TRACED, &traced);
  EXPECT_EQ(primary, 64);
  EXPECT_GT(counters.refusedByMemory, 0);
  EXPECT_GT(secondary, 0);
  // Every child was either queued or refused, and every queued one was traced into the environment.
  EXPECT_EQ(secondary + counters.refusedByMemory, 28 * 4096);
  EXPECT_EQ(traced, primary + secondary);
  double environmentRuns = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) environmentRuns += Pixel(x, y)[0];
  EXPECT_EQ(environmentRuns, static_cast<double>(36 + secondary));
  QVdouble frameSeconds = 0, raysPerSecond = 0;
  qvGetDoublev(QV_STAT_FRAME_SECONDS, &frameSeconds);
  qvGetDoublev(QV_STAT_RAYS_PER_SECOND, &raysPerSecond);
  EXPECT_GT(frameSeconds, 0.0);
  EXPECT_DOUBLE_EQ(raysPerSecond, static_cast<double>(traced) / frameSeconds);
}

// A vertex stage that moves its corners by a block element: frames that
// change nothing keep the geometry (and the program state with the block),
// a new block content or another bound buffer moves it, and geometry made
// again for new corners reads the block too.
TEST_F(TraceRenderTest, GeometryFollowsTheBlockItsVertexStageReads) {
  _QVbuffer* corners = FilledBuffer<float>(QV_ARRAY_BUFFER, {-1, -1, 0, -0.5f, -1, 0, -1, -0.5f, 0});
  _QVbuffer* offsets = FilledBuffer<float>(QV_ARRAY_BUFFER, {0.0f});
  _QVbuffer* other = FilledBuffer<float>(QV_ARRAY_BUFFER, {1.0f});
  const QVprimitive surface =
      Surface("void main() { accumulate(0, vec3(1.0)); }",
              "attribute vec3 a_Position;\nuniformblock Offsets { float dx[1]; };\n"
              "void main() { qv_Position = vec4(a_Position + vec3(Offsets.dx[0], 0.0, 0.0), 1.0); }\n");
  _QVprogram* program = programs_.back();
  const QVint position = qvGetAttribLocation(program, "a_Position");
  ASSERT_GE(position, 0);
  qvUniformBlockBuffer(qvGetUniformBlockIndex(program, "Offsets"), offsets);
  qvBindBuffer(QV_ARRAY_BUFFER, corners);
  qvVertexAttribBuffer(position, 3, QV_FLOAT, 0, 12, 0);
  qvDrawVertexAttribIndices(QV_TRIANGLES, 3);
  UseCamera(0);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  // New contents of a buffer (a new store, as uploads give it).
  auto upload = [](_QVbuffer* buffer, const std::vector<float>& floats) {
    return [buffer, floats] {
      qvBindBuffer(QV_ARRAY_BUFFER, buffer);
      qvBufferData(QV_ARRAY_BUFFER, static_cast<QVsizeiptr>(floats.size() * sizeof(float)), floats.data(), QV_STATIC_DRAW);
    };
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    int64_t built;  // geometries built so far
    bool atLeft;    // the triangle at pixel (0, 0), else moved right by 1 (pixel (4, 0))
  };
  const std::vector<Step> steps = {
      {"the first frame", [] {}, 1, true},
      {"nothing changed", [] {}, 1, true},
      {"the block's contents", upload(offsets, {1.0f}), 2, false},
      {"nothing changed again", [] {}, 2, false},
      {"the block's contents back", upload(offsets, {0.0f}), 3, true},
      {"another buffer bound",
       [&] {
         qvBindPrimitive(QV_PRIMITIVE, surface);
         qvUniformBlockBuffer(qvGetUniformBlockIndex(program, "Offsets"), other);
       },
       4, false},
      // The program state is kept (its key has no attributes): the new
      // geometry's vertex stage reads the kept state's block.
      {"the corners' contents again", upload(corners, {-1, -1, 0, -0.5f, -1, 0, -1, -0.5f, 0}), 5, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    EXPECT_TRUE(diagnostics_.Entries().empty()) << diagnostics_.Text();
    EXPECT_FLOAT_EQ(Pixel(0, 0)[0], step.atLeft ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(Pixel(4, 0)[0], step.atLeft ? 0.0f : 1.0f);
    EXPECT_EQ(Counters().geometriesBuilt, step.built);
  }
}

TEST_F(TraceRenderTest, GeometryIsBuiltAgainWhenAValueItsVertexStageReadsChanges) {
  // Both primitives draw the same corners; the vertex stage moves them by
  // u_Shift, the surface writes u_Value (which the vertex stage does not read).
  Surface("uniform float u_Value;\nvoid main() { accumulate(0, vec3(u_Value)); }",
          "attribute vec3 a_Position;\nuniform float u_Shift;\n"
          "void main() { qv_Position = vec4(a_Position + vec3(u_Shift, 0.0, 0.0), 1.0); }\n");
  _QVprogram* program = programs_.back();
  const QVint position = qvGetAttribLocation(program, "a_Position");
  const QVint value = qvGetUniformLocation(program, "u_Value");
  const QVint shift = qvGetUniformLocation(program, "u_Shift");
  ASSERT_GE(position, 0);
  _QVbuffer* corners = FilledBuffer<float>(QV_ARRAY_BUFFER, {-1, -1, 0, 0, -1, 0, -1, 0, 0});
  auto draw = [&](float v) {
    qvUniform1f(value, v);
    qvUniform1f(shift, 0.0f);
    qvBindBuffer(QV_ARRAY_BUFFER, corners);
    qvVertexAttribBuffer(position, 3, QV_FLOAT, 0, 12, 0);
    qvDrawVertexAttribIndices(QV_TRIANGLES, 3);
  };
  const QVprimitive first = NewBoundPrimitive();
  qvUseProgram(program);
  draw(1.0f);
  NewBoundPrimitive();
  qvUseProgram(program);
  draw(2.0f);
  Transform({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0});  // moved up by 1
  UseCamera(0);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_TRUE(diagnostics_.Entries().empty()) << diagnostics_.Text();
  EXPECT_FLOAT_EQ(Pixel(0, 0)[0], 1.0f);
  EXPECT_FLOAT_EQ(Pixel(0, 4)[0], 2.0f);
  EXPECT_EQ(Counters().geometriesBuilt, 1);  // different surface values, one geometry

  qvBindPrimitive(QV_PRIMITIVE, first);
  qvUniform1f(shift, 1.0f);
  std::fill(memory_.begin(), memory_.end(), 0.0f);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_FLOAT_EQ(Pixel(0, 0)[0], 0.0f);
  EXPECT_FLOAT_EQ(Pixel(4, 0)[0], 1.0f);  // the first moved right by 1
  EXPECT_FLOAT_EQ(Pixel(0, 4)[0], 2.0f);
  EXPECT_EQ(Counters().geometriesBuilt, 2);
  EXPECT_TRUE(diagnostics_.Entries().empty()) << diagnostics_.Text();
}
}  // namespace

// What hits deliver: interpolated and transformed varyings, corner values,
// position derivatives for vec2 and vec3 coordinates, and origin offsets.
#include "TraceHelpers.h"

#include "compiler/Compiler.h"
#include "compiler/Linker.h"
#include "trace/HitData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace quarvel::trace {
namespace {

using namespace testing;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A mesh whose vertex stage copies attribute location 1 (of `floats`
// components) into the vertex record for every slot of layout.
class HitDataTest : public ::testing::Test {
 protected:
  // positions: xyz per vertex; values: `floats` per vertex, copied to every slot of the layout.
  std::shared_ptr<const Geometry> BuildWithValues(std::vector<float> positions, std::vector<float> values, int floats,
                                                  std::vector<uint32_t> indices, const VaryingLayout& layout) {
    GeometrySource source = Mesh(std::move(positions), indices);
    source.attributes.push_back(Indexed(FloatAttribute(1, Store(std::move(values)), floats), Store(indices)));
    source.varyingBytes = layout.bytes;
    source.vertexCode = this;
    source.vertexStage = [layout, floats](const VertexInput& in, float position[4], unsigned char* varyings) {
      std::copy(in.attributes[0], in.attributes[0] + 3, position);
      for (const VaryingSlot& slot : layout.slots) std::memcpy(varyings + slot.offset, in.attributes[1], 4 * slot.floats);
    };
    auto geometry = Geometry::Build(device_, source);
    EXPECT_TRUE(geometry);
    return geometry;
  }

  static VaryingLayout OneSlot(uint32_t floats, VaryingTransform transform) {
    VaryingLayout layout;
    layout.slots.push_back({"v", 0, floats, transform});
    layout.bytes = 4 * floats;
    return layout;
  }

  // Traces one ray down -z through (x, y) and answers the hit (asserting there is one).
  TraceResult HitAt(World& world, float x, float y) {
    const TraceResult hit = TraceAll(world, {{{x, y, 5}, {0, 0, -1}}})[0];
    EXPECT_TRUE(hit.hit);
    return hit;
  }

  Device device_;
};

TEST_F(HitDataTest, AColourInterpolatesToTheBarycentricBlend) {
  const VaryingLayout layout = OneSlot(3, VaryingTransform::None);
  auto geometry = BuildWithValues({0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, {0, 1, 2}, layout);
  World world(device_);
  ASSERT_TRUE(world.Update({Place(geometry)}));
  // At (0.25, 0.5) the weights of the corners are 0.25, 0.25 and 0.5.
  const TraceResult hit = HitAt(world, 0.25f, 0.5f);
  EXPECT_NEAR(hit.u, 0.25f, 1e-6f);
  EXPECT_NEAR(hit.v, 0.5f, 1e-6f);
  float colour[3];
  InterpolateVaryings(layout, world.InstanceAt(0), hit.kept, hit.u, hit.v, reinterpret_cast<unsigned char*>(colour));
  ExpectNear({colour[0], colour[1], colour[2]}, {0.25f, 0.25f, 0.5f});
  // Each corner's own value.
  for (int k = 0; k < 3; ++k) {
    float value[3];
    VaryingAtCorner(layout.slots[0], world.InstanceAt(0), hit.kept, k, value);
    EXPECT_EQ(value[k], 1.0f);
  }
  float outside[3] = {9, 9, 9};
  VaryingAtCorner(layout.slots[0], world.InstanceAt(0), hit.kept, 3, outside);
  ExpectNear({outside[0], outside[1], outside[2]}, {0, 0, 0});
}

TEST_F(HitDataTest, SlotsTheProgramDoesNotReadAndTheGapsBetweenSlotsAreWrittenAsZero) {
  // Three slots with a gap before the last; the middle one is never read.
  VaryingLayout layout;
  layout.slots.push_back({"read", 0, 3, VaryingTransform::None});
  layout.slots.push_back({"unread", 12, 3, VaryingTransform::None, false});
  layout.slots.push_back({"alsoRead", 28, 2, VaryingTransform::None});
  layout.bytes = 36;
  auto geometry = BuildWithValues({0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, {0, 1, 2}, layout);
  World world(device_);
  ASSERT_TRUE(world.Update({Place(geometry)}));
  const TraceResult hit = HitAt(world, 0.25f, 0.5f);
  // What the buffer held before (another ray's values) must not show.
  float out[10];
  std::fill(out, out + 10, 7.0f);
  InterpolateVaryings(layout, world.InstanceAt(0), hit.kept, hit.u, hit.v, reinterpret_cast<unsigned char*>(out));
  const float expected[9] = {0.25f, 0.25f, 0.5f, 0, 0, 0, 0, 0.25f, 0.25f};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << "float " << i;
  EXPECT_EQ(out[9], 7.0f);  // past layout.bytes: untouched
}

struct TransformCase {
  std::string name;
  VaryingTransform transform;
  uint32_t floats;
  std::array<float, 4> value;     // at every corner
  std::array<float, 4> expected;  // after the instance's transform
};

class VaryingTransformTest : public HitDataTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(VaryingTransformTest, TransformedVaryingsFollowThePrimitive) {
  const TransformCase& c = GetParam();
  const VaryingLayout layout = OneSlot(c.floats, c.transform);
  std::vector<float> values;
  for (int k = 0; k < 3; ++k) values.insert(values.end(), c.value.begin(), c.value.begin() + c.floats);
  auto geometry = BuildWithValues({-1, -1, 0, 1, -1, 0, 0, 1, 0}, values, c.floats, {0, 1, 2}, layout);
  // A quarter turn about z, a stretch of x by 2 (after the turn) and a move by (0, 0, 1).
  World world(device_);
  ASSERT_TRUE(world.Update({Place(geometry, {0, 1, 0, -2, 0, 0, 0, 0, 1, 0, 0, 1})}));
  const TraceResult hit = HitAt(world, 0.0f, 0.0f);
  float out[4] = {};
  InterpolateVaryings(layout, world.InstanceAt(0), hit.kept, hit.u, hit.v, reinterpret_cast<unsigned char*>(out));
  for (uint32_t i = 0; i < c.floats; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-5f) << "component " << i;
  float corner[4] = {};
  VaryingAtCorner(layout.slots[0], world.InstanceAt(0), hit.kept, 1, corner);
  for (uint32_t i = 0; i < c.floats; ++i) EXPECT_NEAR(corner[i], c.expected[i], 1e-5f) << "corner component " << i;
}

// M maps x to (0, 1, 0) and y to (-2, 0, 0): M3 = [[0,-2,0],[1,0,0],[0,0,1]],
// (M3^-1)^T maps (1, 0, 0) to (0, 1, 0) and (0, 1, 0) to (-0.5, 0, 0).
INSTANTIATE_TEST_SUITE_P(
    Kinds, VaryingTransformTest,
    ::testing::Values(TransformCase{"Plain", VaryingTransform::None, 3, {1, 2, 3}, {1, 2, 3}},
                      TransformCase{"NormalVec3", VaryingTransform::Normal, 3, {1, 1, 0}, {-0.5f, 1, 0}},
                      TransformCase{"PointVec4", VaryingTransform::Point, 4, {1, 1, 0, 1}, {-2, 1, 1, 1}},
                      TransformCase{"PointVec4AtInfinity", VaryingTransform::Point, 4, {1, 1, 0, 0}, {-2, 1, 0, 0}},
                      TransformCase{"InvariantVec3", VaryingTransform::Direction, 3, {1, 1, 0}, {-2, 1, 0}},
                      TransformCase{"InvariantVec4KeepsW", VaryingTransform::Direction, 4, {1, 1, 0, 5}, {-2, 1, 0, 5}}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

TEST_F(HitDataTest, PositionDerivativesOfAUvMappedQuadAreItsEdgeVectors) {
  // A 2 x 1 quad mapped to the unit square, placed turned about z and moved.
  // A point-transformed (u, v, 7) turns with it to (-v, u, 7), without the
  // move (a three-float point has no w): P = (5 + U, 5 + 2 V, 0).
  const std::vector<float> quad = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0};
  const struct {
    uint32_t floats;
    VaryingTransform transform;
    Vec3 dPdu, dPdv;
  } cases[] = {{2, VaryingTransform::None, {0, 2, 0}, {-1, 0, 0}},
               {3, VaryingTransform::None, {0, 2, 0}, {-1, 0, 0}},
               {3, VaryingTransform::Point, {1, 0, 0}, {0, 2, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.floats) + (c.transform == VaryingTransform::Point ? " floats, a point" : " floats"));
    const VaryingLayout layout = OneSlot(c.floats, c.transform);
    const std::vector<float> uv = c.floats == 2 ? std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}
                                                : std::vector<float>{0, 0, 7, 1, 0, 7, 1, 1, 7, 0, 1, 7};
    auto geometry = BuildWithValues(quad, uv, static_cast<int>(c.floats), {0, 1, 2, 0, 2, 3}, layout);
    World world(device_);
    ASSERT_TRUE(world.Update({Place(geometry, {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 5, 0})}));
    for (auto [x, y] : {std::pair{4.5f, 5.5f}, std::pair{4.8f, 6.5f}}) {  // one point on each triangle
      const TraceResult hit = HitAt(world, x, y);
      Vec3 dPdu, dPdv;
      ASSERT_TRUE(PositionDerivatives(layout.slots[0], world.InstanceAt(0), hit.kept, dPdu, dPdv));
      ExpectNear(dPdu, c.dPdu);
      ExpectNear(dPdv, c.dPdv);
      ExpectNear(CornerPosition(world.InstanceAt(0), hit.kept, 0), {5, 5, 0});
    }
  }
}

TEST_F(HitDataTest, DegenerateMappingsAndNonCoordinateVaryingsGiveNoDerivatives) {
  const VaryingLayout flat = OneSlot(2, VaryingTransform::None);
  auto geometry = BuildWithValues({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 1, 2, 2}, 2, {0, 1, 2}, flat);  // on a line
  World world(device_);
  ASSERT_TRUE(world.Update({Place(geometry)}));
  const TraceResult hit = HitAt(world, 0.2f, 0.2f);
  Vec3 dPdu{1, 1, 1}, dPdv{1, 1, 1};
  EXPECT_FALSE(PositionDerivatives(flat.slots[0], world.InstanceAt(0), hit.kept, dPdu, dPdv));
  ExpectNear(dPdu, {0, 0, 0});
  ExpectNear(dPdv, {0, 0, 0});
  const VaryingSlot scalar{"s", 0, 1, VaryingTransform::None};
  EXPECT_FALSE(PositionDerivatives(scalar, world.InstanceAt(0), hit.kept, dPdu, dPdv));
}

TEST_F(HitDataTest, VaryingLayoutTakesTheTransformFromTheDeclarations) {
  const std::string vertex =
      "attribute vec3 a_Position;\nvarying vec2 uv;\ntransformed varying vec3 Normal;\n"
      "transformed varying vec4 Place;\ntransformed invariant varying vec3 Tangent;\n"
      "void main() { qv_Position = vec4(a_Position, 1.0); uv = vec2(0.0); Normal = vec3(0.0); Place = vec4(0.0);"
      " Tangent = vec3(0.0); }\n";
  const std::string ray = "varying vec2 uv;\nvarying vec3 Normal;\nvarying vec4 Place;\nvarying vec3 Tangent;\n"
                          "vec3 bent() { return Normal + Tangent; }\nvoid main() { vec3 b = bent(); }\n";
  std::vector<compiler::LinkInput> inputs;
  for (auto [kind, text] : {std::pair{compiler::ShaderKind::Vertex, vertex}, std::pair{compiler::ShaderKind::Ray, ray}}) {
    compiler::CompileOutput compiled = compiler::CompileUnit({text}, kind);
    ASSERT_TRUE(compiled.ok) << compiled.log;
    inputs.push_back({"s" + std::to_string(inputs.size()), kind, text, compiled.unit});
  }
  compiler::RayAttributeRegistry registry;
  const compiler::LinkOutput linked = compiler::LinkUnits(inputs, {}, registry);
  ASSERT_TRUE(linked.program) << linked.log;
  const VaryingLayout layout = VaryingLayout::Of(*linked.program);
  ASSERT_EQ(layout.slots.size(), 4u);
  EXPECT_EQ(layout.bytes, 8u + 12u + 16u + 12u);
  // Only what main reads (here through a callee) is interpolated at a hit.
  const std::tuple<const char*, VaryingTransform, bool> expected[] = {{"uv", VaryingTransform::None, false},
                                                                      {"Normal", VaryingTransform::Normal, true},
                                                                      {"Place", VaryingTransform::Point, false},
                                                                      {"Tangent", VaryingTransform::Direction, true}};
  for (const auto& [name, transform, read] : expected) {
    auto slot = std::find_if(layout.slots.begin(), layout.slots.end(), [&](const VaryingSlot& s) { return s.name == name; });
    ASSERT_NE(slot, layout.slots.end()) << name;
    EXPECT_EQ(slot->transform, transform) << name;
    EXPECT_EQ(slot->read, read) << name;
    EXPECT_EQ(layout.AtOffset(slot->offset), &*slot);
  }
}

TEST(OffsetRayOriginTest, MovesOffTheSurfaceAlongTheNormalAtAnyScale) {
  for (float scale : {0.0f, 1e-3f, 1.0f, 1e4f, -1e4f}) {
    const Vec3 p{scale, scale * 0.5f, -scale};
    for (Vec3 n : {Vec3{0, 0, 1}, Vec3{0, 0, -1}, Normalize(Vec3{1, -1, 1})}) {
      const Vec3 moved = OffsetRayOrigin(p, n);
      const float along = Dot(moved - p, n);
      EXPECT_GT(along, 0.0f) << scale;
      // A few units in the last place, not a fixed distance.
      EXPECT_LT(along, std::fmax(std::fabs(scale), 1.0f) * 1e-3f) << scale;
    }
  }
  // Unusable normals never move the point far nor produce undefined values.
  const Vec3 moved = OffsetRayOrigin({1, 1, 1}, {std::nanf(""), kInf, -kInf});
  EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z));
}

}  // namespace
}  // namespace quarvel::trace

// Geometry built from attribute bindings and draws: distinct index tuples,
// reads that never leave the buffers, dropped triangles, the vertex stage,
// sharing by key and stops.
#include "TraceHelpers.h"

#include "trace/AttributeReader.h"
#include "trace/GeometryCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <string>

namespace quarvel::trace {
namespace {

using namespace testing;

// Each test describes a draw as a GeometrySource, mostly made by Mesh from positions and indices.
// It builds it directly with Geometry::Build or asks a GeometryCache for it, then reads back
// counts, corners, positions or varyings. Corners(t) leads from a triangle to its three vertices,
// so checks made through it do not depend on how vertices are numbered. The conversion tests at
// the end call ReadAttribute directly and need no device.
class GeometryTest : public ::testing::Test {
 protected:
  Device device_;
};

// Lists the merged vertices in vertex order, not corner by corner, so comparing the result with a
// literal list also fixes the order in which Build numbers them.
std::vector<Vec3> Positions(const Geometry& geometry) {
  std::vector<Vec3> out;
  for (uint32_t v = 0; v < geometry.VertexCount(); ++v) out.push_back(geometry.Position(v));
  return out;
}

TEST_F(GeometryTest, SharedIndicesMakeOneVertexPerDistinctIndex) {
  // A quad of two triangles over four positions.
  auto geometry = Geometry::Build(device_, Mesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->VertexCount(), 4u);
  EXPECT_EQ(geometry->TriangleCount(), 2u);
  // The second triangle has indices 0, 2, 3, so its first corner is position 0 and its last is
  // position 3, (0, 1, 0).
  const uint32_t* second = geometry->Corners(1);
  EXPECT_TRUE(geometry->Position(second[0]) == (Vec3{0, 0, 0}));
  EXPECT_TRUE(geometry->Position(second[2]) == (Vec3{0, 1, 0}));
  EXPECT_NE(geometry->Scene(), nullptr);
}

TEST_F(GeometryTest, SeparateIndexStreamsMakeOneVertexPerDistinctTuple) {
  // Positions of a quad, two normals: the first triangle uses normal 0, the second normal 1.
  GeometrySource source = Mesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3});
  // The normals carry their own index stream, read in step with that of the positions: corner 3
  // pairs position 0 with normal 1, while corner 0 pairs the same position with normal 0.
  source.attributes.push_back(Indexed(FloatAttribute(1, Store<float>({0, 0, 1, 0, 1, 0})), Store<uint32_t>({0, 0, 0, 1, 1, 1})));
  // The record size per vertex, three floats here. It has to match what the stage below copies
  // into varyings.
  source.varyingBytes = 12;
  source.vertexStage = [](const VertexInput& in, float position[4], unsigned char* varyings) {
    std::copy(in.attributes[0], in.attributes[0] + 3, position);
    std::memcpy(varyings, in.attributes[1], 12);
  };
  source.vertexCode = &source;
  auto geometry = Geometry::Build(device_, source);
  ASSERT_TRUE(geometry);
  // (0,0) (1,0) (2,0) (0,1) (2,1) (3,1): corners 0 and 2 are shared positions with other normals.
  EXPECT_EQ(geometry->VertexCount(), 6u);
  for (uint32_t t = 0; t < 2; ++t)
    for (int k = 0; k < 3; ++k) {
      float normal[3];
      std::memcpy(normal, geometry->Varyings(geometry->Corners(t)[k]), 12);
      EXPECT_EQ(normal[1], t == 0 ? 0.0f : 1.0f) << "triangle " << t << " corner " << k;
      EXPECT_EQ(normal[2], t == 0 ? 1.0f : 0.0f);
    }
}

TEST_F(GeometryTest, IndicesBeyondTheDataReadZeroAndNothingOutsideTheBuffers) {
  // Index 7 lies beyond three positions; the index stream ends after four
  // corners, so corners 4 and 5 read beyond it too.
  GeometrySource source = Mesh({1, 1, 1, 2, 2, 2, 3, 3, 3}, {0, 1, 7, 2});
  source.drawCount = 6;
  auto geometry = Geometry::Build(device_, source);
  ASSERT_TRUE(geometry);
  ASSERT_EQ(geometry->TriangleCount(), 2u);
  // The stored positions are all non-zero, so a zero corner can't be mistaken for a real vertex.
  // Corner 3 still reads index 2 and gives (3, 3, 3). Corners 4 and 5 have no index and must give
  // zero, not position 0, which would be (1, 1, 1).
  EXPECT_TRUE(geometry->Position(geometry->Corners(0)[2]) == (Vec3{0, 0, 0}));
  EXPECT_TRUE(geometry->Position(geometry->Corners(1)[0]) == (Vec3{3, 3, 3}));
  EXPECT_TRUE(geometry->Position(geometry->Corners(1)[1]) == (Vec3{0, 0, 0}));
  EXPECT_TRUE(geometry->Position(geometry->Corners(1)[2]) == (Vec3{0, 0, 0}));
}

TEST_F(GeometryTest, ZeroTriangleDrawsAreEmptyGeometries) {
  // drawCount counts corners, so fewer than three make no triangle. Build still answers a
  // geometry, unlike a stopped build, which answers null.
  for (int64_t count : {0, 1, 2}) {
    GeometrySource source = Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    source.drawCount = count;
    auto geometry = Geometry::Build(device_, source);
    ASSERT_TRUE(geometry) << count;
    EXPECT_TRUE(geometry->Empty()) << count;
    World world(device_);
    ASSERT_TRUE(world.Update({Place(geometry)}));
    // The ray goes down through (0.2, 0.2), inside the triangle that a count of 3 would have
    // drawn, so a miss shows that nothing was placed.
    EXPECT_FALSE(TraceAll(world, {{{0.2f, 0.2f, 1}, {0, 0, -1}}})[0].hit) << count;
  }
}

TEST_F(GeometryTest, TrianglesWithNonFiniteCornersAreLeftOutAndKeepTheirNumbers) {
  const float nan = std::nanf("");
  // Vertex 3 has a NaN and vertex 4 an infinity. Of the four drawn triangles, 0 uses vertex 3 and
  // 2 uses vertex 4, so both go. The kept ones are stored as 0 and 1 but answer to their drawn
  // numbers 1 and 3.
  auto geometry = Geometry::Build(device_, Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0, nan, 0, 0, kInf, 1, 1},
                                                {3, 1, 2, 0, 1, 2, 0, 4, 1, 0, 2, 1}));
  ASSERT_TRUE(geometry);
  ASSERT_EQ(geometry->TriangleCount(), 2u);
  EXPECT_EQ(geometry->DrawnTriangle(0), 1u);
  EXPECT_EQ(geometry->DrawnTriangle(1), 3u);
}

TEST_F(GeometryTest, OnlyKeptTrianglesAreNamedByTheirNumbers) {
  // No, one and two kept triangles (the third drawn one has a non-finite
  // corner), asked for numbers up to past the end and the largest number.
  const float nan = std::nanf("");
  const std::vector<uint32_t> quad{0, 1, 2, 0, 2, 3, 0, 4, 1};
  for (int64_t drawn : {0, 1, 2, 3}) {
    GeometrySource source = Mesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, nan, 0, 0}, quad);
    source.drawCount = 3 * drawn;
    auto geometry = Geometry::Build(device_, source);
    ASSERT_TRUE(geometry) << drawn;
    // The dropped triangle is the last one drawn, so the kept numbers run from 0 without a gap and
    // number < kept holds. The largest number is asked because adding one to it wraps to 0.
    const uint32_t kept = static_cast<uint32_t>(std::min<int64_t>(drawn, 2));
    ASSERT_EQ(geometry->TriangleCount(), kept) << drawn;
    for (uint32_t number : {0u, 1u, 2u, 3u, 0xffffffffu})
      EXPECT_EQ(geometry->HasTriangle(number), number < kept) << drawn << " triangles drawn, number " << number;
  }
}

TEST_F(GeometryTest, VertexStagePositionsAreDividedByW) {
  GeometrySource source = Mesh({1, 2, 3, 4, 6, 8, 1, 1, 1}, {0, 1, 2});
  source.vertexCode = &source;
  source.vertexStage = [](const VertexInput& in, float position[4], unsigned char*) {
    std::copy(in.attributes[0], in.attributes[0] + 3, position);
    // The indices are 0, 1, 2, so vertexId picks the position: vertex 1 becomes (4, 6, 8) / 2 =
    // (2, 3, 4), and the others stay as they are.
    position[3] = in.vertexId == 1 ? 2.0f : in.vertexId == 2 ? 0.0f : 1.0f;  // w of 0 counts as 1
  };
  auto geometry = Geometry::Build(device_, source);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(Positions(*geometry), (std::vector<Vec3>{{1, 2, 3}, {2, 3, 4}, {1, 1, 1}}));
}

TEST_F(GeometryTest, ParallelVertexStageGivesTheSameGeometry) {
  std::vector<float> xyz;
  std::vector<uint32_t> indices;
  for (uint32_t i = 0; i < 3000; ++i) {
    xyz.insert(xyz.end(), {float(i), float(i % 7), float(i % 13)});
    indices.push_back(i);
  }
  GeometrySource source = Mesh(xyz, indices);
  const ParallelFor threads = [](size_t count, const std::function<void(size_t, size_t)>& body) {
    std::vector<std::thread> workers;
    // Neighbouring ranges share a bound, so they cover the count without gap or overlap: 3000
    // splits at 750, 1500 and 2250.
    for (size_t w = 0; w < 4; ++w) workers.emplace_back(body, count * w / 4, count * (w + 1) / 4);
    // Joining before returning matters, since the caller goes on to use what the ranges wrote.
    for (std::thread& worker : workers) worker.join();
  };
  auto serial = Geometry::Build(device_, source);
  auto parallel = Geometry::Build(device_, source, nullptr, threads);
  ASSERT_TRUE(serial && parallel);
  EXPECT_EQ(Positions(*serial), Positions(*parallel));
}

TEST_F(GeometryTest, AStopAbandonsTheBuild) {
  std::atomic<bool> stop{true};
  // The flag is already set on entry, so this build must give up and answer null.
  EXPECT_FALSE(Geometry::Build(device_, Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}), &stop));
  // A stop that arrives while the vertex stage runs.
  stop = false;
  std::vector<uint32_t> indices(30000);
  for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
  GeometrySource source = Mesh(std::vector<float>(indices.size() * 3, 1.0f), indices);
  source.vertexCode = &source;
  source.vertexStage = [&](const VertexInput& in, float*, unsigned char*) {
    // Set from inside the stage with most of the 30000 vertices still to come, so a build that
    // looks at the flag just once at its start would fail this test.
    if (in.vertexId == 100) stop = true;
  };
  GeometryCache cache(device_);
  EXPECT_FALSE(cache.Get(source, &stop));
  // An abandoned build must leave no entry behind under its key.
  EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(GeometryTest, EqualKeysShareOneGeometry) {
  GeometryCache cache(device_);
  const GeometrySource source = Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  GeometrySource same = source;  // other primitive, same buffers
  auto a = cache.Get(source);
  auto b = cache.Get(same);
  EXPECT_EQ(a, b);
  EXPECT_EQ(cache.Built(), 1);
  EXPECT_EQ(cache.Shared(), 1);

  // Another version of the buffer, another draw count, another vertex stage: new keys.
  GeometrySource newer = source;
  // The bytes stay the same; the version alone must make a new key.
  newer.attributes[0].data.version = 2;
  GeometrySource shorter = source;
  shorter.drawCount = 0;
  GeometrySource staged = source;
  // A std::function can't be compared with another, so this pointer gives the stage an identity a
  // key can hold.
  staged.vertexCode = &staged;
  staged.vertexStage = [](const VertexInput&, float*, unsigned char*) {};
  for (const GeometrySource* other : {&newer, &shorter, &staged}) EXPECT_NE(cache.Get(*other), a);
  // One build for the shared key and one for each of the three variants.
  EXPECT_EQ(cache.Built(), 4);

  // Freed with the last holder.
  std::weak_ptr<const Geometry> watch = a;
  a.reset();
  b.reset();
  // The cache itself must not keep the geometry alive. Purge then clears the entries whose
  // geometry is gone.
  EXPECT_TRUE(watch.expired());
  cache.Purge();
  EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(GeometryTest, AMadeVertexStageIsMadeOnceAGeometryIsBuiltAndNotWhenItIsShared) {
  int made = 0;
  GeometrySource source = Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  source.vertexCode = &source;
  source.makeVertexStage = [&made]() -> VertexStage {
    ++made;
    return [](const VertexInput& in, float position[4], unsigned char*) {
      // Maps (1, 0, 0) to (3, 1, 1). The stage leaves w unwritten, and the expected positions show
      // it then counts as 1.
      for (int c = 0; c < 3; ++c) position[c] = in.attributes[0][c] * 2.0f + 1.0f;
    };
  };
  GeometryCache cache(device_);
  auto built = cache.Get(source);
  ASSERT_TRUE(built);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Positions(*built), (std::vector<Vec3>{{1, 1, 1}, {3, 1, 1}, {1, 3, 1}}));
  // The same key again (a later frame): the kept geometry, nothing made.
  EXPECT_EQ(cache.Get(source), built);
  EXPECT_EQ(made, 1);

  // A stage given as it is goes before one to be made.
  GeometrySource given = source;
  // The copy still carries makeVertexStage, so the unchanged count of made stages shows that it
  // was passed over. Building without the cache makes sure the stage really runs.
  given.vertexStage = [](const VertexInput& in, float position[4], unsigned char*) {
    for (int c = 0; c < 3; ++c) position[c] = -in.attributes[0][c];
  };
  auto geometry = Geometry::Build(device_, given);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(made, 1);
  // Negating 0 gives -0, which compares equal to 0.
  EXPECT_EQ(Positions(*geometry), (std::vector<Vec3>{{0, 0, 0}, {-1, 0, 0}, {0, -1, 0}}));
}

// One stored element and the four floats it should read as. size is the number of stored
// components; those beyond it are filled from (0, 0, 0, 1).
struct ConversionCase {
  std::string name;
  uint32_t type;
  bool normalized;
  int size;
  std::vector<unsigned char> bytes;
  std::array<float, 4> expected;
};

class AttributeConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(AttributeConversionTest, ConvertsAsTheApiDoes) {
  const ConversionCase& c = GetParam();
  AttributeSource a;
  a.data = Store(c.bytes);
  a.type = c.type;
  a.normalized = c.normalized;
  a.size = c.size;
  float out[4];
  ReadAttribute(a, 0, out);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "component " << i;
  // The element after lies beyond the data: stored components read 0.
  ReadAttribute(a, 1, out);
  // The same (0, 0, 0, 1) is expected for each case, whatever its size.
  EXPECT_EQ((std::array<float, 4>{out[0], out[1], out[2], out[3]}), (std::array<float, 4>{0, 0, 0, 1}));
}

// Bytes are in little-endian order. Normalised unsigned values divide by the type's maximum, so 51
// / 255 = 0.2. The bytes 00 80 are the short -32768, and -32768 / 32767 falls just below -1, hence
// the clamp. FE FF FF FF is the int -2, and 00 00 80 3F is the float 1.
INSTANTIATE_TEST_SUITE_P(
    Types, AttributeConversionTest,
    ::testing::Values(ConversionCase{"UnsignedByteNormalised", QV_UNSIGNED_BYTE, true, 2, {255, 51}, {1, 0.2f, 0, 1}},
                      ConversionCase{"UnsignedBytePlain", QV_UNSIGNED_BYTE, false, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
                      ConversionCase{"ShortNormalisedClampsAtMinusOne", QV_SHORT, true, 1, {0x00, 0x80}, {-1, 0, 0, 1}},
                      ConversionCase{"UnsignedShortNormalised", QV_UNSIGNED_SHORT, true, 1, {0xFF, 0xFF}, {1, 0, 0, 1}},
                      ConversionCase{"IntPlain", QV_INT, false, 1, {0xFE, 0xFF, 0xFF, 0xFF}, {-2, 0, 0, 1}},
                      ConversionCase{"FloatThree", QV_FLOAT, false, 3,
                                     {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}, {1, 2, 3, 1}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quarvel::trace

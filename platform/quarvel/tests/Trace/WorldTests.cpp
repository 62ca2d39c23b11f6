// The world of instances: coverage of a triangle by camera rays, masks for
// shadow rays and queries, the facing rule under transforms, rebuilds and
// bit-identical results whatever the thread count.
#include "TraceHelpers.h"

#include "trace/HitData.h"
#include "trace/Random.h"
#include "trace/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace quarvel::trace {
namespace {

using namespace testing;

class WorldTest : public ::testing::Test {
 protected:
  std::shared_ptr<const Geometry> Build(const GeometrySource& source) {
    auto geometry = Geometry::Build(device_, source);
    EXPECT_TRUE(geometry);
    return geometry;
  }
  // A counter-clockwise triangle (seen from +z) in the plane z = at.
  std::shared_ptr<const Geometry> Triangle(float at = 0.0f) {
    return Build(Mesh({-1, -1, at, 1, -1, at, 0, 1, at}, {0, 1, 2}));
  }

  Device device_;
};

// Whether point (x, y) lies inside the triangle (a, b, c) of the plane, by edge signs.
bool Inside(float x, float y, const float (&t)[6]) {
  auto edge = [&](int i, int j) { return (t[2 * j] - t[2 * i]) * (y - t[2 * i + 1]) - (t[2 * j + 1] - t[2 * i + 1]) * (x - t[2 * i]); };
  const float e0 = edge(0, 1), e1 = edge(1, 2), e2 = edge(2, 0);
  return (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
}

TEST_F(WorldTest, ATriangleCoversExactlyThePixelsWhoseCentresItContains) {
  // Covers x + y < -0.1: no pixel centre lies on an edge.
  const float corners[6] = {-1, -1, 0.9f, -1, -1, 0.9f};
  World world(device_);
  ASSERT_TRUE(world.Update({Place(Build(Mesh({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0}, {0, 1, 2})))}));
  const std::vector<TestRay> rays = CameraGrid(8);
  const std::vector<TraceResult> results = TraceAll(world, rays, true);
  int covered = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    const bool expected = Inside(rays[i].origin.x, rays[i].origin.y, corners);
    EXPECT_EQ(results[i].hit, expected) << "pixel " << i % 8 << ", " << i / 8;
    if (results[i].hit) {
      ++covered;
      EXPECT_FLOAT_EQ(results[i].t, 5.0f);
      EXPECT_EQ(results[i].instance, 0u);
    }
  }
  EXPECT_EQ(covered, 28);  // pixel numbers with x + y <= 6
}

TEST_F(WorldTest, ShadowRaysAreBlockedOnlyByOccluders) {
  auto near = Triangle(1.0f);
  auto far = Triangle(-1.0f);
  const TestRay shadow{{0, 0, 5}, {0, 0, -1}, 0.0f, 10.0f, true};
  struct Case {
    std::string name;
    std::vector<bool> occluders;  // per instance placed (near, then far)
    bool blocked;
  };
  const Case cases[] = {
      {"NoInstances", {}, false},
      {"NonOccluder", {false}, false},
      {"Occluder", {true}, true},
      {"NonOccluderBeforeOccluder", {false, true}, true},
  };
  for (const Case& c : cases) {
    std::vector<InstanceSource> instances;
    for (size_t i = 0; i < c.occluders.size(); ++i) {
      instances.push_back(Place(i == 0 ? near : far));
      instances.back().occluder = c.occluders[i];
    }
    World world(device_);
    ASSERT_TRUE(world.Update(instances));
    EXPECT_EQ(TraceAll(world, {shadow})[0].hit, c.blocked) << c.name;
    EXPECT_EQ(world.Occluded(shadow.origin, shadow.direction, 0.0f, 10.0f), c.blocked) << c.name;
    // Normal rays and closest-hit queries see every instance.
    const float closest = world.ClosestHit(shadow.origin, shadow.direction, 0.0f, kInf);
    // The tracer's distance is exact only to a few units in the last place.
    EXPECT_FLOAT_EQ(closest, c.occluders.empty() ? kInf : 4.0f) << c.name;
    const TraceResult hit = TraceAll(world, {{shadow.origin, shadow.direction}})[0];
    EXPECT_EQ(hit.hit, !c.occluders.empty()) << c.name;
    if (hit.hit) {
      EXPECT_EQ(hit.t, closest) << c.name;
    }
  }
  // A shadow ray that ends before the surface, or that has no length, is not blocked.
  World world(device_);
  ASSERT_TRUE(world.Update({Place(near)}));
  EXPECT_FALSE(TraceAll(world, {{{0, 0, 5}, {0, 0, -1}, 0.0f, 3.9f, true}})[0].hit);
  EXPECT_FALSE(TraceAll(world, {{{0, 0, 5}, {0, 0, -1}, 2.0f, 2.0f, true}})[0].hit);
}

TEST_F(WorldTest, OcclusionAndClosestHitQueriesAgree) {
  World world(device_);
  ASSERT_TRUE(world.Update({Place(Triangle(0.0f))}));
  for (const std::vector<TestRay>& rays : {CameraGrid(6)}) {
    for (const TestRay& ray : rays)
      for (float tmax : {4.0f, 5.5f, kInf}) {
        const float closest = world.ClosestHit(ray.origin, ray.direction, 0.0f, tmax);
        EXPECT_EQ(world.Occluded(ray.origin, ray.direction, 0.0f, tmax), closest < tmax);
      }
  }
  // Unusable bounds and directions find nothing.
  EXPECT_FALSE(world.Occluded({0, 0, 5}, {0, 0, 0}, 0.0f, kInf));
  EXPECT_EQ(world.ClosestHit({0, 0, 5}, {0, 0, -1}, std::nanf(""), kInf), kInf);
  EXPECT_EQ(world.ClosestHit({0, 0, 5}, {0, 0, -1}, 6.0f, 1.0f), kInf);
}

struct FacingCase {
  std::string name;
  std::array<float, 12> transform;
  bool clockwise;
  bool frontFacing;
  Vec3 normal;
};

class FacingTest : public WorldTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(FacingTest, FrontSideFollowsWindingTransformAndFrontFace) {
  const FacingCase& c = GetParam();
  World world(device_);
  InstanceSource instance = Place(Triangle(), c.transform);
  instance.clockwise = c.clockwise;
  ASSERT_TRUE(world.Update({instance}));
  const TestRay ray{{0, 0, 5}, {0, 0, -1}};
  const TraceResult result = TraceAll(world, {ray})[0];
  ASSERT_TRUE(result.hit);
  const HitFacts facts = ComputeHit(world.InstanceAt(result.instance), result, ray.origin, ray.direction);
  EXPECT_EQ(facts.frontFacing, c.frontFacing);
  EXPECT_NEAR(facts.geometricNormal.x, c.normal.x, 1e-6f);
  EXPECT_NEAR(facts.geometricNormal.y, c.normal.y, 1e-6f);
  EXPECT_NEAR(facts.geometricNormal.z, c.normal.z, 1e-6f);
  EXPECT_NEAR(facts.position.z, 0.0f, 1e-6f);
  EXPECT_EQ(facts.triangle, 0);
  // The tracer hands over the object-space normal; made again from the
  // triangle's corners it gives the same facts.
  EXPECT_TRUE(result.hasNormal);
  TraceResult withoutNormal = result;
  withoutNormal.hasNormal = false;
  const HitFacts fromCorners = ComputeHit(world.InstanceAt(result.instance), withoutNormal, ray.origin, ray.direction);
  EXPECT_EQ(fromCorners.frontFacing, facts.frontFacing);
  EXPECT_NEAR(fromCorners.geometricNormal.x, facts.geometricNormal.x, 1e-6f);
  EXPECT_NEAR(fromCorners.geometricNormal.y, facts.geometricNormal.y, 1e-6f);
  EXPECT_NEAR(fromCorners.geometricNormal.z, facts.geometricNormal.z, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, FacingTest,
    ::testing::Values(
        FacingCase{"Identity", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false, true, {0, 0, 1}},
        FacingCase{"IdentityClockwise", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, true, false, {0, 0, -1}},
        FacingCase{"RotatedAndMoved", {0, 1, 0, -1, 0, 0, 0, 0, 1, 0.5f, 0, 0}, false, true, {0, 0, 1}},
        FacingCase{"TurnedOver", {1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0}, false, false, {0, 0, -1}},
        FacingCase{"Mirrored", {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false, false, {0, 0, -1}},
        FacingCase{"MirroredClockwise", {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, true, true, {0, 0, 1}},
        FacingCase{"MirroredScaledClockwise", {-3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}, true, true, {0, 0, 1}}),
    [](const ::testing::TestParamInfo<FacingCase>& info) { return info.param.name; });

TEST_F(WorldTest, ChangesRebuildTheWorldAndUnchangedFramesDoNot) {
  auto triangle = Triangle();
  World world(device_);
  InstanceSource instance = Place(triangle);
  ASSERT_TRUE(world.Update({instance}));
  ASSERT_TRUE(world.Update({instance}));
  EXPECT_EQ(world.Builds(), 1);
  // A moved instance is found where it moved to.
  instance.transform[9] = 10.0f;
  ASSERT_TRUE(world.Update({instance}));
  EXPECT_EQ(world.Builds(), 2);
  EXPECT_FALSE(TraceAll(world, {{{0, 0, 5}, {0, 0, -1}}})[0].hit);
  EXPECT_TRUE(TraceAll(world, {{{10, 0, 5}, {0, 0, -1}}})[0].hit);
  // Taken out (invisible), the geometry is no longer traced; the world holds
  // no reference to it.
  std::weak_ptr<const Geometry> watch = triangle;
  instance.geometry.reset();
  triangle.reset();
  ASSERT_TRUE(world.Update({}));
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(TraceAll(world, {{{10, 0, 5}, {0, 0, -1}}})[0].hit);
  // A stop during the build leaves an empty world.
  std::atomic<bool> stop{true};
  EXPECT_FALSE(world.Update({Place(Triangle())}, &stop));
  EXPECT_EQ(world.InstanceCount(), 0u);
}

// A hit's lines are prefetched only where a geometry has lines a hit
// reads (vertex records, the drawn numbers of a mesh with dropped
// triangles); the world answers for its instances as they are now. The
// tracer names a hit's geometry for shading to ask for the corners' vertex
// records only where it has them, and never for a miss (the deliveries are
// written over from one world to the next).
TEST_F(WorldTest, HitsArePrefetchedOnlyWhereAGeometryHasLinesTheyRead) {
  const float nan = std::nanf("");
  auto plain = Triangle();
  // The second triangle has a non-finite corner: dropped, so kept and drawn numbers differ.
  auto dropped = Build(Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0, nan, 0, 0}, {0, 1, 2, 3, 1, 2}));
  GeometrySource withRecords = Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  withRecords.varyingBytes = 4;
  withRecords.vertexStage = [](const VertexInput& in, float position[4], unsigned char* varyings) {
    std::copy(in.attributes[0], in.attributes[0] + 3, position);
    std::memset(varyings, 0, 4);
  };
  withRecords.vertexCode = &withRecords;
  auto records = Build(withRecords);
  ASSERT_TRUE(plain && dropped && records);
  ASSERT_EQ(dropped->TriangleCount(), 1u);
  struct Case {
    const char* name;
    std::vector<InstanceSource> instances;
    bool prefetches;
    const Geometry* hitRecords;  // the geometry a hit at (0.1, 0.1) names for its vertex records
  };
  const Case cases[] = {
      {"no instance", {}, false, nullptr},
      {"every triangle kept, no records", {Place(plain), Place(plain, {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0})}, false, nullptr},
      {"a dropped triangle", {Place(plain), Place(dropped)}, true, nullptr},
      {"vertex records", {Place(records)}, true, records.get()},
      {"in front of a mesh without them", {Place(plain, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1}), Place(records)}, true, records.get()},
      {"behind a mesh without them", {Place(plain), Place(records, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1})}, true, nullptr},
      {"without them again", {Place(plain)}, false, nullptr},
  };
  RayArena arena;
  arena.Configure(0, kDefaultRayMemoryBytes);
  RayRecord* rays[2] = {arena.Allocate(), arena.Allocate()};
  for (RayRecord* ray : rays) {
    ray->origin[2] = 5;
    ray->direction[2] = -1;
    ray->tmax = kInf;
  }
  rays[0]->origin[0] = rays[0]->origin[1] = 0.1f;  // inside every mesh's first triangle
  rays[1]->origin[0] = 20;                          // beside them all
  BatchTracer tracer;
  Delivery deliveries[2];
  World world(device_);
  for (const Case& c : cases) {
    ASSERT_TRUE(world.Update(c.instances)) << c.name;
    EXPECT_EQ(world.PrefetchesForHits(), c.prefetches) << c.name;
    tracer.Trace(world, rays, 2, deliveries);
    EXPECT_EQ(deliveries[0].kind, c.instances.empty() ? DeliveryKind::Miss : DeliveryKind::Hit) << c.name;
    EXPECT_EQ(deliveries[0].vertexRecords, c.hitRecords) << c.name;
    EXPECT_EQ(deliveries[1].kind, DeliveryKind::Miss) << c.name;
    EXPECT_EQ(deliveries[1].vertexRecords, nullptr) << c.name;
  }
}

bool SameBits(const TraceResult& a, const TraceResult& b) {
  return a.hit == b.hit && a.instance == b.instance && a.kept == b.kept && std::memcmp(&a.u, &b.u, 4) == 0 &&
         std::memcmp(&a.v, &b.v, 4) == 0 && std::memcmp(&a.t, &b.t, 4) == 0;
}

// A world whose only drawn instance is an untransformed occluder is traced
// without the instance level; its hits (instance, triangle, place, normal)
// are bit for bit those of the same geometry as a non-occluding instance,
// which keeps the level. Other worlds keep it too.
TEST_F(WorldTest, ALoneUntransformedOccluderIsTracedFlatWithTheSameHits) {
  auto triangle = Triangle();
  auto empty = Build(Mesh({0, 0, 0}, {0}));
  InstanceSource hidden = Place(triangle);
  hidden.occluder = false;
  InstanceSource moved = Place(triangle, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.25f, 0, 0});
  struct Case {
    std::string name;
    std::vector<InstanceSource> instances;
    bool flat;
  };
  const Case cases[] = {
      {"LoneOccluder", {Place(triangle)}, true},
      {"AfterAnEmptyDraw", {Place(empty), Place(triangle)}, true},
      {"NonOccluder", {hidden}, false},
      {"Moved", {moved}, false},
      {"TwoDrawn", {Place(triangle), Place(Triangle(-1.0f))}, false},
  };
  World level(device_);
  ASSERT_TRUE(level.Update({Place(empty), hidden}));
  ASSERT_FALSE(level.Flat());
  const std::vector<TestRay> rays = CameraGrid(16);
  const std::vector<TraceResult> expected = TraceAll(level, rays);
  for (const Case& c : cases) {
    World world(device_);
    ASSERT_TRUE(world.Update(c.instances)) << c.name;
    EXPECT_EQ(world.Flat(), c.flat) << c.name;
    if (!c.flat) continue;
    const std::vector<TraceResult> results = TraceAll(world, rays);
    int hits = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
      hits += results[i].hit;
      TraceResult want = expected[i];
      want.instance = want.hit ? static_cast<uint32_t>(c.instances.size() - 1) : 0u;
      EXPECT_TRUE(SameBits(results[i], want)) << c.name << ", ray " << i;
      EXPECT_EQ(std::memcmp(results[i].ng, want.ng, sizeof want.ng), 0) << c.name << ", ray " << i;
    }
    EXPECT_GT(hits, 50) << c.name;
    // Shadow rays are blocked by it, and the queries see it.
    EXPECT_TRUE(TraceAll(world, {{{0, 0, 5}, {0, 0, -1}, 0.0f, 10.0f, true}})[0].hit) << c.name;
    EXPECT_TRUE(world.Occluded({0, 0, 5}, {0, 0, -1}, 0.0f, 10.0f)) << c.name;
    EXPECT_FLOAT_EQ(world.ClosestHit({0, 0, 5}, {0, 0, -1}, 0.0f, kInf), 5.0f) << c.name;
  }
}

// Transmission rays (with normal rays in their batch) end at an occluder
// before their closest surface that is not one, and run that surface or
// their miss target otherwise, whether the world has surfaces that pass
// light (their closest search runs) or none (their occlusion test alone
// decides, a flat world's too).
TEST_F(WorldTest, TransmissionRaysEndAtOccludersWhetherOrNotAnythingPassesLight) {
  constexpr uint32_t kMiss = 9, kPrefix = 7, kNear = 1, kFar = 2;
  auto near = Triangle(1.0f);
  auto far = Triangle(-1.0f);
  auto empty = Build(Mesh({0, 0, 0}, {0}));
  auto place = [](std::shared_ptr<const Geometry> geometry, bool occluder, uint32_t primitive) {
    InstanceSource source = Place(std::move(geometry));
    source.occluder = occluder;
    source.primitive = primitive;
    return source;
  };
  struct Case {
    std::string name;
    std::vector<InstanceSource> instances;
    bool passes;
    uint32_t downward;  // where a transmission ray from z = 5 down to z = -5 goes (0: ended)
  };
  const Case cases[] = {
      {"Nothing", {}, false, kMiss},
      {"LoneOccluder", {place(near, true, kNear)}, false, 0},
      {"TwoOccluders", {place(near, true, kNear), place(far, true, kFar)}, false, 0},
      {"OccluderAndAnEmptyDraw", {place(empty, false, kFar), place(far, true, kFar)}, false, 0},
      {"PassingBeforeAnOccluder", {place(near, false, kNear), place(far, true, kFar)}, true, kNear},
      {"OccluderBeforePassing", {place(near, true, kNear), place(far, false, kFar)}, true, 0},
      {"PassingAlone", {place(near, false, kNear)}, true, kNear},
      {"TwoPassing", {place(near, false, kNear), place(far, false, kFar)}, true, kNear},
  };
  // From z = 5 down through both planes; the same ray ending at z = 3 (before
  // both); a normal ray beside them; a transmission ray beside both triangles.
  struct Ray {
    Vec3 origin, direction;
    float tmax;
    bool transmission;
  };
  const Ray rays[] = {{{0, 0, 5}, {0, 0, -1}, 10.0f, true},
                      {{0, 0, 5}, {0, 0, -1}, 2.0f, true},
                      {{0, 0, 5}, {0, 0, -1}, 10.0f, false},
                      {{5, 5, 5}, {0, 0, -1}, 10.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world(device_);
    ASSERT_TRUE(world.Update(c.instances));
    EXPECT_EQ(world.Passes(), c.passes);
    RayArena arena;
    arena.Configure(0, kDefaultRayMemoryBytes);
    std::vector<RayRecord*> batch;
    for (const Ray& ray : rays) {
      RayRecord* record = arena.Allocate();
      const float values[] = {ray.origin.x, ray.origin.y, ray.origin.z, ray.direction.x, ray.direction.y, ray.direction.z};
      std::copy(values, values + 3, record->origin);
      std::copy(values + 3, values + 6, record->direction);
      record->tmax = ray.tmax;
      record->missTarget = kMiss;
      record->prefix = kPrefix;
      record->coherent = ray.transmission ? kQvRayStopsAtOccluders : 0;
      batch.push_back(record);
    }
    BatchTracer tracer;
    Delivery deliveries[std::size(rays)];
    EXPECT_EQ(tracer.Trace(world, batch.data(), batch.size(), deliveries), std::size(rays));
    const uint32_t downward = c.downward;
    EXPECT_EQ(deliveries[0].primitive, downward);
    EXPECT_EQ(deliveries[0].prefix, downward == 0 ? 0u : kPrefix);
    EXPECT_EQ(deliveries[0].kind, downward == kNear ? DeliveryKind::Hit : DeliveryKind::Miss);
    if (downward == kNear) {
      EXPECT_FLOAT_EQ(deliveries[0].result.t, 4.0f);
      // The surface it passes into is met as the normal ray beside it meets
      // it: the same instance, triangle, barycentrics, distance and normal.
      EXPECT_TRUE(SameBits(deliveries[0].result, deliveries[2].result));
      EXPECT_EQ(std::memcmp(deliveries[0].result.ng, deliveries[2].result.ng, sizeof deliveries[0].result.ng), 0);
    }
    EXPECT_EQ(deliveries[1].primitive, kMiss);
    EXPECT_EQ(deliveries[1].prefix, kPrefix);
    EXPECT_EQ(deliveries[1].kind, DeliveryKind::Miss);
    // The normal ray meets the nearest drawn surface, occluder or not.
    const uint32_t nearest = c.instances.empty() ? kMiss : c.instances[0].geometry == near ? kNear : kFar;
    EXPECT_EQ(deliveries[2].primitive, nearest);
    EXPECT_EQ(deliveries[2].kind, nearest == kMiss ? DeliveryKind::Miss : DeliveryKind::Hit);
    EXPECT_EQ(deliveries[3].primitive, kMiss);
    EXPECT_EQ(deliveries[3].prefix, kPrefix);
    for (RayRecord* record : batch) arena.Release(record);
  }
}

TEST_F(WorldTest, ResultsAreBitIdenticalWithOneOrEightThreads) {
  // A bumpy field of triangles and many random rays.
  std::vector<float> xyz;
  std::vector<uint32_t> indices;
  uint64_t state = 7;
  auto random = [&] { return NextRandomFloat(state); };
  for (int y = 0; y <= 20; ++y)
    for (int x = 0; x <= 20; ++x) xyz.insert(xyz.end(), {x / 10.0f - 1.0f, y / 10.0f - 1.0f, 0.2f * random()});
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 20; ++x) {
      const uint32_t v = y * 21 + x;
      indices.insert(indices.end(), {v, v + 1, v + 22, v, v + 22, v + 21});
    }
  World world(device_);
  ASSERT_TRUE(world.Update({Place(Build(Mesh(xyz, indices)))}));
  std::vector<TestRay> rays;
  for (int i = 0; i < 4000; ++i)
    rays.push_back({{random() * 2 - 1, random() * 2 - 1, 2.0f}, {random() - 0.5f, random() - 0.5f, -1.0f}});

  const std::vector<TraceResult> one = TraceAll(world, rays);
  std::vector<TraceResult> eight(rays.size());
  std::vector<std::thread> workers;
  for (size_t w = 0; w < 8; ++w)
    workers.emplace_back([&, w] {
      const size_t begin = rays.size() * w / 8, end = rays.size() * (w + 1) / 8;
      const std::vector<TestRay> part(rays.begin() + begin, rays.begin() + end);
      const std::vector<TraceResult> results = TraceAll(world, part);
      std::copy(results.begin(), results.end(), eight.begin() + begin);
    });
  for (std::thread& worker : workers) worker.join();
  int hits = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    hits += one[i].hit;
    EXPECT_TRUE(SameBits(one[i], eight[i])) << "ray " << i;
  }
  EXPECT_GT(hits, 1000);
}

}  // namespace
}  // namespace quarvel::trace

namespace quarvel::trace {
namespace {

using namespace testing;

TEST(SceneTest, PreparesGeometryOnceAndFollowsPrimitivesBetweenFrames) {
  Scene scene;
  ScenePrimitive a;
  a.id = 10;
  a.local = 1;
  a.geometry = Mesh({-1, -1, 0, 0.9f, -1, 0, -1, 0.9f, 0}, {0, 1, 2});
  ScenePrimitive b = a;  // same buffers, moved aside: shares the geometry
  b.id = 11;
  b.local = 2;
  b.transform[9] = 5.0f;
  ScenePrimitive hidden = a;
  hidden.id = 12;
  hidden.visible = false;
  hidden.transform[9] = 10.0f;
  ASSERT_TRUE(scene.Prepare({a, b, hidden}));
  EXPECT_EQ(scene.Geometries().Built(), 1);
  EXPECT_EQ(scene.Geometries().Shared(), 1);
  const World& world = scene.GetWorld();
  ASSERT_EQ(world.InstanceCount(), 2u);
  const TraceResult onB = TraceAll(world, {{{4.5f, -0.5f, 5}, {0, 0, -1}}})[0];
  ASSERT_TRUE(onB.hit);
  EXPECT_EQ(world.InstanceAt(onB.instance).source.primitive, 2u);
  EXPECT_FALSE(TraceAll(world, {{{9.5f, -0.5f, 5}, {0, 0, -1}}})[0].hit);

  // The next frame with the same primitives builds nothing.
  ASSERT_TRUE(scene.Prepare({a, b, hidden}));
  EXPECT_EQ(scene.Geometries().Built(), 1);
  EXPECT_EQ(world.Builds(), 1);

  // Primitives deleted between frames: their geometry goes with them.
  ASSERT_TRUE(scene.Prepare({}));
  EXPECT_EQ(scene.Geometries().Size(), 0u);
  EXPECT_FALSE(TraceAll(world, {{{-0.5f, -0.5f, 5}, {0, 0, -1}}})[0].hit);

  // A stop while preparing leaves an empty world; the next frame builds again.
  std::atomic<bool> stop{true};
  EXPECT_FALSE(scene.Prepare({a}, &stop));
  EXPECT_EQ(world.InstanceCount(), 0u);
  ASSERT_TRUE(scene.Prepare({a}));
  EXPECT_TRUE(TraceAll(world, {{{-0.5f, -0.5f, 5}, {0, 0, -1}}})[0].hit);
}

}  // namespace
}  // namespace quarvel::trace

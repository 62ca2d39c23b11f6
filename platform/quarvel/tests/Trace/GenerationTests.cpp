// Ray generations end to end without native code: a camera emits rays, a
// small C++ "shading side" plays the programs (records deliveries, emits
// children, shadow rays and continuations), and the generations trace them.
#include "TraceHelpers.h"

#include "trace/Emitter.h"
#include "trace/Generations.h"
#include "trace/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace quarvel::trace {
namespace {

using namespace testing;

constexpr uint32_t kTriangle = 1, kEnvironment = 2, kLight = 3, kFar = 4;
constexpr size_t kPayloadBytes = 8;

struct Record {
  DeliveryKind kind;
  uint32_t primitive;
  int depth;
  int pixel[2];
  float t;
  unsigned char payload[kPayloadBytes];
  uint64_t random;
};

// Plays the ray programs with a C++ function per delivery.
class Programs : public ShadingSink {
 public:
  Programs(const World& world, RayArena& arena) : world_(world), arena_(arena) {}

  std::function<void(const Delivery&, EmitterState&)> onDelivery;
  std::vector<Record> records;
  std::vector<size_t> batchSizes;
  EmissionCounters counters;
  bool stop = false;

  void Shade(const Delivery* const* deliveries, size_t count) override {
    batchSizes.push_back(count);
    for (size_t i = 0; i < count; ++i) {
      const Delivery& d = *deliveries[i];
      Record r{d.kind, d.primitive, d.ray->depth, {d.ray->pixel[0], d.ray->pixel[1]}, d.result.t, {}, RayStartState(*d.ray)};
      std::memcpy(r.payload, arena_.Payload(d.ray), kPayloadBytes);
      records.push_back(r);
      // The invocation: starts with the ray's payload, budget 4 per class.
      unsigned char payload[kPayloadBytes];
      std::memcpy(payload, arena_.Payload(d.ray), kPayloadBytes);
      EmitterState emitter;
      emitter.BeginRayInvocation(*d.ray, d.ray->coneWidth);
      emitter.maxDepth = kMaxRayDepth;
      const int four[kRayClassCount] = {4, 4, 4, 4, 4, 4, 4, 4};
      emitter.budget = Budget::PerClass(four);
      emitter.random = RayStartState(*d.ray);
      emitter.inheritedMissTarget = d.ray->missTarget;
      emitter.payload = payload;
      if (onDelivery) onDelivery(d, emitter);
      arena_.Release(d.ray);
    }
  }
  bool StopRequested() const override { return stop; }

  // For programs: emit from the current invocation.
  bool EmitRay(EmitterState& emitter, Vec3 origin, Vec3 direction, bool shadow = false, uint32_t target = 0,
               float tmax = kInf) {
    RayRequest request;
    request.origin = origin;
    request.direction = direction;
    request.tmax = tmax;
    request.shadow = shadow;
    request.shadowTarget = target;
    return Emit(emitter, request, !shadow, arena_, counters);
  }
  HitFacts Facts(const Delivery& d) const {
    const Vec3 o{d.ray->origin[0], d.ray->origin[1], d.ray->origin[2]};
    const Vec3 dir{d.ray->direction[0], d.ray->direction[1], d.ray->direction[2]};
    return ComputeHit(world_.InstanceAt(d.result.instance), d.result, o, dir);
  }

  std::map<std::pair<int, int>, std::vector<Record>> ByPixel() const {
    std::map<std::pair<int, int>, std::vector<Record>> out;
    for (const Record& r : records) out[{r.pixel[0], r.pixel[1]}].push_back(r);
    return out;
  }

 private:
  const World& world_;
  RayArena& arena_;
};

class GenerationTest : public ::testing::Test {
 protected:
  void SetUp() override { arena_.Configure(kPayloadBytes, kDefaultRayMemoryBytes); }

  InstanceSource Triangle(float z, uint32_t primitive, bool occluder = true) {
    auto geometry = Geometry::Build(device_, Mesh({-1, -1, z, 0.9f, -1, z, -1, 0.9f, z}, {0, 1, 2}));
    EXPECT_TRUE(geometry);
    InstanceSource instance = Place(geometry);
    instance.primitive = primitive;
    instance.occluder = occluder;
    return instance;
  }

  // The frame program: one camera ray per pixel of an n x n film over [-1, 1]^2
  // (looking down -z) with the environment as miss target; the payload's first
  // byte is the pixel's x before the emission and 99 after it.
  void Camera(int n, int first = 0, int count = -1, uint32_t missTarget = kEnvironment) {
    const std::vector<TestRay> rays = CameraGrid(n);
    for (int i = first; i < (count < 0 ? n * n : first + count); ++i) {
      EmitterState emitter;
      emitter.BeginFrameInvocation(i % n, i / n);
      emitter.maxDepth = kMaxRayDepth;
      emitter.budget = Budget::Frame(1);
      // The emission copies as many bytes as the arena's rays carry.
      std::vector<unsigned char> payload(arena_.PayloadBytes());
      payload[0] = static_cast<unsigned char>(i % n);
      emitter.payload = payload.data();
      RayRequest request;
      request.origin = rays[i].origin;
      request.direction = rays[i].direction;
      request.tmax = kInf;
      request.missTarget = missTarget;
      EXPECT_TRUE(Emit(emitter, request, false, arena_, counters_));
      payload[0] = 99;  // changed after the emission: the ray keeps its copy
    }
  }

  Device device_;
  RayArena arena_;
  EmissionCounters counters_;
  Generations generations_;
};

TEST_F(GenerationTest, CameraRaysRunTheHitPrimitiveOrTheMissTarget) {
  World world(device_);
  ASSERT_TRUE(world.Update({Triangle(0.0f, kTriangle)}));
  Programs programs(world, arena_);
  Camera(8);
  ASSERT_TRUE(generations_.Run(world, arena_, programs));
  ASSERT_EQ(programs.records.size(), 64u);
  int hits = 0;
  for (const Record& r : programs.records) {
    const bool covered = r.pixel[0] + r.pixel[1] <= 6;
    EXPECT_EQ(r.primitive, covered ? kTriangle : kEnvironment);
    EXPECT_EQ(r.kind, covered ? DeliveryKind::Hit : DeliveryKind::Miss);
    EXPECT_EQ(r.depth, 1);
    EXPECT_EQ(r.payload[0], r.pixel[0]);  // the value at emission
    hits += covered;
  }
  EXPECT_EQ(hits, 28);
  EXPECT_EQ(arena_.Live(), 0u);
  EXPECT_EQ(generations_.Statistics().raysTraced, 64u);
  // Sorted by primitive within the batch: every hit before every miss.
  EXPECT_EQ(programs.records[27].primitive, kTriangle);
  EXPECT_EQ(programs.records[28].primitive, kEnvironment);
}

TEST_F(GenerationTest, DeliveriesRunGroupedByPrimitiveInTheOrderOfTheirFirstDelivery) {
  // Camera rays of an 8 x 8 film over the triangle(s) and the environment
  // (primitive 2): one batch whose deliveries run two or three programs,
  // the triangle's first (pixel 0 sees it) whatever its number.
  struct Case {
    const char* name;
    uint32_t triangle;        // the triangle at z = 0 (covers pixels with x + y <= 6)
    uint32_t secondTriangle;  // 0: none; else a triangle further away, seen where the first is not
  };
  for (const Case& c : {Case{"SurfaceNumberedFirst", kTriangle, 0}, Case{"SurfaceNumberedLast", kFar, 0},
                        Case{"ThreePrograms", kFar, kTriangle}}) {
    World world(device_);
    std::vector<InstanceSource> instances = {Triangle(0.0f, c.triangle)};
    if (c.secondTriangle != 0) {
      auto geometry = Geometry::Build(device_, Mesh({-1, -1, -1, 1, -1, -1, 1, 1, -1}, {0, 1, 2}));
      ASSERT_TRUE(geometry);
      instances.push_back(Place(geometry));
      instances.back().primitive = c.secondTriangle;
    }
    ASSERT_TRUE(world.Update(instances)) << c.name;
    Programs programs(world, arena_);
    Camera(8);
    ASSERT_TRUE(generations_.Run(world, arena_, programs)) << c.name;
    ASSERT_EQ(programs.records.size(), 64u) << c.name;
    // The queue holds the rays in pixel order: each primitive's deliveries
    // in pixel order, the primitives in the order of their first pixel.
    std::map<uint32_t, int> firstPixel;
    for (int y = 7; y >= 0; --y)
      for (int x = 7; x >= 0; --x)
        for (const Record& r : programs.records)
          if (r.pixel[0] == x && r.pixel[1] == y) firstPixel[r.primitive] = y * 8 + x;
    for (size_t i = 1; i < programs.records.size(); ++i) {
      const Record& a = programs.records[i - 1];
      const Record& b = programs.records[i];
      EXPECT_LE(firstPixel[a.primitive], firstPixel[b.primitive]) << c.name << " delivery " << i;
      if (a.primitive == b.primitive) {
        EXPECT_LT(a.pixel[1] * 8 + a.pixel[0], b.pixel[1] * 8 + b.pixel[0]) << c.name << " delivery " << i;
      }
    }
    EXPECT_EQ(programs.records.front().primitive, c.triangle) << c.name;
    std::map<uint32_t, int> seen;
    for (const Record& r : programs.records) ++seen[r.primitive];
    EXPECT_EQ(seen[c.triangle], 28) << c.name;
    EXPECT_EQ(seen.size(), c.secondTriangle != 0 ? 3u : 2u) << c.name;
  }
}

TEST_F(GenerationTest, TheOrderOfDeliveriesDoesNotDependOnThePrimitivesNumbers) {
  // One scene numbered in different ways, as an application that makes its
  // objects in another order numbers them: a near triangle, a far one seen
  // where the near one is not, the environment and a light. The camera
  // batch runs three programs; the near triangle's hits send a ray down
  // (to the far triangle or the environment: two programs) and a shadow ray
  // up to the light. Every numbering must run the same rays in the same
  // order, so that a pixel's accumulations and the rays queued next keep
  // their order.
  enum Role { kNear, kFarAway, kSky, kLamp, kRoles };
  const std::vector<std::array<uint32_t, kRoles>> numberings = {
      {1, 4, 2, 3}, {4, 1, 2, 3}, {3, 2, 4, 1}, {2, 3, 1, 4}, {9, 5, 7, 6}};
  struct Step {
    int role, pixel, depth;
    DeliveryKind kind;
    bool operator==(const Step& o) const {
      return role == o.role && pixel == o.pixel && depth == o.depth && kind == o.kind;
    }
  };
  std::vector<Step> first;
  for (const auto& number : numberings) {
    generations_ = Generations();
    const std::string name = "numbered " + std::to_string(number[kNear]) + std::to_string(number[kFarAway]) +
                             std::to_string(number[kSky]) + std::to_string(number[kLamp]);
    auto roleOf = [&](uint32_t primitive) {
      return static_cast<int>(std::find(number.begin(), number.end(), primitive) - number.begin());
    };
    World world(device_);
    std::vector<InstanceSource> instances = {Triangle(0.0f, number[kNear])};
    auto geometry = Geometry::Build(device_, Mesh({-1, -1, -1, 1, -1, -1, 1, 1, -1}, {0, 1, 2}));
    ASSERT_TRUE(geometry) << name;
    instances.push_back(Place(geometry));
    instances.back().primitive = number[kFarAway];
    ASSERT_TRUE(world.Update(instances)) << name;
    Programs programs(world, arena_);
    programs.onDelivery = [&](const Delivery& d, EmitterState& emitter) {
      if (d.kind != DeliveryKind::Hit || d.primitive != number[kNear] || d.ray->depth != 1) return;
      const Vec3 p = programs.Facts(d).position;
      programs.EmitRay(emitter, p + Vec3{0, 0, -1e-3f}, {0, 0, -1});
      programs.EmitRay(emitter, p + Vec3{0, 0, 1e-3f}, {0, 0, 1}, true, number[kLamp], 10.0f);
    };
    Camera(8, 0, -1, number[kSky]);
    ASSERT_TRUE(generations_.Run(world, arena_, programs)) << name;
    std::vector<Step> steps;
    for (const Record& r : programs.records)
      steps.push_back({roleOf(r.primitive), r.pixel[1] * 8 + r.pixel[0], r.depth, r.kind});
    std::map<int, int> perRole;
    for (const Step& step : steps) ++perRole[step.role];
    // 28 near hits, the far triangle seen by camera rays and children, the
    // sky by the rest of both, a shadow ray to the lamp from each near hit.
    EXPECT_EQ(perRole[kNear], 28) << name;
    EXPECT_EQ(perRole[kLamp], 28) << name;
    EXPECT_EQ(perRole[kFarAway] + perRole[kSky], 36 + 28) << name;
    EXPECT_GT(perRole[kFarAway], 0) << name;
    EXPECT_EQ(perRole.count(kRoles), 0u) << name;
    if (first.empty()) {
      first = steps;
      continue;
    }
    ASSERT_EQ(steps.size(), first.size()) << name;
    for (size_t i = 0; i < steps.size(); ++i)
      EXPECT_TRUE(steps[i] == first[i]) << name << " delivery " << i << ": role " << steps[i].role << " pixel "
                                        << steps[i].pixel << " where the first numbering ran role " << first[i].role
                                        << " pixel " << first[i].pixel;
  }
}

TEST_F(GenerationTest, ChildrenInheritTheMissTargetAndSeeThePayloadAtEmission) {
  World world(device_);
  ASSERT_TRUE(world.Update({Triangle(0.0f, kTriangle)}));
  Programs programs(world, arena_);
  programs.onDelivery = [&](const Delivery& d, EmitterState& emitter) {
    if (d.kind != DeliveryKind::Hit) return;
    unsigned char* payload = const_cast<unsigned char*>(emitter.payload);
    payload[1] = 7;  // declared and changed before the emission; byte 0 passes through unchanged
    programs.EmitRay(emitter, programs.Facts(d).position, {0, 0, 1});
    payload[1] = 8;  // after: reaches no ray
  };
  Camera(8);
  ASSERT_TRUE(generations_.Run(world, arena_, programs));
  for (const auto& [pixel, records] : programs.ByPixel()) {
    const bool covered = pixel.first + pixel.second <= 6;
    ASSERT_EQ(records.size(), covered ? 2u : 1u);
    if (!covered) continue;
    const Record& child = records[1];
    EXPECT_EQ(child.kind, DeliveryKind::Miss);
    EXPECT_EQ(child.primitive, kEnvironment);  // inherited
    EXPECT_EQ(child.depth, 2);
    EXPECT_EQ(child.payload[0], pixel.first);
    EXPECT_EQ(child.payload[1], 7);
    EXPECT_NE(child.random, records[0].random);
  }
}

TEST_F(GenerationTest, ShadowRaysReachTheirTargetUnlessAnOccluderIsInTheWay) {
  // Camera rays hit the upper triangle (z = 1), which is an occluder or not;
  // its program sends a shadow ray from below it up through it to a light,
  // and delivers to the light directly.
  for (bool occluder : {false, true}) {
    World world(device_);
    ASSERT_TRUE(world.Update({Triangle(0.0f, kTriangle), Triangle(1.0f, kFar, occluder)}));
    Programs programs(world, arena_);
    programs.onDelivery = [&](const Delivery& d, EmitterState& emitter) {
      if (d.kind != DeliveryKind::Hit || d.primitive != kFar) return;
      const Vec3 p = programs.Facts(d).position;
      programs.EmitRay(emitter, p + Vec3{0, 0, -0.5f}, {0, 0, 1}, true, kLight, 10.0f);
      RayRequest direct;
      direct.origin = p;
      direct.direction = {0, 0, 1};
      direct.shadow = true;
      direct.shadowTarget = kLight;
      EXPECT_TRUE(Emit(emitter, direct, false, arena_, programs.counters));
    };
    Camera(8);
    ASSERT_TRUE(generations_.Run(world, arena_, programs));
    int delivered = 0;
    for (const Record& r : programs.records) delivered += r.primitive == kLight;
    EXPECT_EQ(delivered, occluder ? 28 : 56) << occluder;
    EXPECT_EQ(generations_.Statistics().raysEnded, occluder ? 28u : 0u);
    generations_ = Generations();
  }
}

TEST_F(GenerationTest, DeeperGenerationsRunFirst) {
  World world(device_);
  ASSERT_TRUE(world.Update({Triangle(0.0f, kTriangle)}));
  Programs programs(world, arena_);
  programs.onDelivery = [&](const Delivery& d, EmitterState& emitter) {
    if (d.ray->depth < 3) programs.EmitRay(emitter, {0, 0, 5}, {0.01f, 0, -1});
  };
  Camera(30);  // 900 camera rays
  ASSERT_TRUE(generations_.Run(world, arena_, programs));
  // 512 camera rays, their 512 children, their 512 grandchildren, then the rest.
  EXPECT_EQ(programs.batchSizes, (std::vector<size_t>{512, 512, 512, 388, 388, 388}));
  std::vector<int> depths;
  for (size_t i = 0, at = 0; i < programs.batchSizes.size(); at += programs.batchSizes[i++])
    depths.push_back(programs.records[at].depth);
  EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST_F(GenerationTest, ContinuedRaysPassTheSurfaceWithTheirDepthAndPayload) {
  World world(device_);
  ASSERT_TRUE(world.Update({Triangle(1.0f, kTriangle), Triangle(0.0f, kFar)}));
  Programs programs(world, arena_);
  programs.onDelivery = [&](const Delivery& d, EmitterState& emitter) {
    if (d.primitive != kTriangle) return;
    unsigned char* payload = const_cast<unsigned char*>(emitter.payload);
    payload[2] = 5;
    EXPECT_TRUE(ContinueRay(*d.ray, d.result, programs.Facts(d), payload, arena_, programs.counters));
  };
  Camera(8);
  ASSERT_TRUE(generations_.Run(world, arena_, programs));
  for (const auto& [pixel, records] : programs.ByPixel()) {
    if (pixel.first + pixel.second > 6) continue;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].primitive, kFar);
    EXPECT_EQ(records[1].depth, 1);
    EXPECT_EQ(records[1].payload[2], 5);
    EXPECT_NEAR(records[1].t, 1.0f, 1e-4f);  // from just beyond the first surface
  }
}

TEST_F(GenerationTest, ContinuationsAreLimitedPerRay) {
  World world(device_);
  ASSERT_TRUE(world.Update({Triangle(0.0f, kTriangle)}));
  Programs programs(world, arena_);
  int refused = 0;
  // Pretends to hit the surface again and again: the same hit is continued.
  programs.onDelivery = [&](const Delivery& d, EmitterState&) {
    if (d.kind != DeliveryKind::Hit) return;
    RayRecord copy = *d.ray;
    for (int i = 0; i < kMaxContinuations + 5; ++i) {
      if (!ContinueRay(copy, d.result, programs.Facts(d), nullptr, arena_, programs.counters)) ++refused;
      copy.continued = static_cast<uint16_t>(std::min<int>(copy.continued + 1, 0xFFFF));
    }
  };
  Camera(2);  // pixel (0, 0) is covered
  ASSERT_TRUE(generations_.Run(world, arena_, programs));
  EXPECT_EQ(refused, 5);
}

TEST_F(GenerationTest, AStopDropsTheQueuedRays) {
  World world(device_);
  ASSERT_TRUE(world.Update({Triangle(0.0f, kTriangle)}));
  Programs programs(world, arena_);
  programs.onDelivery = [&](const Delivery&, EmitterState&) { programs.stop = true; };
  Camera(30);
  EXPECT_FALSE(generations_.Run(world, arena_, programs));
  EXPECT_EQ(programs.batchSizes.size(), 1u);
  EXPECT_EQ(arena_.Live(), 0u);
  EXPECT_EQ(arena_.Queued(), 0u);
}

// Renders a 32 x 32 film in 4 x 4 pixel tiles, each tile with its own arena
// and generations as a worker would, on the given number of threads.
std::vector<Record> RenderTiles(const World& world, int threads) {
  constexpr int n = 32, tile = 4;
  std::vector<std::vector<Record>> perTile(size_t(n / tile) * (n / tile));
  std::atomic<size_t> next{0};
  auto worker = [&] {
    RayArena arena;
    arena.Configure(kPayloadBytes, kDefaultRayMemoryBytes);
    Generations generations;
    for (size_t t; (t = next++) < perTile.size();) {
      Programs programs(world, arena);
      programs.onDelivery = [&](const Delivery& d, EmitterState& emitter) {
        if (d.kind != DeliveryKind::Hit || d.ray->depth > 2) return;
        uint64_t state = emitter.random;
        const Vec3 direction{NextRandomFloat(state) - 0.5f, NextRandomFloat(state) - 0.5f, 1.0f};
        emitter.random = state;
        programs.EmitRay(emitter, OffsetRayOrigin(programs.Facts(d).position, {0, 0, 1}), direction);
      };
      const std::vector<TestRay> rays = CameraGrid(n);
      const int tx = int(t) % (n / tile), ty = int(t) / (n / tile);
      for (int y = ty * tile; y < (ty + 1) * tile; ++y)
        for (int x = tx * tile; x < (tx + 1) * tile; ++x) {
          EmitterState emitter;
          emitter.BeginFrameInvocation(x, y);
          emitter.maxDepth = kMaxRayDepth;
          emitter.budget = Budget::Frame(1);
          uint64_t state = FrameInvocationState(x, y, 3);
          const float jitter = NextRandomFloat(state) * 0.01f;
          RayRequest request;
          request.origin = rays[size_t(y) * n + x].origin + Vec3{jitter, 0, 0};
          request.direction = rays[size_t(y) * n + x].direction;
          request.tmax = kInf;
          request.missTarget = kEnvironment;
          Emit(emitter, request, false, arena, programs.counters);
        }
      generations.Run(world, arena, programs);
      perTile[t] = programs.records;
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (std::thread& thread : pool) thread.join();
  std::vector<Record> all;
  for (const auto& records : perTile) all.insert(all.end(), records.begin(), records.end());
  return all;
}

TEST_F(GenerationTest, TheSameSceneGivesBitIdenticalResultsWithOneOrEightThreads) {
  World world(device_);
  ASSERT_TRUE(world.Update({Triangle(0.0f, kTriangle), Triangle(2.0f, kFar)}));
  const std::vector<Record> one = RenderTiles(world, 1);
  const std::vector<Record> eight = RenderTiles(world, 8);
  ASSERT_EQ(one.size(), eight.size());
  ASSERT_GT(one.size(), 1024u);
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].primitive, eight[i].primitive) << i;
    EXPECT_EQ(std::memcmp(&one[i].t, &eight[i].t, sizeof(float)), 0) << i;
    EXPECT_EQ(one[i].random, eight[i].random) << i;
  }
}

}  // namespace
}  // namespace quarvel::trace

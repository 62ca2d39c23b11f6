// Emission rules and the ray arena: budgets, depth, bad rays, bounded ray
// memory, and generations taken deepest first in batches.
#include "TraceHelpers.h"

#include "trace/Emitter.h"
#include "trace/RayWorker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quarvel::trace {
namespace {

using namespace testing;

// Takes rays from request to release. AdmitRay checks a request against depth, budget and usable
// values, and either returns a record from the RayArena or returns null and counts the reason in
// the EmissionCounters. An admitted record must still be queued before TakeBatch can return it;
// trace::Emit, which works from an EmitterState, does both. Release gives a record back for reuse,
// which is why emissions must overwrite whatever it held. Further tests cover the random stream of
// a camera sample, exact byte copies and the environment setting for ray memory.
RayRequest Request(int rayClass = 0, bool shadow = false) {
  RayRequest request;
  request.rayClass = rayClass;
  request.origin = {0, 0, 0};
  request.direction = {0, 0, -3};
  request.tmin = 0.0f;
  request.tmax = kInf;
  request.shadow = shadow;
  return request;
}

// GoogleTest builds a new fixture for each test, so the arena and the counters start afresh and
// the counts expected below belong to one test alone.
class EmissionTest : public ::testing::Test {
 protected:
  void SetUp() override { arena_.Configure(16, kDefaultRayMemoryBytes); }
  // Hides trace::Emit inside the fixture's tests, which is why they qualify that name when they
  // mean the other. The record returned here is admitted but not queued.
  RayRecord* Emit(const RayRequest& request, Budget& budget, int depth = 1, int maxDepth = kMaxRayDepth) {
    return AdmitRay(request, depth, maxDepth, budget, arena_, counters_);
  }
  RayArena arena_;
  EmissionCounters counters_;
};

TEST_F(EmissionTest, EmissionsOverBudgetAreRefusedAndCounted) {
  const int counts[kRayClassCount] = {2, 0, 5000, -3, 1, 1, 1, 1};
  Budget budget = Budget::PerClass(counts);
  EXPECT_EQ(budget.left[2], kMaxBudget);  // clamped into 0..4096
  EXPECT_EQ(budget.left[3], 0);
  int queued = 0;
  for (int i = 0; i < 3; ++i) queued += Emit(Request(0), budget) != nullptr;
  EXPECT_EQ(queued, 2);
  EXPECT_EQ(Emit(Request(1), budget), nullptr);
  EXPECT_NE(Emit(Request(4), budget), nullptr);  // classes have their own budgets
  EXPECT_EQ(counters_.queued, 3u);
  // The two refusals are the third ray of class 0, whose budget was 2, and the one ray of class 1,
  // whose budget was 0.
  EXPECT_EQ(counters_.byBudget, 2u);

  // The frame program's budget is one count for all classes.
  Budget frame = Budget::Frame(2);
  EXPECT_NE(Emit(Request(0), frame), nullptr);
  EXPECT_NE(Emit(Request(7), frame), nullptr);
  EXPECT_EQ(Emit(Request(3), frame), nullptr);
  // The clamp has to happen in 64 bits: the low 32 bits of this number are all zero, so narrowing
  // first would give a budget of 0.
  EXPECT_EQ(ClampBudget(int64_t{1} << 40), kMaxBudget);
}

TEST_F(EmissionTest, EmissionsBeyondTheDepthLimitAreRefused) {
  Budget budget = Budget::Frame(kMaxBudget);
  // The limit is inclusive: depth 4 passes under a limit of 4, depth 5 does not.
  RayRecord* deepest = Emit(Request(), budget, 4, 4);
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(deepest->depth, 4);
  EXPECT_EQ(Emit(Request(), budget, 5, 4), nullptr);
  EXPECT_EQ(Emit(Request(), budget, 1, 0), nullptr);  // ray depth 0 traces nothing
  // kMaxRayDepth holds even when the caller's own limit is higher.
  EXPECT_EQ(Emit(Request(), budget, kMaxRayDepth + 1, kMaxRayDepth + 5), nullptr);
  EXPECT_EQ(counters_.byDepth, 3u);
  EXPECT_EQ(budget.left[0], kMaxBudget - 1);  // refused emissions use no budget
}

TEST_F(EmissionTest, UnusableRaysAreRefused) {
  // Static, so that the lambdas below can name it without capturing it.
  static const float nan = std::nanf("");
  struct Case {
    std::string name;
    RayRequest request;
    bool usable;
  };
  // Changes one aspect of a request that is usable as it stands, so a refusal can only come from
  // that change.
  auto with = [](auto change) {
    RayRequest request = Request();
    change(request);
    return request;
  };
  // The huge and tiny directions are finite and nonzero, yet their squares leave the normal range
  // of float: 3e38 squared overflows and 1e-20 squared is below the smallest normal value.
  // Normalizing must therefore not rest on a plain squared length in float. An interval with tmin
  // equal to tmax is refused for an ordinary ray but accepted for a shadow ray.
  const Case cases[] = {
      {"Plain", Request(), true},
      {"ClassOutOfRange", Request(8), false},
      {"NegativeClass", Request(-1), false},
      {"ZeroDirection", with([](RayRequest& r) { r.direction = {0, 0, 0}; }), false},
      {"InfiniteDirection", with([](RayRequest& r) { r.direction = {kInf, 0, 0}; }), false},
      {"NanOrigin", with([](RayRequest& r) { r.origin = {nan, 0, 0}; }), false},
      {"NanBound", with([](RayRequest& r) { r.tmax = nan; }), false},
      {"EmptyInterval", with([](RayRequest& r) { r.tmin = r.tmax = 2.0f; }), false},
      {"EmptyIntervalShadowIsADelivery", with([](RayRequest& r) { r.tmin = r.tmax = 2.0f, r.shadow = true; }), true},
      {"HugeDirection", with([](RayRequest& r) { r.direction = {3e38f, 3e38f, 0}; }), true},
      {"TinyDirection", with([](RayRequest& r) { r.direction = {1e-20f, 0, -1e-20f}; }), true},
      {"NanDirection", with([](RayRequest& r) { r.direction = {1, nan, 0}; }), false},
  };
  for (const Case& c : cases) {
    // A fresh budget for each case, so no refusal can be due to an earlier case having used it up.
    Budget budget = Budget::Frame(1);
    RayRecord* record = Emit(c.request, budget);
    EXPECT_EQ(record != nullptr, c.usable) << c.name;
    if (record != nullptr) {
      // Admission stores the direction normalized; the plain request comes in with length 3.
      const Vec3 d{record->direction[0], record->direction[1], record->direction[2]};
      EXPECT_NEAR(Dot(d, d), 1.0f, 1e-6f) << c.name;
      arena_.Release(record);
    }
  }
  // One for each case marked unusable; a class out of range is counted as a bad ray as well.
  EXPECT_EQ(counters_.byBadRay, 8u);
}

TEST_F(EmissionTest, RayMemoryIsBoundedAndRefusalsLetTheFrameGoOn) {
  // Room for ten records of this payload.
  const size_t stride = RayArena::StrideOf(16);
  arena_.Configure(16, stride * 10);
  EXPECT_EQ(arena_.Capacity(), 10u);
  Budget budget = Budget::Frame(kMaxBudget);
  std::vector<RayRecord*> records;
  for (int i = 0; i < 1000; ++i)  // a program emitting many rays at every hit
    if (RayRecord* record = Emit(Request(), budget)) records.push_back(record);
  EXPECT_EQ(records.size(), 10u);
  // The budget allows far more than 1000 rays, so the 990 beyond the ten records are refused for
  // memory alone.
  EXPECT_EQ(counters_.byMemory, 990u);
  // Every record starts on a cache line (tracing reads only its first).
  for (RayRecord* record : records) EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % RayArena::kLineBytes, 0u);
  // Records given back are used again, payloads never overlap.
  for (size_t i = 0; i < records.size(); ++i) std::memset(arena_.Payload(records[i]), int(i), 16);
  // Read only after all payloads are written, so a payload reaching into another would show the
  // wrong number in its last byte.
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(arena_.Payload(records[i])[15], i);
  arena_.Release(records[3]);
  // The arena was full, so this emission can succeed only with the record just released.
  EXPECT_NE(Emit(Request(), budget), nullptr);
  EXPECT_EQ(arena_.Live(), 10u);
  // Even a memory too small for one record holds one.
  arena_.Configure(16, 1);
  EXPECT_EQ(arena_.Capacity(), 1u);
}

TEST_F(EmissionTest, AReusedRecordKeepsNothingOfItsLastRay) {
  // Emissions take records without clearing them and write every field.
  EmitterState emitter;
  emitter.BeginFrameInvocation(3, 4);
  emitter.maxDepth = kMaxRayDepth;
  emitter.budget = Budget::Frame(kMaxBudget);
  ASSERT_TRUE(trace::Emit(emitter, Request(2), false, arena_, counters_));
  RayRecord* batch[kMaxBatchRays];
  ASSERT_EQ(arena_.TakeBatch(batch, kMaxBatchRays), 1u);
  RayRecord* used = batch[0];
  // Puts a nonzero pattern in every field, so one the next emission fails to write cannot pass for
  // a zero or for an expected value.
  std::memset(static_cast<void*>(used), 0x5A, sizeof(RayRecord));  // whatever its last use left
  arena_.Release(used);

  RayRecord incoming{};
  incoming.depth = 2;
  incoming.pixel[0] = 7;
  incoming.sampleWeight = 0.25f;
  incoming.coneSpread = 0.5f;
  incoming.continued = 9;
  // The width given here becomes the cone width of the rays this invocation emits, while their
  // spread comes from the incoming ray.
  emitter.BeginRayInvocation(incoming, 1.5f);
  emitter.inheritedMissTarget = 6;
  ASSERT_TRUE(trace::Emit(emitter, Request(1), true, arena_, counters_));
  ASSERT_EQ(arena_.TakeBatch(batch, kMaxBatchRays), 1u);
  const RayRecord& ray = *batch[0];
  // The checks below mean something only if the arena handed out the very record that was filled
  // with the pattern.
  EXPECT_EQ(batch[0], used);
  // The child is one deeper than its incoming ray of depth 2 and takes over its pixel and sample
  // weight, but not its continued count of 9, which starts again at 0.
  EXPECT_EQ(ray.depth, 3);
  EXPECT_EQ(ray.pixel[0], 7);
  EXPECT_EQ(ray.pixel[1], 0);
  EXPECT_EQ(ray.sampleWeight, 0.25f);
  EXPECT_EQ(ray.coneWidth, 1.5f);
  EXPECT_EQ(ray.coneSpread, 0.5f);
  EXPECT_EQ(ray.continued, 0);
  EXPECT_EQ(ray.coherent, 0);
  EXPECT_EQ(ray.rayClass, 1);
  EXPECT_EQ(ray.shadow, 0);
  EXPECT_EQ(ray.missTarget, 6u);
  EXPECT_EQ(ray.shadowTarget, 0u);
  EXPECT_EQ(ray.prefix, 0u);
  EXPECT_EQ(ray.tmin, 0.0f);
  // The request's direction {0, 0, -3} after normalizing.
  EXPECT_EQ(ray.direction[2], -1.0f);
  arena_.Release(batch[0]);
}

TEST_F(EmissionTest, AFrameInvocationStartsFromACleanRecord) {
  // Whatever the last invocation left in the start record (a ray's fields,
  // a sample's, a cone), a pixel's invocation starts from zeros but for its
  // pixel, depth 1 and coherence, to the record's last byte.
  EmitterState emitter;
  for (int x : {0, 5, -3, 639}) {
    SCOPED_TRACE(x);
    std::memset(static_cast<void*>(&emitter.start), 0x5A, sizeof(RayRecord));
    emitter.BeginFrameInvocation(x, 7);
    RayRecord expected;
    // Cleared as raw bytes, padding included, because memcmp below compares the padding too.
    // Setting the fields one by one in BeginFrameInvocation would not be enough to pass.
    std::memset(static_cast<void*>(&expected), 0, sizeof(RayRecord));
    expected.pixel[0] = x;
    expected.pixel[1] = 7;
    expected.depth = 1;
    expected.coherent = 1;
    EXPECT_EQ(std::memcmp(&emitter.start, &expected, sizeof(RayRecord)), 0);
    EXPECT_TRUE(emitter.frameProgram);
    EXPECT_EQ(emitter.pixelState, PixelState(x, 7));
  }
}

// A frame program's inline emissions start a camera ray's stream from the
// sample's state the worker keeps; the emission service derives it from the
// pixel, frame and sample. Both agree for pixels and samples taken in turn
// (a pixel's state left from the one before would not).
TEST(CameraSampleTest, ASamplesStreamFollowsFromItsPixelFrameAndIndex) {
  RayWorker rays;
  rays.arena.Configure(16, kDefaultRayMemoryBytes);
  EmitterState& emitter = rays.emitter;
  emitter.frameNumber = 9;
  emitter.maxDepth = kMaxRayDepth;
  struct Case {
    int x, y, sample;
  };
  // Neighbouring cases change the sample alone, then x, then y, so a state kept from the case
  // before would give a wrong stream. Negative pixels are valid input.
  const Case cases[] = {{5, 6, 0}, {5, 6, 1}, {6, 6, 0}, {6, 5, 0}, {0, 0, 3}, {-1, 7, 0}, {639, 479, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " sample " + std::to_string(c.sample));
    emitter.BeginFrameInvocation(c.x, c.y);
    // Each case emits one ray, which uses up this budget, so it is renewed every time.
    emitter.budget = Budget::Frame(1);
    EXPECT_EQ(FrameInvocationState(emitter.pixelState, 9), FrameInvocationState(c.x, c.y, 9));
    // Comes after BeginFrameInvocation, since the sample's state depends on the pixel set there.
    rays.BeginCameraSample(c.sample, c.x + 0.5f, c.y + 0.5f, 1.0f);
    EXPECT_EQ(emitter.sampleState, CameraSampleState(c.x, c.y, 9, c.sample));
    ASSERT_TRUE(trace::Emit(emitter, Request(), false, rays.arena, rays.counters));
    RayRecord* batch[kMaxBatchRays];
    ASSERT_EQ(rays.arena.TakeBatch(batch, kMaxBatchRays), 1u);
    EXPECT_EQ(batch[0]->random, CameraRayState(c.x, c.y, 9, c.sample, 0));
    // The same state reached the short way: one hash step from the sample's state, with 0 as the
    // number of the sample's first emission.
    EXPECT_EQ(batch[0]->random, HashStep(emitter.sampleState, Pair(0, kQvCameraRayTag)));
    rays.arena.Release(batch[0]);
  }
}

TEST(CopyBytesTest, CopiesExactlyTheBlocksBytes) {
  for (size_t bytes = 0; bytes <= 80; ++bytes) {
    unsigned char from[96], to[96];
    // The source holds 1 to 96 and never 0xEE, so a copied byte cannot be mistaken for an
    // untouched one. With at most 80 bytes copied, at least 16 remain to reveal a write past the
    // end.
    for (size_t i = 0; i < sizeof(from); ++i) from[i] = static_cast<unsigned char>(i + 1);
    std::memset(to, 0xEE, sizeof(to));
    CopyBytes(to, from, bytes);
    for (size_t i = 0; i < sizeof(to); ++i)
      ASSERT_EQ(to[i], i < bytes ? from[i] : 0xEE) << bytes << " bytes, byte " << i;
  }
}

TEST(RayMemoryTest, TheEnvironmentSetsTheMemoryInMebibytesWhenItIsAUsableNumber) {
  struct Case {
    const char* value;  // null: unset
    size_t bytes;
  };
  // Whole numbers from 1 to 65536 count, so "64" gives 67108864 bytes; anything else, trailing
  // letters and overflow included, falls back to the default. The expected sizes are widened
  // before the shift because 65536 MiB does not fit in 32 bits.
  const Case cases[] = {{nullptr, kDefaultRayMemoryBytes}, {"", kDefaultRayMemoryBytes},
                        {"1", size_t{1} << 20},          {"64", size_t{64} << 20},
                        {"65536", size_t{65536} << 20},  {"65537", kDefaultRayMemoryBytes},
                        {"0", kDefaultRayMemoryBytes},   {"-3", kDefaultRayMemoryBytes},
                        {"12MB", kDefaultRayMemoryBytes}, {"99999999999999999999999", kDefaultRayMemoryBytes}};
  for (const Case& c : cases) {
    if (c.value == nullptr)
      unsetenv("QUARVEL_RAY_MEMORY");
    else
      setenv("QUARVEL_RAY_MEMORY", c.value, 1);
    // The variable changes between calls within one process, so the function must read it anew
    // each time.
    EXPECT_EQ(RayMemoryBytes(), c.bytes) << (c.value ? c.value : "unset");
  }
  // The environment belongs to the whole process; a value left set would reach tests that run
  // later.
  unsetenv("QUARVEL_RAY_MEMORY");
}

TEST_F(EmissionTest, GenerationsAreTakenDeepestFirstInBatchesOfOneKind) {
  Budget budget = Budget::Frame(kMaxBudget);
  auto queue = [&](int depth, bool shadow, int count) {
    for (int i = 0; i < count; ++i) {
      RayRecord* record = Emit(Request(0, shadow), budget, depth);
      // On failure this leaves only the lambda, not the test.
      ASSERT_NE(record, nullptr);
      // Numbers the rays of one call in queue order, so the batches can be checked for it.
      record->sampleIndex = i;
      arena_.Queue(record);
    }
  };
  // Queued shallowest first, the reverse of how the batches must come out.
  queue(1, false, 700);
  queue(2, false, 3);
  queue(2, true, 2);
  queue(5, false, 1);
  EXPECT_EQ(arena_.Queued(), 706u);
  RayRecord* batch[kMaxBatchRays];
  struct Expected {
    size_t count;
    int depth;
    bool shadow;
  };
  // Depth 5 comes first, then depth 2 in two batches because shadow rays never share one with
  // others, shadow rays leading. The 700 rays of depth 1 exceed a batch and split into 512 and
  // 188, the second starting at ray 512.
  for (const Expected& e : {Expected{1, 5, false}, Expected{2, 2, true}, Expected{3, 2, false},
                            Expected{512, 1, false}, Expected{188, 1, false}}) {
    const size_t count = arena_.TakeBatch(batch, kMaxBatchRays);
    ASSERT_EQ(count, e.count);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(batch[i]->depth, e.depth);
      EXPECT_EQ(batch[i]->shadow != 0, e.shadow);
      arena_.Release(batch[i]);
    }
    EXPECT_EQ(batch[0]->sampleIndex, e.count == 188 ? 512 : 0);  // queue order within a generation
  }
  EXPECT_EQ(arena_.TakeBatch(batch, kMaxBatchRays), 0u);
  EXPECT_EQ(arena_.Live(), 0u);
}

}  // namespace
}  // namespace quarvel::trace

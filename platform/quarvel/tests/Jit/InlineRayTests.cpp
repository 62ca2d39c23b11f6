// Ray services that generated code runs itself: emissions it queues (the
// record it writes: the start, the ray part, targets, random state, payload;
// and every rule that sends an emission to the runtime's service instead),
// and origin offsets; a frame program's samples it begins; the varyings it
// interpolates from a hit's corners; and which code may emit at all.
#include "JitFixture.h"

#include "trace/Emission.h"
#include "trace/HitData.h"
#include "trace/VaryingLayout.h"
#include "trace/Random.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

namespace quarvel::jit::testing {
namespace {

constexpr size_t kRecords = 4;
constexpr size_t kStride = sizeof(QvRayRecord) + 64;
constexpr uint32_t kInherited = 7;
constexpr uint64_t kState = 0x0123456789ABCDEFull;

// An emitter with four free records, empty queues with room for two rays
// each, the budget 1 for every class and a 16-byte payload, as the runtime
// sets one up for a ray program at depth 3.
struct Emitter {
  std::vector<unsigned char> records = std::vector<unsigned char>(kRecords * kStride, 0xAA);
  QvRayRecord* free[kRecords];
  QvRayRecord* queued[2][2] = {};
  QvRayList queues[2] = {{queued[0], 0, 2}, {queued[1], 0, 2}};
  QvRayList freeList{free, kRecords, kRecords};
  uint64_t queuedCount = 0, emittedCount = 0;
  uint8_t stop = 0;
  QvEmitter state{};

  Emitter() {
    for (size_t i = 0; i < kRecords; ++i) free[i] = reinterpret_cast<QvRayRecord*>(records.data() + i * kStride);
    state.start.pixel[0] = 5;
    state.start.pixel[1] = 6;
    state.start.sampleIndex = 2;
    state.start.coneWidth = 0.25f;
    state.start.depth = 3;
    state.random = kState;
    state.inheritedMissTarget = kInherited;
    for (int32_t& left : state.budget.left) left = 1;
    state.queueInline = 1;
    state.payloadBytes = 16;
    state.freeRecords = &freeList;
    state.queues = queues;
    state.queued = &queuedCount;
    state.emitted = &emittedCount;
    state.stop = &stop;
  }
  const unsigned char* Payload(const QvRayRecord* record) const {
    return reinterpret_cast<const unsigned char*>(record) + sizeof(QvRayRecord);
  }
};

class EmissionTest : public JitTest {
 protected:
  // A ray program that writes its payload (tag, the whole 16 bytes), emits
  // with the statement and changes the payload after.
  std::shared_ptr<const CompiledProgram> Program(const std::string& emission,
                                                 compiler::ShaderKind kind = compiler::ShaderKind::Ray) {
    const std::string text = "rayattribute vec4 tag;\nuniform int u_Class;\nuniform float u_Low;\n"
                             "uniform primitive u_Target;\nuniform primitive u_Prefix;\nuniform primitive u_Negative;\n"
                             "uniform vec3 u_Direction;\n"
                             "void main() {\n  tag = vec4(1.0, 2.0, 3.0, 4.0);\n  " + emission + ";\n  tag = vec4(9.0);\n}\n";
    compiler::CompileOutput compiled = compiler::CompileUnit({text}, kind);
    EXPECT_TRUE(compiled.ok) << compiled.log << text;
    if (!compiled.ok) return nullptr;
    compiler::RayAttributeRegistry own;  // tag at offset 0
    compiler::LinkOutput linked = compiler::LinkUnits({{"r", kind, text, compiled.unit}}, {}, own);
    EXPECT_TRUE(linked.program) << linked.log;
    program_ = linked.program;
    return Compile(linked.program);
  }
  void Emit(const CompiledProgram& code, Emitter& emitter, int32_t rayClass = 1) {
    Invocation invocation(*program_);
    invocation.SetUniform(*program_, "u_Class", std::vector<int32_t>{rayClass});
    invocation.SetUniform(*program_, "u_Low", std::vector<float>{0.5f});
    invocation.SetUniform(*program_, "u_Target", std::vector<int32_t>{9});
    invocation.SetUniform(*program_, "u_Prefix", std::vector<int32_t>{4});
    invocation.SetUniform(*program_, "u_Negative", std::vector<int32_t>{-3});
    invocation.SetUniform(*program_, "u_Direction", std::vector<float>{direction_.x, direction_.y, direction_.z});
    invocation.Prepare();
    invocation.invocation.emitter = &emitter.state;
    Run(code, invocation);
  }

  std::shared_ptr<const compiler::LinkedProgram> program_;
  trace::Vec3 direction_{0.0f, 0.0f, 1.0f};  // u_Direction
};

const float kInfinity = std::numeric_limits<float>::infinity();
const char* kPlain = "qvEmitRay(2, vec3(1.0, 2.0, 3.0), vec3(0.0, 0.0, 2.0))";

struct QueuedCase {
  const char* name;
  const char* emission;
  int rayClass;
  bool shadow;
  float direction[3];
  float tmin, tmax;
  uint32_t missTarget, shadowTarget, prefix;
};

TEST_F(EmissionTest, ARayThatPassesEveryRuleIsQueuedAsTheRuntimeQueuesIt) {
  const QueuedCase cases[] = {
      {"NormalInheritsTheMissTarget", kPlain, 2, false, {0, 0, 1}, 0, kInfinity, kInherited, 0, 0},
      {"NormalWithTargetAndPrefix", "qvEmitRay(u_Class, vec3(1.0, 2.0, 3.0), vec3(3.0, 0.0, 4.0), u_Low, 5.0, u_Target, u_Prefix)", 1,
       false, {0.6f, 0, 0.8f}, 0.5f, 5.0f, 9, 0, 4},
      {"NegativeTargetsAreNone", "qvEmitRay(1, vec3(1.0, 2.0, 3.0), vec3(0.0, 1.0, 0.0), 0.0, 5.0, u_Negative, u_Negative)", 1, false,
       {0, 1, 0}, 0, 5.0f, 0, 0, 0},
      {"ShadowWithAnEmptyInterval", "qvEmitShadowRay(3, vec3(1.0, 2.0, 3.0), vec3(0.0, -2.0, 0.0), 0.0, 0.0, u_Target, u_Prefix)",
       3, true, {0, -1, 0}, 0, 0, 0, 9, 4},
  };
  for (const QueuedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto code = Program(c.emission);
    ASSERT_TRUE(code);
    Emitter emitter;
    QvRayRecord* const taken = emitter.free[kRecords - 1];
    Emit(*code, emitter);
    EXPECT_EQ(Services().emitCalls, 0);
    // Taken from the end of the free list, queued in its kind's queue, counted.
    EXPECT_EQ(emitter.freeList.count, kRecords - 1);
    const QvRayList& queue = emitter.queues[c.shadow ? 1 : 0];
    ASSERT_EQ(queue.count, 1u);
    EXPECT_EQ(queue.rays[0], taken);
    EXPECT_EQ(emitter.queues[c.shadow ? 0 : 1].count, 0u);
    EXPECT_EQ(emitter.queuedCount, 1u);
    EXPECT_EQ(emitter.emittedCount, 1u);
    EXPECT_EQ(emitter.state.budget.left[c.rayClass], 0);
    EXPECT_EQ(emitter.state.emissions, 1u);
    // The start's fields, the ray's own over them.
    const QvRayRecord& r = *taken;
    EXPECT_EQ(r.pixel[0], 5);
    EXPECT_EQ(r.pixel[1], 6);
    EXPECT_EQ(r.sampleIndex, 2);
    EXPECT_EQ(r.coneWidth, 0.25f);
    EXPECT_EQ(r.depth, 3);
    EXPECT_EQ(r.continued, 0);
    EXPECT_EQ(r.origin[0], 1.0f);
    EXPECT_EQ(r.origin[2], 3.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.direction[i], c.direction[i]) << i;
    EXPECT_EQ(r.tmin, c.tmin);
    EXPECT_EQ(r.tmax, c.tmax);
    EXPECT_EQ(r.rayClass, c.rayClass);
    EXPECT_EQ(r.shadow, c.shadow ? 1 : 0);
    EXPECT_EQ(r.missTarget, c.missTarget);
    EXPECT_EQ(r.shadowTarget, c.shadowTarget);
    EXPECT_EQ(r.prefix, c.prefix);
    EXPECT_EQ(trace::RayStartState(r), trace::ChildRayState(kState, 0));
    // The payload as it was at the emission.
    float tag[4];
    std::memcpy(tag, emitter.Payload(taken), sizeof(tag));
    EXPECT_EQ(tag[0], 1.0f);
    EXPECT_EQ(tag[3], 4.0f);
  }
}

// A direction of unit length up to rounding is queued as it is, others are
// scaled to unit length, by the same rule inline and in the runtime's
// service: a ray's direction does not depend on the path that queued it.
TEST_F(EmissionTest, DirectionsOfUnitLengthAreQueuedAsTheyAreOthersScaledAsTheRuntimeScalesThem) {
  struct Case {
    const char* name;
    trace::Vec3 direction;
    bool asItIs;
  };
  const Case cases[] = {
      {"Exact", {0.6f, 0.0f, 0.8f}, true},
      {"NormalisedInFloat", trace::Normalize({1.0f, -2.0f, 3.0f}), true},
      {"LongerWithinTheSlack", {0.0f, 1.0f + 4e-6f, 0.0f}, true},
      {"ShorterWithinTheSlack", {-(1.0f - 4e-6f), 0.0f, 0.0f}, true},
      {"LongerBeyondTheSlack", {0.0f, 0.0f, 1.0f + 6e-6f}, false},
      {"ShorterBeyondTheSlack", {0.0f, -(1.0f - 6e-6f), 0.0f}, false},
      {"Double", {0.0f, 0.0f, -2.0f}, false},
      {"Half", {0.3f, 0.0f, -0.4f}, false},
      {"Long", {30.0f, 40.0f, 0.0f}, false},
  };
  auto code = Program("qvEmitShadowRay(2, vec3(1.0, 2.0, 3.0), u_Direction, 0.0, 5.0, u_Target)");
  ASSERT_TRUE(code);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emitter emitter;
    QvRayRecord* const taken = emitter.free[kRecords - 1];
    direction_ = c.direction;
    Emit(*code, emitter);
    ASSERT_EQ(Services().emitCalls, 0);
    ASSERT_EQ(emitter.queues[1].count, 1u);
    const float got[3] = {taken->direction[0], taken->direction[1], taken->direction[2]};
    // The runtime's rules for the same request.
    trace::RayRequest request;
    request.rayClass = 2;
    request.origin = {1.0f, 2.0f, 3.0f};
    request.direction = c.direction;
    request.tmax = 5.0f;
    request.shadow = true;
    QvBudget budget = emitter.state.budget;
    budget.left[2] = 1;
    trace::Vec3 admitted;
    ASSERT_EQ(trace::Admit(request, 3, trace::kMaxRayDepth, budget, admitted), trace::Refusal::None);
    const float want[3] = {admitted.x, admitted.y, admitted.z};
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << got[0] << " " << got[1] << " " << got[2] << " against " << want[0] << " "
                                                     << want[1] << " " << want[2];
    const float given[3] = {c.direction.x, c.direction.y, c.direction.z};
    EXPECT_EQ(std::memcmp(got, given, sizeof got) == 0, c.asItIs);
    const trace::Vec3 queued{got[0], got[1], got[2]};
    EXPECT_NEAR(trace::Dot(queued, queued), 1.0f, c.asItIs ? 1e-5f : 1e-6f);
    EXPECT_GT(trace::Dot(queued, c.direction), 0.0f);
  }
}

// A ray cone set before an emission is the cone of the rays queued after it
// when rays carry cones; otherwise the start keeps its cone. Set twice, the
// later cone is the one the ray takes; an invocation without an emitter
// runs past the cone.
TEST_F(EmissionTest, ARayConeReachesTheRaysQueuedAfterItOnlyWhenRaysCarryCones) {
  struct Case {
    const char* name;
    const char* statements;
    bool cones;
    float width, spread;            // of the queued ray
    float startWidth, startSpread;  // the start's after the program
  };
  const Case cases[] = {
      {"Set", "qvSetRayCone(0.5, 0.125); qvEmitRay(2, vec3(1.0), vec3(0.0, 0.0, 1.0))", true, 0.5f, 0.125f, 0.5f, 0.125f},
      {"SetTwice", "qvSetRayCone(0.5, 0.125); qvSetRayCone(u_Low, 2.0); qvEmitRay(2, vec3(1.0), vec3(0.0, 0.0, 1.0))",
       true, 0.5f, 2.0f, 0.5f, 2.0f},
      {"SetAfterTheEmission", "qvEmitRay(2, vec3(1.0), vec3(0.0, 0.0, 1.0)); qvSetRayCone(0.5, 0.125)", true, 0.25f,
       0.0f, 0.5f, 0.125f},
      {"RaysWithoutCones", "qvSetRayCone(0.5, 0.125); qvEmitRay(2, vec3(1.0), vec3(0.0, 0.0, 1.0))", false, 0.25f, 0.0f, 0.25f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto code = Program(c.statements);
    ASSERT_TRUE(code);
    Emitter emitter;
    emitter.state.rayCones = c.cones ? 1 : 0;
    QvRayRecord* const taken = emitter.free[kRecords - 1];
    Emit(*code, emitter, 2);
    ASSERT_EQ(emitter.queues[0].count, 1u);
    EXPECT_EQ(taken->coneWidth, c.width);
    EXPECT_EQ(taken->coneSpread, c.spread);
    EXPECT_EQ(emitter.state.start.coneWidth, c.startWidth);
    EXPECT_EQ(emitter.state.start.coneSpread, c.startSpread);
    Invocation alone(*program_);
    Run(*code, alone);
    EXPECT_EQ(Services().emitCalls, 1);
  }
}

TEST_F(EmissionTest, AFrameProgramQueuesCameraRaysOfItsSampleFromItsOneBudget) {
  auto code = Program("qvEmitRay(3, vec3(1.0, 2.0, 3.0), vec3(0.0, 0.0, -4.0))", compiler::ShaderKind::Frame);
  ASSERT_TRUE(code);
  Emitter emitter;
  emitter.state.budget = QvBudget{};
  emitter.state.budget.anyClass = 1;
  emitter.state.budget.left[0] = 1;  // and none for class 3 itself
  emitter.state.sampleState = trace::CameraSampleState(5, 6, 9, 2);
  emitter.state.emissions = 1;  // the sample's second ray
  QvRayRecord* const taken = emitter.free[kRecords - 1];
  Emit(*code, emitter);
  EXPECT_EQ(Services().emitCalls, 0);
  ASSERT_EQ(emitter.queues[0].count, 1u);
  EXPECT_EQ(emitter.state.budget.left[0], 0);
  EXPECT_EQ(emitter.state.emissions, 2u);
  EXPECT_EQ(taken->random, trace::CameraRayState(5, 6, 9, 2, 1));
  EXPECT_EQ(taken->rayClass, 3);
  EXPECT_EQ(taken->direction[2], -1.0f);
  // With the budget used up the next one calls.
  Emit(*code, emitter);
  EXPECT_EQ(Services().emitCalls, 1);
  EXPECT_EQ(emitter.queues[0].count, 1u);
}

// A frame program begins a sample itself as qvrt_begin_sample does (the
// count, weight and mark; the index and position in the built-ins; the
// start's sample; the camera rays' stream and queueing), so the camera ray
// it emits next is queued inline from that sample. With no room for the
// mark, a weight that is not finite, or no samples to begin (no emitter, or
// none pointed at), it calls the service and changes nothing itself.
TEST_F(EmissionTest, AFrameProgramBeginsASampleAsTheRuntimeBeginsIt) {
  struct Case {
    const char* name;
    int32_t begun;  // samples begun before
    float weight;
    bool samples, emitter;
    bool inlineSample;
  };
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"First", 0, 0.5f, true, true, true},
      {"Fourth", 3, 2.0f, true, true, true},
      {"ZeroWeight", 1, 0.0f, true, true, true},
      {"LastThatFits", kQvMaxSamples - 1, 0.5f, true, true, true},
      {"NoRoomLeft", kQvMaxSamples, 0.5f, true, true, false},
      {"InfiniteWeight", 0, kInfinity, true, true, false},
      {"NaNWeight", 0, kNaN, true, true, false},
      {"NoSamples", 0, 0.5f, false, true, false},
      {"NoEmitter", 0, 0.5f, true, false, false},
  };
  auto code = Program("qvBeginSample(vec2(1.25, u_Low + 2.0), u_Low); qvEmitRay(3, vec3(1.0), vec3(0.0, 0.0, -2.0))",
                      compiler::ShaderKind::Frame);
  ASSERT_TRUE(code);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emitter emitter;
    emitter.state.budget = QvBudget{};
    emitter.state.budget.anyClass = 1;
    emitter.state.budget.left[0] = 1;
    emitter.state.queueInline = 0;  // until a sample is begun
    emitter.state.sampleQueueInline = 1;
    emitter.state.pixelState = trace::PixelState(5, 6);
    emitter.state.frameNumber = 9;
    emitter.state.sampleState = kState;
    std::vector<QvSampleMark> marks(kQvMaxSamples, QvSampleMark{-1.0f, -1.0f, -1.0f});
    QvSamples samples{c.begun, 3.0f, marks.data()};
    if (c.samples) emitter.state.samples = &samples;
    QvRayRecord* const taken = emitter.free[kRecords - 1];
    Invocation invocation(*program_);
    invocation.SetUniform(*program_, "u_Low", std::vector<float>{c.weight});
    invocation.builtins.sampleIndex = -7;
    invocation.Prepare();
    if (c.emitter) invocation.invocation.emitter = &emitter.state;
    Run(*code, invocation);
    EXPECT_EQ(Services().beginSampleCalls, c.inlineSample ? 0 : 1);
    const float y = c.weight + 2.0f;
    if (!c.inlineSample) {
      EXPECT_EQ(samples.count, c.begun);
      EXPECT_EQ(samples.weight, 3.0f);
      for (const QvSampleMark& mark : marks) ASSERT_EQ(mark.weight, -1.0f);
      EXPECT_EQ(invocation.builtins.sampleIndex, -7);
      EXPECT_EQ(emitter.state.sampleState, kState);
      EXPECT_EQ(emitter.state.queueInline, 0);
      EXPECT_EQ(emitter.queues[0].count, 0u);
      EXPECT_EQ(Services().emitCalls, 1);
      continue;
    }
    EXPECT_EQ(samples.count, c.begun + 1);
    EXPECT_EQ(samples.weight, c.weight);
    const QvSampleMark& mark = marks[static_cast<size_t>(c.begun)];
    EXPECT_EQ(mark.x, 1.25f);
    EXPECT_EQ(mark.y, y);
    EXPECT_EQ(mark.weight, c.weight);
    if (c.begun > 0) {
      EXPECT_EQ(marks[static_cast<size_t>(c.begun) - 1].weight, -1.0f);
    }
    if (c.begun + 1 < kQvMaxSamples) {
      EXPECT_EQ(marks[static_cast<size_t>(c.begun) + 1].weight, -1.0f);
    }
    EXPECT_EQ(invocation.builtins.sampleIndex, c.begun);
    EXPECT_EQ(invocation.builtins.samplePosition[0], 1.25f);
    EXPECT_EQ(invocation.builtins.samplePosition[1], y);
    EXPECT_EQ(emitter.state.sampleState, trace::CameraSampleState(5, 6, 9, c.begun));
    EXPECT_EQ(emitter.state.queueInline, 1);
    // The camera ray: queued inline, of the sample just begun.
    EXPECT_EQ(Services().emitCalls, 0);
    ASSERT_EQ(emitter.queues[0].count, 1u);
    EXPECT_EQ(taken->random, trace::CameraRayState(5, 6, 9, c.begun, 0));
    EXPECT_EQ(taken->sampleIndex, c.begun);
    EXPECT_EQ(taken->sampleWeight, c.weight);
    EXPECT_EQ(taken->filmPosition[0], 1.25f);
    EXPECT_EQ(taken->filmPosition[1], y);
    EXPECT_EQ(taken->pixel[0], 5);
  }
}

// A shadow ray of an invocation that has emitted before also looks at the
// record below the one it takes (the next emission's): with one free record
// left it takes that one and reads nothing before the list's start (the
// list at the start of a page after one that may not be read, so such a
// read ends the test).
TEST_F(EmissionTest, TheLastFreeRecordIsTakenInline) {
  auto code = Program("qvEmitShadowRay(3, vec3(1.0, 2.0, 3.0), vec3(0.0, 0.0, 1.0), 0.0, qv_Infinity, u_Target)");
  ASSERT_TRUE(code);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages, page, PROT_NONE), 0);
  Emitter emitter;
  emitter.state.emissions = 1;
  auto** last = reinterpret_cast<QvRayRecord**>(static_cast<unsigned char*>(pages) + page);
  last[0] = emitter.free[0];
  emitter.freeList = {last, 1, 1};
  Emit(*code, emitter, 3);
  EXPECT_EQ(Services().emitCalls, 0);
  EXPECT_EQ(emitter.freeList.count, 0u);
  ASSERT_EQ(emitter.queues[1].count, 1u);
  EXPECT_EQ(emitter.queues[1].rays[0], emitter.free[0]);
  EXPECT_EQ(emitter.free[0]->shadowTarget, 9u);
  // None left: the next one calls.
  Emit(*code, emitter, 3);
  EXPECT_EQ(Services().emitCalls, 1);
  EXPECT_EQ(emitter.queues[1].count, 1u);
  munmap(pages, 2 * page);
}

TEST_F(EmissionTest, EveryOtherEmissionCallsTheRuntimeAndChangesNothing) {
  struct Case {
    const char* name;
    const char* emission;
    std::function<void(Emitter&)> change;
    int32_t rayClass;
  };
  const auto none = [](Emitter&) {};
  const Case cases[] = {
      {"NoBudgetLeft", kPlain, [](Emitter& e) { e.state.budget.left[2] = 0; }, 1},
      {"NoFreeRecord", kPlain, [](Emitter& e) { e.freeList.count = 0; }, 1},
      {"QueueFull", kPlain, [](Emitter& e) { e.queues[0].count = 2; }, 1},
      {"StopRequested", kPlain, [](Emitter& e) { e.stop = 1; }, 1},
      {"NotForThisInvocation", kPlain, [](Emitter& e) { e.state.queueInline = 0; }, 1},
      {"ClassAboveSeven", "qvEmitRay(u_Class, vec3(1.0), vec3(0.0, 0.0, 1.0))", none, 9},
      {"NegativeClass", "qvEmitRay(u_Class, vec3(1.0), vec3(0.0, 0.0, 1.0))", none, -1},
      {"ZeroDirection", "qvEmitRay(2, vec3(1.0), vec3(0.0))", none, 1},
      {"TinyDirection", "qvEmitRay(2, vec3(1.0), vec3(1e-20, 0.0, 0.0))", none, 1},
      {"HugeDirection", "qvEmitRay(2, vec3(1.0), vec3(0.0, 1e20, 0.0))", none, 1},
      {"InfiniteOrigin", "qvEmitRay(2, vec3(1.0, qv_Infinity, 0.0), vec3(0.0, 0.0, 1.0))", none, 1},
      {"EmptyIntervalOfANormalRay", "qvEmitRay(2, vec3(1.0), vec3(0.0, 0.0, 1.0), u_Low, u_Low)", none, 1},
      {"NaNBoundOfAShadowRay", "qvEmitShadowRay(2, vec3(1.0), vec3(0.0, 0.0, 1.0), 0.0, qv_Infinity - qv_Infinity, u_Target)",
       none, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto code = Program(c.emission);
    ASSERT_TRUE(code);
    Emitter emitter;
    c.change(emitter);
    const QvRayList queuesBefore[2] = {emitter.queues[0], emitter.queues[1]};
    const uint64_t freeBefore = emitter.freeList.count;
    const QvBudget budgetBefore = emitter.state.budget;
    Emit(*code, emitter, c.rayClass);
    EXPECT_EQ(Services().emitCalls, 1);
    EXPECT_EQ(emitter.freeList.count, freeBefore);
    EXPECT_EQ(emitter.queues[0].count, queuesBefore[0].count);
    EXPECT_EQ(emitter.queues[1].count, queuesBefore[1].count);
    EXPECT_EQ(emitter.queuedCount, 0u);
    EXPECT_EQ(emitter.emittedCount, 0u);
    EXPECT_EQ(emitter.state.emissions, 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(emitter.state.budget.left[i], budgetBefore.left[i]) << i;
  }
}

TEST_F(EmissionTest, ThePayloadIsCopiedWholeAndNothingBeyondIt) {
  auto code = Program(kPlain);
  ASSERT_TRUE(code);
  // Sizes for each of the copies: none, two overlapping 8-, 16- and 32-byte pieces.
  for (uint32_t bytes : {0u, 8u, 12u, 16u, 20u, 32u, 40u, 64u}) {
    SCOPED_TRACE(bytes);
    Emitter emitter;
    emitter.state.payloadBytes = bytes;
    QvRayRecord* const taken = emitter.free[kRecords - 1];
    Invocation invocation(*program_);
    invocation.Prepare();
    // Beyond tag (bytes 0-15, written by the program) the payload counts up.
    for (size_t i = 16; i < 80; ++i) invocation.payload[i] = static_cast<uint8_t>(i);
    invocation.invocation.emitter = &emitter.state;
    Run(*code, invocation);
    ASSERT_EQ(emitter.queues[0].count, 1u);
    const unsigned char* copied = emitter.Payload(taken);
    const float tag[4] = {1, 2, 3, 4};
    for (uint32_t i = 0; i < 64; ++i) {
      const unsigned char expected =
          i >= bytes ? 0xAA : i < 16 ? reinterpret_cast<const unsigned char*>(tag)[i] : static_cast<unsigned char>(i);
      ASSERT_EQ(copied[i], expected) << "byte " << i;
    }
  }
}

// The record gets the payload as the program left it at the emission,
// whatever the shapes of its ray attributes and the widths of the stores
// that wrote them just before: the frame's payload the program's own size
// (copied by words) or larger (bytes the program has no attribute for come
// from the payload it was given). What the program writes after the
// emission never reaches the record.
TEST_F(EmissionTest, ThePayloadAsWrittenJustBeforeTheEmissionIsCopied) {
  struct Shape {
    const char* name;
    const char* attributes;
    const char* writes;  // before the emission; "after" overwrites each attribute
    const char* after;
  };
  const Shape shapes[] = {
      {"OneVec3", "rayattribute vec3 color;\n", "color = vec3(u_Low, 2.0, 3.0);", "color = vec3(9.0);"},
      {"VectorThenComponent", "rayattribute vec3 color;\n", "color = vec3(u_Low); color.y = 7.0;", "color.y = 9.0;"},
      {"MixedWidths",
       "rayattribute int depth;\nrayattribute int state;\nrayattribute int aux;\nrayattribute vec3 prefixColor;\n"
       "rayattribute float prefixFloat;\nrayattribute vec3 color;\nrayattribute float dP;\nrayattribute float dPdT;\n",
       "depth = u_Class; state = 11; aux = (1 << u_Class) | 16; color = vec3(u_Low, 0.25, 4.0); prefixColor = vec3(0.0); "
       "prefixFloat = 0.0; dP = 0.0; dPdT = u_Low * 2.0; color.z = 5.0;",
       "depth = 9; state = 9; aux = 9; prefixColor = vec3(9.0); prefixFloat = 9.0; color = vec3(9.0); dP = 9.0; dPdT = 9.0;"},
      {"SixtyFourBytes", "rayattribute vec4 a;\nrayattribute ivec4 b;\nrayattribute vec4 c;\nrayattribute bvec2 d;\nrayattribute vec2 e;\n",
       "a = vec4(u_Low); b = ivec4(u_Class, 2, 3, 4); c.xy = vec2(1.0, 2.0); c.zw = vec2(u_Low); d = bvec2(true, false); "
       "e = vec2(6.0); b.w = 5; a.x = 3.0;",
       "a = vec4(9.0); b = ivec4(9); c = vec4(9.0); d = bvec2(false, true); e = vec2(9.0);"},
  };
  // A normal ray, and a shadow ray as a light loop emits them (whose
  // payload is copied by words where it is the program's own).
  const struct {
    const char* call;
    size_t queue;
  } emissions[] = {{kPlain, 0}, {"qvEmitShadowRay(2, vec3(1.0, 2.0, 3.0), vec3(0.0, 0.0, 1.0), 0.0, 5.0, u_Target)", 1}};
  for (const auto& emission : emissions) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(shape.name);
      SCOPED_TRACE(emission.call);
      // The same writes without the emission and what follows it: the payload
      // the emission should see.
      auto text = [&](bool emits) {
        return std::string(shape.attributes) + "uniform int u_Class;\nuniform float u_Low;\nuniform primitive u_Target;\nvoid main() {\n  " +
               shape.writes + (emits ? std::string("\n  ") + emission.call + ";\n  " + shape.after : std::string()) + "\n}\n";
      };
      std::shared_ptr<const compiler::LinkedProgram> programs[2];
      std::shared_ptr<const CompiledProgram> codes[2];
      for (int emits = 0; emits < 2; ++emits) {
        compiler::CompileOutput compiled = compiler::CompileUnit({text(emits == 1)}, compiler::ShaderKind::Ray);
        ASSERT_TRUE(compiled.ok) << compiled.log << text(emits == 1);
        compiler::RayAttributeRegistry own;
        compiler::LinkOutput linked = compiler::LinkUnits({{"r", compiler::ShaderKind::Ray, text(emits == 1), compiled.unit}}, {}, own);
        ASSERT_TRUE(linked.program) << linked.log;
        programs[emits] = linked.program;
        codes[emits] = Compile(linked.program);
        ASSERT_TRUE(codes[emits]);
      }
      const uint32_t ownBytes = static_cast<uint32_t>(compiler::PayloadBytes(*programs[1]));
      ASSERT_EQ(ownBytes, compiler::PayloadBytes(*programs[0]));
      ASSERT_LE(ownBytes, 64u);
      auto prepare = [&](Invocation& invocation, const compiler::LinkedProgram& program) {
        invocation.SetUniform(program, "u_Class", std::vector<int32_t>{3});
        invocation.SetUniform(program, "u_Low", std::vector<float>{0.5f});
        invocation.Prepare();
        for (size_t i = 0; i < 80; ++i) invocation.payload[i] = static_cast<uint8_t>(i + 1);
      };
      Invocation expected(*programs[0]);
      prepare(expected, *programs[0]);
      Run(*codes[0], expected);
      for (uint32_t frameBytes : {ownBytes, std::min(ownBytes + 8, 64u), 64u}) {
        SCOPED_TRACE(frameBytes);
        Emitter emitter;
        emitter.state.payloadBytes = frameBytes;
        QvRayRecord* const taken = emitter.free[kRecords - 1];
        Invocation invocation(*programs[1]);
        prepare(invocation, *programs[1]);
        invocation.invocation.emitter = &emitter.state;
        Run(*codes[1], invocation);
        ASSERT_EQ(emitter.queues[emission.queue].count, 1u);
        EXPECT_EQ(Services().emitCalls, 0);
        const unsigned char* copied = emitter.Payload(taken);
        for (uint32_t i = 0; i < 64; ++i)
          ASSERT_EQ(copied[i], i < frameBytes ? expected.payload[i] : 0xAA) << "byte " << i;
      }
    }
  }
}

TEST_F(EmissionTest, OriginOffsetsAreTheRuntimesBitForBit) {
  auto program = Link(compiler::ShaderKind::Ray,
                      "uniform vec3 u_P;\nuniform vec3 u_N;\nvec3 moved;\n"
                      "void main() { moved = qvOffsetRayOrigin(u_P, u_N); }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float big = std::numeric_limits<float>::max();
  // NaN positions whose bits lie at either end of the integers: units added
  // to the largest bits saturate, taken from the smallest ones they do not.
  auto withBits = [](uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  };
  const float nanHigh = withBits(0x7FFFFFF0u), nanLow = withBits(0xFFFFFFF0u);
  struct Case {
    trace::Vec3 p, n;
  };
  // Near the origin (a fixed step) and beyond it (units in the last place),
  // either sign and -0; units clamped (|256 n| > 65536), NaN normals
  // (none), the bits saturating at the largest float and at the largest
  // integer, infinities.
  const Case cases[] = {
      {{0.01f, -0.02f, 0.0f}, {0.0f, 0.6f, 0.8f}},
      {{-0.0f, 1.0f / 32.0f, -1.0f / 32.0f}, {1.0f, -1.0f, 1.0f}},
      {{3.5f, -250.0f, 1e6f}, {0.36f, -0.48f, 0.8f}},
      {{-7.0f, 12.0f, -1e-3f}, {-1e5f, 1e5f, -1e5f}},
      {{5.0f, -5.0f, 2.0f}, {nan, 0.5f, -nan}},
      {{big, -big, 1e38f}, {1.0f, -1.0f, 1.0f}},
      {{std::numeric_limits<float>::infinity(), -2.0f, 2.0f}, {1.0f, 1.0f, -1.0f}},
      {{nanHigh, nanLow, nanHigh}, {1.0f, 1.0f, -1.0f}},
      {{nanLow, nanHigh, -nanLow}, {-1e5f, 1e5f, 1e5f}},
  };
  for (const Case& c : cases) {
    Invocation invocation(*program);
    invocation.SetUniform(*program, "u_P", std::vector<float>{c.p.x, c.p.y, c.p.z});
    invocation.SetUniform(*program, "u_N", std::vector<float>{c.n.x, c.n.y, c.n.z});
    Run(*code, invocation);
    const trace::Vec3 expected = trace::OffsetRayOrigin(c.p, c.n);
    const float want[3] = {expected.x, expected.y, expected.z};
    for (size_t i = 0; i < 3; ++i) {
      const float got = invocation.Global<float>(*program, "moved", i);
      EXPECT_EQ(std::memcmp(&got, &want[i], sizeof got), 0) << "p " << c.p.x << " " << c.p.y << " " << c.p.z << " component " << i
                                                            << ": " << got << " against " << want[i];
    }
  }
}

// The runtime leaves out the emission set-up for code that may not emit, so
// an emission it misses would be refused: whichever function it is in (a
// helper, a helper's helper, setup), every kind of emission counts.
TEST_F(JitTest, CodeMayEmitWhenItOrAnyFunctionItCallsNamesAnEmission) {
  struct Case {
    const char* what;
    const char* text;
    bool mayEmit;
    compiler::ShaderKind kind = compiler::ShaderKind::Ray;
  };
  const Case cases[] = {
      {"shading only", "void main() { accumulate(0, vec3(qvRandom(), qv_HitDistance, float(qv_RayDepth))); }", false},
      {"queries, cones and hit data",
       "void main() {\n"
       "  bool blocked = qvOccluded(qv_HitPosition, vec3(0.0, 0.0, 1.0), 0.0, 10.0);\n"
       "  float d = qvClosestHit(qv_HitPosition, vec3(0.0, 0.0, 1.0), 0.0, 10.0);\n"
       "  qvSetRayCone(0.0, 0.5);\n"
       "  accumulate(0, vec3(blocked ? 1.0 : 0.0, d, 0.0));\n"
       "}",
       false},
      {"a prefix that ends its ray", "void main() { if (qv_HitDistance < 2.0) qvEndRay(); }", false,
       compiler::ShaderKind::Prefix},
      {"a ray", "void main() { qvEmitRay(0, qv_HitPosition, vec3(0.0, 0.0, 1.0)); }", true},
      {"a ray of a class known only when it runs",
       "uniform int u_Class;\nvoid main() { qvEmitRay(u_Class, qv_HitPosition, vec3(0.0, 0.0, 1.0)); }", true},
      {"a shadow ray",
       "uniform primitive u_Light;\n"
       "void main() { qvEmitShadowRay(1, qv_HitPosition, vec3(0.0, 0.0, 1.0), 0.0, 5.0, u_Light); }",
       true},
      {"a transmission ray",
       "uniform primitive u_Light;\n"
       "void main() { qvEmitTransmissionRay(1, qv_HitPosition, vec3(0.0, 0.0, 1.0), 0.0, 5.0, u_Light); }",
       true},
      {"a ray to a primitive", "uniform primitive u_Light;\nvoid main() { qvEmitToPrimitive(2, u_Light); }", true},
      {"a continued ray", "void main() { if (!qvContinueRay()) accumulate(0, vec3(1.0)); }", true},
      {"a ray from a helper",
       "void Bounce(vec3 d) { qvEmitRay(0, qv_HitPosition, d); }\n"
       "void main() { accumulate(0, vec3(0.5)); if (qv_RayDepth < 3) Bounce(vec3(0.0, 0.0, 1.0)); }",
       true},
      {"a ray from a helper's helper in a loop",
       "bool Send(vec3 d) { return qvEmitRay(1, qv_HitPosition, d); }\n"
       "int Scatter(int n) { int sent = 0; for (int i = 0; i < n; ++i) if (Send(qvRandom3() - 0.5)) ++sent; return sent; }\n"
       "uniform int u_Count;\n"
       "void main() { accumulate(0, vec3(float(Scatter(u_Count)))); }",
       true},
      {"a ray from setup only",
       "void setup() { qvEmitRay(0, vec3(0.0), vec3(0.0, 0.0, 1.0)); }\nvoid main() { accumulate(0, vec3(1.0)); }",
       true},
  };
  for (const Case& c : cases) {
    auto program = Link(c.kind, c.text);
    ASSERT_TRUE(program) << c.what;
    auto code = Compile(program);
    ASSERT_TRUE(code) << c.what;
    EXPECT_EQ(code->mayEmit, c.mayEmit) << c.what;
  }
}

// Every kind of varying, read in the ray stage so that each slot is
// interpolated; the vertex stage gives the transforms.
const char* kVaryingsVertex =
    "transformed varying vec3 n; transformed varying vec4 p; transformed invariant varying vec3 d3;\n"
    "transformed invariant varying vec4 d4; varying float f; varying vec2 uv; varying mat3 m;\n"
    "void main() { qv_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
const char* kVaryingsRay =
    "varying vec3 n; varying vec4 p; varying vec3 d3; varying vec4 d4; varying float f; varying vec2 uv;\n"
    "varying mat3 m; rayattribute float sink;\n"
    "void main() { sink = n.x + p.y + d3.z + d4.w + f + uv.y + m[2].z; }\n";

// The generated code's interpolation gives the runtime's bits (the same
// operations in the same order: a fused multiply-add or another order of
// the sums would round differently) for every kind of varying, and zeros
// where the records lack a slot.
TEST_F(JitTest, VaryingsInterpolateFromTheCornersToTheRuntimesBits) {
  auto program = LinkWithVertex(kVaryingsVertex, kVaryingsRay);
  ASSERT_TRUE(program);
  auto code = Compile(program);
  ASSERT_TRUE(code);
  const trace::VaryingLayout layout = trace::VaryingLayout::Of(*program);
  ASSERT_EQ(layout.slots.size(), 7u);
  uint64_t every = 0;
  for (size_t i = 0; i < layout.slots.size(); ++i) {
    ASSERT_TRUE(layout.slots[i].read) << layout.slots[i].name;
    every |= QvVaryingBit(static_cast<uint32_t>(i));
  }
  const uint32_t lastOffset = layout.slots.back().offset;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float turn[12] = {0.3f, -1.7f, 0.05f, 2.1f, 0.9f, -0.35f, -0.6f, 1.3f, 3.3f, 10.5f, -7.25f, 0.125f};
  const float mirror[12] = {-1, 0, -0.0f, 0, 1, 0, 0, 0, 1, -0.0f, 0, 0};
  const float turnNormal[9] = {1.1f, 0.2f, -0.7f, -0.4f, 0.8f, 0.15f, 0.33f, -2.5f, 0.6f};
  struct Case {
    const char* name;
    float u, v;
    std::function<float(int corner, uint32_t index)> value;  // float index of a corner's record
    const float* toWorld;
    const float* normalMatrix;
    uint32_t recordBytes;  // kWhole: layout.bytes
    bool corners = true;
  };
  constexpr uint32_t kWhole = ~0u;
  const auto ordinary = [](int k, uint32_t i) { return 0.37f * static_cast<float>(i + 1) - 1.9f * static_cast<float>(k) + 0.011f; };
  const Case cases[] = {
      {"ExactWeights", 0.25f, 0.5f, [](int k, uint32_t i) { return static_cast<float>(4 * (k + 1) + i); }, turn, turnNormal, kWhole},
      {"RoundedWeightsAndSums", 0.3f, 0.1f, ordinary, turn, turnNormal, kWhole},
      {"OutsideTheTriangle", 0.75f, 0.5f, ordinary, turn, turnNormal, kWhole},
      {"AtACorner", 0.0f, 0.0f, ordinary, mirror, mirror, kWhole},
      {"NegativeZeros", 0.0f, 1.0f, [](int, uint32_t) { return -0.0f; }, mirror, mirror, kWhole},
      {"LargeAndTiny", 0.4f, 0.35f,
       [](int k, uint32_t i) { return k == 0 ? 3.0e38f : (i % 2 == 0 ? 1.0e-39f : -2.5e38f); }, turn, turnNormal, kWhole},
      {"InfinitiesAndNaN", 0.2f, 0.3f,
       [&](int k, uint32_t i) { return k == 1 ? (i % 3 == 0 ? inf : i % 3 == 1 ? -inf : nan) : 1.5f; }, turn, turnNormal, kWhole},
      {"RecordsLackTheLastSlot", 0.3f, 0.1f, ordinary, turn, turnNormal, lastOffset},
      {"NoRecords", 0.3f, 0.1f, ordinary, turn, turnNormal, 0},
      {"NoCorners", 0.3f, 0.1f, ordinary, turn, turnNormal, kWhole, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> records[3];
    QvCorners corners{};
    for (int k = 0; k < 3; ++k) {
      records[k].resize(layout.bytes / 4);
      for (uint32_t i = 0; i < records[k].size(); ++i) records[k][i] = c.value(k, i);
      corners.record[k] = reinterpret_cast<const uint8_t*>(records[k].data());
    }
    corners.recordBytes = c.recordBytes == kWhole ? layout.bytes : c.recordBytes;
    corners.u = c.u;
    corners.v = c.v;
    corners.toWorld = c.toWorld;
    corners.normalMatrix = c.normalMatrix;
    QvCorners noRecords = corners;
    noRecords.recordBytes = 0;

    Invocation invocation(*program);
    std::fill(invocation.varyings.begin(), invocation.varyings.end(), 0xAB);
    std::vector<uint8_t> expected = invocation.varyings;
    trace::InterpolateVaryingSlots(layout, every, c.corners ? corners : noRecords, expected.data());
    invocation.invocation.varyingsPending = every;
    invocation.invocation.corners = c.corners ? &corners : nullptr;
    Run(*code, invocation);
    EXPECT_EQ(invocation.invocation.varyingsPending, 0u);
    ASSERT_EQ(invocation.varyings.size(), expected.size());
    for (const trace::VaryingSlot& slot : layout.slots)
      for (uint32_t i = 0; i < slot.floats; ++i) {
        float got, want;
        std::memcpy(&got, invocation.varyings.data() + slot.offset + 4 * i, 4);
        std::memcpy(&want, expected.data() + slot.offset + 4 * i, 4);
        // Bit for bit; a NaN as any NaN (its payload is the processor's choice).
        if (std::isnan(want))
          EXPECT_TRUE(std::isnan(got)) << slot.name << "[" << i << "]";
        else
          EXPECT_EQ(std::memcmp(&got, &want, 4), 0) << slot.name << "[" << i << "]: " << got << " against " << want;
      }
    // The bytes outside the slots stay as they were.
    for (size_t byte = layout.bytes; byte < expected.size(); ++byte) EXPECT_EQ(invocation.varyings[byte], 0xAB);
  }
}

}  // namespace
}  // namespace quarvel::jit::testing

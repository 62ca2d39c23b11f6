// Loops that would not end: the back-edge budget and the runtime's loop check
// cut every loop of the invocation, which then runs on to its end.
#include "JitFixture.h"

namespace quarvel::jit::testing {
namespace {

class LoopLimitTest : public JitTest {
 protected:
  void SetUp() override { Services().stopRequested = false; }
  void TearDown() override { Services().stopRequested = false; }
};

constexpr int64_t kBackEdgesPerCheck = int64_t{kQvLoopCheckInterval} + 1;

TEST_F(LoopLimitTest, AnEndlessLoopEndsAfterTheLimitAndTheInvocationRunsOn) {
  auto program = Frame(
      "int n; int after; int second; int done;\n"
      "void spin() { while (true) { n++; } }\n"
      "void main() { spin(); after = 1; for (int k = 0; k < 10; k++) second++; do { done++; } while (true); }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  Invocation invocation(*program);
  Run(*code, invocation);
  // The body runs once more than the back-edges the loop takes.
  EXPECT_EQ(invocation.Global<int32_t>(*program, "n"), static_cast<int64_t>(kQvLoopLimit) + 1);
  EXPECT_TRUE(Services().loops.Cut());
  EXPECT_EQ(invocation.Global<int32_t>(*program, "after"), 1);
  // Later loops of the cut invocation end at their first back-edge.
  EXPECT_EQ(invocation.Global<int32_t>(*program, "second"), 1);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "done"), 1);
}

TEST_F(LoopLimitTest, NestedLoopsAllEndOnceCut) {
  auto program = Frame(
      "int inner; int outer; int done;\n"
      "void main() { while (true) { for (int k = 0; k < 1000; k++) inner++; outer++; } done = 1; }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  Invocation invocation(*program);
  Run(*code, invocation);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "done"), 1);
  EXPECT_GT(invocation.Global<int32_t>(*program, "outer"), 0);
  EXPECT_TRUE(Services().loops.Cut());
}

TEST_F(LoopLimitTest, AStopRequestEndsLoopsAtTheNextCheck) {
  auto program = Frame("int n;\nvoid main() { for (;;) n++; }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  Invocation invocation(*program);
  Services().stopRequested = true;
  Run(*code, invocation);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "n"), kBackEdgesPerCheck);
  EXPECT_EQ(Services().loopChecks, 1);
}

// Values that live across the runtime's loop checks, in the vector and the
// argument registers a service may change (the test's check changes them),
// come out of the loop as they went in.
TEST_F(LoopLimitTest, ValuesLiveAcrossTheLoopChecksKeepTheirBits) {
  auto program = Frame(
      "uniform vec4 u; uniform ivec4 step; uniform int count;\n"
      "vec4 kept; ivec4 sum; int n;\n"
      "void main() { vec4 f = u * 3.0; vec4 g = u + vec4(0.25); ivec4 x = ivec4(7, -3, 11, 5);\n"
      "  for (int k = 0; k < count; k++) { x += step; if (x.x < 0) { f = f * 0.5; g = g * f; } n++; }\n"
      "  kept = f + g; sum = x; }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  Invocation invocation(*program);
  const int32_t count = 3 * static_cast<int32_t>(kBackEdgesPerCheck) + 5;
  invocation.SetUniform<float>(*program, "u", {1.5f, -2.0f, 0.125f, 0.75f});
  invocation.SetUniform<int32_t>(*program, "step", {1, 2, 3, 4});
  invocation.SetUniform<int32_t>(*program, "count", {count});
  Run(*code, invocation);
  EXPECT_EQ(Services().loopChecks, 3);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "n"), count);
  const float u[4] = {1.5f, -2.0f, 0.125f, 0.75f};
  const int32_t start[4] = {7, -3, 11, 5};
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(invocation.Global<float>(*program, "kept", c), u[c] * 3.0f + (u[c] + 0.25f)) << c;
    EXPECT_EQ(invocation.Global<int32_t>(*program, "sum", c), start[c] + count * static_cast<int32_t>(c + 1)) << c;
  }
}

TEST_F(LoopLimitTest, ShortLoopsNeverAskTheRuntime) {
  auto program = Frame("int n;\nvoid main() { for (int k = 0; k < 1000; k++) n += k; }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  Invocation invocation(*program);
  Run(*code, invocation);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "n"), 499500);
  EXPECT_EQ(Services().loopChecks, 0);
  EXPECT_FALSE(Services().loops.Cut());
}

}  // namespace
}  // namespace quarvel::jit::testing

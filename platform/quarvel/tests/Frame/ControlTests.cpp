// Loops that run too long, stops from another thread, setup and globals.
#include "FrameFixture.h"

#include "compiler/LinkedProgram.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace quarvel::trace {
namespace {

// while (true) { }
void EndlessMain(QvInvocation* invocation) {
  while (BackEdge(invocation)) {
  }
  Accumulate(invocation, 0, 1, 1, 1);
}

TEST_F(FrameTest, AnEndlessLoopIsCutAtItsLimitAndTheFrameCompletes) {
  UseProgram("void main() { }\n");
  std::vector<float>& memory = Attach(0, 2, 1);
  Viewport(0, 0, 2, 1);
  const FrameOutcome outcome = Run(&EndlessMain);
  EXPECT_EQ(outcome.counts.loopsCut, 2);
  // The invocations ran on to their end after the cut.
  EXPECT_EQ(PixelOf(memory, 2, 1, 0), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(FrameTest, ALoopTakesExactlyItsLimitOfBackEdges) {
  UseProgram("void main() { }\n");
  std::vector<float>& memory = Attach(0, 1, 1);
  Viewport(0, 0, 1, 1);
  const FrameOutcome outcome = Run([](QvInvocation* invocation) {
    uint64_t taken = 0;
    while (BackEdge(invocation)) ++taken;
    Accumulate(invocation, 0, taken == kQvLoopLimit ? 1.0f : 0.0f, static_cast<float>(taken), 0);
  });
  EXPECT_EQ(outcome.counts.loopsCut, 1);
  EXPECT_EQ(memory[0], 1.0f) << "back-edges taken: " << memory[1];
}

TEST_F(FrameTest, ShortLoopsRunToTheirEnd) {
  UseProgram("void main() { }\n");
  std::vector<float>& memory = Attach(0, 1, 1);
  Viewport(0, 0, 1, 1);
  const FrameOutcome outcome = Run([](QvInvocation* invocation) {
    int iterations = 0;
    // Several loop checks, well below the limit.
    while (iterations < 3 * static_cast<int>(kQvLoopCheckInterval) && BackEdge(invocation)) ++iterations;
    Accumulate(invocation, 0, static_cast<float>(iterations), 0, 0);
  });
  EXPECT_EQ(outcome.counts.loopsCut, 0);
  EXPECT_EQ(memory[0], 3.0f * kQvLoopCheckInterval);
}

std::atomic<int> g_started{0};
std::atomic<bool> g_stopRequested{false};

TEST_F(FrameTest, AStopFromAnotherThreadEndsLongLoopsAndDropsUnfinishedTiles) {
  UseProgram("void main() { }\n");
  std::vector<float>& memory = Attach(0, 256, 256);
  Viewport(0, 0, 256, 256);
  g_started = 0;
  g_stopRequested = false;
  std::thread stopper([&] {
    while (g_started.load() == 0) std::this_thread::yield();
    control_.RequestStop();
    g_stopRequested = true;
  });
  // The loops begin once the stop is on its way, so on a loaded machine no
  // loop can reach its limit before the stopping thread gets to run.
  const FrameOutcome outcome = Run([](QvInvocation* invocation) {
    ++g_started;
    while (!g_stopRequested.load()) std::this_thread::yield();
    EndlessMain(invocation);
  });
  stopper.join();
  // The stop ended the loops: none reached its limit, and no tile was finished.
  EXPECT_EQ(outcome.counts.loopsCut, 0);
  EXPECT_LT(g_started.load(), 256 * 256);
  for (float channel : memory) ASSERT_EQ(channel, 0.0f);
}

TEST_F(FrameTest, SetupRunsOnceAndMainStartsFromTheGlobalsItLeaves) {
  UseProgram(
      "float g = 2.0;\n"
      "mutable uniform float m = 5.0;\n"
      "void setup() { g = 3.0; }\n"
      "void main() { }\n");
  const compiler::LinkedProgram& program = *snapshot_.FramePrimitive().program;
  ASSERT_EQ(program.tracing.globals.size(), 2u);
  static long long gOffset, mOffset;
  gOffset = program.tracing.globals[0].name == "g" ? program.tracing.globals[0].offset : program.tracing.globals[1].offset;
  mOffset = program.tracing.globals[0].name == "m" ? program.tracing.globals[0].offset : program.tracing.globals[1].offset;
  std::vector<float>& memory = Attach(0, 3, 1);
  Viewport(0, 0, 3, 1);
  static std::atomic<int> setups{0};
  setups = 0;
  const FrameOutcome outcome = Run(
      [](QvInvocation* invocation) {
        float g, m;
        std::memcpy(&g, invocation->globals + gOffset, 4);
        std::memcpy(&m, invocation->globals + mOffset, 4);
        Accumulate(invocation, 0, g, m, 0);
        // Changes made at one pixel do not reach the next.
        const float changed = 100.0f;
        std::memcpy(invocation->globals + gOffset, &changed, 4);
        std::memcpy(invocation->globals + mOffset, &changed, 4);
      },
      [](QvInvocation* invocation) {
        ++setups;
        EXPECT_EQ(invocation->builtins->frameNumber, 0);
        const float three = 3.0f;
        std::memcpy(invocation->globals + gOffset, &three, 4);
        // Nothing accumulates in setup.
        Accumulate(invocation, 0, 50, 50, 50);
        invocation->builtins->outputRayCount[0] = 9000;
      });
  EXPECT_EQ(setups.load(), 1);
  EXPECT_EQ(outcome.setupsRun, 1);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(memory, 3, x, 0), (std::vector<float>{3, 5, 0, 1})) << x;
}

TEST_F(FrameTest, ALoopInSetupIsCutToo) {
  UseProgram("void setup() { }\nvoid main() { }\n");
  Attach(0, 1, 1);
  Viewport(0, 0, 1, 1);
  const FrameOutcome outcome = Run([](QvInvocation*) {}, [](QvInvocation* invocation) {
    while (BackEdge(invocation)) {
    }
  });
  EXPECT_EQ(outcome.counts.loopsCut, 1);
}

}  // namespace
}  // namespace quarvel::trace

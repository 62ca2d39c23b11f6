// Frames with a frame program through the API: their turn, stops, the
// context going away, native code made once.
#include "RenderFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Waits until the context has count frames in flight.
void AwaitFramesInFlight(QVcontext context, int count) {
  QuarvelTestFrameInfo info{};
  while (QuarvelTestGetFrameInfo(context, &info) && info.framesInFlight < count)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(RenderTest, AFrameProgramThatWritesNothingLeavesTheAttachmentAsItWas) {
  UseFrameProgram(kEmptyFrameProgram);
  AttachMemory(4, 3);
  std::fill(memory_.begin(), memory_.end(), 0.5f);
  qvViewport(0, 0, 4, 3);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  for (float channel : memory_) ASSERT_EQ(channel, 0.5f);
  QVint rendered = 0;
  qvGetIntegerv(QV_STAT_FRAMES_RENDERED, &rendered);
  EXPECT_EQ(rendered, 1);
  EXPECT_TRUE(diagnostics_.Entries().empty());
}

TEST_F(RenderTest, AStopReachesTheRunningFrameAndTheOneWaitingForItsTurn) {
  UseFrameProgram(kEmptyFrameProgram);
  AttachMemory(2, 2);
  qvViewport(0, 0, 2, 2);
  QuarvelTestSetFrameDuration(context_, 60000);
  std::atomic<QVenum> secondResult{QV_NO_ERROR};
  std::thread second([&] {
    QuarvelSetCurrentContext(context_);
    AwaitFramesInFlight(context_, 1);
    qvRenderFrame();
    secondResult = qvGetError();
  });
  std::thread stopper([&] {
    AwaitFramesInFlight(context_, 2);
    QuarvelStopContext(context_);
  });
  qvRenderFrame();
  const QVenum firstResult = qvGetError();
  stopper.join();
  second.join();
  EXPECT_EQ(firstResult, static_cast<QVenum>(QV_FRAME_STOPPED));
  EXPECT_EQ(secondResult.load(), static_cast<QVenum>(QV_FRAME_STOPPED));
  QuarvelTestFrameInfo info{};
  ASSERT_EQ(QuarvelTestGetFrameInfo(context_, &info), QV_TRUE);
  EXPECT_EQ(info.framesStopped, 2);
  EXPECT_EQ(info.framesInFlight, 0);
  // The stop is not left pending for the next frame.
  QuarvelTestSetFrameDuration(context_, 0);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

TEST_F(RenderTest, DestroyingTheContextDuringAFrameStopsItAndWaitsForIt) {
  UseFrameProgram(kEmptyFrameProgram);
  AttachMemory(8, 8);
  qvViewport(0, 0, 8, 8);
  QuarvelTestSetFrameDuration(context_, 60000);
  std::atomic<QVenum> result{QV_NO_ERROR};
  std::thread renderer([&] {
    QuarvelSetCurrentContext(context_);
    qvRenderFrame();
    result = qvGetError();
  });
  AwaitFramesInFlight(context_, 1);
  QuarvelDestroyContext(context_);
  // The frame has returned by now; a later frame on the dead context fails.
  renderer.join();
  EXPECT_EQ(result.load(), static_cast<QVenum>(QV_FRAME_STOPPED));
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
  context_ = QuarvelCreateContext(nullptr, nullptr, nullptr);  // for TearDown
}

TEST_F(RenderTest, RelinkingIdenticalTextMakesNoNewNativeCode) {
  _QVprogram* program = UseFrameProgram(kEmptyFrameProgram);
  const char* log = nullptr;
  ASSERT_EQ(QuarvelTestCompileProgramNow(context_, program, &log), QV_TRUE) << log;
  qvLinkProgram(program);
  qvUseProgram(program);
  AttachMemory(2, 2);
  qvViewport(0, 0, 2, 2);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  QuarvelTestRuntimeCounters counters{};
  ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
  EXPECT_EQ(counters.modulesCompiled, 1);
  EXPECT_EQ(counters.codeCacheHits, 1);
  // Other text is new code.
  UseFrameProgram("float g;\nvoid main() { g = 1.0; }\n");
  qvRenderFrame();
  ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
  EXPECT_EQ(counters.modulesCompiled, 2);
}

TEST_F(RenderTest, CompilingNowNeedsALinkedProgram) {
  const char* log = nullptr;
  _QVprogram* unlinked = qvCreateProgram();
  EXPECT_EQ(QuarvelTestCompileProgramNow(context_, unlinked, &log), QV_FALSE);
  EXPECT_STREQ(log, "no linked program");
  QuarvelTestRuntimeCounters counters{};
  EXPECT_EQ(QuarvelTestGetRuntimeCounters(nullptr, &counters), QV_FALSE);
}

}  // namespace

// Frames with a frame program through the API: their turn, stops, the
// context going away, native code made once.
#include "RenderFixture.h"
#include "Watchdog.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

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

// A frame program whose optimised compile takes a while; n makes each
// one's text, and so its native code, different.
std::string SlowToOptimise(int n) {
  const std::string k = std::to_string(n + 2) + ".25";
  std::string text = "float Wave(float x) {\n"
                     "  float s = 0.0;\n"
                     "  for (int i = 0; i < 32; ++i) { s += sin(x * float(i) + " + k + ") * cos(x - float(i)); }\n"
                     "  return s;\n"
                     "}\n";
  std::string body = "  vec3 c = vec3(" + k + ");\n";
  for (int step = 0; step < 12; ++step) {
    const std::string t = std::to_string(step) + ".5";
    text += "vec3 Step" + std::to_string(step) + "(vec3 c) {\n"
            "  for (int j = 0; j < 4; ++j) { c = normalize(c.zxy * Wave(c.x + " + t + ") + vec3(pow(abs(c.y), 0.3))); }\n"
            "  return c + vec3(Wave(c.z * " + t + "));\n"
            "}\n";
    body += "  c = Step" + std::to_string(step) + "(c);\n";
  }
  return text + "void main() {\n" + body + "  accumulate(0, c);\n}\n";
}

// A stop (an edit, a resize, a close) reaches a frame that waits for its
// native code within the time a quick compile of such a program takes,
// also when the code it waits for is the fully optimised code, queued
// behind another full compile on the one pool thread: the waiting frame
// runs no full compile on its thread. In a process of its own, whose pool
// has one thread.
class StopWhileCompilingTest : public RenderTest {
 protected:
  [[noreturn]] void StopAFrameWaitingForFullCode() {
    alarm(240);  // a stop that never comes ends the child, and the case fails
    setenv("QUARVEL_THREADS", "1", 1);
    setenv("QUARVEL_CODE_CACHE", "off", 1);
    using Clock = std::chrono::steady_clock;
    std::string failures;
    // The quick compile's time, in a context with quick code first, whose
    // runtime is loaded already; the frame leaves the program's full
    // compile to the pool, whose one thread it keeps busy.
    const QVint64 quickFirst[] = {QV_CONTEXT_QUICK_FIRST_CODE, 1, 0};
    QVcontext quick = QuarvelCreateContext(quickFirst, nullptr, nullptr);
    QuarvelSetCurrentContext(quick);
    UseFrameProgram(kEmptyFrameProgram);
    AttachMemory(1, 1);
    qvViewport(0, 0, 1, 1);
    qvRenderFrame();
    UseFrameProgram(SlowToOptimise(0));
    const Clock::time_point quickStart = Clock::now();
    qvRenderFrame();
    const Clock::duration quickCompile = Clock::now() - quickStart;
    if (qvGetError() != QV_NO_ERROR) failures += "the quick frame failed\n";

    // A frame of a context without quick code first waits for the full code.
    QuarvelSetCurrentContext(context_);
    UseFrameProgram(SlowToOptimise(1));
    std::vector<float> memory(4);
    qvGenTextures(1, &texture_);
    qvBindTexture(QV_TEXTURE_2D, texture_);
    qvPixelStorei(QV_CLIENT_STORAGE, 1);
    qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 1, 1, 0, QV_RGBA, QV_FLOAT, memory.data());
    qvGenFramebuffers(1, &framebuffer_);
    qvBindFramebuffer(QV_FRAMEBUFFER, framebuffer_);
    qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0, QV_TEXTURE_2D, texture_, 0);
    qvViewport(0, 0, 1, 1);
    std::atomic<QVenum> result{QV_NO_ERROR};
    Clock::time_point frameEnd;
    std::thread renderer([&] {
      QuarvelSetCurrentContext(context_);
      qvRenderFrame();
      frameEnd = Clock::now();
      result = qvGetError();
    });
    AwaitFramesInFlight(context_, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the frame waits for its code by now
    const Clock::time_point stop = Clock::now();
    QuarvelStopContext(context_);
    renderer.join();
    const auto ms = [](Clock::duration d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    if (result != QV_FRAME_STOPPED) failures += "the frame was not stopped\n";
    if (frameEnd - stop >= quickCompile)
      failures += "the stop took " + ms(frameEnd - stop) + " ms, a quick compile " + ms(quickCompile) + " ms\n";
    std::fputs(failures.c_str(), stderr);
    std::_Exit(failures.empty() ? 0 : 1);  // no exit handlers: the child only reports
  }
};

TEST_F(StopWhileCompilingTest, AStopReachesAFrameWaitingForFullCodeWithinAQuickCompilesTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whose pool is not made yet
  EXPECT_EXIT(StopAFrameWaitingForFullCode(), ::testing::ExitedWithCode(0), "");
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

// A context made with QV_CONTEXT_PREPARE_PROGRAMS has a program's native code
// made as it is linked, before any frame; its frames use that code, and a
// relink is rendered with the new link's code, not with the one made before.
TEST_F(RenderTest, AContextThatPreparesProgramsCompilesAtLinkAndFramesRenderTheLatestLink) {
  QuarvelDestroyContext(context_);
  const QVint64 attributes[] = {QV_CONTEXT_PREPARE_PROGRAMS, 1, 0};
  context_ = QuarvelCreateContext(attributes, &DiagnosticLog::Record, &diagnostics_);
  ASSERT_NE(context_, nullptr);
  ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
  _QVshader* first = Compile(QV_FRAME_SHADER, "void main() { accumulate(0, vec3(1.0, 2.0, 3.0)); }\n");
  _QVprogram* program = Link({first});
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvUseProgram(program);
  QuarvelTestRuntimeCounters counters{};
  // The compile runs on the pool: wait for it (no frame asks for it).
  for (int waited = 0; waited < 60000 && counters.modulesCompiled == 0; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
  }
  ASSERT_EQ(counters.modulesCompiled, 1);
  AttachMemory(1, 1);
  qvViewport(0, 0, 1, 1);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_EQ(memory_, (std::vector<float>{1, 2, 3, 1}));
  ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
  EXPECT_EQ(counters.modulesCompiled, 1);

  // Relinked with other text and rendered at once, while that code may still be made.
  qvDetachShader(program, first);
  qvAttachShader(program, Compile(QV_FRAME_SHADER, "void main() { accumulate(0, vec3(4.0, 5.0, 6.0)); }\n"));
  qvLinkProgram(program);
  qvClear(QV_COLOR_BUFFER_BIT);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_EQ(memory_, (std::vector<float>{4, 5, 6, 1}));
  EXPECT_TRUE(diagnostics_.Entries().empty());
}

// A frame that runs out of memory is no pass: it leaves QV_OUT_OF_MEMORY for
// its caller, what it rendered is not counted, and its program's diagnosis
// says why, once however many frames run out. The next frame renders.
TEST_F(RenderTest, AFrameThatRunsOutOfMemoryFailsAndSaysSo) {
  UseFrameProgram("void main() { accumulate(0, vec3(1.0, 2.0, 3.0)); }\n", "Filler");
  AttachMemory(1, 1);
  qvViewport(0, 0, 1, 1);
  for (int frame = 0; frame < 2; ++frame) {
    QuarvelTestExhaustNextFrame();
    qvRenderFrame();
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_OUT_OF_MEMORY)) << frame;
  }
  EXPECT_EQ(memory_, (std::vector<float>{0, 0, 0, 0}));
  QVint rendered = -1;
  qvGetIntegerv(QV_STAT_FRAMES_RENDERED, &rendered);
  EXPECT_EQ(rendered, 0);
  const std::vector<Diagnostic> told = diagnostics_.Entries();
  ASSERT_EQ(told.size(), 1u) << diagnostics_.Text();
  EXPECT_EQ(told[0].code, static_cast<QVenum>(QV_RUNTIME_DIAGNOSTIC));
  EXPECT_NE(told[0].message.find("'Filler'"), std::string::npos) << told[0].message;
  EXPECT_NE(told[0].message.find("out of memory"), std::string::npos) << told[0].message;

  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_EQ(memory_, (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(diagnostics_.Entries().size(), 1u);
}

// A member of the frame's team that throws, on the thread that renders the
// frame or on a pool thread, fails the frame once every member has left it:
// QV_OUT_OF_MEMORY when it ran out of memory, QV_INVALID_OPERATION (as a
// frame whose work cannot be run) for any other failure. The frame is not
// counted as rendered, its program's diagnosis says why, and the next frame
// renders the whole picture.
TEST_F(RenderTest, AFrameWhoseTeamMemberThrowsFailsOnceTheTeamHasLeft) {
  struct Case {
    const char* name;
    QVint member;
    bool outOfMemory;
    QVenum error;
    const char* says;
  };
  const Case cases[] = {
      {"CallerOutOfMemory", QUARVEL_TEST_CALLER_MEMBER, true, QV_OUT_OF_MEMORY, "ran out of memory"},
      {"CallerOtherFailure", QUARVEL_TEST_CALLER_MEMBER, false, QV_INVALID_OPERATION, "the frame failed"},
      {"PoolMemberOutOfMemory", QUARVEL_TEST_POOL_MEMBER, true, QV_OUT_OF_MEMORY, "ran out of memory"},
      {"PoolMemberOtherFailure", QUARVEL_TEST_POOL_MEMBER, false, QV_INVALID_OPERATION, "the frame failed"},
  };
  constexpr int kSide = 40;  // nine tiles
  AttachMemory(kSide, kSide);
  qvViewport(0, 0, kSide, kSide);
  QVint renderedBefore = 0;
  for (const Case& c : cases) {
    // A program of its own: each is diagnosed once per kind of failure.
    UseFrameProgram("void main() { accumulate(0, vec3(1.0, 2.0, 3.0)); }\n", c.name);
    qvClear(QV_COLOR_BUFFER_BIT);
    const size_t toldBefore = diagnostics_.Entries().size();
    {
      Watchdog watchdog(std::chrono::seconds(120), c.name);
      QuarvelTestThrowInNextFrame(c.member, c.outOfMemory ? QV_TRUE : QV_FALSE);
      qvRenderFrame();
      EXPECT_EQ(qvGetError(), c.error) << c.name;
    }
    QVint rendered = -1;
    qvGetIntegerv(QV_STAT_FRAMES_RENDERED, &rendered);
    EXPECT_EQ(rendered, renderedBefore) << c.name;
    const std::vector<Diagnostic> told = diagnostics_.Entries();
    ASSERT_EQ(told.size(), toldBefore + 1) << c.name << "\n" << diagnostics_.Text();
    EXPECT_EQ(told.back().code, static_cast<QVenum>(QV_RUNTIME_DIAGNOSTIC)) << c.name;
    EXPECT_NE(told.back().message.find(std::string("'") + c.name + "'"), std::string::npos) << told.back().message;
    EXPECT_NE(told.back().message.find(c.says), std::string::npos) << told.back().message;

    {
      Watchdog watchdog(std::chrono::seconds(120), c.name);
      qvClear(QV_COLOR_BUFFER_BIT);
      qvRenderFrame();
      EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR)) << c.name;
    }
    const float pixel[4] = {1, 2, 3, 1};
    for (size_t i = 0; i < memory_.size(); ++i) ASSERT_EQ(memory_[i], pixel[i % 4]) << c.name << " channel " << i;
    qvGetIntegerv(QV_STAT_FRAMES_RENDERED, &renderedBefore);
    EXPECT_EQ(renderedBefore, rendered + 1) << c.name;
  }
}

// A context made with QV_CONTEXT_QUICK_FIRST_CODE renders its first frame
// with quick code, has the full code made on the pool with no frame asking,
// and its next frame starts with the full code, which renders what the
// quick code rendered. Only the first frame counts as one that ran quick
// code.
TEST_F(RenderTest, AQuickFirstCodeContextSwapsInTheFullCodeBetweenFrames) {
  QuarvelDestroyContext(context_);
  const QVint64 attributes[] = {QV_CONTEXT_QUICK_FIRST_CODE, 1, 0};
  context_ = QuarvelCreateContext(attributes, &DiagnosticLog::Record, &diagnostics_);
  ASSERT_NE(context_, nullptr);
  ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
  UseFrameProgram(
      "float a = 1.3;\n"
      "float wave(float x) { return sin(x) * 2.0 + pow(x, 1.5); }\n"
      "void main() { accumulate(0, vec3(wave(a), sqrt(a) * wave(a * 0.5), a * a - 0.25)); }\n");
  AttachMemory(2, 1);
  qvViewport(0, 0, 2, 1);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  const std::vector<float> quickPicture = memory_;
  QuarvelTestRuntimeCounters counters{};
  ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
  EXPECT_EQ(counters.quickModulesCompiled, 1);
  EXPECT_EQ(counters.quickCodeReplaced, 0);
  EXPECT_EQ(counters.framesWithQuickCode, 1);
  for (int waited = 0; waited < 60000 && counters.modulesCompiled == 0; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
  }
  ASSERT_EQ(counters.modulesCompiled, 1);
  EXPECT_EQ(counters.quickCodeReplaced, 0);  // not before a frame starts
  for (int frame = 0; frame < 2; ++frame) {
    qvClear(QV_COLOR_BUFFER_BIT);
    qvRenderFrame();
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    ASSERT_EQ(memory_.size(), quickPicture.size());
    for (size_t i = 0; i < memory_.size(); ++i) EXPECT_NEAR(memory_[i], quickPicture[i], 1e-5f) << i;
    ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
    EXPECT_EQ(counters.quickCodeReplaced, 1);
    EXPECT_EQ(counters.quickModulesCompiled, 1);
    EXPECT_EQ(counters.modulesCompiled, 1);
    EXPECT_EQ(counters.framesWithQuickCode, 1);
  }
  EXPECT_TRUE(diagnostics_.Entries().empty());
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

// Contexts on several threads, the per-thread error model, stopping frames,
// the error callback and loading the library by name.
#include "QuarvelFixture.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using ContextTest = QuarvelTest;

// Each thread writes only its own slot of made and errors, so the test needs no lock and the
// context is the only thing the two threads contend for.
TEST_F(ContextTest, TwoThreadsWorkOnOneContextAtOnce) {
  constexpr int kPerThread = 200;
  std::vector<QVprimitive> made[2];
  QVenum errors[2] = {QV_NO_ERROR, QV_NO_ERROR};
  auto work = [&](int t) {
    ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
    for (int i = 0; i < kPerThread; ++i) {
      QVprimitive primitive = 0;
      qvGenPrimitives(1, &primitive);
      made[t].push_back(primitive);
      qvViewport(0, 0, 10 + t, 10 + t);
    }
    // Read on the worker itself, since errors are kept per thread and the main thread could not
    // see them after the join.
    errors[t] = qvGetError();
  };
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(errors[0], QV_NO_ERROR);
  EXPECT_EQ(errors[1], QV_NO_ERROR);
  // Every handle is distinct and alive in the one context.
  std::vector<QVprimitive> all = made[0];
  all.insert(all.end(), made[1].begin(), made[1].end());
  std::sort(all.begin(), all.end());
  // After sorting, equal handles would be neighbours, so reaching the end means that none of the
  // 400 repeats.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  QuarvelTestPrimitiveInfo info;
  for (QVprimitive primitive : all) ASSERT_EQ(QuarvelTestGetPrimitiveInfo(context_, primitive, &info), QV_TRUE);
}

// Both calls fail before the first read, so the code returned tells keeping the first error from
// keeping the last.
TEST_F(ContextTest, GetErrorReturnsTheFirstCodeAndClearsIt) {
  qvViewport(0, 0, -1, 1);        // invalid value
  qvBindPrimitive(0x1234, 0);     // invalid enum, not kept: the first error wins
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

TEST_F(ContextTest, ErrorsAreKeptPerThread) {
  qvViewport(0, 0, -1, 1);
  QVenum other = 1;
  // The new thread makes the same context current and must still see no error. The join comes
  // before the checks, so reading other does not race with the write.
  std::thread([&] {
    QuarvelSetCurrentContext(context_);
    other = qvGetError();
  }).join();
  EXPECT_EQ(other, static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
}

TEST_F(ContextTest, CallsWithoutACurrentContextFail) {
  QuarvelSetCurrentContext(nullptr);
  // A value the test can recognise: finding 77 afterwards shows that the failed call did not write
  // its output.
  QVprimitive primitive = 77;
  qvGenPrimitives(1, &primitive);
  EXPECT_EQ(primitive, 77u);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
  // A destroyed context cannot be made current again and its calls fail.
  QVcontext other = QuarvelCreateContext(nullptr, nullptr, nullptr);
  ASSERT_EQ(QuarvelSetCurrentContext(other), QV_TRUE);
  // Destroyed while it is current on this thread, so the viewport call below also covers a thread
  // whose current context has gone.
  QuarvelDestroyContext(other);
  EXPECT_EQ(QuarvelSetCurrentContext(other), QV_FALSE);
  qvViewport(0, 0, 1, 1);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
}

// qvRenderFrame blocks this thread, so the stop has to come from another one.
TEST_F(ContextTest, StopFromAnotherThreadEndsASlowFrameWhichLeavesFrameStopped) {
  QuarvelTestSetFrameDuration(context_, 10000);
  qvViewport(0, 0, 4, 4);
  std::thread stopper([&] {
    QuarvelTestFrameInfo info{};
    // Waits until the frame is in flight, because a stop requested before it starts is forgotten
    // and the frame would run its full length. The loop also ends if the frame info cannot be
    // read.
    while (QuarvelTestGetFrameInfo(context_, &info) && info.framesInFlight == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QuarvelStopContext(context_);
  });
  const auto start = std::chrono::steady_clock::now();
  qvRenderFrame();
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_FRAME_STOPPED));

  // A second, quick frame shows that the stop ended one frame only. The counters then read one
  // stopped and one rendered, so a stopped frame does not count as rendered.
  QuarvelTestSetFrameDuration(context_, 0);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  QuarvelTestFrameInfo info{};
  ASSERT_EQ(QuarvelTestGetFrameInfo(context_, &info), QV_TRUE);
  EXPECT_EQ(info.framesStopped, 1);
  EXPECT_EQ(info.framesRendered, 1);
  EXPECT_EQ(info.lastViewport[2], 4);
}

TEST_F(ContextTest, StopBetweenFramesIsForgotten) {
  QuarvelStopContext(context_);
  // Gives the frame some length, so that a stop carried over from before would have a chance to
  // end it.
  QuarvelTestSetFrameDuration(context_, 20);
  qvViewport(0, 0, 4, 4);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  QuarvelTestFrameInfo info{};
  ASSERT_EQ(QuarvelTestGetFrameInfo(context_, &info), QV_TRUE);
  EXPECT_EQ(info.framesRendered, 1);
  EXPECT_EQ(info.framesStopped, 0);
}

// What Record last received and how often it ran. It is reached through the user pointer, so it
// must outlive the context that holds that pointer.
struct Diagnostic {
  QVenum code = 0;
  std::string message;
  int calls = 0;
};

// Copies the text, so the test does not depend on how long the message pointer stays valid. A null
// message is replaced, since a std::string must not be assigned from a null pointer.
void Record(QVenum code, QVcontext, QVuint, const char* message, void* user) {
  auto* diagnostic = static_cast<Diagnostic*>(user);
  diagnostic->code = code;
  diagnostic->message = message ? message : "(null)";
  ++diagnostic->calls;
}

TEST(ContextCallback, ReceivesDiagnosticsButNeverReportedCodesNorStoppedFrames) {
  Diagnostic diagnostic;
  QVcontext context = QuarvelCreateContext(nullptr, &Record, &diagnostic);
  ASSERT_NE(context, nullptr);
  QuarvelSetCurrentContext(context);
  qvViewport(0, 0, -1, -1);  // reported through qvGetError only
  // The two silent cases come first, while the count must still be 0. The out-of-memory diagnostic
  // after them proves that the callback is connected at all.
  QuarvelTestRaiseDiagnostic(context, QV_FRAME_STOPPED, 0, "stopped");
  EXPECT_EQ(diagnostic.calls, 0);
  QuarvelTestRaiseDiagnostic(context, QV_OUT_OF_MEMORY, 5, "trace memory low");
  EXPECT_EQ(diagnostic.calls, 1);
  EXPECT_EQ(diagnostic.code, static_cast<QVenum>(QV_OUT_OF_MEMORY));
  EXPECT_EQ(diagnostic.message, "trace memory low");
  // Still the code from the viewport call: the diagnostics went to the callback and did not
  // replace the stored error.
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
  QuarvelDestroyContext(context);
}

TEST(ContextLibrary, LoadsByNameAndAnswersTheAcceleratorCount) {
  // Find the file of the linked library, then load it as a plug-in would.
  Dl_info where{};
  // dladdr returns 0 on failure, unlike most calls of its kind.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&qvGetError), &where), 0);
  // The file is already loaded, so this yields another reference to the same library. That is why
  // the count set through the linked test call below shows up in the function found by name.
  void* library = dlopen(where.dli_fname, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using CountFn = int (*)();
  auto count = reinterpret_cast<CountFn>(dlsym(library, "QuarvelGetHardwareAcceleratorCount"));
  ASSERT_NE(count, nullptr);
  QuarvelTestReset();
  EXPECT_EQ(count(), 0);
  QuarvelTestSetHardwareAcceleratorCount(2);
  EXPECT_EQ(count(), 2);
  // Puts the count back so that the value 2 does not reach later tests in this process.
  QuarvelTestReset();
  dlclose(library);
}

}  // namespace

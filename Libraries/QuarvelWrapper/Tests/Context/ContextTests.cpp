#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <Orvex/Color.h>
#include <Orvex/IQVBuffer.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQVTexImage2D.h>

#include "ForeignContext.h"
#include "Support/WrapperFixture.h"

using namespace Orvex;

namespace {

// Adds to the wrapper fixture a way to stop a frame while it is being rendered, which takes two
// threads because the render call blocks its own.
class QVContextTest : public WrapperFixture {
 protected:
  // Runs render on this thread while a second thread stops the frame once the
  // stand-in reports it in flight.
  template <class Render>
  void RenderAndStopFromAnotherThread(Render render) {
    // The long duration keeps the frame in flight until the stopper has seen it. It stays set
    // after the helper returns, so a test that wants ordinary frames afterwards sets it back to 0.
    QuarvelTestSetFrameDuration(Api(), 10000);
    std::thread stopper([this] {
      QuarvelTestFrameInfo info = {};
      // The wait is bounded: if no frame shows up within five seconds, the loop ends and Stop is
      // called anyway, so the join below cannot wait forever on this loop.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < deadline) {
        // Stop must not come before the frame has begun, because a stop between frames is
        // forgotten and the render would then run its full duration.
        if (QuarvelTestGetFrameInfo(Api(), &info) && info.framesInFlight > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      m_context->Stop();
    });
    render();
    // Joined before the helper returns, because the thread uses the fixture through this and a
    // std::thread destroyed while joinable terminates the program.
    stopper.join();
  }
};

// A stopped frame is told by the return value alone: kStopped from RenderFrame, false from
// RenderFrameRegion, and no console line from either.
TEST_F(QVContextTest, StopFromAnotherThreadEndsTheFrameSilently) {
  ASSERT_TRUE(m_context->SetViewport(0, 0, 4, 4));  // an empty viewport ends a frame at once
  // Starts at a value set only here, so that the comparison shows RenderFrame's own answer was
  // stored. regionResult starts at true for the same reason, as false is expected.
  int result = -1;
  RenderAndStopFromAnotherThread([&] { result = m_context->RenderFrame(); });
  EXPECT_EQ(result, IQuarvelContext::kStopped);

  bool regionResult = true;
  QVRect region = {0, 0, 8, 8};
  RenderAndStopFromAnotherThread(
      [&] { regionResult = m_context->RenderFrameRegion(region, true, Color3f(0.5f, 0.5f, 0.5f)); });
  EXPECT_FALSE(regionResult);
  EXPECT_TRUE(Lines().empty());

  // A stop between frames is forgotten: the next frame renders.
  QuarvelTestSetFrameDuration(Api(), 0);
  m_context->Stop();
  EXPECT_EQ(m_context->RenderFrame(), IQuarvelContext::kRendered);
  EXPECT_TRUE(m_context->RenderFrameRegion(region, false, Color3f(0.0f, 0.0f, 0.0f)));
  QuarvelTestFrameInfo info = {};
  ASSERT_TRUE(QuarvelTestGetFrameInfo(Api(), &info));
  // Two frames were stopped through the helper and two rendered after the duration went back to 0.
  // The Stop between frames is not counted as a stopped frame.
  EXPECT_EQ(info.framesStopped, 2);
  EXPECT_EQ(info.framesRendered, 2);
  // The region form sets the viewport from the two corners.
  EXPECT_EQ(info.lastViewport[2], 8);
  EXPECT_EQ(info.lastViewport[3], 8);
}

// Errors reach the console by two ways: a pending API error is logged when CheckError finds it,
// and a raised diagnostic is logged without a CheckError call.
TEST_F(QVContextTest, ErrorsAreReportedWithTheirTexts) {
  QVint ignored = 0;
  qvGetIntegerv(0xDEAD, &ignored);  // an unknown query leaves an error pending
  EXPECT_TRUE(m_context->CheckError());
  // The first check took the pending error, so the second finds nothing and logs nothing.
  EXPECT_FALSE(m_context->CheckError());
  // The percent sign must come out unchanged, which holds only if the text is never used as a
  // format string itself.
  QuarvelTestRaiseDiagnostic(Api(), 7, 0, "disk 100% full");
  // Without a text the line ends after the code, with no colon. The frame-stopped code raised next
  // leaves no line, in keeping with stops being silent.
  QuarvelTestRaiseDiagnostic(Api(), 9, 0, nullptr);
  QuarvelTestRaiseDiagnostic(Api(), QV_FRAME_STOPPED, 0, "never printed");
  std::vector<LoggedLine> expected = {
      {IConsole::kError, "Quarvel error 0x500 occurred.\n"},
      {IConsole::kError, "Quarvel Error 7: disk 100% full\n"},
      {IConsole::kError, "Quarvel Error 9\n"},
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(QVContextTest, RayDepthLimitUpToTheMaximum) {
  int maximum = m_context->GetMaxRayDepthLimit();
  // A maximum above 1 leaves a real range to set, so the checks below do not pass on a degenerate
  // limit.
  ASSERT_GT(maximum, 1);
  EXPECT_TRUE(m_context->SetRayDepthLimit(maximum));
  EXPECT_EQ(m_context->GetRayDepthLimit(), maximum);
  // One past the maximum is refused rather than clamped, and the limit set before stays in force.
  EXPECT_FALSE(m_context->SetRayDepthLimit(maximum + 1));
  EXPECT_EQ(m_context->GetRayDepthLimit(), maximum);
}

TEST_F(QVContextTest, VersionCheckAgainstOneThree) {
  struct Case {
    const char* text;
    bool reaches;
  };
  const Case cases[] = {{"1.2", false}, {"1.3", true}, {"2.0", true},          {"0.9", false},
                        {"13", false},  {"", false},   {"1.3 stand-in", true}, {nullptr, true}};
  for (const Case& c : cases) {
    QuarvelTestSetVersionString(c.text);  // null: the stand-in's own "1.3 ..."
    int major = 0;
    int minor = 0;
    EXPECT_EQ(m_context->CheckVersion(&major, &minor), c.reaches) << (c.text ? c.text : "(own)");
    // The outputs are the version required, 1 and 3, whatever the text says; for "2.0" they are
    // still 1 and 3.
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 3);
  }
}

TEST_F(QVContextTest, QueriesFollowTheContextAttributes) {
  EXPECT_EQ(std::string(m_context->GetVersionString()).substr(0, 3), "1.3");
  EXPECT_NE(m_context->GetInfoString(), nullptr);
  EXPECT_TRUE(m_context->QueryStateFlag());
  QuarvelTestSetHardwareAcceleratorCount(2);
  EXPECT_EQ(m_context->GetHardwareAcceleratorCount(), 2);

  // Pairs of attribute and value, ended by a single 0.
  const int64_t noDifferentials[] = {QV_CONTEXT_NO_DIFFERENTIALS, 1, QV_CONTEXT_CPU_ONLY, 1, 0};
  IQuarvelContext* other = GetMgrQuarvel()->CreateContext(&m_consoles, false, true, noDifferentials);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(other));
  EXPECT_FALSE(other->QueryStateFlag());
  EXPECT_FALSE(other->IsHardwareAccelerated());
  EXPECT_EQ(other->IsHardwareAccelerated(), other->QueryHardwareAccelerated());
  QVFrameStatistics statistics;
  // Preset to a value the query does not give, so the 0 expected next proves that the field was
  // written. One rendered frame then raises it to 1.
  statistics.value5 = -1;
  other->GetFrameStatistics(&statistics);
  EXPECT_EQ(statistics.value5, 0);
  EXPECT_EQ(other->RenderFrame(), IQuarvelContext::kRendered);
  other->GetFrameStatistics(&statistics);
  EXPECT_EQ(statistics.value5, 1);
  EXPECT_TRUE(GetMgrQuarvel()->DestroyContext(other));
  // Destroying the active context leaves none active; the manager does not go back to m_context.
  EXPECT_EQ(GetMgrQuarvel()->GetActiveContext(), nullptr);
  EXPECT_FALSE(GetMgrQuarvel()->DestroyContext(nullptr));
}

TEST_F(QVContextTest, LeakReportNamesOnlyTheLiveKinds) {
  IQVPrimitive* kept = m_context->CreatePrimitive();
  IQVPrimitive* destroyed = m_context->CreatePrimitive();
  IQVShader* shader = m_context->CreateShader(IQVShader::kType_Ray);
  ASSERT_NE(shader, nullptr);
  EXPECT_TRUE(m_context->DestroyPrimitive(destroyed));
  EXPECT_TRUE(m_context->DestroyShader(shader));
  EXPECT_FALSE(m_context->DestroyPrimitive(nullptr));
  EXPECT_EQ(Imp()->GetLiveCount(QuarvelContextImp::kPrimitives), 1);
  EXPECT_EQ(Imp()->GetLiveCount(QuarvelContextImp::kShaders), 0);

  // Shutdown is called directly so the report can be read while the context object still exists.
  // That is why the leaked primitive can still be destroyed through it afterwards.
  Imp()->Shutdown();
  std::vector<LoggedLine> expected = {
      {IConsole::kWarning, "IQuarvelContext detected possible memory leak or double destruction attempt:\n"},
      {IConsole::kWarning, "  IQVPrimitive count: 1\n"},
  };
  EXPECT_EQ(Lines(), expected);
  EXPECT_TRUE(m_context->DestroyPrimitive(kept));
}

TEST_F(QVContextTest, NoLeakReportWhenEverythingWasDestroyed) {
  IQVPrimitive* primitive = m_context->CreatePrimitive();
  IQVBuffer* buffer = m_context->CreateBuffer();
  IQVFrameBuffer* frameBuffer = m_context->CreateFrameBuffer();
  IQVProgram* program = m_context->CreateProgram();
  IQVTexImage2D* texture = m_context->CreateTexImage2D();
  ASSERT_TRUE(primitive && buffer && frameBuffer && program && texture);
  // One object of each kind but shaders was created, so shaders are the one count expected at 0.
  for (int kind = 0; kind < QuarvelContextImp::kNumCounts; ++kind)
    EXPECT_EQ(Imp()->GetLiveCount(static_cast<QuarvelContextImp::CountKind>(kind)),
              kind == QuarvelContextImp::kShaders ? 0 : 1);
  EXPECT_TRUE(m_context->DestroyPrimitive(primitive));
  EXPECT_TRUE(m_context->DestroyBuffer(buffer));
  EXPECT_TRUE(m_context->DestroyFrameBuffer(frameBuffer));
  EXPECT_TRUE(m_context->DestroyProgram(program));
  EXPECT_TRUE(m_context->DestroyTexImage2D(texture));
  EXPECT_FALSE(m_context->DestroyTexImage2D(nullptr));
  GetMgrQuarvel()->DestroyContext(m_context);
  // The context is gone after the call above, so the fixture's pointer must not keep its address.
  m_context = nullptr;
  EXPECT_TRUE(Lines().empty());
}

TEST_F(QVContextTest, FailedTextureCreationLeavesTheCount) {
  QuarvelTestFailNextTextureCreation();
  EXPECT_EQ(m_context->CreateTexImage2D(), nullptr);
  EXPECT_EQ(Imp()->GetLiveCount(QuarvelContextImp::kTexImages2D), 0);
  // Its error is not left for the thread's next checked call (a frame
  // buffer's attachment would fail on it).
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  IQVTexImage2D* texture = m_context->CreateTexImage2D();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Imp()->GetLiveCount(QuarvelContextImp::kTexImages2D), 1);
  EXPECT_TRUE(m_context->DestroyTexImage2D(texture));
}

TEST_F(QVContextTest, NullPrimitiveHasHandleZeroAndIsNotCounted) {
  IQVPrimitive* null = m_context->GetNullPrimitive();
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->GetHandle(), 0u);
  EXPECT_EQ(null->GetQVContext(), m_context);
  EXPECT_EQ(Imp()->GetLiveCount(QuarvelContextImp::kPrimitives), 0);
  // Destroying it through the context would free it twice.
  EXPECT_FALSE(m_context->DestroyPrimitive(null));
  // The null primitive belongs to the context, which hands out the same object on each call.
  EXPECT_EQ(m_context->GetNullPrimitive(), null);
}

TEST_F(QVContextTest, BindingsAreSavedAndRestoredUnderTheirLocks) {
  IQVTexImage2D* textures[2] = {m_context->CreateTexImage2D(), m_context->CreateTexImage2D()};
  IQVBuffer* buffers[2] = {m_context->CreateBuffer(), m_context->CreateBuffer()};
  ASSERT_TRUE(buffers[0]->Init(IQVBuffer::kUsage_StaticDraw, 4) && buffers[1]->Init(IQVBuffer::kUsage_StaticDraw, 4));
  // These first bindings stand for a client's own state, which the restores at the end must bring
  // back.
  qvBindTexture(QV_TEXTURE_2D, textures[0]->GetQVTexture());
  qvBindBuffer(QV_PIXEL_PACK_BUFFER, buffers[0]->GetQVBuffer());

  m_context->BindTexture(textures[1]->GetQVTexture());
  m_context->BindPixelPackBuffer(buffers[1]->GetQVBuffer());
  EXPECT_EQ(qvGetTexture(QV_TEXTURE_BINDING_2D), textures[1]->GetQVTexture());
  EXPECT_EQ(qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING), buffers[1]->GetQVBuffer());
  // Another thread's pair waits until this one has restored.
  std::atomic<bool> entered(false);
  // The second thread makes the same context active, then waits in BindTexture because this thread
  // still holds the texture lock. It needs its own RestoreTexture, or the lock would stay taken.
  std::thread other([&] {
    GetMgrQuarvel()->SetActiveContext(m_context);
    m_context->BindTexture(nullptr);
    entered = true;
    m_context->RestoreTexture();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);
  // Restored in the reverse order of binding. The second thread can go on only after
  // RestoreTexture, the last of the two.
  m_context->RestorePixelPackBuffer();
  m_context->RestoreTexture();
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(qvGetTexture(QV_TEXTURE_BINDING_2D), textures[0]->GetQVTexture());
  EXPECT_EQ(qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING), buffers[0]->GetQVBuffer());
  for (IQVTexImage2D* texture : textures) m_context->DestroyTexImage2D(texture);
  for (IQVBuffer* buffer : buffers) m_context->DestroyBuffer(buffer);
}

// A context made from an existing API handle borrows it: destroying the wrapper leaves the handle
// usable, and the caller destroys it.
TEST(QVContextManager, WrappedHandleOutlivesTheContext) {
  QuarvelTestReset();
  QVcontext handle = QuarvelCreateContext(nullptr, nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  IQuarvelContext* context = GetMgrQuarvel()->CreateContext(handle, nullptr, false, true, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(GetMgrQuarvel()->SetActiveContext(context));
  EXPECT_EQ(static_cast<QuarvelContextImp*>(context)->GetApiContext(), handle);
  EXPECT_TRUE(GetMgrQuarvel()->DestroyContext(context));
  EXPECT_TRUE(QuarvelSetCurrentContext(handle));
  QuarvelDestroyContext(handle);
  // The handle is refused once destroyed, which shows that the success before it was not an answer
  // given to just any handle.
  EXPECT_FALSE(QuarvelSetCurrentContext(handle));
}

TEST(QVContextManager, SetActiveContextRefusesForeignObjects) {
  QuarvelTestReset();
  IMgrQuarvel* manager = GetMgrQuarvel();
  IQuarvelContext* context = manager->CreateContext(nullptr, false, false, nullptr);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(manager->SetActiveContext(context));
  ForeignContext foreign;
  EXPECT_FALSE(manager->SetActiveContext(&foreign));
  EXPECT_FALSE(manager->SetActiveContext(nullptr));
  // Neither refusal changes the active context, so a failed switch leaves the thread with the one
  // it had.
  EXPECT_EQ(manager->GetActiveContext(), context);
  EXPECT_TRUE(manager->DestroyContext(context));
  EXPECT_EQ(manager->GetActiveContext(), nullptr);
}

}  // namespace

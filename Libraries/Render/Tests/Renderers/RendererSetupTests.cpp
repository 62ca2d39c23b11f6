// The standard renderers' factory, set-up and shutdown, and their setters.

#include <thread>

#include <Orvex/Effects/Effect.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Mutex.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IIntegrator.h>

#include "RendererFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

// Types 1 and 3 are the two that yield a renderer. The cases put 0, 2 and 4 beside and between
// them, so a factory that accepted a range instead of the exact values would fail on 2.
TEST(CreateStdRendererTest, MakesTheMultiPassAndTheTextureBakeRendererOnly) {
  struct Case {
    int type;
    int interfaceType;  // 0: no renderer
  };
  const Case cases[] = {{1, 1}, {3, 3}, {0, 0}, {2, 0}, {4, 0}, {-1, 0}};
  for (const Case& c : cases) {
    // The test owns what the factory returns; the unique_ptr deletes it even when an ASSERT leaves
    // the test early.
    std::unique_ptr<IRenderer> renderer(CreateStdRenderer(c.type));
    if (c.interfaceType == 0) {
      EXPECT_EQ(renderer, nullptr) << c.type;
      continue;
    }
    ASSERT_NE(renderer, nullptr) << c.type;
    // The pass interface answers any type asked for.
    for (int asked : {0, 1, 3}) {
      // The number asked for does not pick the interface: a renderer of type 1 asked for 3 still
      // returns its pass interface, whose GetType() stays 1.
      auto* passes = dynamic_cast<IRendererInterfaceMultiPass*>(renderer->GetInterface(asked));
      ASSERT_NE(passes, nullptr) << c.type << " " << asked;
      EXPECT_EQ(passes->GetType(), c.interfaceType);
    }
    // The size stays 0 x 0 until SetRenderResolution gives one.
    EXPECT_EQ(renderer->GetRenderWidth(), 0);
    EXPECT_EQ(renderer->GetRenderHeight(), 0);
  }
}

// Runs each test once for every entry of kKinds, so a difference between the renderers has to come
// from the Kind parameter and not from the test body.
class RendererKindTest : public RendererFixture, public ::testing::WithParamInterface<Kind> {
 protected:
  // Counts the renderer effects the manager holds by letting it call Add on a local counter. The
  // delegate points at that local, so the visit has to be over before this returns.
  int RendererEffects() {
    struct Counter {
      int count = 0;
      // The comma expression counts first and then returns true.
      bool Add(Effects::IEffect*) { return ++count, true; }
    } counter;
    Effects::IMgrEffects::DelegateEffect visit(&counter, &Counter::Add);
    effects.VisitEffectsRenderer(visit);
    return counter.count;
  }
};
INSTANTIATE_TEST_SUITE_P(Renderers, RendererKindTest, ::testing::ValuesIn(kKinds), KindName);

TEST_P(RendererKindTest, InitBindsTheIntegratorsAndReferencesTheEffectOnTheNullPrimitive) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetRendererShader()->GetClassName(), GetParam().className);
  ASSERT_NE(renderer->GetAAIntegrator(), nullptr);
  ASSERT_NE(renderer->GetDOFIntegrator(), nullptr);
  // An integrator's name is the given one before the integrator's kind.
  EXPECT_EQ(renderer->GetAAIntegrator()->GetName().rfind("AA:", 0), 0u) << renderer->GetAAIntegrator()->GetName();
  // rfind with position 0 can match only at the start of the name, so a result of 0 means the name
  // has the prefix; otherwise the result is npos.
  EXPECT_EQ(renderer->GetDOFIntegrator()->GetName().rfind("DoF:", 0), 0u) << renderer->GetDOFIntegrator()->GetName();
  // The shader parameters must hold the very shader objects of the integrators, not others of the
  // same class, hence the comparison of pointers.
  EXPECT_EQ(Read<Effects::IShader*>(renderer, "m_hAAIntegrator"), renderer->GetAAIntegrator()->GetIntegratorShader());
  EXPECT_EQ(Read<Effects::IShader*>(renderer, "m_hDOFIntegrator"), renderer->GetDOFIntegrator()->GetIntegratorShader());
  EXPECT_EQ(Read<Effects::IShader*>(renderer, "m_hAAIntegrator")->GetClassName(), "IntegratorRect");
  EXPECT_EQ(Read<Effects::IShader*>(renderer, "m_hDOFIntegrator")->GetClassName(), "IntegratorDisc");

  Effects::IEffect* effect = renderer->GetEffect();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(static_cast<Effects::EffectRenderer*>(effect)->GetName(), GetParam().className);
  Effects::IShader* root = nullptr;
  // The effect's root is the renderer's own shader, so parameters set on that shader are the ones
  // the effect works with.
  ASSERT_TRUE(effect->GetRoot(root));
  EXPECT_EQ(root, renderer->GetRendererShader());
  EXPECT_NE(renderer->GetEffectReference(), nullptr);
  // The render control takes the renderer's pass interface.
  EXPECT_TRUE(control.Init(renderer, context, &effects));
}

// Each row leaves out exactly one of the five objects, so a failure names the missing check. The
// last part keeps all five but uses a manager that does not know the renderer's class.
TEST_P(RendererKindTest, InitFailsWithoutItsObjectsOrItsClass) {
  struct Case {
    const char* name;
    bool control, context, frameBuffer, effects, integrators;
  };
  const Case cases[] = {{"control", false, true, true, true, true},
                        {"context", true, false, true, true, true},
                        {"frame buffer", true, true, false, true, true},
                        {"effects manager", true, true, true, false, true},
                        {"integrator manager", true, true, true, true, false}};
  for (const Case& c : cases) {
    // Make gives a renderer on which Init has not yet been called; Ready would have done that
    // already.
    RendererEffectBase* renderer = Make(GetParam().type);
    EXPECT_FALSE(renderer->Init(c.control ? &control : nullptr, c.context ? context : nullptr,
                                c.frameBuffer ? frameBuffer : nullptr, c.effects ? &effects : nullptr,
                                c.integrators ? &integrators : nullptr))
        << "without the " << c.name;
    // A failed Init must leave nothing half made: neither the shader nor the effect may remain.
    EXPECT_EQ(renderer->GetRendererShader(), nullptr) << c.name;
    EXPECT_EQ(renderer->GetEffect(), nullptr) << c.name;
  }

  // A manager whose libraries lack the class: the creation's messages are
  // printed as one Error line.
  Effects::MgrEffects empty;
  ASSERT_TRUE(empty.Init(GetMgrConsole(), context, nullptr));
  // Cleared after the manager's own Init, so that only lines printed by the renderer's Init are
  // counted below.
  console.Clear();
  RendererEffectBase* renderer = Make(GetParam().type);
  EXPECT_FALSE(renderer->Init(&control, context, frameBuffer, &empty, &integrators));
  const std::vector<std::string> errors = console.Lines(IConsole::kError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(GetParam().className), std::string::npos) << errors[0];
  empty.Shutdown();
}

TEST_P(RendererKindTest, ShutdownReleasesTheIntegratorsTheEffectAndTheShader) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  // One effect before the shutdown makes the count of 0 afterwards meaningful.
  ASSERT_EQ(RendererEffects(), 1);
  renderer->Shutdown();
  EXPECT_EQ(renderer->GetRendererShader(), nullptr);
  EXPECT_EQ(renderer->GetEffect(), nullptr);
  EXPECT_EQ(renderer->GetEffectReference(), nullptr);
  EXPECT_EQ(renderer->GetAAIntegrator(), nullptr);
  EXPECT_EQ(RendererEffects(), 0);
  // Every integrator handle went back: the manager shuts down without a warning.
  console.Clear();
  integrators.Shutdown();
  EXPECT_TRUE(console.Lines(IConsole::kWarning).empty());
}

// The effect is destroyed through the manager, behind the renderer's back. The renderer must drop
// both its effect and its reference, and the Shutdown that follows must cope with the effect being
// gone while it still releases the shader.
TEST_P(RendererKindTest, AnEffectDestroyedElsewhereIsForgotten) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  effects.DestroyEffectRenderer(renderer->GetEffect());
  EXPECT_EQ(renderer->GetEffect(), nullptr);
  EXPECT_EQ(renderer->GetEffectReference(), nullptr);
  EXPECT_EQ(RendererEffects(), 0);
  renderer->Shutdown();
  EXPECT_EQ(renderer->GetRendererShader(), nullptr);
}

TEST_P(RendererKindTest, ResolutionResizesTheFrameBufferSamplerAndToneMapUnderTheRenderLock) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  RecordingSampler sampler(context);
  RecordingToneMap toneMap;
  renderer->SetAdaptiveFrameSampler(&sampler);
  renderer->SetToneMap(&toneMap);
  // Another thread cannot take the render lock while the tone map starts,
  // nor the display-data server's lock, under which a display copy runs the
  // tone maps over the frame buffer: the frame buffer is resized already.
  bool lockedOut = false;
  bool displayLockedOut = false;
  int frameWidth = 0;
  Mutex* displayLock = frameBuffer->GetDisplayDataServer()->GetLock();
  // Runs in the middle of SetRenderResolution, when the tone map's session starts. The locks are
  // tried from a second thread because a re-entrant lock would let its own holder in again and
  // prove nothing.
  toneMap.onInitSession = [&] {
    frameWidth = frameBuffer->GetWidth();
    std::thread other([&] {
      // The attempt must come back without the lock rather than wait for it: the resizing thread
      // is blocked in join() below, so a waiting thread would never be released.
      lockedOut = !control.AcquireRenderLock(0);
      // Gives back a lock that was unexpectedly free, so a failed expectation does not leave it
      // held by a thread that has ended.
      if (!lockedOut) control.ReleaseRenderLock();
      displayLockedOut = !displayLock->GetLockPtr()->try_lock();
      if (!displayLockedOut) displayLock->Release();
    });
    // Joining inside the callback keeps the attempts within the locked part of the resize, and
    // makes the plain bools safe to read afterwards.
    other.join();
  };
  ASSERT_TRUE(renderer->SetRenderResolution(20, 7, true));
  EXPECT_TRUE(lockedOut);
  EXPECT_TRUE(displayLockedOut);
  EXPECT_EQ(frameWidth, 20);
  EXPECT_EQ(renderer->GetRenderWidth(), 20);
  EXPECT_EQ(renderer->GetRenderHeight(), 7);
  EXPECT_EQ(frameBuffer->GetWidth(), 20);
  EXPECT_EQ(frameBuffer->GetHeight(), 7);
  // The sampler is started exactly once, with the new size.
  EXPECT_EQ(sampler.calls, std::vector<std::string>{"Init 20 7"});
  EXPECT_EQ(toneMap.sessions, (std::vector<std::array<int, 2>>{{20, 7}}));

  // A sampler that cannot start fails the resize before the tone map, and
  // leaves the lock free.
  sampler.initAnswer = false;
  toneMap.onInitSession = nullptr;
  EXPECT_FALSE(renderer->SetRenderResolution(8, 8, false));
  // Still the one session of the 20 x 7 resize: the failed resize did not reach the tone map.
  EXPECT_EQ(toneMap.sessions.size(), 1u);
  std::thread other([&] {
    EXPECT_TRUE(control.AcquireRenderLock(0));
    control.ReleaseRenderLock();
  });
  other.join();
}

// Both corners belong to the region, so on a 12 x 9 image x runs from 0 to 11 and y from 0 to 8.
// (4, 4)-(4, 4) is one pixel and accepted, x1 = 12 is refused, and so are swapped corners. The
// coordinates of a disabled region are not checked, which is why (-5, -5)-(99, 99) passes.
TEST(RendererRegionTest, AnEnabledRegionMustLieInsideTheImageAndNotBeEmpty) {
  struct Case {
    bool enabled;
    int x0, y0, x1, y1;
    bool accepted;
  };
  // The image is 12 x 9.
  const Case cases[] = {
      {true, 2, 3, 9, 7, true},    {true, 0, 0, 11, 8, true},    {true, 4, 4, 4, 4, true},
      {true, 2, 3, 12, 7, false},  {true, 2, 3, 9, 9, false},    {true, -1, 3, 9, 7, false},
      {true, 2, -1, 9, 7, false},  {true, 9, 3, 2, 7, false},    {true, 2, 7, 9, 3, false},
      {false, -5, -5, 99, 99, true},
  };
  for (const Case& c : cases) {
    // A renderer without Init is enough here, as the region is checked against the stored
    // resolution.
    std::unique_ptr<IRenderer> renderer(CreateStdRenderer(1));
    // Without a frame buffer the resolution is only stored.
    ASSERT_TRUE(renderer->SetRenderResolution(12, 9, false));
    EXPECT_EQ(renderer->SetRenderRegion(c.enabled, c.x0, c.y0, c.x1, c.y1), c.accepted)
        << c.enabled << " (" << c.x0 << ", " << c.y0 << ")-(" << c.x1 << ", " << c.y1 << ")";
  }
}

// The per-pass update of the renderer shader's parameters: the camera, lens
// and clipping, the pass numbers, the orientation and adaptive sampling, and
// the messages of an update that cannot be made.

#include <cmath>
#include <functional>

#include <Orvex/Matrix.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IEffect.h>

#include "RendererFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

// Shortens the call for tests that do not care about pass numbers: by default it is pass 0 of a
// frame that starts at pass 0, with at most 8 passes of one sample.
bool Update(RendererEffectBase* renderer, int pass = 0, int initialPass = 0, int maxPasses = 8, int samples = 1) {
  return renderer->UpdateEffect(pass, initialPass, maxPasses, samples);
}

}  // namespace

class RendererUpdateTest : public RendererFixture, public ::testing::WithParamInterface<Kind> {};
INSTANTIATE_TEST_SUITE_P(Renderers, RendererUpdateTest, ::testing::ValuesIn(kKinds), KindName);

TEST_P(RendererUpdateTest, PassNumbersCameraAndClippingReachTheShader) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  // The last three numbers are the translation (3.5, -4, 7.25); the nine before them turn the axes
  // and scale one by 2. The matrix is not symmetric, so a transposed copy would be noticed.
  const Matrix34f cameraToWorld(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 3.5f, -4.0f, 7.25f);
  cameraInstance.SetCameraToWorldMatrix(cameraToWorld);
  camera.clipMode = 1;
  camera.clipNear = 0.5f;
  camera.clipFar = 1250.0f;

  // Four different numbers, so that two swapped arguments would show in the parameters read below.
  EXPECT_TRUE(Update(renderer, 3, -2, 10, 4));
  EXPECT_EQ(Read<int>(renderer, "m_iPassIndex"), 3);
  EXPECT_EQ(Read<int>(renderer, "m_iInitialPass"), -2);
  EXPECT_EQ(Read<int>(renderer, "m_iMaxNumPasses"), 10);
  EXPECT_EQ(Read<int>(renderer, "m_iSamplesPerPass"), 4);
  // No adaptive sampler is set, and the minimum is then 1.
  EXPECT_EQ(Read<int>(renderer, "m_iMinPasses"), 1);
  EXPECT_EQ(Read<Effects::IShader*>(renderer, "m_hLens"), camera.lens);
  EXPECT_EQ(Read<Matrix33f>(renderer, "m_mCameraWorld3"), Matrix33f(cameraToWorld));
  EXPECT_EQ(Read<Matrix44f>(renderer, "m_mCameraWorld4"), Matrix44f(cameraToWorld));
  EXPECT_EQ(Read<int>(renderer, "m_eCameraClipMode"), 1);
  EXPECT_EQ(Read<float>(renderer, "m_fCameraClipNear"), 0.5f);
  EXPECT_EQ(Read<float>(renderer, "m_fCameraClipFar"), 1250.0f);
  // The camera renders at the renderer's size.
  EXPECT_EQ(camera.renderWidth, static_cast<unsigned int>(kWidth));
  EXPECT_EQ(camera.renderHeight, static_cast<unsigned int>(kHeight));
  // One pass updates the camera once, not once for each parameter taken from it.
  EXPECT_EQ(camera.updates, 1);
  // Only the multi-pass renderer updates the effects manager, which compiles
  // the new effect.
  EXPECT_EQ(renderer->GetEffect()->IsCompiled(), GetParam().updatesEffects);
}

// A pass's update sets only what differs from the renderer shader's values;
// every change between two passes, a zero of the other sign, and a value
// written on the shader by someone else reach it at the next update.
TEST_P(RendererUpdateTest, ChangesBetweenPassesReachTheShaderAtTheNextUpdate) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  const Matrix34f first(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  const Matrix34f moved(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 3.5f, -4.0f, 7.25f);
  cameraInstance.SetCameraToWorldMatrix(first);
  camera.clipNear = 0.0f;
  camera.clipFar = 100.0f;
  ASSERT_TRUE(Update(renderer, 0, 0, 8, 1));
  // A second pass with the same camera, so that the steps below start from a shader that already
  // holds all the values and only differences are left to set.
  ASSERT_TRUE(Update(renderer, 1, 0, 8, 1));

  struct Step {
    const char* what;
    std::function<void()> change;
    int pass;
  };
  // The steps run in order and build on each other. -0.0f compares equal to 0.0f, so an ordinary
  // comparison would skip that write. The far clip is overwritten with 5 on the shader while the
  // camera keeps 100: a remembered last value would see no change, and only a comparison with the
  // shader's own value brings 100 back. The last step checks that a pass index of 0 is written
  // over the 5 before it.
  const Step steps[] = {
      {"nothing but the pass", [] {}, 2},
      {"the camera moved", [&] { cameraInstance.SetCameraToWorldMatrix(moved); }, 3},
      {"the near clip set to -0", [&] { camera.clipNear = -0.0f; }, 4},
      {"the far clip written on the shader",
       [&] { ASSERT_TRUE(renderer->GetRendererShader()->SetParameter(nullptr, "m_fCameraClipFar", 5.0f)); }, 5},
      {"the pass index back at 0", [] {}, 0},
  };
  for (const Step& step : steps) {
    // An ASSERT inside a step's lambda leaves only the lambda; the update below still runs.
    step.change();
    ASSERT_TRUE(Update(renderer, step.pass, 0, 8, 1)) << step.what;
    EXPECT_EQ(Read<int>(renderer, "m_iPassIndex"), step.pass) << step.what;
    const Matrix34f& placed = cameraInstance.GetCameraToWorldMatrix();
    EXPECT_EQ(Read<Matrix33f>(renderer, "m_mCameraWorld3"), Matrix33f(placed)) << step.what;
    EXPECT_EQ(Read<Matrix44f>(renderer, "m_mCameraWorld4"), Matrix44f(placed)) << step.what;
    // Compares the sign bits because EXPECT_EQ takes 0.0f and -0.0f for equal.
    EXPECT_EQ(std::signbit(Read<float>(renderer, "m_fCameraClipNear")), std::signbit(camera.clipNear)) << step.what;
    EXPECT_EQ(Read<float>(renderer, "m_fCameraClipFar"), 100.0f) << step.what;
    EXPECT_EQ(Read<int>(renderer, "m_iMaxNumPasses"), 8) << step.what;
  }
}

// A flipped axis gives -1 and an unflipped one 1. Without any call the result is (1, -1), the same
// as flipping y alone.
TEST_P(RendererUpdateTest, OrientationFollowsTheFlipsAndIsUpsideDownByDefault) {
  struct Case {
    const char* name;
    bool set, flipX, flipY;
    Vector2f orientation;
  };
  const Case cases[] = {{"default", false, false, false, Vector2f(1.0f, -1.0f)},
                        {"no flips", true, false, false, Vector2f(1.0f, 1.0f)},
                        {"flip x", true, true, false, Vector2f(-1.0f, 1.0f)},
                        {"flip both", true, true, true, Vector2f(-1.0f, -1.0f)}};
  for (const Case& c : cases) {
    // A renderer of its own for each case: the default can be seen only on one whose orientation
    // was never set.
    RendererEffectBase* renderer = Ready(GetParam().type);
    ASSERT_NE(renderer, nullptr);
    if (c.set) renderer->SetRenderOrientation(c.flipX, c.flipY);
    EXPECT_TRUE(Update(renderer)) << c.name;
    EXPECT_EQ(Read<Vector2f>(renderer, "m_vFrameOrientation"), c.orientation) << c.name;
    renderer->Shutdown();
  }
}

TEST_P(RendererUpdateTest, AdaptiveSamplingIsOnWithASamplerAndReadsItsControlTexture) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(Update(renderer));
  EXPECT_EQ(Read<int>(renderer, "m_iAdaptiveSamplingEnabled"), 0);
  EXPECT_EQ(Read<Effects::QVtexture>(renderer, "m_sAdaptSampler"), nullptr);
  EXPECT_EQ(Read<int>(renderer, "m_iMinPasses"), 1);

  RecordingSampler sampler(context);
  renderer->SetAdaptiveFrameSampler(&sampler);
  // Makes sure there is a texture, otherwise the comparison below could pass with null on both
  // sides.
  ASSERT_NE(sampler.GetControlTexture()->GetQVTexture(), nullptr);
  EXPECT_TRUE(Update(renderer));
  EXPECT_EQ(Read<int>(renderer, "m_iAdaptiveSamplingEnabled"), 1);
  EXPECT_EQ(Read<Effects::QVtexture>(renderer, "m_sAdaptSampler"), sampler.GetControlTexture()->GetQVTexture());
  EXPECT_EQ(Read<int>(renderer, "m_iMinPasses"), 1);

  // Taking the sampler away switches it off again.
  renderer->SetAdaptiveFrameSampler(nullptr);
  // The setter alone is not what the test relies on: the shader's flag and texture are checked
  // after the next update.
  EXPECT_TRUE(Update(renderer));
  EXPECT_EQ(Read<int>(renderer, "m_iAdaptiveSamplingEnabled"), 0);
  EXPECT_EQ(Read<Effects::QVtexture>(renderer, "m_sAdaptSampler"), nullptr);
}

// Each setup breaks one precondition of the update, and the first error line must name it. The
// setup gets the renderer pointer by reference so that the first case can replace the ready
// renderer with one that was never initialised.
TEST_P(RendererUpdateTest, AnUpdateThatCannotBeMadePrintsWhyEveryTimeAndFails) {
  using Setup = std::function<void(RendererEffectBase*&)>;
  struct Case {
    const char* name;
    Setup setup;
    std::string message;
  };
  const std::string prefix = "RendererBase::_BaseUpdate() ";
  const Case cases[] = {
      {"not initialised", [this](RendererEffectBase*& r) { r = Make(GetParam().type); },
       prefix + "renderer shader is NULL\n"},
      {"no camera instance", [](RendererEffectBase*& r) { r->SetCameraInstance(nullptr); },
       prefix + "camera instance is NULL\n"},
      {"no camera", [this](RendererEffectBase*&) { cameraInstance.SetCamera(nullptr); },
       prefix + "camera is NULL\n"},
      {"camera fails", [this](RendererEffectBase*&) { camera.updateAnswer = false; },
       prefix + "camera failed to update\n"},
      {"no lens", [this](RendererEffectBase*&) { camera.lens = nullptr; },
       prefix + "camera has no lens shader\n"},
      {"not a lens",
       [this](RendererEffectBase*&) { camera.lens = effects.CreateShader("IntegratorNone"); },
       prefix + "error setting renderer shader parameters:\n"},
  };
  // Camera and camera instance belong to the fixture and are shared by all cases, so what a setup
  // changes is put back at the end of each round of the loop.
  Effects::IShader* lens = camera.lens;
  for (const Case& c : cases) {
    RendererEffectBase* renderer = Ready(GetParam().type);
    ASSERT_NE(renderer, nullptr);
    c.setup(renderer);
    // Two attempts, with the console cleared before each, show that the message is printed again
    // and not just the first time.
    for (int round = 0; round < 2; ++round) {
      console.Clear();
      EXPECT_FALSE(Update(renderer)) << c.name;
      const std::vector<std::string> errors = console.Lines(IConsole::kError);
      ASSERT_FALSE(errors.empty()) << c.name;
      // Only the first line is compared; further error lines may follow, as the colon ending the
      // last case's message suggests.
      EXPECT_EQ(errors[0], c.message) << c.name;
    }
    renderer->Shutdown();
    // Only the "not a lens" case makes a shader of its own. It is destroyed after the renderer's
    // shutdown, so no live renderer still has it as its lens; the null of the "no lens" case is
    // left out.
    if (camera.lens != lens && camera.lens != nullptr) effects.DestroyShader(camera.lens);
    camera.lens = lens;
    camera.updateAnswer = true;
    cameraInstance.SetCamera(&camera);
  }
}

// The camera part comes first, and its failure stops the rest. The values read are those the
// shader had before any update: pass 5 and 2 samples were not written, and the sampling flag is
// still -1, where an update without a sampler would have made it 0.
TEST_P(RendererUpdateTest, AFailedCameraUpdateLeavesThePassNumbersUnset) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  renderer->SetCameraInstance(nullptr);
  EXPECT_FALSE(Update(renderer, 5, 0, 9, 2));
  EXPECT_EQ(Read<int>(renderer, "m_iPassIndex"), 0);
  EXPECT_EQ(Read<int>(renderer, "m_iSamplesPerPass"), 0);
  EXPECT_EQ(Read<int>(renderer, "m_iAdaptiveSamplingEnabled"), -1);
}

TEST_P(RendererUpdateTest, EnvironmentNullMeansPrimitiveZero) {
  RendererEffectBase* renderer = Make(GetParam().type);
  // Before Init there is no shader to set.
  EXPECT_FALSE(renderer->SetEnvironment(nullptr));
  renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  IQVPrimitive* primitive = context->CreatePrimitive();
  ASSERT_NE(primitive, nullptr);
  // Puts a real primitive in place first, so that the null below has something to replace.
  ASSERT_TRUE(renderer->GetRendererShader()->SetParameter(nullptr, "m_hEnvironment", primitive));
  ASSERT_NE(Read<QVprimitive>(renderer, "m_hEnvironment"), QVprimitive(0));
  EXPECT_TRUE(renderer->SetEnvironment(nullptr));
  EXPECT_EQ(Read<QVprimitive>(renderer, "m_hEnvironment"), QVprimitive(0));
  // Destroyed only after the shader has stopped referring to it.
  context->DestroyPrimitive(primitive);
}

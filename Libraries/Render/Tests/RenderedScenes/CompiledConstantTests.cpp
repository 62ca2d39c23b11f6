// Inputs compiled into the programs as constants: a change of such a value
// recompiles the program and the picture shows the new value; interactive
// edits (a colour, the camera's place) upload uniforms and never recompile;
// a value a primitive holds for itself stays a uniform, so primitives that
// share the material keep their own values.

#include <gtest/gtest.h>

#include <quarvel/quarvel_test.h>

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/ILocalParameter.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IReferenceEffect.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Render/RendererEffectBase.h>
#include <Orvex/Render/View.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

const TopDownView kSquaresView{2.0f, 1.0f, 32, 16};
const Vector3f kSquaresSky(0.2f, 0.4f, 0.8f);
const Vector3f kSquaresGlow(0.9f, 0.6f, 0.3f);
// Camera rays (class 5) see a surface only when its mask holds their bit.
constexpr int kMaskSeenByAll = -1;
constexpr int kMaskHiddenFromCamera = ~(1 << 5);

// Counts the compiles of one effect.
struct CompileCounter {
  int count = 0;
  Effects::IEffect* effect = nullptr;
  Effects::IEffect::Listener listener{this, &CompileCounter::OnCompile};
  bool OnCompile(Effects::IEffect*) {
    ++count;
    return true;
  }
  void Watch(Effects::IEffect* watched) {
    effect = watched;
    if (effect != nullptr) effect->AddListenerCompile(listener);
  }
  ~CompileCounter() {
    if (effect != nullptr) effect->RemoveListenerCompile(listener);
  }
};

// Two glowing squares of one material side by side (left at x < 0, right at
// x > 0) under the sky, seen from above.
class CompiledConstantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(scene.SetEnvironmentColor(kSquaresSky));
    ASSERT_TRUE(kSquaresView.Apply(scene));
    colour = scene.Color(kSquaresGlow);
    material = scene.AddMaterial(scene.Glow(colour), {{"m_iMaxGIRays", 0}});
    ASSERT_NE(material, nullptr);
    left = scene.AddMesh(MakePlane(1.0f), material, Matrix34f(0.9f, 0, 0, 0, 0.9f, 0, 0, 0, 1, -1.0f, 0, 0));
    right = scene.AddMesh(MakePlane(1.0f), material, Matrix34f(0.9f, 0, 0, 0, 0.9f, 0, 0, 0, 1, 1.0f, 0, 0));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(material->GetEffect()->GetRoot(root));
    mask = root->GetParameter("m_iRayClassVisMask");
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(scene.Open(kSquaresView.width, kSquaresView.height));
    materialCompiles.Watch(material->GetEffect());
    auto* renderer = dynamic_cast<Render::RendererEffectBase*>(scene.Session()->GetRenderer());
    ASSERT_NE(renderer, nullptr);
    rendererCompiles.Watch(renderer->GetEffect());
    ASSERT_TRUE(scene.RenderPasses(1));
    ASSERT_GE(materialCompiles.count, 1);
    ASSERT_GE(rendererCompiles.count, 1);
  }

  // Renders one more pass of a new frame and checks the middle pixel of
  // each square against the colours they should show.
  void ExpectSquares(const Vector3f& leftColour, const Vector3f& rightColour, const char* when) {
    ASSERT_TRUE(scene.RenderPasses(1)) << when;
    const int y = kSquaresView.height / 2;
    const Color4f l = scene.Mean(kSquaresView.width / 4, y), r = scene.Mean(3 * kSquaresView.width / 4, y);
    EXPECT_NEAR(l.r, leftColour.x, 1e-4f) << when;
    EXPECT_NEAR(l.b, leftColour.z, 1e-4f) << when;
    EXPECT_NEAR(r.r, rightColour.x, 1e-4f) << when;
    EXPECT_NEAR(r.b, rightColour.z, 1e-4f) << when;
  }

  SceneBuilder scene;
  Effects::IShader* colour = nullptr;
  Effects::IShader* root = nullptr;
  Effects::IParameter* mask = nullptr;
  Entities::MaterialEffect* material = nullptr;
  Entities::PrimitiveInstance* left = nullptr;
  Entities::PrimitiveInstance* right = nullptr;
  CompileCounter materialCompiles, rendererCompiles;
};

}  // namespace

TEST_F(CompiledConstantTest, AChangedConstantRecompilesOnceAndTheNewValueRenders) {
  EXPECT_TRUE(mask->IsCompiledAsConstant());
  ExpectSquares(kSquaresGlow, kSquaresGlow, "seen by all");
  const int before = materialCompiles.count;

  ASSERT_TRUE(mask->Set(kMaskHiddenFromCamera));
  ExpectSquares(kSquaresSky, kSquaresSky, "hidden from the camera");
  EXPECT_EQ(materialCompiles.count, before + 1) << "a new constant is a new program";
  EXPECT_TRUE(mask->IsCompiledAsConstant());

  // Setting the value it already has changes nothing.
  ASSERT_TRUE(mask->Set(kMaskHiddenFromCamera));
  ExpectSquares(kSquaresSky, kSquaresSky, "set again");
  EXPECT_EQ(materialCompiles.count, before + 1);

  ASSERT_TRUE(mask->Set(kMaskSeenByAll));
  ExpectSquares(kSquaresGlow, kSquaresGlow, "seen again");
  EXPECT_EQ(materialCompiles.count, before + 2);
}

TEST_F(CompiledConstantTest, AColourChangeAndACameraMoveUploadWithoutRecompiling) {
  const int materials = materialCompiles.count, renderers = rendererCompiles.count;
  const Vector3f other(0.1f, 0.8f, 0.5f);
  ASSERT_TRUE(colour->SetParameter(nullptr, "m_vColor", other));
  ExpectSquares(other, other, "new colour");

  // The camera moves sideways by one square: the right square fills the
  // middle's left half, the sky its right half.
  scene.LookAt(Vector3f(2.0f, 0, 10.0f), Vector3f(2.0f, 0, 0), Vector3f(0, 1, 0));
  ExpectSquares(other, kSquaresSky, "camera moved");
  EXPECT_EQ(materialCompiles.count, materials);
  EXPECT_EQ(rendererCompiles.count, renderers);
  // The camera looks straight down, so its rotation is the identity; it
  // stays a uniform all the same, or the first turn would recompile.
  Effects::IParameter* rotation = scene.RendererShader()->GetParameter("m_mCameraWorld3");
  ASSERT_NE(rotation, nullptr);
  EXPECT_FALSE(rotation->IsCompiledAsConstant());
}

TEST_F(CompiledConstantTest, AValueOfOnePrimitiveStaysAUniformForThatPrimitive) {
  Effects::IReferenceEffect* reference = material->GetReferenceEffect(left, 0);
  ASSERT_NE(reference, nullptr);
  Effects::ILocalParameter* local = reference->AcquireParameterLocal(root, "m_iRayClassVisMask");
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(local->Set(kMaskHiddenFromCamera));
  EXPECT_FALSE(mask->IsCompiledAsConstant());
  ExpectSquares(kSquaresSky, kSquaresGlow, "the left square hidden");

  // Its own value changes upload; the shared value is still the right's.
  const int compiles = materialCompiles.count;
  ASSERT_TRUE(local->Set(kMaskSeenByAll));
  ASSERT_TRUE(mask->Set(kMaskHiddenFromCamera));
  ExpectSquares(kSquaresGlow, kSquaresSky, "values swapped");
  EXPECT_EQ(materialCompiles.count, compiles);

  // Without a value of its own anywhere the input is a constant again.
  reference->ReleaseParameterLocal(local);
  ExpectSquares(kSquaresSky, kSquaresSky, "both shared");
  EXPECT_TRUE(mask->IsCompiledAsConstant());
}

// Default and prefix primitives over fixture classes on the stand-in: the
// effect's name, the life of effect and shader across ApplyShader, compiling
// at Update, values reaching the primitive, and the primitive's handle.

#include <Orvex/Effects/Effect.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Entities/PrefixPrimitive.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QuarvelContextImp.h>
#include <quarvel/quarvel_test.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "../../../Effects/Tests/Prototypes/PrototypeFixture.h"

using namespace Orvex;
using namespace Orvex::Entities;
using Effects::IEffect;
using Effects::IShader;
using Lines = std::vector<std::string>;

namespace {

// The two classes differ in their default level, so the value read back tells which shader reached
// the primitive. Both 0.25 and 0.75 are exact in a float, which lets the tests compare with
// EXPECT_EQ.
const char kLibrary[] =
    "class Sky { input float level = 0.25; void Shade() { color = vec3(level); } }\n"
    "class Dusk { input float level = 0.75; void Shade() { color = vec3(level, 0.0, 0.0); } }\n";

// Counts the deletions of the effects and shaders it listens to.
struct DeleteCounter {
  // Effect and shader listeners pass different pointer types, hence two callbacks on one count. A
  // test that must tell the two apart uses two counters.
  bool Deleted(IEffect*) {
    ++count;
    return true;
  }
  bool ShaderDeleted(IShader*) {
    ++count;
    return true;
  }
  int count = 0;
};

// What the two primitive classes differ in, for the typed suite.
template <class Primitive>
struct Traits;
// Effect is the concrete class EffectName casts to, and kPrefix is what the primitive puts before
// the name given to Init. A new primitive kind needs its own specialization, as the general
// template has no definition.
template <>
struct Traits<DefaultPrimitive> {
  using Effect = Effects::EffectSurface;
  static constexpr const char* kPrefix = "DefaultPrimitive::";
};
template <>
struct Traits<PrefixPrimitive> {
  using Effect = Effects::EffectPrefix;
  static constexpr const char* kPrefix = "PrefixPrimitive::";
};

struct PrimitiveNames {
  template <class T>
  static std::string GetName(int) {
    // GoogleTest calls this to label the typed suites. Everything but DefaultPrimitive is labelled
    // Prefix, so a third kind needs a branch here.
    return std::is_same_v<T, DefaultPrimitive> ? "Default" : "Prefix";
  }
};

}  // namespace

template <class Primitive>
class EffectPrimitiveTest : public PrototypeFixture {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    PrototypeFixture::SetUp();
    Add("primitives", kLibrary);
    context = manager.GetQuarvelContext();
    ASSERT_TRUE(primitive.Init(context, &manager, "Env"));
  }
  // The primitive shuts down first, while the context and manager it was given still exist. As a
  // member it is destroyed only after TearDown, which would be too late for that order.
  void TearDown() override {
    primitive.Shutdown();
    QuarvelTestReset();
    PrototypeFixture::TearDown();
  }
  // Needs an effect, so call it only after a successful ApplyShader.
  std::string EffectName() const {
    return static_cast<typename Traits<Primitive>::Effect*>(primitive.GetEffect())->GetName();
  }
  IShader* Root() const {
    IShader* root = nullptr;
    primitive.GetEffect()->GetRoot(root);
    return root;
  }
  QVcontext Api() const { return static_cast<QuarvelContextImp*>(context)->GetApiContext(); }
  // The program the stand-in holds for the primitive.
  _QVprogram* ProgramOnPrimitive() const {
    QuarvelTestPrimitiveInfo info = {};
    return QuarvelTestGetPrimitiveInfo(Api(), primitive.GetPrimitiveHandle(), &info) ? info.program : nullptr;
  }
  // The level uniform the stand-in holds for the primitive; NaN when none.
  float Level() const {
    // Goes from the parameter to its mangled name, from there to the location in the program, and
    // then reads that location back from the primitive. It needs a shader and a program, so the
    // tests call it after a successful Update.
    const std::string name =
        static_cast<Effects::ParameterValue*>(primitive.GetShader()->GetParameter("level"))->GetNameMangled();
    const int location = primitive.GetEffect()->GetQVProgram()->GetUniformLocation(name.c_str());
    float level = 0.0f;
    const QVint size = QuarvelTestGetUniform(Api(), primitive.GetPrimitiveHandle(), location, &level, sizeof level);
    // NaN equals nothing, not even itself, so a missing uniform fails an EXPECT_EQ whatever value
    // was expected, where a plain 0 could match by chance.
    return size == static_cast<QVint>(sizeof level) ? level : std::nanf("");
  }

  IQuarvelContext* context = nullptr;
  Primitive primitive;
};

using PrimitiveKinds = ::testing::Types<DefaultPrimitive, PrefixPrimitive>;
// Runs each of the six tests below once per primitive kind. The fixture is a dependent base there,
// which is why its members are reached through this.
TYPED_TEST_SUITE(EffectPrimitiveTest, PrimitiveKinds, PrimitiveNames);

TYPED_TEST(EffectPrimitiveTest, TheEffectIsNamedAfterThePrimitiveAndCompilesAtUpdate) {
  EXPECT_NE(this->primitive.GetPrimitiveHandle(), 0u);
  EXPECT_FALSE(this->primitive.Update()) << "no effect before ApplyShader";
  ASSERT_TRUE(this->primitive.ApplyShader("Sky"));
  ASSERT_NE(this->primitive.GetEffect(), nullptr);
  // For the default primitive the expected name is "DefaultPrimitive::Env".
  EXPECT_EQ(this->EffectName(), std::string(Traits<TypeParam>::kPrefix) + "Env");
  EXPECT_EQ(this->Root(), this->primitive.GetShader());
  EXPECT_FALSE(this->primitive.GetEffect()->IsCompiled()) << "ApplyShader compiles nothing";
  EXPECT_EQ(this->ProgramOnPrimitive(), nullptr) << "nothing is applied before the first update";
  EXPECT_TRUE(this->primitive.Update());
  EXPECT_EQ(this->ProgramOnPrimitive(), this->primitive.GetEffect()->GetQVProgram()->GetQVProgram());
  EXPECT_TRUE(this->primitive.GetEffect()->IsCompiled());
  EXPECT_EQ(this->Level(), 0.25f) << "the update applies the values to the primitive";
}

TYPED_TEST(EffectPrimitiveTest, AShaderObjectChangesTheRootOfTheSameEffect) {
  ASSERT_TRUE(this->primitive.ApplyShader("Sky"));
  IEffect* effect = this->primitive.GetEffect();
  DeleteCounter deletions;
  IEffect::Listener listener(&deletions, &DeleteCounter::Deleted);
  effect->AddListenerDelete(listener);
  // Kept because GetShader returns the second shader after the swap, and the test has to destroy
  // this one itself.
  IShader* first = this->primitive.GetShader();
  IShader* second = this->manager.CreateShader("Dusk");
  ASSERT_NE(second, nullptr);
  // Passing a shader object keeps the effect and only swaps its root, unlike passing a class name,
  // which builds both anew.
  ASSERT_TRUE(this->primitive.ApplyShader(second));
  EXPECT_EQ(this->primitive.GetEffect(), effect);
  EXPECT_EQ(deletions.count, 0);
  EXPECT_EQ(this->primitive.GetShader(), second);
  EXPECT_EQ(this->Root(), second);
  ASSERT_TRUE(this->primitive.Update());
  EXPECT_EQ(this->Level(), 0.75f);
  // The replaced shader went back to the test: it is still alive to destroy.
  EXPECT_NE(first->GetParameter("level"), nullptr);
  this->manager.DestroyShader(first);
}

TYPED_TEST(EffectPrimitiveTest, AClassNameRebuildsShaderAndEffect) {
  ASSERT_TRUE(this->primitive.ApplyShader("Sky"));
  ASSERT_TRUE(this->primitive.Update());
  DeleteCounter effects, shaders;
  IEffect::Listener effectListener(&effects, &DeleteCounter::Deleted);
  this->primitive.GetEffect()->AddListenerDelete(effectListener);
  IShader::Listener shaderListener(&shaders, &DeleteCounter::ShaderDeleted);
  this->primitive.GetShader()->AddListenerDelete(shaderListener);
  ASSERT_TRUE(this->primitive.ApplyShader("Dusk"));
  EXPECT_EQ(effects.count, 1) << "the previous effect is destroyed";
  EXPECT_EQ(shaders.count, 1) << "the previous shader is destroyed";
  ASSERT_NE(this->primitive.GetEffect(), nullptr);
  // The old effect was compiled by the Update above, but the new one starts uncompiled, so a
  // second Update is needed before Dusk's 0.75 can be read.
  EXPECT_FALSE(this->primitive.GetEffect()->IsCompiled());
  EXPECT_EQ(this->Root(), this->primitive.GetShader());
  ASSERT_TRUE(this->primitive.Update());
  EXPECT_EQ(this->Level(), 0.75f);
  EXPECT_EQ(this->EffectName(), std::string(Traits<TypeParam>::kPrefix) + "Env");
}

TYPED_TEST(EffectPrimitiveTest, AnUnknownClassPrintsTheManagersMessageAndLeavesNoEffect) {
  ASSERT_TRUE(this->primitive.ApplyShader("Sky"));
  // Leaves only the messages of the failing call to compare with those the manager prints by
  // itself.
  this->console.Clear();
  EXPECT_FALSE(this->primitive.ApplyShader("Nowhere"));
  const Lines printed = this->console.Lines(IConsole::kError);
  this->console.Clear();
  EXPECT_EQ(this->manager.CreateShader("Nowhere"), nullptr);  // the manager prints its own message
  EXPECT_EQ(printed, this->console.Lines(IConsole::kError));
  // Without this, two empty lists would pass the comparison above.
  EXPECT_EQ(printed.size(), 1u);
  // A failed class name doesn't fall back to Sky: the effect and shader from before the call are
  // gone too.
  EXPECT_EQ(this->primitive.GetEffect(), nullptr);
  EXPECT_EQ(this->primitive.GetShader(), nullptr);
  EXPECT_FALSE(this->primitive.Update());
}

TYPED_TEST(EffectPrimitiveTest, ShutdownDestroysEverythingAndLeavesHandleZero) {
  ASSERT_TRUE(this->primitive.ApplyShader("Sky"));
  ASSERT_TRUE(this->primitive.Update());
  this->primitive.Shutdown();
  // A second Shutdown must do no harm, since TearDown calls it again on primitives a test has
  // already shut down.
  this->primitive.Shutdown();
  EXPECT_EQ(this->primitive.GetIQVPrimitive(), nullptr);
  EXPECT_EQ(this->primitive.GetPrimitiveHandle(), 0u);
  EXPECT_EQ(this->primitive.GetEffect(), nullptr);
  EXPECT_EQ(this->primitive.GetShader(), nullptr);
  EXPECT_FALSE(this->primitive.ApplyShader("Sky")) << "the manager is gone until Init";
  EXPECT_FALSE(this->primitive.Update());
  ASSERT_TRUE(this->primitive.Init(this->context, &this->manager, "Again"));
  EXPECT_NE(this->primitive.GetPrimitiveHandle(), 0u);
  EXPECT_TRUE(this->primitive.ApplyShader("Sky"));
}

TYPED_TEST(EffectPrimitiveTest, WithoutAContextThereIsNoPrimitive) {
  TypeParam other;
  EXPECT_EQ(other.GetPrimitiveHandle(), 0u) << "before Init";
  // The manager is valid here, so the missing context alone makes Init fail.
  EXPECT_FALSE(other.Init(nullptr, &this->manager, "None"));
  EXPECT_EQ(other.GetPrimitiveHandle(), 0u) << "after a failed Init";
  EXPECT_FALSE(other.ApplyShader("Sky"));
}

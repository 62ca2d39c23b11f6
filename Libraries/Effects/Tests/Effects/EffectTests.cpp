// Renderer and prefix effects made by the manager: compiling and linking at
// Update, applying to a primitive, explaining why an effect does not
// compile, the factories, and recovering from injected API failures.

#include <Orvex/Effects/Effect.h>
#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Result.h>
#include <quarvel/quarvel_test.h>

#include <string>
#include <vector>

#include "../Shaders/ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

using Lines = std::vector<std::string>;

// Film and Lit have a Render method and can be roots of renderer effects; Filter has only Shade,
// which suits a prefix effect and makes a renderer effect fail. Group takes an array of lights
// without a fixed length, so a test can leave one slot empty.
const char kLibrary[] =
    "interface ILight { vec3 Color(); }\n"
    "class Lamp : ILight { input vec3 tint = vec3(1.0); vec3 Color() { return tint; } }\n"
    "class Group : ILight { input ILight m_aZ[]; vec3 Color() { return vec3(0.5); } }\n"
    "class Film {\n"
    "  input float exposure = 1.0;\n"
    "  output vec3 o_color;\n"
    "  void Init() { g_rayMinContrib = 0.5; }\n"
    "  int GetRayCount() { return 2; }\n"
    "  void Render() { accumulate(o_color, vec3(exposure)); } }\n"
    "class Lit { input ILight m_rX; void Render() { color = m_rX.Color(); } }\n"
    "class Filter { input float step = 1.0; void Shade() { color = vec3(step); } }\n";

// Compares whole lines, so a trailing newline counts: console lines carry one, while the message
// about a missing entry method does not.
bool Contains(const Lines& lines, const std::string& line) {
  for (const std::string& each : lines)
    if (each == line) return true;
  return false;
}

}  // namespace

// Gives each test a manager with the small library loaded. Failures are injected through global
// calls that take no context, so the API's test state is reset on both sides of a test to keep one
// test's failure out of the next.
class EffectTest : public ShaderFixture {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ShaderFixture::SetUp();
    Add("Effects.orfx", kLibrary);
  }
  void TearDown() override {
    // The primitive belongs to the manager's context, so it has to go before the base fixture is
    // torn down.
    if (primitive != nullptr) manager.GetQuarvelContext()->DestroyPrimitive(primitive);
    QuarvelTestReset();
    ShaderFixture::TearDown();
  }
  // A renderer effect over a new shader of the class.
  IEffect* Renderer(const std::string& className) {
    IEffect* effect = manager.CreateEffectRenderer();
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_NE(effect, nullptr);
    EXPECT_TRUE(effect->SetRoot(Create(className)));
    return effect;
  }
  // The cast is unchecked: pass only effects made by CreateEffectRenderer.
  static IGraph* GraphOf(IEffect* effect) { return static_cast<EffectRenderer*>(effect)->GetGraph(); }

  // Stays null unless a test makes a primitive; TearDown then destroys it.
  IQVPrimitive* primitive = nullptr;
};

TEST_F(EffectTest, ARendererEffectCompilesAndLinksAtTheNextUpdate) {
  IEffect* effect = Renderer("Film");
  EXPECT_FALSE(effect->IsCompiled()) << "SetRoot compiles nothing";
  Result result;
  EXPECT_TRUE(manager.Update(&result)) << result.ToString();
  EXPECT_TRUE(effect->IsCompiled());
  IGraph* graph = GraphOf(effect);
  EXPECT_EQ(graph->GetQVShader()->GetName(), graph->GetNameMangled() + "_1");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(graph->GetNameMangled().rfind("Init_k", 0), 0u) << "a new effect is named Init";
  // Compiled effects are not compiled again.
  EXPECT_TRUE(manager.Update(&result));
  // Two updates, one compile: the second update found nothing to do.
  EXPECT_EQ(static_cast<Graph*>(graph)->GetCountCompiles(), 1u);
}

TEST_F(EffectTest, APrefixEffectCompilesAndLinks) {
  IEffect* effect = manager.CreateEffectPrefix();
  ASSERT_NE(effect, nullptr);
  // Filter has no Render method, so this succeeds only because a prefix effect asks for a
  // different entry method than a renderer effect.
  ASSERT_TRUE(effect->SetRoot(Create("Filter")));
  Result result;
  EXPECT_TRUE(manager.Update(&result)) << result.ToString();
  EXPECT_TRUE(effect->IsCompiled());
}

TEST_F(EffectTest, ARootWithoutItsEntryMethodFailsWithAMessage) {
  // The same class that works as a prefix root is refused here, since a renderer effect needs
  // Render.
  IEffect* effect = Renderer("Filter");
  Result result;
  EXPECT_FALSE(manager.Update(&result));
  EXPECT_FALSE(effect->IsCompiled());
  EXPECT_TRUE(Contains(result.GetLines(), "Root shader 'Filter' has no method 'Render'")) << result.ToString();
}

TEST_F(EffectTest, ApplyBindsMakesTheProgramCurrentAndSetsTheAttachmentIndices) {
  IEffect* effect = Renderer("Film");
  // The name must match Film's output o_color. The index is set on the manager, and Apply carries
  // it into the program's uniform.
  ASSERT_TRUE(manager.SetOutputAttachmentIndex("o_color", 3));
  Result result;
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  IQuarvelContext* context = manager.GetQuarvelContext();
  // Kept in the fixture's field, so that TearDown destroys it even when an ASSERT leaves the test
  // early.
  primitive = context->CreatePrimitive();
  ASSERT_TRUE(effect->Apply(primitive, &result)) << result.ToString();
  QuarvelTestPrimitiveInfo info = {};
  // The test calls look below the wrapper classes and need the raw API context, hence the cast to
  // the implementation.
  ASSERT_TRUE(QuarvelTestGetPrimitiveInfo(static_cast<QuarvelContextImp*>(context)->GetApiContext(),
                                          primitive->GetHandle(), &info));
  IQVProgram* program = effect->GetQVProgram();
  const int location = program->GetUniformLocation("__outputAttachmentIndex_o_color");
  ASSERT_GE(location, 0);
  // Starts at a value that differs from the expected 3, so a query that writes nothing can't pass.
  int index = -1;
  // The query answers the number of bytes written, which must be the size of one int.
  ASSERT_EQ(QuarvelTestGetUniform(static_cast<QuarvelContextImp*>(context)->GetApiContext(), primitive->GetHandle(),
                                  location, &index, sizeof index),
            static_cast<QVint>(sizeof index));
  EXPECT_EQ(index, 3);
  float exposure = 0.0f;
  // Parameters appear in the program under mangled names, so the name has to be asked for rather
  // than written out.
  const std::string name =
      static_cast<ParameterValue*>(GraphOf(effect)->GetShader()->GetParameter("exposure"))->GetNameMangled();
  ASSERT_EQ(QuarvelTestGetUniform(static_cast<QuarvelContextImp*>(context)->GetApiContext(), primitive->GetHandle(),
                                  program->GetUniformLocation(name.c_str()), &exposure, sizeof exposure),
            static_cast<QVint>(sizeof exposure));
  // Nobody set the parameter, so this is the default from the class text, and it got there through
  // Apply.
  EXPECT_EQ(exposure, 1.0f);
}

TEST_F(EffectTest, AnUncompiledEffectNamesTheInputWithoutAShader) {
  IEffect* effect = manager.CreateEffectRenderer();
  ASSERT_TRUE(effect->SetName("Eff"));
  Shader* lit = Create("Lit");
  Shader* group = Create("Group");
  // Three slots but only 0 and 1 are filled, so slot 2 is the one input without a shader, two
  // levels below the root.
  ASSERT_TRUE(group->GetParameter("m_aZ")->SetLength(3));
  ASSERT_TRUE(group->GetParameter("m_aZ")->Set(static_cast<IShader*>(Create("Lamp")), 0));
  ASSERT_TRUE(group->GetParameter("m_aZ")->Set(static_cast<IShader*>(Create("Lamp")), 1));
  ASSERT_TRUE(lit->SetParameter(nullptr, "m_rX", static_cast<IShader*>(group)));
  ASSERT_TRUE(effect->SetRoot(lit));
  // Drops what building the graph may have logged, leaving only the lines of the update.
  console.Clear();
  Result result;
  EXPECT_FALSE(manager.Update(&result));
  const Lines lines = console.Lines(IConsole::kDebug);
  EXPECT_TRUE(Contains(lines, "Effect::Apply Not Compiled for Eff\n"));
  // The path reads from the effect's name through the input m_rX, with the attached shader's class
  // in brackets, to the empty slot 2.
  EXPECT_TRUE(Contains(lines, "Interface input doesn't have a shader attached for Eff.m_rX(Group).m_aZ[2]\n"))
      << ::testing::PrintToString(lines);
  // The fallback line must not appear once a cause has been named.
  EXPECT_FALSE(Contains(lines, "Could not find any problems for the Effect Eff\n"));
}

TEST_F(EffectTest, AnEffectWithoutARootSaysSo) {
  IEffect* effect = manager.CreateEffectRenderer();
  console.Clear();
  Result result;
  EXPECT_FALSE(effect->Update(&result));
  // The whole list is compared, so no other line may appear and the order counts. The effect was
  // never named, hence Init.
  EXPECT_EQ(console.Lines(IConsole::kDebug),
            (Lines{"Effect::Apply Not Compiled for Init\n", "There is no graph in Effect Init\n"}));
}

TEST_F(EffectTest, AnEffectGoesBackOnlyToTheFactoryOfItsKind) {
  IEffect* renderer = manager.CreateEffectRenderer();
  ASSERT_NE(renderer, nullptr);
  console.Clear();
  // The wrong factory must only report the effect as not found. The count of one renderer below
  // shows that it was left alive.
  manager.DestroyEffectPrefix(renderer);
  EXPECT_EQ(console.Lines(IConsole::kDebug), Lines{"FactoryTEffect::DestroyEffect Effect Not Found\n"});
  struct Count {
    int effects = 0;
    // The comma expression counts first and then returns true.
    bool On(IEffect*) { return ++effects, true; }
  } renderers, prefixes;
  // The delegates hold pointers to the counters, so these have to outlive the visits.
  IMgrEffects::DelegateEffect countRenderers(&renderers, &Count::On), countPrefixes(&prefixes, &Count::On);
  EXPECT_TRUE(manager.VisitEffectsRenderer(countRenderers));
  EXPECT_TRUE(manager.VisitEffectsPrefix(countPrefixes));
  EXPECT_EQ(renderers.effects, 1);
  EXPECT_EQ(prefixes.effects, 0);
  manager.DestroyEffectRenderer(renderer);
  // The counter adds up over visits, so it must be cleared before the next one.
  renderers.effects = 0;
  manager.VisitEffectsRenderer(countRenderers);
  EXPECT_EQ(renderers.effects, 0);
}

TEST_F(EffectTest, AFailedLinkIsRetriedWithoutCompilingTheGraphAgain) {
  IEffect* effect = Renderer("Film");
  // Only the next link fails, so the second update below can succeed without any change to the
  // effect.
  QuarvelTestFailNextLink("LINK: injected failure\n");
  Result result;
  EXPECT_FALSE(manager.Update(&result));
  EXPECT_FALSE(effect->IsCompiled());
  EXPECT_TRUE(Contains(result.GetLines(), "LINK: injected failure\n")) << result.ToString();
  Result second;
  EXPECT_TRUE(manager.Update(&second)) << second.ToString();
  EXPECT_TRUE(effect->IsCompiled());
  // Still one: the compiled graph was kept, and only the remaining steps were repeated.
  EXPECT_EQ(static_cast<Graph*>(GraphOf(effect))->GetCountCompiles(), 1u);
}

// Walks the effect through three failed updates, each stopping at a different step, and then lets
// it finish.
TEST_F(EffectTest, AShaderThatCannotBeMadeLeavesTheEffectToTryAgain) {
  IEffect* effect = Renderer("Film");
  // Without an API shader for the graph nothing compiles.
  QuarvelTestFailNextShaderCreation();
  Result result;
  EXPECT_FALSE(manager.Update(&result));
  EXPECT_FALSE(effect->IsCompiled());
  // With the graph compiled but not linked, the root's shader is refused.
  QuarvelTestFailNextLink("LINK: injected failure\n");
  // The first injected failure is used up by now. This update compiles the graph and then fails at
  // the link, which is the state the next step needs.
  EXPECT_FALSE(manager.Update(&result));
  ASSERT_TRUE(GraphOf(effect)->IsCompiled());
  // With the graph already compiled, the next shader to be created is the root's, so the failure
  // hits Effect::Init and not the graph.
  QuarvelTestFailNextShaderCreation();
  console.Clear();
  EXPECT_FALSE(manager.Update(&result));
  EXPECT_TRUE(Contains(console.Lines(IConsole::kDebug), "Effect::Init CreateShader\n"));
  EXPECT_FALSE(effect->IsCompiled());
  EXPECT_NE(effect->GetQVProgram(), nullptr) << "the effect is still alive";
  Result last;
  // No failure is pending any more, so the same effect completes without being made anew.
  EXPECT_TRUE(manager.Update(&last)) << last.ToString();
  EXPECT_TRUE(effect->IsCompiled());
}

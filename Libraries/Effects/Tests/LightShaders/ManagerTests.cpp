// The light-shader manager: elements and their array shaders, null shaders
// in unset interface inputs, renumbering, receivers, Init refusals, the
// process-wide instance and Shutdown.

#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/Shader_LightShaderReceiver.h>
#include <Orvex/Result.h>

#include <string>
#include <vector>

#include "LightManagerFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

using LightManager = LightManagerFixture;

// The lengths of the array shader's sized arrays: power, color, the two
// indexers and the member.
std::vector<int> Lengths(IShader* arrayShader) {
  // The interface arrays shadow and decay are left out because their length counts connected array
  // shaders, not elements. With three elements the result is five times 3.
  return {arrayShader->GetParameter("power")->GetLength(), arrayShader->GetParameter("color")->GetLength(),
          arrayShader->GetParameter("shadowRef")->GetLength(), arrayShader->GetParameter("decayRef")->GetLength(),
          arrayShader->GetMember("cache")->GetLength()};
}

// Reads the array shader directly, past the element wrappers, to show where a value really lies.
float Power(IShader* arrayShader, int index) {
  // The start value is one that no test writes, so a Get that leaves it alone shows up in the
  // comparison.
  float power = -1;
  EXPECT_TRUE(arrayShader->GetParameter("power")->Get(power, index));
  return power;
}

// Reads an input without an index, which on an element gives the shader connected for that element
// alone. Null comes back when nothing is bound, so results that are used further must be known to
// be bound.
IShader* Bound(IShader* shader, const std::string& input) {
  IShader* bound = nullptr;
  EXPECT_TRUE(shader->GetParameter(input)->Get(bound));
  return bound;
}

// Creation alone sizes the arrays, with no Update in between: after the second element, index 1,
// all five lengths are 2.
TEST_F(LightManager, ElementsGetConsecutiveIndicesOverOneArrayShaderSizedToThem) {
  InitLights();
  std::vector<Shader_LightShader*> elements;
  for (int i = 0; i < 3; ++i) {
    elements.push_back(Element("LightPointArray"));
    ASSERT_NE(elements.back(), nullptr);
    EXPECT_EQ(elements.back()->GetIndex(), i);
    const int length = i + 1;
    EXPECT_EQ(Lengths(elements.back()->GetWrappedShader()), (std::vector<int>(5, length)));
  }
  IShader* arrayShader = elements[0]->GetWrappedShader();
  EXPECT_EQ(elements[2]->GetWrappedShader(), arrayShader);
  // Three elements, yet one shader instance in the effects manager: the elements are only views of
  // its entries.
  EXPECT_EQ(Alive("LightPointArray"), 1);
  // Interface arrays hold the array shaders they connect, not one entry per element.
  EXPECT_EQ(arrayShader->GetParameter("shadow")->GetLength(), 1);
}

// Nothing is connected here by the test; what the inputs hold was put there when the elements were
// created.
TEST_F(LightManager, UnsetInterfaceInputsOfAnElementHoldTheNullShaders) {
  InitLights();
  Shader_LightShader* first = Element("LightPointArray");
  Shader_LightShader* second = Element("LightPointArray");
  ASSERT_NE(second, nullptr);
  // Both lights are checked because the second one joins an array shader that already exists and
  // must get its own entries filled too.
  for (Shader_LightShader* element : {first, second}) {
    auto* shadow = dynamic_cast<Shader_LightShader*>(Bound(element, "shadow"));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetClassName(), "ShadowNullArray");
    // Both lights share the null element at index 0; no further one is made for the second light.
    EXPECT_EQ(shadow->GetIndex(), 0);
    EXPECT_EQ(Bound(element, "decay")->GetClassName(), "LightDecayNullArray");
    // A single interface input is shared and holds a plain null shader.
    IShader* gobo = Bound(element, "gobo");
    ASSERT_NE(gobo, nullptr);
    EXPECT_EQ(gobo->GetClassName(), "TextureBlack");
    EXPECT_EQ(dynamic_cast<Shader_LightShader*>(gobo), nullptr);
  }
  // Each element's indexer entry: the slot of the null array shader and the null element.
  IShader* arrayShader = first->GetWrappedShader();
  // Now the same connection is read from the array shader, as a slot in shadow and a (slot,
  // element index) pair in shadowRef.
  IShader* slot0 = nullptr;
  ASSERT_TRUE(arrayShader->GetParameter("shadow")->Get(slot0, 0));
  EXPECT_EQ(slot0->GetClassName(), "ShadowNullArray");
  for (int i = 0; i < 2; ++i) {
    // (9, 9) is no valid entry here, so a result of (0, 0) must have been written by Get.
    Vector2i entry(9, 9);
    ASSERT_TRUE(arrayShader->GetParameter("shadowRef")->Get(entry, i));
    EXPECT_EQ(entry, Vector2i(0, 0)) << i;
  }
  // A null shader's own inputs were filled from those registered before it.
  Shader_LightShader* instance = Element("LightInstanceNullArray");
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(Bound(instance, "light")->GetClassName(), "LightNullArray");
  EXPECT_EQ(Bound(instance, "sampler")->GetClassName(), "Integrator2Null");
  EXPECT_EQ(Bound(instance, "map")->GetClassName(), "TextureBlack");
  // The chain goes on through the null light: its own shadow input holds a null shader as well.
  EXPECT_EQ(Bound(Bound(instance, "light"), "shadow")->GetClassName(), "ShadowNullArray");
}

// Elements 0, 1, 2 get power 10, 20, 30. Once the middle one is destroyed and Update has run, the
// last has index 1 and its 30 stands in entry 1, where 20 was.
TEST_F(LightManager, UpdateRenumbersInCreationOrderMovingValuesDownAndShrinksTheArrays) {
  InitLights();
  Shader_LightShader* elements[3];
  Shader_LightShader* shadows[3];
  for (int i = 0; i < 3; ++i) {
    elements[i] = Element("LightPointArray");
    shadows[i] = Element("ShadowSharpArray");
    ASSERT_NE(elements[i], nullptr);
    ASSERT_NE(shadows[i], nullptr);
    // The values differ per element, so a later read tells which element's data an entry holds.
    EXPECT_TRUE(elements[i]->SetParameter(nullptr, "power", 10.0f * (i + 1)));
    EXPECT_TRUE(elements[i]->SetParameter(nullptr, "color", Vector3f(float(i), 0, 1)));
  }
  // The last light casts the last shadow.
  ASSERT_TRUE(elements[2]->SetParameter(nullptr, "shadow", static_cast<IShader*>(shadows[2])));
  // Taken from element 0, which survives, because the arrays are inspected after element 1 is
  // gone.
  IShader* arrayShader = elements[0]->GetWrappedShader();

  EXPECT_TRUE(lights.DestroyShader(elements[1]));
  EXPECT_TRUE(lights.DestroyShader(shadows[1]));
  // Until Update the freed element keeps its place and the arrays their length.
  EXPECT_EQ(Lengths(arrayShader), (std::vector<int>(5, 3)));
  // The freed element's value is still in place, since destroying it moves no data.
  EXPECT_EQ(Power(arrayShader, 1), 20.0f);

  // Update closes the gaps in both classes: the last light and the last shadow each go from index
  // 2 to 1.
  EXPECT_TRUE(lights.Update(false));
  EXPECT_EQ(elements[0]->GetIndex(), 0);
  EXPECT_EQ(elements[2]->GetIndex(), 1);
  EXPECT_EQ(shadows[2]->GetIndex(), 1);
  EXPECT_EQ(Lengths(arrayShader), (std::vector<int>(5, 2)));
  EXPECT_EQ(Power(arrayShader, 0), 10.0f);
  EXPECT_EQ(Power(arrayShader, 1), 30.0f);
  Vector3f color;
  ASSERT_TRUE(arrayShader->GetParameter("color")->Get(color, 1));
  // This is the colour given to the element created third (i = 2), now in entry 1.
  EXPECT_EQ(color, Vector3f(2, 0, 1));
  float power = 0;
  // The wrapper must read from its new index as well, not only the array hold the moved value.
  ASSERT_TRUE(elements[2]->GetParameter("power")->Get(power));
  EXPECT_EQ(power, 30.0f);
  // The moved light's shadow entry names the moved shadow.
  Vector2i entry;
  ASSERT_TRUE(arrayShader->GetParameter("shadowRef")->Get(entry, 1));
  // y is the index of the connected element and x the slot of its array shader. The shadow was at
  // index 2 when it was connected, so the 1 shows that the entry followed it.
  EXPECT_EQ(entry.y, 1);
  IShader* connected = nullptr;
  ASSERT_TRUE(arrayShader->GetParameter("shadow")->Get(connected, entry.x));
  EXPECT_EQ(connected, shadows[2]->GetWrappedShader());

  // The next element takes the next index and the arrays grow again.
  Shader_LightShader* next = Element("LightPointArray");
  ASSERT_NE(next, nullptr);
  // Two elements are left after Update, so the next index is 2 and not the 3 that a running count
  // of creations would give.
  EXPECT_EQ(next->GetIndex(), 2);
  EXPECT_EQ(Lengths(arrayShader), (std::vector<int>(5, 3)));
}

// Checks the indexers of a receiver, an array input and a single one, while the elements behind
// them are deleted and renumbered.
TEST_F(LightManager, ReceiversFollowTheirElementsThroughUpdateAndDeletion) {
  InitLights();
  Shader_LightShader* elements[3];
  // The assignment inside the assertion stops the test at the first element that could not be
  // made.
  for (auto& element : elements) ASSERT_NE(element = Element("LightPointArray"), nullptr);
  auto* receiver = static_cast<Shader_LightShaderReceiver*>(lights.CreateShader("LightManagerArray", nullptr));
  ASSERT_NE(receiver, nullptr);
  IShader* shader = receiver->GetWrappedShader();
  // The receiver's array input is given its length before entries are set.
  ASSERT_TRUE(receiver->GetParameter("lights")->SetLength(3));
  // Entries 0, 1, 2 take elements 2, 0, 1; the single input takes element 2.
  const int connected[] = {2, 0, 1};
  for (int entry = 0; entry < 3; ++entry)
    ASSERT_TRUE(receiver->SetParameter(nullptr, "lights", static_cast<IShader*>(elements[connected[entry]]), entry));
  ASSERT_TRUE(receiver->SetParameter(nullptr, "key", static_cast<IShader*>(elements[2])));
  // Reads the indexer of the wrapped shader rather than the receiver's view, since those raw
  // numbers are what must follow the elements.
  auto entries = [shader] {
    std::vector<Vector2i> values(3, Vector2i(9, 9));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shader->GetParameter("lightsRef")->Get(values[i], i));
    return values;
  };
  auto key = [shader] {
    int value = 9;
    EXPECT_TRUE(shader->GetParameter("keyRef")->Get(value));
    return value;
  };
  // The elements share one array shader, so x is 0 in each entry and y repeats the mixed order 2,
  // 0, 1.
  EXPECT_EQ(entries(), (std::vector<Vector2i>{{0, 2}, {0, 0}, {0, 1}}));
  EXPECT_EQ(key(), 2);

  // A deleted element's entry is disconnected at once; the others follow Update.
  ASSERT_TRUE(lights.DestroyShader(elements[1]));
  // Starts non-null, so the null found below must come from Get.
  IShader* gone = elements[1];
  EXPECT_TRUE(receiver->GetParameter("lights")->Get(gone, 2));
  EXPECT_EQ(gone, nullptr);
  ASSERT_TRUE(lights.Update(false));
  // Element 2 has moved to index 1, so entry 0 goes from (0, 2) to (0, 1). Element 0 stays where
  // it was, and the entry of the deleted element reads (-1, -1).
  EXPECT_EQ(entries(), (std::vector<Vector2i>{{0, 1}, {0, 0}, {-1, -1}}));
  EXPECT_EQ(key(), 1);

  // The single input lets go of its element when that goes.
  ASSERT_TRUE(lights.DestroyShader(elements[2]));
  IShader* bound = elements[0];
  EXPECT_TRUE(receiver->GetParameter("key")->Get(bound));
  EXPECT_EQ(bound, nullptr);
  // The int indexer of a single input falls back to 0, not to -1 as the entries of an array input
  // do; that the input is unbound shows only in the null shader.
  EXPECT_EQ(key(), 0);
  EXPECT_EQ(entries()[1], Vector2i(0, 0));
  // The receiver goes before its remaining element, which then renumbers freely.
  ASSERT_TRUE(lights.DestroyShader(receiver));
  EXPECT_TRUE(lights.Update(false));
  EXPECT_EQ(elements[0]->GetIndex(), 0);
}

// An array shader outlives its elements: with both gone it is shrunk to length 0 and used again
// for the next element.
TEST_F(LightManager, AClassWithoutElementsKeepsItsArrayShaderAtLengthZero) {
  InitLights();
  Shader_LightShader* first = Element("LightPointArray");
  Shader_LightShader* second = Element("LightPointArray");
  // Kept before the elements are destroyed, as it could not be asked of them afterwards.
  IShader* arrayShader = first->GetWrappedShader();
  EXPECT_TRUE(lights.DestroyShader(first));
  EXPECT_TRUE(lights.DestroyShader(second));
  EXPECT_TRUE(lights.Update(false));
  EXPECT_EQ(Lengths(arrayShader), (std::vector<int>(5, 0)));
  EXPECT_EQ(Alive("LightPointArray"), 1);
  Shader_LightShader* again = Element("LightPointArray");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetIndex(), 0);
  // The same pointer shows that the array shader was reused and not made anew.
  EXPECT_EQ(again->GetWrappedShader(), arrayShader);
}

// The false result does not mean that nothing was done: the remaining element still moves from
// index 1 to 0.
TEST_F(LightManager, UpdateFullModeDoesTheWorkAndAnswersFalseWithItsLine) {
  InitLights();
  Shader_LightShader* first = Element("LightPointArray");
  Shader_LightShader* second = Element("LightPointArray");
  ASSERT_TRUE(lights.DestroyShader(first));
  AssertRecorder asserts;
  // Drops earlier output so that the one debug line from Update can be compared exactly.
  console.Clear();
  EXPECT_FALSE(lights.Update(true));
  EXPECT_EQ(second->GetIndex(), 0);
  EXPECT_EQ(console.Lines(IConsole::kDebug), std::vector<std::string>{"MgrLightShaders::Update full mode is not provided\n"});
  EXPECT_TRUE(asserts.messages.empty());
}

// Names registered as array shaders give elements, names registered as receivers give receivers,
// and other names give a plain shader instance.
TEST_F(LightManager, CreateShaderChoosesElementReceiverOrPlainShaderByTheNameSets) {
  InitLights();
  // Despite the variable's name this is an element: the null classes with array inputs behind them
  // are created as elements too.
  IShader* plain = lights.CreateShader("ShadowNullArray", nullptr);
  EXPECT_NE(dynamic_cast<Shader_LightShader*>(plain), nullptr);
  IShader* receiver = lights.CreateShader("LightManagerArray", nullptr);
  EXPECT_NE(dynamic_cast<Shader_LightShaderReceiver*>(receiver), nullptr);
  IShader* integrator = lights.CreateShader("Integrator3Null", nullptr);
  ASSERT_NE(integrator, nullptr);
  EXPECT_EQ(integrator->GetShaderType(), IShader::kShaderType_Instance);
  // A name in both sets is an element; added names count from then on.
  EXPECT_TRUE(lights.AddReceiverShaderName("LightPointArray"));
  EXPECT_NE(dynamic_cast<Shader_LightShader*>(lights.CreateShader("LightPointArray", nullptr)), nullptr);
  EXPECT_TRUE(lights.AddReceiverShaderName("Integrator6Null"));
  EXPECT_NE(dynamic_cast<Shader_LightShaderReceiver*>(lights.CreateShader("Integrator6Null", nullptr)), nullptr);
  // Failures of the effects manager reach the caller's Result.
  Result result;
  EXPECT_EQ(lights.CreateShader("NoSuchClass", &result), nullptr);
  EXPECT_FALSE(result.Empty());
  // Adding a name does not check that the class exists; the failure comes only when a shader is
  // created.
  EXPECT_TRUE(lights.AddArrayShaderName("NoSuchArray"));
  EXPECT_EQ(lights.CreateShader("NoSuchArray", nullptr), nullptr);
  EXPECT_TRUE(lights.AddReceiverShaderName("NoSuchReceiver"));
  EXPECT_EQ(lights.CreateShader("NoSuchReceiver", nullptr), nullptr);

  // The count is compared with itself because other instances of the class may be alive beside the
  // one made here.
  const int integrators = Alive("Integrator3Null");
  EXPECT_TRUE(lights.DestroyShader(integrator));
  EXPECT_EQ(Alive("Integrator3Null"), integrators - 1);
  EXPECT_TRUE(lights.DestroyShader(receiver));
  // Destroying a receiver takes its wrapped shader along, unlike an element, whose array shader
  // stays.
  EXPECT_EQ(Alive("LightManagerArray"), 0);
  // Destroying null counts as success.
  EXPECT_TRUE(lights.DestroyShader(nullptr));
}

// DestroyShader looks a wrapper up in the manager's own records, so a matching type or array
// shader is not enough to be accepted.
TEST_F(LightManager, ShadersOfAnotherManagerAreRefused) {
  InitLights();
  Shader_LightShader* element = Element("LightPointArray");
  IShader* arrayShader = element->GetWrappedShader();
  AssertRecorder asserts;
  // An element of the right array shader that this manager did not make.
  Shader_LightShader stranger;
  // The stranger wraps the very array shader that the manager uses, so only the missing record can
  // give it away.
  ASSERT_TRUE(stranger.Init(&manager, arrayShader, 5));
  EXPECT_FALSE(lights.DestroyShader(&stranger));
  Shader_LightShaderReceiver receiver;
  EXPECT_FALSE(lights.DestroyShader(&receiver));
  // Two refusals, two messages: the first is for the element, the second for the receiver, which
  // was not even initialised.
  EXPECT_EQ(asserts.messages, (std::vector<std::string>{"LightShaderWrapper is not in the records", "missing record"}));
  EXPECT_EQ(asserts.files, (std::vector<std::string>{"MgrLightShaders", "MgrLightShaders"}));
}

// LightOddArray has an IOdd input, and no null shader is registered for that interface, so
// creation returns null.
TEST_F(LightManager, AnInterfaceWithoutNullShaderFailsTheElementEveryTime) {
  InitLights();
  EXPECT_TRUE(lights.AddArrayShaderName("LightOddArray"));
  // The second attempt finds what the first left behind and must still fail with the same single
  // line.
  for (int attempt = 0; attempt < 2; ++attempt) {
    console.Clear();
    EXPECT_EQ(lights.CreateShader("LightOddArray", nullptr), nullptr) << attempt;
    EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{"No NULL shader for IOdd?\n"}) << attempt;
  }
  // The failed elements stay counted until Update drops nothing: they are still elements.
  EXPECT_TRUE(lights.Update(false));
}

// One altered library: the class to change, the text put in its place and the one error line Init
// must print. The name becomes the suffix of the test.
struct InitCase {
  const char* name;
  const char* changedClass;
  const char* replacement;
  const char* line;
  int elementNullShaders;
};

// In SharedInterface, Integrator3Null is rewritten to implement IIntegrator2, which
// Integrator2Null has claimed before it, so the later class is the one reported.
// MissingLastNullClass fails at the end of the null classes, when the others have been made and
// Shutdown has the most to undo.
const InitCase kInitCases[] = {
    {"MissingNullClass", "Integrator2Null", "", "MgrLightShaders::Init cannot create the null shader Integrator2Null\n", 6},
    {"SharedInterface", "Integrator3Null", "class Integrator3Null : IIntegrator2 { float Sample2() { return 1.0; } }\n",
     "MgrLightShaders::Init the null shader Integrator3Null implements IIntegrator2, which has a null shader already\n",
     6},
    {"MissingLastNullClass", "LightInstanceNullArray", "",
     "MgrLightShaders::Init cannot create the null shader LightInstanceNullArray\n", 6},
};

class LightManagerInit : public LightManagerFixture, public ::testing::WithParamInterface<InitCase> {};

// A refused Init leaves the null shaders it had made so far alive, and Shutdown is what removes
// them.
TEST_P(LightManagerInit, FailsNamingTheClassAndShutsDownClean) {
  const InitCase& c = GetParam();
  AddLibrary(c.changedClass, c.replacement);
  console.Clear();
  EXPECT_FALSE(lights.Init(&manager, GetMgrConsole()));
  EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{c.line});
  // ShadowNullArray comes before each class changed in the table, so it has been made by the time
  // Init fails.
  EXPECT_EQ(Alive("ShadowNullArray"), 1);
  lights.Shutdown();
  // The bound is at most 0 because a class left out of the library has no prototype and answers
  // -1.
  for (const char* name : {"LightDecayNullArray", "ShadowNullArray", "LightNullArray", "Integrator2Null", "Integrator3Null"})
    EXPECT_LE(Alive(name), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Refusals, LightManagerInit, ::testing::ValuesIn(kInitCases),
                         [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

// Each call lacks a different manager, and a refused Init must not keep the one that was valid.
TEST_F(LightManager, InitRefusesMissingManagers) {
  AddLibrary();
  EXPECT_FALSE(lights.Init(nullptr, GetMgrConsole()));
  EXPECT_FALSE(lights.Init(&manager, nullptr));
  // Placed after the Init calls, so it records only what CreateShader asserts.
  AssertRecorder asserts;
  EXPECT_EQ(lights.CreateShader("LightPointArray", nullptr), nullptr);
  // Both pointers are reported as null although each was passed once, so neither refused Init
  // stored its argument.
  EXPECT_EQ(asserts.expressions, (std::vector<std::string>{"_pMgrEffects != NULL", "_pConsole != NULL"}));
}

// Covers an element class, a shadow class and a receiver, together with the null shaders that Init
// makes.
TEST_F(LightManager, ShutdownDestroysEveryShaderAndInitStartsAgain) {
  InitLights();
  Element("LightPointArray");
  Element("ShadowSharpArray");
  ASSERT_NE(lights.CreateShader("LightManagerArray", nullptr), nullptr);
  lights.Shutdown();
  // Exactly 0, not -1: the instances are gone while the prototypes stay with the effects manager,
  // which lets the next Init use them again.
  for (const auto& [name, text] : LightManagerClasses()) EXPECT_EQ(Alive(name), 0) << name;
  ASSERT_TRUE(lights.Init(&manager, GetMgrConsole()));
  Shader_LightShader* element = Element("LightPointArray");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetIndex(), 0);
  // One instance shows that the second Init made its null shader afresh and that none was left
  // from the first.
  EXPECT_EQ(Alive("TextureBlack"), 1);
}

// Uses the process-wide manager over the fixture's library; the fixture's own light manager stays
// uninitialised.
TEST_F(LightManager, TheProcessWideManagerIsMadeOnceAndAgainAfterItsRelease) {
  AddLibrary();
  IMgrLightShaders* first = CreateMgrLightShaders();
  // A second call hands out the existing manager.
  EXPECT_EQ(CreateMgrLightShaders(), first);
  ASSERT_TRUE(first->Init(&manager, GetMgrConsole()));
  ASSERT_NE(first->CreateShader("LightPointArray", nullptr), nullptr);
  // Release also destroys the shaders the manager made, as the count on the next line shows.
  first->Release();
  EXPECT_EQ(Alive("LightPointArray"), 0);
  // A new manager: uninitialised, then working.
  IMgrLightShaders* second = CreateMgrLightShaders();
  AssertRecorder asserts;
  EXPECT_EQ(second->CreateShader("LightPointArray", nullptr), nullptr);
  // Two asserts, one for each missing manager, show that nothing of the first manager's set-up
  // carries over.
  EXPECT_EQ(asserts.expressions.size(), 2u);
  ASSERT_TRUE(second->Init(&manager, GetMgrConsole()));
  auto* element = dynamic_cast<Shader_LightShader*>(second->CreateShader("LightPointArray", nullptr));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetIndex(), 0);
  DestroyMgrLightShaders();
  EXPECT_EQ(Alive("LightPointArray"), 0);
  // With no manager left, a further call must do nothing.
  DestroyMgrLightShaders();
}

}  // namespace

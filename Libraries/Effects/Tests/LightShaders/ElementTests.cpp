// Element wrappers of an array light shader and receivers: which inputs they
// show, what is shared, what reaches the compiler, renumbering and the
// refusals of their Init.

#include <Orvex/Effects/Parameter_WrapperVectorInterface.h>
#include <Orvex/Result.h>

#include <string>
#include <vector>

#include "LightShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// Keeps the names in the order of the visit, because the tests compare that order too.
struct Visited {
  std::vector<std::string> names;
  bool Visit(const std::string& name, IParameter*) {
    names.push_back(name);
    return true;
  }
};

std::vector<std::string> Names(IShader* shader) {
  Visited visited;
  IShader::VisitorParameter visitor(&visited, &Visited::Visit);
  EXPECT_TRUE(shader->VisitParameters(visitor));
  return visited.names;
}

// Records the index passed to the listener, which is the one the element had before the change:
// moving from 3 to 1 records 3.
struct IndexChanges {
  std::vector<int> old;
  bool Changed(Shader_LightShader*, int index) {
    old.push_back(index);
    return true;
  }
};

using ElementTest = LightShaderFixture;

TEST_F(ElementTest, ShowsItsElementInputsThenTheSharedOnes) {
  Shader* array = ArrayShader("LightArray", 2);
  Shader_LightShader* element = Element(array, 1);
  // The interface array without an indexer stays shared; the indexer is hidden.
  EXPECT_EQ(Names(element), (std::vector<std::string>{"color", "power", "shadow", "scale", "spare"}));
  EXPECT_EQ(element->GetParameter("shadowRef"), nullptr);
  // The cast tells which kind of wrapper stands behind the name; a plain pointer check would also
  // accept the array's own input.
  EXPECT_NE(dynamic_cast<Parameter_WrapperVectorInterfaceMultiToSingle*>(element->GetParameter("shadow")), nullptr);
  // Shared inputs are the array shader's own objects and not wrappers, so the pointers are equal.
  EXPECT_EQ(element->GetParameter("scale"), array->GetParameter("scale"));
  EXPECT_EQ(element->GetParameter("spare"), array->GetParameter("spare"));
  EXPECT_FALSE(element->GetParameter("power")->IsArray());
  EXPECT_EQ(element->GetIndex(), 1);
}

// Both elements answer with the array's class, key and mangled method names. Code generated from
// these answers is therefore the same for both elements.
TEST_F(ElementTest, ReachesTheCompilerAsTheArrayShader) {
  Shader* array = ArrayShader("LightArray", 2);
  Shader_LightShader* first = Element(array, 0);
  Shader_LightShader* second = Element(array, 1);
  for (IShader* element : {static_cast<IShader*>(first), static_cast<IShader*>(second)}) {
    EXPECT_EQ(element->GetClassName(), "LightArray");
    EXPECT_EQ(element->GetInterfaceName(), "ILight");
    EXPECT_EQ(element->GetKeyString(), array->GetKeyString());
    EXPECT_EQ(element->GetMethodMangled("Emit"), array->GetMethodMangled("Emit"));
    EXPECT_EQ(element->GetShaderType(), IShader::kShaderType_Other);
    EXPECT_EQ(first->GetWrappedShader(), array);
  }
}

TEST_F(ElementTest, ValueInputsSetOnlyTheirElementAndSharedInputsEveryElement) {
  Shader* array = ArrayShader("LightArray", 3);
  Shader_LightShader* first = Element(array, 0);
  Shader_LightShader* third = Element(array, 2);
  // Set through the third element, the value lands at index 2 of the array's input, and index 0
  // keeps its default.
  EXPECT_TRUE(third->SetParameter(nullptr, "power", 4.0f));
  EXPECT_TRUE(first->SetParameter(nullptr, "color", Vector3f(1, 0, 0)));
  float power = -1;
  EXPECT_TRUE(array->GetParameter("power")->Get(power, 2));
  EXPECT_EQ(power, 4.0f);
  EXPECT_TRUE(array->GetParameter("power")->Get(power, 0));
  EXPECT_EQ(power, 0.0f);

  // There is one scale for the whole array, so a value set through the first element is read back
  // through the third.
  EXPECT_TRUE(first->SetParameter(nullptr, "scale", 0.25f));
  float scale = 0;
  EXPECT_TRUE(third->GetParameter("scale")->Get(scale));
  EXPECT_EQ(scale, 0.25f);

}

// A refused set through a wrapper reaches the caller's Result and the
// console as a shader's does.
TEST_F(ElementTest, RefusedSetsAreReportedInTheResultAndOnTheConsole) {
  Shader* array = ArrayShader("LightArray", 3);
  Shader_LightShader* first = Element(array, 0);
  // Drops what creating the shaders may have printed, so the comparison at the end covers the two
  // refusals alone.
  console.Clear();
  Result result;
  EXPECT_FALSE(first->SetParameter(&result, "missing", 1.0f));
  EXPECT_FALSE(first->SetParameter(&result, "power", 1.0f, 0));  // a cell has no indexed form
  const std::vector<std::string> expected = {
      "Parameter error \"Can't find parameter\" parameter:\"missing\" class:\"LightArray\"\n",
      "Parameter error \"Can't set indexed parameter\" parameter:\"power\" class:\"LightArray\"\n"};
  // Result and console get the same lines in the same order, and the class named in them is the
  // array shader's, since the element has no class name of its own.
  EXPECT_EQ(result.GetLines(), expected);
  EXPECT_EQ(console.Lines(), expected);
}

TEST_F(ElementTest, ANullPrimitiveIsRefusedWithAnErrorLine) {
  Shader* array = ArrayShader("LightArray", 1);
  Shader_LightShader* element = Element(array, 0);
  console.Clear();
  // The cast selects the IQVPrimitive overload, which a bare nullptr would not do reliably. No
  // Result is passed, so the console is the one place where the refusal can be seen.
  EXPECT_FALSE(element->SetParameter(nullptr, "power", static_cast<IQVPrimitive*>(nullptr)));
  EXPECT_FALSE(element->SetParameter(nullptr, "power", static_cast<IQVPrimitive*>(nullptr), 0));
  const std::vector<std::string> lines = console.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Parameter error \"Can't set parameter\" parameter:\"power\" class:\"LightArray\"\n");
  EXPECT_EQ(lines[1],
            "Parameter error \"Can't set indexed parameter\" parameter:\"power\" class:\"LightArray\"\n");
}

TEST_F(ElementTest, DeleteListenersGoToTheArrayShader) {
  Shader* array = ArrayShader("LightArray", 1);
  // Held by the test itself, so that it can outlive the array shader and be destroyed at a chosen
  // moment.
  auto element = std::make_unique<Shader_LightShader>();
  ASSERT_TRUE(element->Init(&manager, array, 0));
  struct Deleted {
    int count = 0;
    bool On(IShader*) { return ++count > 0; }
  } deleted;
  IShader::Listener listener(&deleted, &Deleted::On);
  EXPECT_TRUE(element->AddListenerDelete(listener));
  // Created just before the array shader is destroyed, so asserts from the setup are not counted.
  AssertRecorder asserts;
  manager.DestroyShader(array);
  // The listener was added through the element but fires for the array shader's deletion, while
  // the element itself still exists.
  EXPECT_EQ(deleted.count, 1);
  // The element lost its shader: reported as a possible leak.
  EXPECT_EQ(element->GetWrappedShader(), nullptr);
  ASSERT_EQ(asserts.messages.size(), 1u);
  EXPECT_EQ(asserts.messages[0], "possible object leak");
  // Destroys the element after its shader is gone, which it has to cope with. Doing it here keeps
  // the recorder alive meanwhile; left to the end of the scope, the recorder, declared later,
  // would go first.
  element.reset();
}

TEST_F(ElementTest, SetIndexRenumbersItsInputsAndTellsTheListeners) {
  Shader* array = ArrayShader("LightArray", 4);
  Shader_LightShader* element = Element(array, 3);
  ASSERT_TRUE(element->SetParameter(nullptr, "power", 2.0f));
  IndexChanges changes;
  Shader_LightShader::ListenerChangeIndex listener(&changes, &IndexChanges::Changed);
  EXPECT_TRUE(element->AddListenerChangeIndex(listener));
  // Setting the index it already has succeeds but tells no listener.
  EXPECT_TRUE(element->SetIndex(3, true));
  EXPECT_TRUE(changes.old.empty());
  // Goes from 3 to 1 with the move flag set. The 2.0 written at index 3 is copied to index 1, so
  // the element reads the same power as before, and the array shows it at 1.
  EXPECT_TRUE(element->SetIndex(1, true));
  EXPECT_EQ(changes.old, std::vector<int>{3});
  float power = 0;
  EXPECT_TRUE(element->GetParameter("power")->Get(power));
  EXPECT_EQ(power, 2.0f);
  EXPECT_TRUE(array->GetParameter("power")->Get(power, 1));
  EXPECT_EQ(power, 2.0f);
  // Interface inputs are renumbered along with value inputs; a cell left at 3 would keep showing
  // the shadow of another element.
  EXPECT_EQ(static_cast<IParameterWrapper_ArrayCell*>(element->GetParameter("shadow"))->GetSubIndex(), 1);
  EXPECT_TRUE(element->RemoveListenerChangeIndex(listener));
}

TEST_F(ElementTest, ShutdownDropsTheInputsAndLeavesTheArrayShader) {
  Shader* array = ArrayShader("LightArray", 1);
  Shader_LightShader* element = Element(array, 0);
  EXPECT_TRUE(element->Shutdown());
  // An element that was shut down reports -2, while one that was never initialised reports -1, so
  // the two states can be told apart.
  EXPECT_EQ(element->GetIndex(), -2);
  EXPECT_EQ(element->GetParameter("power"), nullptr);
  // The wrapped shader stays set and alive after Shutdown, because an element does not own the
  // array shader it shares with others.
  EXPECT_EQ(element->GetWrappedShader(), array);
  EXPECT_NE(array->GetParameter("power"), nullptr);
}

TEST_F(ElementTest, InitRefusesMissingPointers) {
  Shader_LightShader element;
  EXPECT_FALSE(element.Init(nullptr, Create("LightArray"), 0));
  EXPECT_FALSE(element.Init(&manager, nullptr, 0));
  // Both refusals leave the index at the value of a new element.
  EXPECT_EQ(element.GetIndex(), -1);
}

// Unlike an element, a receiver takes over the shader passed to Init: destroying the receiver
// destroys the shader as well. The caller must not destroy it again.
TEST_F(ElementTest, AReceiverWrapsIndexedInterfaceInputsAndOwnsItsShader) {
  Shader* shader = Create("Receiver");
  ASSERT_NE(shader, nullptr);
  auto receiver = std::make_unique<Shader_LightShaderReceiver>();
  ASSERT_TRUE(receiver->Init(&manager, shader));
  EXPECT_EQ(Names(receiver.get()), (std::vector<std::string>{"lights", "one", "gain"}));
  // An indexed interface array and a single indexed interface get different wrappers, while gain,
  // a plain value, is passed through as the shader's own input.
  EXPECT_NE(dynamic_cast<Parameter_WrapperVectorInterfaceMulti*>(receiver->GetParameter("lights")), nullptr);
  EXPECT_NE(dynamic_cast<Parameter_WrapperVectorInterfaceSingle*>(receiver->GetParameter("one")), nullptr);
  EXPECT_EQ(receiver->GetParameter("lightsRef"), nullptr);
  EXPECT_EQ(receiver->GetParameter("gain"), shader->GetParameter("gain"));

  struct Deleted {
    int count = 0;
    bool On(IShader*) { return ++count > 0; }
  } deleted;
  IShader::Listener listener(&deleted, &Deleted::On);
  ASSERT_TRUE(shader->AddListenerDelete(listener));
  AssertRecorder asserts;
  receiver.reset();
  // The listener sits on the shader, so one call proves that the shader went with its receiver.
  // The empty assert list shows that this order is not taken for a leak.
  EXPECT_EQ(deleted.count, 1);
  EXPECT_TRUE(asserts.messages.empty());
}

TEST_F(ElementTest, AReceiverRefusesAFloatIndexer) {
  AssertRecorder asserts;
  Shader_LightShaderReceiver receiver;
  // The shader itself can be created; it is the receiver's Init that rejects its indexer and
  // reports the reason once.
  EXPECT_FALSE(receiver.Init(&manager, Create("ReceiverFloatIndexer")));
  ASSERT_EQ(asserts.messages.size(), 1u);
  EXPECT_EQ(asserts.messages[0], "interface input requires int indexer parameter.");
}

TEST_F(ElementTest, AShaderInstanceBindsTheWrappedShaderOfAWrapper) {
  Shader* lights = ArrayShader("ShadowArray", 1);
  Shader_LightShader* element = Element(lights, 0);
  // Used here as an ordinary shader without a receiver around it, so the type of its indexer does
  // not matter.
  Shader* holder = Create("ReceiverFloatIndexer");
  ASSERT_NE(holder, nullptr);
  Result result;
  EXPECT_TRUE(holder->SetParameter(&result, "one", static_cast<IShader*>(element)));
  IShader* bound = nullptr;
  EXPECT_TRUE(holder->GetParameter("one")->Get(bound));
  // The wrapper is unwrapped when it is bound: the input holds the array shader, not the element
  // that was passed in. Code that reads the input back cannot tell from this pointer which element
  // was meant.
  EXPECT_EQ(bound, lights);
  // The same element is refused when an index is given for the single input, and the reason is
  // added to the Result.
  EXPECT_FALSE(holder->SetParameter(&result, "one", static_cast<IShader*>(element), 0));
  EXPECT_NE(result.ToString().find("not compatible"), std::string::npos);
}

}  // namespace

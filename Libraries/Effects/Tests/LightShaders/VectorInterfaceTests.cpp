// Connecting light elements to vectorised interface inputs: the slots of
// array shaders in interface arrays and the indexer entries beside them,
// disconnection and deletion marks, renumbering, and the int indexer of a
// receiver's single input.

#include <Orvex/Effects/Parameter_WrapperVectorInterface.h>

#include <memory>

#include "LightShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// Adds a receiver over a plain Receiver shader to the light library. Tests connect through the
// receiver and then read receiverShader directly to see the slots and indexer entries that the
// connection wrote.
class VectorInterfaceTest : public LightShaderFixture {
 protected:
  void SetUp() override {
    LightShaderFixture::SetUp();
    receiverShader = Create("Receiver");
    ASSERT_NE(receiverShader, nullptr);
    receiver = std::make_unique<Shader_LightShaderReceiver>();
    ASSERT_TRUE(receiver->Init(&manager, receiverShader));
  }
  // The receiver goes first, while the elements it is connected to and the effects manager still
  // exist.
  void TearDown() override {
    receiver.reset();
    LightShaderFixture::TearDown();
  }
  // Gives the array shader in a slot of the interface array, or null for a free slot.
  IShader* Slot(int slot) {
    IShader* shader = nullptr;
    EXPECT_TRUE(receiverShader->GetParameter("lights")->Get(shader, slot));
    return shader;
  }

  Shader* receiverShader = nullptr;
  std::unique_ptr<Shader_LightShaderReceiver> receiver;
};

// A connection is stored in two places: the array shader in a slot of lights, and (slot, element
// index) in lightsRef. Elements of one array shader share its slot, so three connections here need
// only two slots.
TEST_F(VectorInterfaceTest, ElementsOfOneClassShareASlotAndAnotherClassAddsOne) {
  Shader* lights = ArrayShader("LightArray", 4);
  Shader* others = ArrayShader("LightOtherArray", 2);
  IParameter* input = receiver->GetParameter("lights");
  ASSERT_TRUE(input->SetLength(3));
  EXPECT_TRUE(input->Set(Element(lights, 0), 0));
  // The single declared entry was still null: it is taken without growing.
  EXPECT_EQ(receiverShader->GetParameter("lights")->GetLength(), 1);
  // Same array shader as entry 0, so slot 0 is reused and only the element index differs: (0, 3).
  EXPECT_TRUE(input->Set(Element(lights, 3), 1));
  // A new array shader finds slot 0 taken, so the array grows and the entry becomes (1, 1).
  EXPECT_TRUE(input->Set(Element(others, 1), 2));
  EXPECT_EQ(Entry(receiverShader, "lightsRef", 0), Vector2i(0, 0));
  EXPECT_EQ(Entry(receiverShader, "lightsRef", 1), Vector2i(0, 3));
  EXPECT_EQ(Entry(receiverShader, "lightsRef", 2), Vector2i(1, 1));
  EXPECT_EQ(receiverShader->GetParameter("lights")->GetLength(), 2);
  EXPECT_EQ(Slot(0), lights);
  EXPECT_EQ(Slot(1), others);
  // The wrapper's length is the indexer's, not the count of array shaders.
  EXPECT_EQ(input->GetLength(), 3);
  EXPECT_TRUE(input->IsArray());
  IShader* connected = nullptr;
  EXPECT_TRUE(input->Get(connected, 1));
  // The wrapper turns slot and index back into the element itself, not the array shader that is
  // stored.
  EXPECT_EQ(connected, elements[1].get());
  // Entry 3 is past the length of 3: Get fails and also clears the output.
  EXPECT_FALSE(input->Get(connected, 3));
  EXPECT_EQ(connected, nullptr);
  std::string text, other;
  // An array input has no text as a whole; an index is needed.
  EXPECT_FALSE(input->GetAsString(text));
  EXPECT_TRUE(input->GetAsString(text, 0));
  EXPECT_TRUE(input->GetAsString(other, 1));
  EXPECT_NE(text, other);  // each entry names its own element
  EXPECT_FALSE(input->GetAsString(text, 3));
}

// A disconnected entry reads (-1, -1), and its slot is cleared only when no other entry uses it.
TEST_F(VectorInterfaceTest, DisconnectingAnEntryMarksItAndFreesAnUnsharedSlot) {
  Shader* lights = ArrayShader("LightArray", 2);
  Shader* others = ArrayShader("LightOtherArray", 1);
  IParameter* input = receiver->GetParameter("lights");
  ASSERT_TRUE(input->SetLength(3));
  ASSERT_TRUE(input->Set(Element(lights, 0), 0));
  ASSERT_TRUE(input->Set(Element(lights, 1), 1));
  ASSERT_TRUE(input->Set(Element(others, 0), 2));

  // The cast selects the shader overload of Set.
  EXPECT_TRUE(input->Set(static_cast<IShader*>(nullptr), 0));
  EXPECT_EQ(Entry(receiverShader, "lightsRef", 0), Vector2i(-1, -1));
  EXPECT_EQ(Slot(0), lights);  // still used by entry 1
  EXPECT_TRUE(input->Set(static_cast<IShader*>(nullptr), 2));
  // Entry 2 was the only user of slot 1, so that slot is emptied, though the array is not
  // shortened.
  EXPECT_EQ(Slot(1), nullptr);
  IShader* connected = elements[2].get();
  EXPECT_TRUE(input->Get(connected, 2));
  EXPECT_EQ(connected, nullptr);

  // The freed slot is taken again before the array grows.
  ASSERT_TRUE(input->Set(elements[2].get(), 0));
  // Slot 1 again, with element index 0.
  EXPECT_EQ(Entry(receiverShader, "lightsRef", 0), Vector2i(1, 0));
  EXPECT_EQ(receiverShader->GetParameter("lights")->GetLength(), 2);
}

// An element's interface input looks like a single input, but its connection is written to the
// element's own entry of shadowRef, here entry 1.
TEST_F(VectorInterfaceTest, AnElementsInterfaceInputStartsDisconnectedAndRecordsItsConnection) {
  Shader* lights = ArrayShader("LightArray", 2);
  Shader* shadows = ArrayShader("ShadowArray", 3);
  Shader_LightShader* light = Element(lights, 1);
  IParameter* shadow = light->GetParameter("shadow");
  // Starts non-null so that the null below must have been written by Get.
  IShader* connected = lights;
  EXPECT_TRUE(shadow->Get(connected));
  EXPECT_EQ(connected, nullptr);

  Shader_LightShader* occluder = Element(shadows, 2);
  EXPECT_TRUE(light->SetParameter(nullptr, "shadow", static_cast<IShader*>(occluder)));
  // Slot 0 holds the shadow array shader and 2 is the index of the occluder in it.
  EXPECT_EQ(Entry(lights, "shadowRef", 1), Vector2i(0, 2));
  EXPECT_EQ(lights->GetParameter("shadow")->GetLength(), 1);
  EXPECT_TRUE(shadow->Get(connected));
  EXPECT_EQ(connected, occluder);
  EXPECT_TRUE(shadow->Set(occluder));  // the same shader again: nothing changes

  EXPECT_TRUE(shadow->Set(static_cast<IShader*>(nullptr)));
  EXPECT_EQ(Entry(lights, "shadowRef", 1), Vector2i(-1, -1));
  IShader* slot = nullptr;
  EXPECT_TRUE(lights->GetParameter("shadow")->Get(slot, 0));
  EXPECT_EQ(slot, shadows);  // the interface array keeps its slots
  // The element's input is not an array to its user, so an indexed Set is refused, as is a value
  // of another type.
  EXPECT_FALSE(shadow->Set(occluder, 0));
  EXPECT_FALSE(shadow->Set(1.0f));
}

// Either end of a connection may be renumbered: moving the occluder rewrites the index in the
// light's entry, and moving the light carries the entry to its new place.
TEST_F(VectorInterfaceTest, AConnectionFollowsTheConnectedElementWhenItIsRenumbered) {
  Shader* lights = ArrayShader("LightArray", 3);
  Shader* shadows = ArrayShader("ShadowArray", 4);
  Shader_LightShader* light = Element(lights, 2);
  Shader_LightShader* occluder = Element(shadows, 3);
  ASSERT_TRUE(light->GetParameter("shadow")->Set(occluder));
  ASSERT_EQ(Entry(lights, "shadowRef", 2), Vector2i(0, 3));

  AssertRecorder asserts;
  EXPECT_TRUE(occluder->SetIndex(1, true));
  EXPECT_EQ(Entry(lights, "shadowRef", 2), Vector2i(0, 1));
  // The light goes from index 2 to 0, so its pair (0, 1) is copied to entry 0.
  EXPECT_TRUE(light->SetIndex(0, true));
  EXPECT_EQ(Entry(lights, "shadowRef", 0), Vector2i(0, 1));
  EXPECT_EQ(Entry(lights, "shadowRef", 2), Vector2i(0, 1));  // the old entry keeps its value
  // Only the light's current entry follows this second move; entry 2 no longer belongs to it.
  EXPECT_TRUE(occluder->SetIndex(0, true));
  EXPECT_EQ(Entry(lights, "shadowRef", 0), Vector2i(0, 0));
  EXPECT_TRUE(asserts.messages.empty());

  // The connected element goes: the entry reads disconnected.
  occluder->Shutdown();
  EXPECT_EQ(Entry(lights, "shadowRef", 0), Vector2i(-1, -1));
  IShader* connected = occluder;
  EXPECT_TRUE(light->GetParameter("shadow")->Get(connected));
  EXPECT_EQ(connected, nullptr);
}

// -2 marks an entry whose element was deleted, as distinct from -1 for one that is merely
// disconnected.
TEST_F(VectorInterfaceTest, DeletingAnElementMarksItsEntriesDeleted) {
  Shader* lights = ArrayShader("LightArray", 2);
  Shader* shadows = ArrayShader("ShadowArray", 1);
  // Made by hand and not with Element, which would keep it until the end of the test.
  auto light = std::make_unique<Shader_LightShader>();
  ASSERT_TRUE(light->Init(&manager, lights, 1));
  ASSERT_TRUE(light->GetParameter("shadow")->Set(Element(shadows, 0)));
  light.reset();
  EXPECT_EQ(Entry(lights, "shadowRef", 1), Vector2i(-2, -2));
}

// The same mark is written when the other end goes: here the connected shader is destroyed while
// the light lives on.
TEST_F(VectorInterfaceTest, DeletingTheConnectedShaderMarksTheEntryDeleted) {
  Shader* lights = ArrayShader("LightArray", 2);
  Shader* plain = Create("ShadowOtherArray");
  Shader_LightShader* light = Element(lights, 1);
  ASSERT_TRUE(light->GetParameter("shadow")->Set(plain));
  // A plain shader has no element index, so y is 0.
  ASSERT_EQ(Entry(lights, "shadowRef", 1), Vector2i(0, 0));
  manager.DestroyShader(plain);
  EXPECT_EQ(Entry(lights, "shadowRef", 1), Vector2i(-2, -2));
  IShader* connected = lights;
  EXPECT_TRUE(light->GetParameter("shadow")->Get(connected));
  EXPECT_EQ(connected, nullptr);
}

// The sub-index says which entry of the indexer the input uses; with true as second argument the
// old entry is copied to the new place.
TEST_F(VectorInterfaceTest, MovingTheSubIndexCopiesTheIndexerEntry) {
  Shader* lights = ArrayShader("LightArray", 6);
  Shader_LightShader* light = Element(lights, 2);
  // The pair is written directly, without a connection, so the test sees a pure copy of the
  // numbers.
  ASSERT_TRUE(lights->GetParameter("shadowRef")->Set(Vector2i(4, 7), 2));
  auto* cell = static_cast<IParameterWrapper_ArrayCell*>(light->GetParameter("shadow"));
  EXPECT_TRUE(cell->SetSubIndex(5, true));
  EXPECT_EQ(Entry(lights, "shadowRef", 5), Vector2i(4, 7));
  EXPECT_EQ(Entry(lights, "shadowRef", 2), Vector2i(4, 7));
  EXPECT_FALSE(cell->SetSubIndex(9, true));  // no such entry to write
  // With six entries the last valid one is 5. Writing to 9 fails, yet the sub-index has been moved
  // all the same.
  EXPECT_EQ(cell->GetSubIndex(), 9);
  EXPECT_TRUE(cell->SetSubIndex(3, false));
}

// A single input has an int indexer with no slot part, as there is only one shader to bind.
TEST_F(VectorInterfaceTest, ASingleInputCarriesTheElementIndexInItsIntIndexer) {
  Shader* shadows = ArrayShader("ShadowArray", 3);
  Shader* others = ArrayShader("ShadowOtherArray", 1);
  Shader* plain = Create("ShadowArray");
  IParameter* one = receiver->GetParameter("one");
  int index = -1;

  EXPECT_TRUE(one->Set(plain));
  EXPECT_TRUE(receiverShader->GetParameter("oneRef")->Get(index));
  EXPECT_EQ(index, 0);
  // A value that no connection here would write, so any change by the next Set becomes visible.
  ASSERT_TRUE(receiverShader->GetParameter("oneRef")->Set(5));
  EXPECT_TRUE(one->Set(plain));
  EXPECT_TRUE(receiverShader->GetParameter("oneRef")->Get(index));
  EXPECT_EQ(index, 5);  // a plain shader leaves the indexer alone

  Shader_LightShader* occluder = Element(shadows, 2);
  EXPECT_TRUE(one->Set(occluder));
  EXPECT_TRUE(receiverShader->GetParameter("oneRef")->Get(index));
  EXPECT_EQ(index, 2);
  IShader* bound = nullptr;
  EXPECT_TRUE(one->Get(bound));
  // Get returns the element that was connected.
  EXPECT_EQ(bound, occluder);

  std::string text;
  EXPECT_TRUE(one->GetAsString(text));
  EXPECT_FALSE(text.empty());

  // Indexed: the array shader is bound and the element's index recorded.
  EXPECT_TRUE(one->Set(static_cast<IShader*>(nullptr)));
  EXPECT_TRUE(one->Set(occluder, 0));
  EXPECT_TRUE(receiverShader->GetParameter("one")->Get(bound));
  EXPECT_EQ(bound, shadows);
  EXPECT_TRUE(receiverShader->GetParameter("oneRef")->Get(index));
  EXPECT_EQ(index, 2);
  AssertRecorder asserts;
  // An element of a different array shader than the bound one is refused by the indexed Set, with
  // a single assert.
  EXPECT_FALSE(one->Set(Element(others, 0), 0));
  ASSERT_EQ(asserts.files.size(), 1u);
  EXPECT_EQ(asserts.files[0], "Parameter_WrapperVectorInterfaceSingle");

  // A null shader unbinds the input and resets the entry to 0.
  EXPECT_TRUE(one->Set(static_cast<IShader*>(nullptr), 0));
  EXPECT_TRUE(receiverShader->GetParameter("one")->Get(bound));
  EXPECT_EQ(bound, nullptr);
  EXPECT_TRUE(receiverShader->GetParameter("oneRef")->Get(index));
  EXPECT_EQ(index, 0);
}

}  // namespace

/*
 * Checks that the typed Set and Get operations of the parameter and storage interfaces answer
 * false unless a class overrides them. Two small classes fill in the abstract operations, and the
 * tests call them through a reference to the interface, so virtual dispatch decides between an
 * override and the inherited default. ShaderSlot overrides one Set overload and records what
 * reaches it, which shows that no other overload ends up there by accident. NoStorage overrides no
 * typed operation at all.
 */
#include <gtest/gtest.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IStorage.h>

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// A parameter that answers only Set(IShader*, int); every abstract operation
// is filled with the least that compiles.
class ShaderSlot : public IParameter {
 public:
  bool AddListenerChangeValue(Listener&) override { return true; }
  bool RemoveListenerChangeValue(Listener&) override { return true; }
  bool AddListenerChangeStructure(Listener&) override { return true; }
  bool RemoveListenerChangeStructure(Listener&) override { return true; }
  IReferenceParameter* CreateReference(IGraph*) override { return nullptr; }
  bool DestroyReference(IReferenceParameter*) override { return true; }
  bool CollectConstructor(CompoundStatement*) override { return true; }
  bool CollectShader(Module*) override { return true; }
  bool VisitTransformations(ApplyVisitorDelegate&) override { return true; }
  bool IsComplete() const override { return true; }
  ParameterClass GetClass() override { return kClass_Interface; }
  TypeSpecifier GetTypeSpecifier() override { return kType_UserDefined; }
  std::string GetType() override { return "ILight"; }
  std::string GetName() override { return "m_light"; }
  bool IsArray() const override { return true; }
  int GetLength() const override { return 1; }
  bool SetLength(int) override { return false; }
  bool IsResizable() const override { return false; }
  bool IsDefault(int) const override { return false; }
  bool IsDefault() const override { return false; }
  bool GetAsString(std::string&, int) const override { return false; }
  bool GetAsString(std::string&) const override { return false; }

  using IParameter::Set;
  // The using declaration keeps the other overloads visible on this class, where the override
  // would otherwise hide them. The shader is stored before the index is judged, so even a refused
  // call leaves a trace in bound.
  bool Set(IShader* shader, int index) override {
    bound = shader;
    return index == 0;
  }
  // Shows whether the override ran: a test sets it to null and checks that it is still null after
  // calling other overloads.
  IShader* bound = nullptr;
};

// Leaves the typed Set and Get operations alone, so what the test sees is the behaviour of the
// interface.
class NoStorage : public IStorage {
 public:
  bool SetLength(int) override { return false; }
  int GetLength() override { return 0; }
  bool Apply(IQVPrimitive*, IQVProgram*, const std::string&, int) override { return false; }
  bool AddListenerChangeValue(ListenerValue&) override { return true; }
  bool RemoveListenerChangeValue(ListenerValue&) override { return true; }
  bool AddListenerChangeLength(ListenerLength&) override { return true; }
  bool RemoveListenerChangeLength(ListenerLength&) override { return true; }
  IValue* GetValue() override { return nullptr; }
};

}  // namespace

TEST(ParameterInterface, OnlyTheOverriddenOverloadAnswers) {
  ShaderSlot slot;
  IParameter& parameter = slot;
  // The test needs some pointer that is not null. It is stored and compared but not dereferenced
  // here, so it need not point to a real shader.
  IShader* shader = reinterpret_cast<IShader*>(&slot);
  EXPECT_TRUE(parameter.Set(shader, 0));
  EXPECT_EQ(shader, slot.bound);
  // Cleared so that the check after the refused calls can tell whether one of them was routed to
  // the override.
  slot.bound = nullptr;

  EXPECT_FALSE(parameter.Set(shader));
  // This is the overload for an array of shaders with its count, not the one with a shader and an
  // index.
  EXPECT_FALSE(parameter.Set(&shader, 1));
  EXPECT_FALSE(parameter.Set(1.0f));
  EXPECT_FALSE(parameter.Set(1.0f, 0));
  EXPECT_FALSE(parameter.Set(Matrix44f()));
  EXPECT_FALSE(parameter.Set(std::string("world")));
  const int ints[] = {1, 2};
  EXPECT_FALSE(parameter.Set(ints, 2));
  EXPECT_EQ(nullptr, slot.bound);

  // A refused Get must leave the output as it was, so the variable starts with a value that can be
  // recognised afterwards. The vector below is checked in the same way.
  std::string text = "kept";
  EXPECT_FALSE(parameter.Get(text));
  EXPECT_EQ("kept", text);
  IShader* out = nullptr;
  EXPECT_FALSE(parameter.Get(out, 0));
  Vector3f vector(1, 2, 3);
  EXPECT_FALSE(parameter.Get(vector));
  EXPECT_EQ(Vector3f(1, 2, 3), vector);
}

TEST(StorageInterface, TypedOperationsDefaultToFalse) {
  NoStorage storage;
  IStorage& s = storage;
  QVtexture texture = nullptr;
  EXPECT_FALSE(s.Set(texture, 0));
  EXPECT_FALSE(s.Set(&texture, 1));
  EXPECT_FALSE(s.Set(true, 0));
  EXPECT_FALSE(s.Set(QVprimitive(3), 0));
  // For storage just the result is checked, not whether the output keeps its value.
  bool flag = false;
  EXPECT_FALSE(s.Get(flag, 0));
  IShader* shader = nullptr;
  EXPECT_FALSE(s.Get(shader, 0));
}

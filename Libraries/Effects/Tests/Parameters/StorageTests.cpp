/*
 * Checks the element storage behind parameters: bounds, types, resizing, listeners and the uniform
 * call that Apply picks. A write goes through the storage, then to its listeners, whose answer
 * becomes the result without undoing the change. Refused writes change nothing and reach no
 * listener. Apply is checked against a recording primitive that keeps each call as text.
 */
#include <gtest/gtest.h>

#include <memory>

#include <Orvex/Effects/ParameterStorage.h>

#include "EffectsFixture.h"
#include "Support/ConsoleLines.h"
#include "Support/RecordingPrimitive.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

// Counts its calls and answers what the test says.
struct Listener {
  int valueCalls = 0;
  std::vector<int> lengths;
  bool answer = true;
  bool OnValue() {
    ++valueCalls;
    return answer;
  }
  bool OnLength(int length) {
    lengths.push_back(length);
    return answer;
  }
  // Both delegates point into this object, so a test declares its Listener before the storage that
  // holds them and lets it outlive that storage.
  IStorage::ListenerValue value{this, &Listener::OnValue};
  IStorage::ListenerLength length{this, &Listener::OnLength};
};

// Makes a storage with both listeners attached. The value listener is added twice so that the call
// counts in the tests also prove that duplicates are dropped.
template <class T>
std::unique_ptr<ParameterStorage<T>> MakeStorage(int length, bool resizable, Listener& listener) {
  auto storage = std::make_unique<ParameterStorage<T>>();
  storage->Init(nullptr, length, resizable);
  storage->AddListenerChangeValue(listener.value);
  storage->AddListenerChangeValue(listener.value);  // held once
  storage->AddListenerChangeLength(listener.length);
  return storage;
}

}  // namespace

TEST(ParameterStorage, WritesNotifyOnceAndRefusalsNotAtAll) {
  ConsoleLines lines;
  Listener listener;
  auto storage = MakeStorage<float>(3, false, listener);
  IStorage& s = *storage;

  EXPECT_TRUE(s.Set(2.5f, 2));
  EXPECT_EQ(1, listener.valueCalls);
  const float two[] = {7, 8};
  EXPECT_TRUE(s.Set(two, 2));
  // An empty array write succeeds and still notifies, which is why the count below is 3.
  EXPECT_TRUE(s.Set(two, 0));
  EXPECT_EQ(3, listener.valueCalls);

  EXPECT_FALSE(s.Set(1.0f, 3));
  const float four[] = {1, 2, 3, 4};
  EXPECT_FALSE(s.Set(four, 4));
  EXPECT_FALSE(s.SetLength(5));
  // Refused without a message: there are four refusals here but only three lines are expected.
  EXPECT_FALSE(s.Set(1, 0));  // another element type
  EXPECT_EQ(3, listener.valueCalls);
  EXPECT_TRUE(listener.lengths.empty());
  EXPECT_EQ((Lines{"Value::Set Index Out of Bounds\n", "Value::SetArray Array Out of Bounds\n",
                   "Value::SetLength Not Resizable\n"}),
            lines.Lines());

  float out = 0;
  // The first two elements come from the array write, the last from the single write at index 2.
  const float expected[] = {7, 8, 2.5f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(s.Get(out, i));
    EXPECT_EQ(expected[i], out);
  }
  EXPECT_EQ(3, s.GetLength());
}

TEST(ParameterStorage, GetOutsideTheElementsOrWithoutAValueIsRefused) {
  Listener listener;
  auto storage = MakeStorage<int>(2, false, listener);
  ASSERT_TRUE(storage->Set(5, 1));

  AssertRecorder asserts;
  ParameterStorage<int> unmade;
  // The failed Init leaves this storage without a value, which the last case below reads from.
  EXPECT_FALSE(unmade.Init(nullptr, -1, false));
  EXPECT_EQ(Lines{"nValues >=0"}, asserts.expressions);

  struct Case {
    IStorage* storage;
    int index;
    bool answer;
    int out;
  };
  const Case cases[] = {
      {storage.get(), 1, true, 5}, {storage.get(), 2, false, -7}, {storage.get(), -1, false, -7},
      {&unmade, 0, false, -7},
  };
  for (const Case& c : cases) {
    // The marker -7 shows that a refused Get leaves the caller's variable untouched.
    int out = -7;
    EXPECT_EQ(c.answer, c.storage->Get(out, c.index)) << c.index;
    EXPECT_EQ(c.out, out) << c.index;
  }
}

TEST(ParameterStorage, ListenerAnswerIsTheResultButTheChangeStays) {
  Listener listener;
  listener.answer = false;
  auto storage = MakeStorage<Vector2i>(1, true, listener);
  EXPECT_FALSE(storage->Set(Vector2i(4, 5), 0));
  Vector2i out;
  storage->Get(out, 0);
  EXPECT_EQ(Vector2i(4, 5), out);

  EXPECT_FALSE(storage->SetLength(4));
  EXPECT_EQ(4, storage->GetLength());
  EXPECT_EQ(std::vector<int>{4}, listener.lengths);

  storage->RemoveListenerChangeValue(listener.value);
  // Index 3 is valid only because the length grew to 4 despite the false answer. With the listener
  // removed nothing is left to refuse, so the result is true; one removal is enough although it
  // was added twice.
  EXPECT_TRUE(storage->Set(Vector2i(1, 1), 3));
  EXPECT_EQ(1, listener.valueCalls);
}

TEST(ParameterStorage, ApplyChoosesScalarCallsOnlyForSingleScalars) {
  struct Case {
    TypeSpecifier type;
    int length;
    const char* call;
  };
  // Each call reads as name@location, type with its count parameter, count, then values. Only a
  // float, int or bool of length 1 takes the scalar form; a float of length 0 uses the array form
  // with count 0. Vectors and matrices use the array form even for one element, and a bool goes
  // out as an int.
  const Case cases[] = {
      {kType_Float, 1, "u@4 float 1 0"},
      {kType_Float, 0, "u@4 float[int] 0 0"},
      {kType_Float, 3, "u@4 float[int] 3 0"},
      {kType_Int, 1, "u@4 int 1 0"},
      {kType_Int, 2, "u@4 int[size_t] 2 0,0"},
      {kType_Bool, 1, "u@4 int 1 0"},
      {kType_Vec3, 1, "u@4 vec3[int] 1 (0,0,0)"},
      {kType_Vec2, 2, "u@4 vec2[int] 2 (0,0)"},
      {kType_Vec4, 1, "u@4 vec4[int] 1 (0,0,0,0)"},
      {kType_IVec2, 1, "u@4 ivec2[int] 1 (0,0)"},
      {kType_IVec3, 1, "u@4 ivec3[int] 1 (0,0,0)"},
      {kType_IVec4, 1, "u@4 ivec4[int] 1 (0,0,0,0)"},
      {kType_Mat3, 1, "u@4 mat3[size_t] 1 0"},
      {kType_Mat4, 2, "u@4 mat4[size_t] 2 0"},
      {kType_Primitive, 1, "u@4 primitive[size_t] 1 0"},
      {kType_Sampler2D, 1, "u@4 texture[size_t] 1 0"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<IStorage> storage(CreateParameterStorage(nullptr, c.type, c.length, false));
    ASSERT_NE(nullptr, storage) << c.type;
    RecordingPrimitive primitive;
    // The null program shows that these storages apply by the given location alone.
    EXPECT_TRUE(storage->Apply(&primitive, nullptr, "u", 4));
    EXPECT_EQ(Lines{c.call}, primitive.calls) << c.type << " x " << c.length;
  }
  // Types without a storage give null, so callers of the factory have to check for it.
  EXPECT_EQ(nullptr, CreateParameterStorage(nullptr, kType_Mat2, 1, false));
  EXPECT_EQ(nullptr, CreateParameterStorage(nullptr, kType_SamplerCube, 1, false));
}

TEST(ParameterStorage, ApplyPassesBooleansAsOnesAndZerosAndTheAnswerThrough) {
  Listener listener;
  auto storage = MakeStorage<bool>(3, false, listener);
  const bool values[] = {true, false, true};
  storage->Set(values, 3);
  RecordingPrimitive primitive;
  EXPECT_TRUE(storage->Apply(&primitive, nullptr, "flags", 2));
  storage->SetLength(1);  // refused: not resizable
  auto single = MakeStorage<bool>(1, false, listener);
  single->Set(true, 0);
  // The refusal comes back as Apply's result, though the call itself is still recorded.
  primitive.answer = false;
  EXPECT_FALSE(single->Apply(&primitive, nullptr, "flag", 0));
  EXPECT_EQ((Lines{"flags@2 int[size_t] 3 1,0,1", "flag@0 int 1 1"}), primitive.calls);
}

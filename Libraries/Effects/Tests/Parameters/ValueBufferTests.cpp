/*
 * Checks typed arrays kept in a buffer object, mostly by reading the raw bytes back and comparing
 * them with the layout the element type must have. Values come from the factory or a constructor,
 * are changed through single writes, array writes and resizes, and are then read with the
 * fixture's byte reader. A refused call has to show up as a false result, one console line and an
 * unchanged buffer. The last test wraps such a buffer in a parameter storage, which adds listeners
 * and binds the buffer to a primitive as a named block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <Orvex/IQVBuffer.h>
#include <Orvex/Effects/ParameterStorageBuffer.h>
#include <Orvex/Effects/ValueBuffer.h>

#include "EffectsFixture.h"
#include "Support/RecordingPrimitive.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

class ValueBufferTest : public EffectsFixture {
 protected:
  // The factory returns the untyped interface and the cast back is unchecked, so the type code
  // passed in must be the one that selects ValueBuffer<T>. The caller owns the result.
  template <class T>
  std::unique_ptr<ValueBuffer<T>> Make(int length, bool resizable) {
    IValueBuffer* value = CreateValueBuffer(&manager, ValueTraits<T>::kTypeSpecifier, length, resizable);
    return std::unique_ptr<ValueBuffer<T>>(static_cast<ValueBuffer<T>*>(value));
  }
  // Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
  // Bytes that do not fill a whole Word at the end are dropped by the division.
  template <class Word>
  std::vector<Word> Words(IQVBuffer* buffer) {
    const std::vector<unsigned char> bytes = Bytes(buffer);
    std::vector<Word> words(bytes.size() / sizeof(Word));
    std::memcpy(words.data(), bytes.data(), words.size() * sizeof(Word));
    return words;
  }
};

// The owner an array storage asks for the block name.
struct NamedOwner {
  std::string GetNameMangled() const { return "m_weights_k1"; }
};

}  // namespace

TEST_F(ValueBufferTest, BufferHoldsAtLeastOneElementOfTheTypesStride) {
  struct Case {
    // The stride is in bytes: a bool takes 4 like an int, and a Matrix33f takes nine packed
    // floats, 36.
    TypeSpecifier type;
    const char* name;
    size_t stride;
  };
  const Case cases[] = {
      {kType_Bool, "bool", 4},         {kType_Int, "int", 4},           {kType_IVec2, "Vector2i", 8},
      {kType_IVec3, "Vector3i", 12},   {kType_IVec4, "Vector4i", 16},   {kType_Float, "float", 4},
      {kType_Vec2, "Vector2f", 8},     {kType_Vec3, "Vector3f", 12},    {kType_Vec4, "Vector4f", 16},
      {kType_Mat3, "Matrix33f", 36},   {kType_Mat4, "Matrix44f", 64},   {kType_Primitive, "QVprimitive", 4},
      {kType_Sampler2D, "QVtexture", 8},
  };
  for (const Case& c : cases) {
    for (int length : {0, 1, 3}) {
      std::unique_ptr<IValueBuffer> value(CreateValueBuffer(&manager, c.type, length, false));
      // Must be an ASSERT, because the lines below dereference the value.
      ASSERT_NE(nullptr, value) << c.name;
      EXPECT_STREQ(c.name, value->GetTypeName());
      EXPECT_EQ(c.type, value->GetTypeSpecifier());
      EXPECT_EQ(length, value->GetLength());
      ASSERT_NE(nullptr, value->GetBuffer());
      // Length 0 still gets room for one element: a Vector3f buffer is 12 bytes at lengths 0 and
      // 1, and 36 at length 3. GetLength goes on reporting 0.
      EXPECT_EQ(c.stride * std::max(length, 1), value->GetBuffer()->GetSize()) << c.name;
    }
  }
  // Type codes without a buffer form give null instead of a value of some other type.
  for (TypeSpecifier type : {kType_Void, kType_BVec3, kType_Mat2, kType_Sampler3D, kType_UserDefined})
    EXPECT_EQ(nullptr, CreateValueBuffer(&manager, type, 1, false)) << type;
}

TEST_F(ValueBufferTest, BooleansAndMatricesUseTheBlockLayout) {
  auto flags = Make<bool>(3, false);
  ASSERT_TRUE(flags->Set(true, 1));
  // Each bool is widened to a 32-bit integer, so setting index 1 changes the second word and not
  // the second byte.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 0}), Words<int32_t>(flags->GetBuffer()));
  EXPECT_TRUE(flags->Get(1));
  EXPECT_FALSE(flags->Get(2));

  auto matrices = Make<Matrix33f>(2, false);
  // A new matrix element is the identity, and the second one starts right after the ninth float,
  // with no padding between rows or elements.
  EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
            Words<float>(matrices->GetBuffer()));
  const Matrix33f m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  ASSERT_TRUE(matrices->Set(m, 1));
  const std::vector<float> words = Words<float>(matrices->GetBuffer());
  // Skips the nine floats of element 0. The buffer holds the constructor's arguments with the
  // stride of three first: 1, 4, 7, then 2, 5, 8, then 3, 6, 9.
  EXPECT_EQ((std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9}), std::vector<float>(words.begin() + 9, words.end()));
  // Get has to undo the order used in the buffer, so that a matrix comes back with the same m
  // bytes that were passed to Set.
  const Matrix33f back = matrices->Get(1);
  EXPECT_EQ(0, std::memcmp(m.m, back.m, sizeof(m.m)));

  auto vectors = Make<Vector3f>(2, false);
  const Vector3f two[] = {{1, 2, 3}, {4, 5, 6}};
  ASSERT_TRUE(vectors->SetArray(two, 2));
  // Three-component vectors lie 12 bytes apart and are not padded to 16.
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6}), Words<float>(vectors->GetBuffer()));
  std::string text;
  ASSERT_TRUE(vectors->GetValueAsString(text, 1));
  EXPECT_EQ("(4,5,6)", text);
}

TEST_F(ValueBufferTest, RefusalsLeaveTheBufferUnchanged) {
  auto values = Make<float>(2, false);
  const std::vector<unsigned char> before = Bytes(values->GetBuffer());
  const float three[] = {1, 2, 3};
  EXPECT_FALSE(values->Set(1.0f, 2));
  EXPECT_FALSE(values->Set(1.0f, -1));
  EXPECT_FALSE(values->SetArray(three, 3));
  // Two values starting at index 1 would need index 2, one past the end. The count alone would
  // fit, so this checks that the offset is added to it.
  EXPECT_FALSE(values->SetArray(three, 2, 1));
  EXPECT_FALSE(values->SetLength(4));
  std::string text;
  EXPECT_FALSE(values->GetValueAsString(text, 2));
  EXPECT_EQ(before, Bytes(values->GetBuffer()));
  EXPECT_EQ(2, values->GetLength());
  // One line per refusal, in the order of the calls above.
  EXPECT_EQ((Lines{"ValueBuffer<float>::Set Index (2) Out of Bounds\n",
                   "ValueBuffer<float>::Set Index (-1) Out of Bounds\n", "ValueBuffer<T>::SetArray Length Overflow\n",
                   "ValueBuffer<T>::SetArray Length Overflow\n", "ValueBuffer<float>::SetLength Not Resizable\n",
                   "ValueBuffer<T>::GetValueAsString Index Out of Bounds\n"}),
            lines.Lines());
}

TEST_F(ValueBufferTest, ResizeKeepsTheLeadingElements) {
  auto values = Make<int>(0, true);
  EXPECT_EQ(4u, values->GetBuffer()->GetSize());
  ASSERT_TRUE(values->SetLength(3));
  const int three[] = {7, 8, 9};
  ASSERT_TRUE(values->SetArray(three, 3));
  ASSERT_TRUE(values->SetLength(5));
  // Copies one value, the leading 7, to index 4. Index 3 is skipped, so it must still show the
  // default 0 from the growth.
  ASSERT_TRUE(values->SetArray(three, 1, 4));
  EXPECT_EQ((std::vector<int32_t>{7, 8, 9, 0, 7}), Words<int32_t>(values->GetBuffer()));
  ASSERT_TRUE(values->SetLength(2));
  EXPECT_EQ((std::vector<int32_t>{7, 8}), Words<int32_t>(values->GetBuffer()));
}

TEST_F(ValueBufferTest, GrownElementsHoldTheDefault) {
  auto matrices = Make<Matrix44f>(1, true);
  Matrix44f scaled;
  // Makes element 0 differ from the identity, so that a growth which reset it would be noticed.
  scaled.m[0] = 2.0f;
  ASSERT_TRUE(matrices->Set(scaled, 0));
  ASSERT_TRUE(matrices->SetLength(3));
  EXPECT_EQ(0, std::memcmp(scaled.m, matrices->Get(0).m, sizeof(scaled.m)));
  const Matrix44f identity;
  for (int i = 1; i < 3; ++i) EXPECT_EQ(0, std::memcmp(identity.m, matrices->Get(i).m, sizeof(identity.m))) << i;

  // Shrinking and growing again does not bring back the dropped values,
  // down to none kept.
  const int three[] = {7, 8, 9};
  // With 0 kept, the old 7 must not reappear at index 0, even though a buffer of length zero has
  // room for one element. With 1 kept the result is 7, 0, 0.
  for (int kept : {2, 1, 0}) {
    auto values = Make<int>(3, true);
    ASSERT_TRUE(values->SetArray(three, 3));
    ASSERT_TRUE(values->SetLength(kept));
    ASSERT_TRUE(values->SetLength(3));
    std::vector<int32_t> expected(3, 0);
    std::copy(three, three + kept, expected.begin());
    EXPECT_EQ(expected, Words<int32_t>(values->GetBuffer())) << kept;
  }
}

// A default is written only where its bytes are not zero: the buffer's new
// bytes are zero already. A default that compares equal to zero but has
// other bytes (-0) must still be written, at creation and on growth, and a
// table shrunk and grown again holds the default past what it kept.
TEST_F(ValueBufferTest, EveryNewElementHoldsTheDefaultsBytes) {
  struct Case {
    float fill;
    float value;
  };
  // The last two rows store zeros over a default that is not zero: a stored 0 must survive growth
  // and not be taken for an element still to be filled.
  const Case cases[] = {{0.0f, 5.0f}, {-0.0f, 5.0f}, {2.5f, 0.0f}, {-1.0f, -0.0f}};
  for (const Case& c : cases) {
    ValueBuffer<float> values(manager.GetQuarvelContext(), 2, true, c.fill);
    // Builds the wanted bytes: the first kept elements hold the written value, the rest the
    // default. Comparing floats would not do, since 0 and -0 compare equal.
    auto expected = [&](int length, int kept) {
      std::vector<float> words(static_cast<size_t>(length), c.fill);
      std::fill(words.begin(), words.begin() + kept, c.value);
      std::vector<unsigned char> bytes(words.size() * sizeof(float));
      std::memcpy(bytes.data(), words.data(), bytes.size());
      return bytes;
    };
    EXPECT_EQ(expected(2, 0), Bytes(values.GetBuffer())) << c.fill;
    ASSERT_TRUE(values.Set(c.value, 0));
    ASSERT_TRUE(values.SetLength(4096));
    EXPECT_EQ(expected(4096, 1), Bytes(values.GetBuffer())) << c.fill;
    ASSERT_TRUE(values.SetArray(std::vector<float>(3, c.value).data(), 3));
    // Drops the third written element, so growing to 5 must give two written values followed by
    // three defaults.
    ASSERT_TRUE(values.SetLength(2));
    ASSERT_TRUE(values.SetLength(5));
    EXPECT_EQ(expected(5, 2), Bytes(values.GetBuffer())) << c.fill;
  }
}

TEST_F(ValueBufferTest, BufferStorageNotifiesAndBindsTheBlock) {
  using Storage = ParameterStorageApplyBuffer<ParameterStorageBuffer<NamedOwner, float>>;
  NamedOwner owner;
  Storage storage;
  ASSERT_TRUE(storage.Init(&manager, &owner, 2, true));
  int valueCalls = 0;
  std::vector<int> lengths;
  struct Counter {
    int* calls;
    std::vector<int>* lengths;
    // Answers true to the first two notifications and false to the third, which lets the test see
    // what a listener's refusal does to the write.
    bool OnValue() { return ++*calls < 3; }
    bool OnLength(int n) {
      lengths->push_back(n);
      return true;
    }
  } counter{&valueCalls, &lengths};
  IStorage::ListenerValue onValue(&counter, &Counter::OnValue);
  IStorage::ListenerLength onLength(&counter, &Counter::OnLength);
  storage.AddListenerChangeValue(onValue);
  storage.AddListenerChangeLength(onLength);

  EXPECT_TRUE(storage.Set(1.5f, 1));
  EXPECT_FALSE(storage.Set(1.5f, 2));
  EXPECT_TRUE(storage.Set(1, 0) == false);  // an int is not this storage's type
  const float two[] = {3, 4};
  // With a pointer the second argument is a count, not an index as in the scalar calls above.
  EXPECT_TRUE(storage.Set(two, 1));
  EXPECT_FALSE(storage.Set(two, 2));  // third notification answers false; the write stays
  float out = 0;
  storage.Get(out, 1);
  EXPECT_EQ(4.0f, out);
  // Counts the write at index 1 and the two array writes. The out-of-range index and the int
  // reached no listener.
  EXPECT_EQ(3, valueCalls);

  EXPECT_TRUE(storage.SetLength(5));
  EXPECT_EQ(std::vector<int>{5}, lengths);
  storage.Get(out, 0);
  EXPECT_EQ(3.0f, out);

  RecordingPrimitive primitive;
  // The name passed here is not used; the block name comes from the owner, as the recorded call
  // shows.
  EXPECT_TRUE(storage.Apply(&primitive, nullptr, "ignored", 3));
  primitive.answer = false;
  lines.Clear();
  EXPECT_FALSE(storage.Apply(&primitive, nullptr, "ignored", 3));
  ASSERT_EQ(2u, primitive.calls.size());
  // Compares the start of the text alone, since the address after 0x differs from run to run.
  EXPECT_EQ(0u, primitive.calls[0].find("m_weights_k1@3 block 1 0x"));
  EXPECT_EQ(Lines{"ParameterStorageApplyBuffer::Apply: Set Uniform Block failed (m_weights_k1)\n"}, lines.Lines());

  Storage fixed;
  ASSERT_TRUE(fixed.Init(&manager, &owner, 1, false));
  EXPECT_FALSE(fixed.SetLength(2));
  AssertRecorder asserts;
  TestMgrEffects noContext;
  Storage unmade;
  EXPECT_FALSE(unmade.Init(&noContext, &owner, 1, false));
  EXPECT_EQ(nullptr, CreateValueBuffer(&manager, kType_Float, -1, true));
  // The failed Init gives the first expression, the negative length the second.
  EXPECT_EQ((Lines{"pContext != NULL", "nValues >=0"}), asserts.expressions);
}

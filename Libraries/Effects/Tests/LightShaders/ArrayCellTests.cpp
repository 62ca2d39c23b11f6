// One element of an array value input shown as a single value: the
// unindexed accessors reach the cell's element, whole-array operations are
// refused, and moving to another element copies the value for each
// supported element type.

#include <Orvex/Effects/Parameter_WrapperArrayCell.h>

#include <functional>
#include <string>

#include "LightShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

class ArrayCellTest : public LightShaderFixture {
 protected:
  // The Cells shader is created on first use and then kept, so later calls in a test return inputs
  // of the same shader. Null means that the shader or the input is missing, which the tests assert
  // against before going on.
  IParameter* Input(const std::string& name) {
    if (_cells == nullptr) _cells = Create("Cells");
    return _cells != nullptr ? _cells->GetParameter(name) : nullptr;
  }
  // Text gives one form in which elements of different types can be compared, so the move test
  // needs no code per type.
  static std::string Text(IParameter* parameter, int index) {
    std::string text;
    EXPECT_TRUE(parameter->GetAsString(text, index));
    return text;
  }

 private:
  Shader* _cells = nullptr;
};

TEST_F(ArrayCellTest, UnindexedAccessReachesTheCellsElementOnly) {
  IParameter* array = Input("f");
  ASSERT_NE(array, nullptr);
  Parameter_WrapperArrayCell cell(nullptr, array);
  // A new cell has sub-index -1, so it has to be pointed at an element before values go through
  // it. False leaves the array's values alone.
  ASSERT_TRUE(cell.SetSubIndex(2, false));
  EXPECT_TRUE(cell.Set(1.5f));
  float value = 0;
  EXPECT_TRUE(array->Get(value, 2));
  EXPECT_EQ(value, 1.5f);
  // Element 0 still holds its default, so the write went to element 2 and not to the start of the
  // array.
  EXPECT_TRUE(array->Get(value, 0));
  EXPECT_EQ(value, 0.0f);
  value = 0;
  EXPECT_TRUE(cell.Get(value));
  EXPECT_EQ(value, 1.5f);
  // An explicit index is refused even when it is 0 or the cell's own 2, because the cell stands
  // for a single value.
  EXPECT_FALSE(cell.Set(1.5f, 0));
  EXPECT_FALSE(cell.Get(value, 2));
  EXPECT_FALSE(cell.Set(7));  // another element type
  std::string text;
  EXPECT_TRUE(cell.GetAsString(text));
  EXPECT_EQ(text, Text(array, 2));
  EXPECT_FALSE(cell.GetAsString(text, 2));
}

TEST_F(ArrayCellTest, LooksLikeASingleValueOfTheElementType) {
  IParameter* array = Input("v3");
  ASSERT_NE(array, nullptr);
  // No sub-index is set here: the description of the cell does not depend on which element it
  // shows.
  Parameter_WrapperArrayCell cell(nullptr, array);
  EXPECT_FALSE(cell.IsArray());
  EXPECT_EQ(cell.GetLength(), 1);
  EXPECT_FALSE(cell.SetLength(3));
  // The refused SetLength must not have reached the array either.
  EXPECT_EQ(array->GetLength(), 4);
  EXPECT_FALSE(cell.IsResizable());
  EXPECT_EQ(cell.GetType(), "vec3");
  EXPECT_EQ(cell.GetName(), "v3");
  EXPECT_EQ(cell.GetClass(), IParameter::kClass_Value);
  EXPECT_EQ(cell.GetTypeSpecifier(), kType_Vec3);
  EXPECT_EQ(cell.CreateReference(nullptr), nullptr);
  EXPECT_FALSE(cell.CollectShader(nullptr));
  EXPECT_FALSE(cell.CollectConstructor(nullptr));
  IParameter::Listener listener;
  EXPECT_FALSE(cell.AddListenerChangeValue(listener));
  EXPECT_FALSE(cell.AddListenerChangeStructure(listener));
  EXPECT_EQ(cell.GetOriginalParameter(), array);
}

TEST_F(ArrayCellTest, SetSubIndexWithoutMoveOnlyRenumbers) {
  IParameter* array = Input("f");
  ASSERT_NE(array, nullptr);
  ASSERT_TRUE(array->Set(4.0f, 2));
  Parameter_WrapperArrayCell cell(nullptr, array);
  EXPECT_EQ(cell.GetSubIndex(), -1);
  ASSERT_TRUE(cell.SetSubIndex(2, false));
  EXPECT_TRUE(cell.SetSubIndex(2, true));  // the same element: nothing to do
  // Without a move the 4.0 stays in element 2, and element 1, now shown by the cell, keeps its
  // default of 0.
  EXPECT_TRUE(cell.SetSubIndex(1, false));
  EXPECT_EQ(cell.GetSubIndex(), 1);
  // Starting at -1 proves that Get wrote the 0 that is expected next.
  float value = -1;
  EXPECT_TRUE(array->Get(value, 1));
  EXPECT_EQ(value, 0.0f);
}

// Pairs an input of the Cells shader with a write that suits its element type. The written value
// has to differ from the default, or the test stops at its comparison of written and untouched
// text.
struct MoveCase {
  const char* input;
  std::function<bool(IParameter*, int)> write;  // a value other than the default
};

const MoveCase kMoveCases[] = {
    {"f", [](IParameter* p, int i) { return p->Set(2.5f, i); }},
    {"i", [](IParameter* p, int i) { return p->Set(7, i); }},
    {"b", [](IParameter* p, int i) { return p->Set(true, i); }},
    {"v2", [](IParameter* p, int i) { return p->Set(Vector2f(1, 2), i); }},
    {"v3", [](IParameter* p, int i) { return p->Set(Vector3f(1, 2, 3), i); }},
    {"v4", [](IParameter* p, int i) { return p->Set(Vector4f(1, 2, 3, 4), i); }},
    {"i2", [](IParameter* p, int i) { return p->Set(Vector2i(5, 6), i); }},
    {"i3", [](IParameter* p, int i) { return p->Set(Vector3i(5, 6, 7), i); }},
    {"i4", [](IParameter* p, int i) { return p->Set(Vector4i(5, 6, 7, 8), i); }},
    {"m3", [](IParameter* p, int i) { Matrix33f m; m.m[1] = 9; return p->Set(m, i); }},
    {"m4", [](IParameter* p, int i) { Matrix44f m; m.m[14] = 9; return p->Set(m, i); }},
};

// Adds the parameter to the existing fixture by a second base, so TEST_P bodies can still use
// Input and Text.
class ArrayCellMoveTest : public ArrayCellTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ArrayCellMoveTest, MoveCopiesTheOldElementAndKeepsIt) {
  IParameter* array = Input(GetParam().input);
  ASSERT_NE(array, nullptr);
  // Taken from element 1 before the write, this is the default text, which element 2 is compared
  // with as well.
  const std::string untouched = Text(array, 1);
  ASSERT_TRUE(GetParam().write(array, 3));
  const std::string written = Text(array, 3);
  ASSERT_NE(written, untouched);

  // The counterpart without a move: going from 3 to 2 must leave element 2 at its default, so that
  // the copy below can be put down to the true flag.
  Parameter_WrapperArrayCell still(nullptr, array);
  ASSERT_TRUE(still.SetSubIndex(3, false));
  ASSERT_TRUE(still.SetSubIndex(2, false));
  EXPECT_EQ(Text(array, 2), untouched);

  Parameter_WrapperArrayCell cell(nullptr, array);
  ASSERT_TRUE(cell.SetSubIndex(3, false));
  // Moves the cell from 3 to 1 and copies the value along. Element 3 keeps its text, so this is a
  // copy and neither a swap nor a reset.
  EXPECT_TRUE(cell.SetSubIndex(1, true));
  EXPECT_EQ(cell.GetSubIndex(), 1);
  EXPECT_EQ(Text(array, 1), written);
  EXPECT_EQ(Text(array, 3), written);
}

// The input name becomes the test's suffix. GoogleTest needs these suffixes to be unique and made
// of letters, digits or underscores, so a new case needs an input name not yet in the table.
INSTANTIATE_TEST_SUITE_P(ElementTypes, ArrayCellMoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.input); });

TEST_F(ArrayCellTest, MoveOfAnotherTypeAssertsAndKeepsTheSubIndex) {
  IParameter* array = Input("t");
  ASSERT_NE(array, nullptr);
  Parameter_WrapperArrayCell cell(nullptr, array);
  ASSERT_TRUE(cell.SetSubIndex(2, false));
  AssertRecorder asserts;
  // The element type of t has no copy, so the move is refused before the cell is renumbered and it
  // still shows element 2.
  EXPECT_FALSE(cell.SetSubIndex(0, true));
  EXPECT_EQ(cell.GetSubIndex(), 2);
  ASSERT_EQ(asserts.expressions.size(), 1u);
  EXPECT_EQ(asserts.expressions[0], "false");
  EXPECT_EQ(asserts.messages[0], "don't know what to do");
}

}  // namespace

/*
 * Checks the typed array that lives in plain memory and the factory that picks its element type
 * from a type code. Values are built with a length, a resizable flag and a default, then written,
 * resized and read back. The console recorder has to exist before the calls it watches; it shows
 * that a refusal prints a line and that a successful call stays silent. The later tests pin the
 * text form of the element types.
 */
#include <gtest/gtest.h>

#include <memory>

#include <Orvex/Effects/Value.h>

#include "Support/ConsoleLines.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

TEST(Value, ResizeKeepsElementsAndPadsWithDefault) {
  ConsoleLines lines;
  // The default 7 differs from int's own 0, so padding with the given default can be told from
  // plain zeroing.
  Value<int> value(3, true, 7);
  ASSERT_EQ(3, value.GetLength());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(7, value.Get(i));
  ASSERT_TRUE(value.Set(1, 0));
  ASSERT_TRUE(value.Set(2, 2));

  ASSERT_TRUE(value.SetLength(5));
  // Indices 0 and 2 were written, index 1 still has its first default, and 3 and 4 come from the
  // growth.
  const int grown[] = {1, 7, 2, 7, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(grown[i], value.Get(i)) << i;

  ASSERT_TRUE(value.SetLength(2));
  EXPECT_EQ(2, value.GetLength());
  EXPECT_EQ(1, value.Get(0));
  EXPECT_EQ(7, value.Get(1));

  // Unlike an out-of-range index, length 0 is a valid request for a resizable value.
  ASSERT_TRUE(value.SetLength(0));
  EXPECT_EQ(0, value.GetLength());
  EXPECT_TRUE(lines.Lines().empty());
}

TEST(Value, RefusalsPrintOneDebugLineAndChangeNothing) {
  ConsoleLines lines;
  Value<float> fixed(4, false, 0.5f);
  const float four[] = {1, 2, 3, 4};
  ASSERT_TRUE(fixed.SetArray(four, 4));

  EXPECT_FALSE(fixed.SetLength(6));
  EXPECT_FALSE(fixed.Set(9.0f, 4));
  EXPECT_FALSE(fixed.Set(9.0f, -1));
  const float five[] = {9, 9, 9, 9, 9};
  // Five values do not fit in four places. The whole call is refused, not cut short: a partial
  // write would leave 9s for the loop below to find.
  EXPECT_FALSE(fixed.SetArray(five, 5));
  // A marker that shows a refused call does not even clear the output string.
  std::string text = "kept";
  EXPECT_FALSE(fixed.GetValueAsString(text, 4));
  EXPECT_EQ("kept", text);

  EXPECT_EQ((Lines{"Value::SetLength Not Resizable\n", "Value::Set Index Out of Bounds\n",
                   "Value::Set Index Out of Bounds\n", "Value::SetArray Array Out of Bounds\n",
                   "Value<T>::GetValueAsString Index Out of Bounds\n"}),
            lines.Lines());
  ASSERT_EQ(4, fixed.GetLength());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(four[i], fixed.Get(i));

  // The refusals leave the value usable, and index 3 is the last valid one.
  EXPECT_TRUE(fixed.Set(8.0f, 3));
  EXPECT_EQ(8.0f, fixed.Get(3));
}

TEST(Value, SetArrayWritesOnlyTheLeadingElements) {
  Value<Vector2i> value(4, false, Vector2i(5, 5));
  const Vector2i two[] = {{1, 2}, {3, 4}};
  ASSERT_TRUE(value.SetArray(two, 2));
  EXPECT_EQ(Vector2i(1, 2), value.Get(0));
  EXPECT_EQ(Vector2i(3, 4), value.Get(1));
  EXPECT_EQ(Vector2i(5, 5), value.Get(2));
  // A count of zero or less succeeds and writes nothing, so the null source is acceptable here.
  // The check of element 0 below confirms that nothing was overwritten.
  EXPECT_TRUE(value.SetArray(nullptr, 0));
  EXPECT_TRUE(value.SetArray(nullptr, -3));
  EXPECT_EQ(Vector2i(1, 2), value.GetData()[0]);
}

TEST(Value, EmptyValueHasNoFirstElement) {
  ConsoleLines lines;
  Value<bool> value(0, true, true);
  std::string text;
  // Without an index the call asks for element 0, which an empty value does not have.
  EXPECT_FALSE(value.GetValueAsString(text));
  EXPECT_TRUE(value.SetArray(nullptr, 0));
  EXPECT_FALSE(value.Set(true, 0));
  // One line for the text request and one for Set; the array write of zero elements prints none.
  EXPECT_EQ(2u, lines.Lines().size());
}

TEST(CreateValue, ChoosesTheElementTypeByCode) {
  struct Case {
    TypeSpecifier type;
    const char* name;  // null: no value for the code
    // Null: the text of the element is not compared, just the type, name and length.
    const char* firstElement;
  };
  const Case cases[] = {
      {kType_Float, "float", "0"},
      {kType_Int, "int", "0"},
      {kType_Bool, "bool", "0"},
      {kType_Vec2, "Vector2f", "(0,0)"},
      {kType_Vec3, "Vector3f", "(0,0,0)"},
      {kType_Vec4, "Vector4f", "(0,0,0,0)"},
      {kType_IVec2, "Vector2i", "(0,0)"},
      {kType_IVec3, "Vector3i", "(0,0,0)"},
      {kType_IVec4, "Vector4i", "(0,0,0,0)"},
      {kType_Mat3, "Matrix33f", "((1,0,0), (0,1,0), (0,0,1))"},
      {kType_Mat4, "Matrix44f", "((1,0,0,0), (0,1,0,0), (0,0,1,0), (0,0,0,1))"},
      {kType_Primitive, "QVprimitive", "0"},
      {kType_Sampler2D, "QVtexture", nullptr},
      {kType_Void, nullptr, nullptr},
      {kType_BVec2, nullptr, nullptr},
      {kType_BVec4, nullptr, nullptr},
      {kType_Mat2, nullptr, nullptr},
      {kType_Sampler3D, nullptr, nullptr},
      {kType_SamplerCube, nullptr, nullptr},
      {kType_UserDefined, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The first argument may be null for all the codes in the table.
    std::unique_ptr<IValue> value(CreateValue(nullptr, c.type, 2, true));
    if (c.name == nullptr) {
      EXPECT_EQ(nullptr, value) << c.type;
      // Leaves before the checks below, which dereference the value.
      continue;
    }
    ASSERT_NE(nullptr, value) << c.type;
    EXPECT_EQ(c.type, value->GetTypeSpecifier());
    EXPECT_STREQ(c.name, value->GetTypeName());
    EXPECT_EQ(2, value->GetLength());
    EXPECT_TRUE(value->IsResizable());
    if (c.firstElement != nullptr) {
      std::string first, second;
      ASSERT_TRUE(value->GetValueAsString(first));
      ASSERT_TRUE(value->GetValueAsString(second, 1));
      EXPECT_EQ(c.firstElement, first) << c.name;
      // Both elements must start from the same default, so their texts agree; for the matrix types
      // that is the identity, not zeros.
      EXPECT_EQ(first, second);
    }
  }
}

TEST(Value, TextFormsReplaceTheOutput) {
  std::string text = "earlier contents";
  Value<bool>(1, false, true).GetValueAsString(text);
  EXPECT_EQ("1", text);
  Value<Vector4i>(1, false, Vector4i(1, 2, 3, -4)).GetValueAsString(text);
  EXPECT_EQ("(1,2,3,-4)", text);
  Value<Vector3f>(1, false, Vector3f(0.5f, 1.0f, 0.0f)).GetValueAsString(text);
  EXPECT_EQ("(0.5,1,0)", text);
  Value<std::string>(1, false, "").GetValueAsString(text);
  EXPECT_EQ("", text);
  // 4000000000 is above the largest signed 32-bit number, 2147483647, so a signed conversion would
  // print a negative number.
  Value<QVprimitive>(1, false, 4000000000u).GetValueAsString(text);
  EXPECT_EQ("4000000000", text);

  Value<std::string> names(1, true, "world");
  // A string has no type code of its own. It reports the user-defined code, for which the factory
  // above returns null.
  EXPECT_EQ(kType_UserDefined, names.GetTypeSpecifier());
  EXPECT_STREQ("string", names.GetTypeName());
  names.GetValueAsString(text);
  EXPECT_EQ("world", text);

  int object = 0;
  // The pointer serves as an address to print; no shader object exists behind it.
  IShader* shader = reinterpret_cast<IShader*>(&object);
  Value<IShader*> shaders(1, false, shader);
  EXPECT_STREQ("IShader", shaders.GetTypeName());
  shaders.GetValueAsString(text);
  // How a pointer is printed depends on the standard library, so the expected text comes from the
  // same kind of stream instead of a literal.
  std::ostringstream address;
  address << static_cast<const void*>(&object);
  EXPECT_EQ(address.str(), text);
}

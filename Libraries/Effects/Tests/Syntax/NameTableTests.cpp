/*
 * Pins the texts, sizes and channel counts that the name tables give for raw enumerator numbers,
 * and checks FormatString under a comma-decimal locale and with long text. The table tests cast
 * plain integers to the enum, so renumbering an enumerator fails them even if its name stays the
 * same.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <Orvex/Effects/NameTables.h>

#include "Support/CommaLocale.h"

namespace Orvex {
namespace Effects {
namespace {

// One expected answer of the three type functions; value is the enumerator's number.
struct TypeRow {
  int value;
  const char* name;
  int size;
  int channels;
};

TEST(NameTableTest, TypeSpecifiers) {
  // The last two rows lie outside the named types: 21 and -1 both give "UNKNOWN" with zeros. A
  // size of 0 does not imply 0 channels, as the bvec types and mat2 show.
  const TypeRow rows[] = {
      {0, "void", 0, 0},         {1, "float", 4, 1},       {2, "int", 4, 1},          {3, "bool", 4, 1},
      {4, "vec2", 8, 2},         {5, "vec3", 12, 3},       {6, "vec4", 16, 4},        {7, "bvec2", 0, 2},
      {8, "bvec3", 0, 3},        {9, "bvec4", 0, 4},       {10, "ivec2", 8, 2},       {11, "ivec3", 12, 3},
      {12, "ivec4", 16, 4},      {13, "mat2", 0, 2},       {14, "mat3", 36, 3},       {15, "mat4", 64, 4},
      {16, "sampler2D", 8, 1},   {17, "sampler3D", 8, 1},  {18, "samplerCube", 8, 1}, {19, "primitive", 4, 1},
      {20, "USERDEFINED", 0, 0}, {21, "UNKNOWN", 0, 0},    {-1, "UNKNOWN", 0, 0},
  };
  for (const TypeRow& row : rows) {
    const auto type = static_cast<TypeSpecifier>(row.value);
    EXPECT_STREQ(TypeSpecifierToString(type), row.name) << row.value;
    EXPECT_EQ(TypeSpecifierToSizeInBytes(type), row.size) << row.value;
    EXPECT_EQ(TypeSpecifierToCountChannels(type), row.channels) << row.value;
  }
}

TEST(NameTableTest, Operators) {
  // The index in this list is the enumerator's number, so a new operator needs its text at the
  // matching place.
  const char* const texts[] = {"==", "!=", "*", "/", "%", "+", "-", "<<", ">>", "&", "^", "|", "++",
                               "--", "!", "~", "&&", "^^", "||", "<", ">", "<=", ">=", ",", "Unknown"};
  // The bound must follow the list: 25 texts, indices 0 to 24. A larger bound would read past the
  // array.
  for (int value = 0; value <= 24; ++value)
    EXPECT_STREQ(OperatorToString(static_cast<Operator>(value)), texts[value]) << value;
  EXPECT_STREQ(OperatorToString(static_cast<Operator>(-1)), "Unknown");
}

TEST(NameTableTest, StorageQualifiers) {
  // Value 0 gives an empty text, and 3 is "Unknown" although named qualifiers follow it.
  const char* const texts[] = {"", "attribute", "varying", "Unknown", "transformed varying",
                               "transformed invariant varying", "uniform", "mutable uniform",
                               "rayattribute", "input", "Unknown", "Unknown"};
  for (int value = 0; value <= 11; ++value)
    EXPECT_STREQ(StorageQualifierToString(static_cast<StorageQualifier>(value)), texts[value]) << value;
}

TEST(NameTableTest, NodeKinds) {
  const char* const names[] = {
      "Expression", "Assignment", "Bool Constant", "Int Constant", "Float Constant", "Unary Operator",
      "Post Operator", "Binary Operator", "Conditional", "Variable", "Field Selection",
      "Function Selection", "Subscript", "Function Call", "Condition", "Statement", "Empty Statement",
      "Declaration Statement", "Expression Statement", "Compound Statement", "Selection Statement",
      "Iteration Statement", "While Statement", "Do While Statement", "For Statement", "Jump Statement",
      "Type", "User Type", "Struct Field", "Struct Variable Field", "Struct Array Field",
      "Struct Field Declaration", "Declaration", "Variable Declaration", "Declaration List",
      "Function Parameter", "Function Definition", "Function Prototype", "Struct Definition",
      "Class Definition", "Interface Definition", "Module", "Unknown"};
  for (int value = 0; value <= 42; ++value)
    EXPECT_STREQ(ClassToString(static_cast<Class>(value)), names[value]) << value;
  // A negative number must be caught before it is used as an index.
  EXPECT_STREQ(ClassToString(static_cast<Class>(-1)), "Unknown");
}

TEST(FormatStringTest, IgnoresACommaDecimalLocale) {
  CommaDecimalLocale locale;
  // Fatal on purpose: without a comma locale the checks below would prove nothing.
  ASSERT_TRUE(locale.Active()) << "a comma-decimal locale could not be made";
  // The process locale really formats with a comma...
  char local[32];
  std::snprintf(local, sizeof(local), "%g", 0.5);
  EXPECT_STREQ(local, "0,5");
  // ...while FormatString keeps the point.
  EXPECT_EQ(FormatString("%g", 0.5), "0.5");
  // The # flag keeps trailing zeros, so 16 significant digits show as a 1 and fifteen zeros.
  EXPECT_EQ(FormatString("%#.16g", 0.1), "0.1000000000000000");
  EXPECT_EQ(FormatString("_k%x", 0x2au), "_k2a");
}

TEST(FormatStringTest, LongTextIsNotCut) {
  // The "!" after 5000 characters shows that the end of the text survives as well.
  const std::string long_text(5000, 'x');
  EXPECT_EQ(FormatString("%s!", long_text.c_str()), long_text + "!");
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex

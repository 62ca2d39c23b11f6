// Class-wide SetParameter: it reaches the static inputs only.

#include <string>
#include <vector>

#include "PrototypeFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// The last input, f, is the one that is not static. It gives the refusal test a name that the
// class does declare but that a class-wide set must not reach. s_floats has a fixed length of 3,
// so an indexed write to it needs no sizing first.
const char* const kStatics =
    "class Globals {\n"
    "  static input float s_float;\n"
    "  static input int s_int;\n"
    "  static input bool s_bool;\n"
    "  static input vec2 s_vec2;\n"
    "  static input vec3 s_vec3;\n"
    "  static input vec4 s_vec4;\n"
    "  static input mat3 s_mat3;\n"
    "  static input mat4 s_mat4;\n"
    "  static input sampler2D s_texture;\n"
    "  static input primitive s_primitive;\n"
    "  static input float s_floats[3];\n"
    "  input float f;\n"
    "}\n";

using Lines = std::vector<std::string>;

class StaticValues : public PrototypeFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first because Add and Prototype work on what it prepares. A
    // failed assertion here keeps the test body from running, so the tests use prototype without
    // checking it.
    PrototypeFixture::SetUp();
    Add("statics", kStatics);
    prototype = Prototype("Globals");
    ASSERT_NE(prototype, nullptr);
  }
  // T appears only in the return type, so callers must spell it, and it decides which type Get is
  // asked for. The name must exist, because the looked-up parameter is used at once. A refused Get
  // is reported under the name and leaves the zero value.
  template <class T>
  T Read(const std::string& name) {
    T value{};
    EXPECT_TRUE(prototype->GetParameter(name)->Get(value)) << name;
    return value;
  }
  PrototypeShader* prototype = nullptr;
};

}  // namespace

TEST_F(StaticValues, EachValueTypeReachesItsStaticInput) {
  Matrix33f m3;
  // A single marked element off the diagonal shows that the order is kept: a transposed copy would
  // move index 5 of the 3x3 matrix to 7, and index 12 of the 4x4 matrix to 3.
  m3.m[5] = 7.0f;
  Matrix44f m4;
  m4.m[12] = 9.0f;
  // The handle is a made-up address. The test only compares it and does not read through it.
  auto* texture = reinterpret_cast<QVtexture>(uintptr_t{0x40});

  EXPECT_TRUE(prototype->SetParameter("s_float", 0.25f));
  EXPECT_TRUE(prototype->SetParameter("s_int", 5));
  EXPECT_TRUE(prototype->SetParameter("s_bool", true));
  EXPECT_TRUE(prototype->SetParameter("s_vec2", Vector2f(1, 2)));
  EXPECT_TRUE(prototype->SetParameter("s_vec3", Vector3f(1, 2, 3)));
  EXPECT_TRUE(prototype->SetParameter("s_vec4", Vector4f(1, 2, 3, 4)));
  EXPECT_TRUE(prototype->SetParameter("s_mat3", m3));
  EXPECT_TRUE(prototype->SetParameter("s_mat4", m4));
  EXPECT_TRUE(prototype->SetParameter("s_texture", texture));
  EXPECT_TRUE(prototype->SetParameter("s_primitive", QVprimitive{12}));
  const float floats[] = {1, 2, 3};
  EXPECT_TRUE(prototype->SetParameter("s_floats", floats, 3));
  // The indexed write must come after the whole array: 1, 2, 3 becomes 1, 8, 3, and reading index
  // 1 below then gives 8. In the other order it would give 2.
  EXPECT_TRUE(prototype->SetParameter("s_floats", 8.0f, 1));

  EXPECT_EQ(Read<float>("s_float"), 0.25f);
  EXPECT_EQ(Read<int>("s_int"), 5);
  EXPECT_TRUE(Read<bool>("s_bool"));
  EXPECT_EQ(Read<Vector2f>("s_vec2").y, 2.0f);
  EXPECT_EQ(Read<Vector3f>("s_vec3").z, 3.0f);
  EXPECT_EQ(Read<Vector4f>("s_vec4").w, 4.0f);
  EXPECT_EQ(Read<Matrix33f>("s_mat3").m[5], 7.0f);
  EXPECT_EQ(Read<Matrix44f>("s_mat4").m[12], 9.0f);
  EXPECT_EQ(Read<QVtexture>("s_texture"), texture);
  EXPECT_EQ(Read<QVprimitive>("s_primitive"), QVprimitive{12});
  float second = 0;
  EXPECT_TRUE(prototype->GetParameter("s_floats")->Get(second, 1));
  EXPECT_EQ(second, 8.0f);
}

TEST_F(StaticValues, WrongTypesUnknownAndInstanceNamesAreRefused) {
  console.Clear();
  EXPECT_FALSE(prototype->SetParameter("s_float", 3));  // an int into a float
  EXPECT_FALSE(prototype->SetParameter("s_int", Vector3f(1, 2, 3)));
  // The refused int must leave the value as it was. The declaration has no initializer, so that
  // value is 0.
  EXPECT_EQ(Read<float>("s_float"), 0.0f);

  const struct { const char* name; } names[] = {{"absent"}, {"f"}};
  for (const auto& n : names) {
    // Cleared for each name, so that the lines compared below come from this name's five calls
    // alone.
    console.Clear();
    EXPECT_FALSE(prototype->SetParameter(n.name, 1.0f)) << n.name;
    EXPECT_FALSE(prototype->SetParameter(n.name, 1.0f, 0)) << n.name;
    const float values[] = {1.0f};
    EXPECT_FALSE(prototype->SetParameter(n.name, values, 1)) << n.name;
    EXPECT_FALSE(prototype->SetParameter(n.name, static_cast<IShader*>(nullptr))) << n.name;
    EXPECT_FALSE(prototype->SetParameter(n.name, static_cast<IShader*>(nullptr), 0)) << n.name;
    // The five refusals together must leave exactly these two debug lines, in this order. An
    // undeclared name and an instance input get the same answer.
    EXPECT_EQ(console.Lines(IConsole::kDebug),
              (Lines{"PrototypeShader::_SetParameter Parameter Not Found (" + std::string(n.name) + ")\n",
                     "PrototypeShader::_SetParameter Index Parameter Not Found\n"}))
        << n.name;
  }
}

// The typed SetParameter family of shader instances: every overload with a
// parameter of its type, of another type and a missing name, and the checks
// of the shader-valued overloads.

#include <Orvex/Effects/MgrEffectsImpl.h>

#include <functional>
#include <string>
#include <vector>

#include "../Support/FakeShader.h"
#include "../Support/RecordingPrimitive.h"
#include "ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// Drives the SetParameter overloads of a shader made from the class Typed, which has an input for
// the types the overloads accept. Plain values run through one parameterized test: a table row
// holds a callable with its value already bound, and the test calls it with a matching input, an
// input of another type and an unknown name. Null primitives and shader values have tests of their
// own, since their rules differ. Failures are checked by return value and by message text, in the
// Result, on the console or in both, so the fixture clears the console once the shader exists.
const char* const kTyped =
    "interface IShape { float Area(); }\n"
    "class Square : IShape { float Area() { return 1.0; } }\n"
    "class Typed {\n"
    "  input float f; input int i; input bool b; input vec2 v2; input vec3 v3; input vec4 v4;\n"
    "  input mat3 m3; input mat4 m4; input sampler2D t; input primitive p;\n"
    "  input float fa[2]; input int ia[2]; input bool ba[2];\n"
    "  input vec2 v2a[2]; input vec3 v3a[2]; input vec4 v4a[2];\n"
    "  input ivec2 i2a[2]; input ivec3 i3a[2]; input ivec4 i4a[2];\n"
    "  input mat3 m3a[2]; input mat4 m4a[2]; input sampler2D ta[2]; input primitive pa[2];\n"
    "  input IShape shape; input IShape shapes[2];\n"
    "}\n";

using Lines = std::vector<std::string>;
using Setter = std::function<bool(Shader*, Result*, const std::string&)>;

// One row of the table. The flag single picks the expected wording: it is true for a value set
// without an index, and false both for a value with an index and for a whole array, which share
// the "indexed" messages.
struct Overload {
  const char* label;
  bool single;
  const char* right;  // a parameter of the overload's type
  const char* wrong;  // a parameter of another type
  Setter set;
};

RecordingPrimitive gPrimitive;
// A made-up handle that is not null. The tests look at whether the call succeeds, not at a real
// texture.
QVtexture const kTexture = reinterpret_cast<QVtexture>(uintptr_t{0x40});
const QVtexture kTextures[2] = {kTexture, kTexture};
const QVprimitive kPrimitives[2] = {3, 4};
const Matrix44f kM44[2];
const Matrix33f kM33[2];
const Vector4f kV4f[2];
const Vector3f kV3f[2];
const Vector2f kV2f[2];
const float kFloats[2] = {1, 2};
const Vector4i kV4i[2];
const Vector3i kV3i[2];
const Vector2i kV2i[2];
const int kInts[2] = {1, 2};
const bool kBools[2] = {true, false};

// Keeps the pointer, not the elements, so the array has to outlive the table; the ones used here
// are at namespace scope. The count is fixed at 2, the size of the array inputs in Typed.
template <class V>
Setter Array(const V* values) {
  return [values](Shader* s, Result* r, const std::string& n) { return s->SetParameter(r, n, values, 2); };
}
// Holds its own copy of the value and writes it to index 1, the last element of a two-element
// input.
template <class V>
Setter Indexed(V value) {
  return [value](Shader* s, Result* r, const std::string& n) { return s->SetParameter(r, n, value, 1); };
}
// Passes neither count nor index, which selects the third form of the overloads.
template <class V>
Setter Single(V value) {
  return [value](Shader* s, Result* r, const std::string& n) { return s->SetParameter(r, n, value); };
}

// The 13 array, 9 indexed and 10 single rows, with the three shader-valued forms tested further
// down, make up the 35 overloads of the shader interface. The sample values must be defined above
// this table, because rows such as Indexed(kM44[0]) copy them while it is initialized. The casts
// to IQVPrimitive* make the template deduce the interface type that the overload takes. Most rows
// use a float input as the wrong one; the float rows use an int input instead.
const Overload kOverloads[] = {
    {"ArrayTexture", false, "ta", "fa", Array(kTextures)},
    {"ArrayPrimitive", false, "pa", "fa", Array(kPrimitives)},
    {"ArrayMatrix44f", false, "m4a", "fa", Array(kM44)},
    {"ArrayMatrix33f", false, "m3a", "fa", Array(kM33)},
    {"ArrayVector4f", false, "v4a", "fa", Array(kV4f)},
    {"ArrayVector3f", false, "v3a", "fa", Array(kV3f)},
    {"ArrayVector2f", false, "v2a", "fa", Array(kV2f)},
    {"ArrayFloat", false, "fa", "ia", Array(kFloats)},
    {"ArrayVector4i", false, "i4a", "fa", Array(kV4i)},
    {"ArrayVector3i", false, "i3a", "fa", Array(kV3i)},
    {"ArrayVector2i", false, "i2a", "fa", Array(kV2i)},
    {"ArrayInt", false, "ia", "fa", Array(kInts)},
    {"ArrayBool", false, "ba", "fa", Array(kBools)},
    {"IndexedPrimitive", false, "pa", "fa", Indexed(static_cast<IQVPrimitive*>(&gPrimitive))},
    {"IndexedMatrix44f", false, "m4a", "fa", Indexed(kM44[0])},
    {"IndexedMatrix33f", false, "m3a", "fa", Indexed(kM33[0])},
    {"IndexedVector4f", false, "v4a", "fa", Indexed(kV4f[0])},
    {"IndexedVector3f", false, "v3a", "fa", Indexed(kV3f[0])},
    {"IndexedVector2f", false, "v2a", "fa", Indexed(kV2f[0])},
    {"IndexedFloat", false, "fa", "ia", Indexed(1.5f)},
    {"IndexedInt", false, "ia", "fa", Indexed(2)},
    {"IndexedBool", false, "ba", "fa", Indexed(true)},
    {"SingleTexture", true, "t", "f", Single(kTexture)},
    {"SinglePrimitive", true, "p", "f", Single(static_cast<IQVPrimitive*>(&gPrimitive))},
    {"SingleMatrix44f", true, "m4", "f", Single(kM44[0])},
    {"SingleMatrix33f", true, "m3", "f", Single(kM33[0])},
    {"SingleVector4f", true, "v4", "f", Single(kV4f[0])},
    {"SingleVector3f", true, "v3", "f", Single(kV3f[0])},
    {"SingleVector2f", true, "v2", "f", Single(kV2f[0])},
    {"SingleFloat", true, "f", "i", Single(0.5f)},
    {"SingleInt", true, "i", "f", Single(3)},
    {"SingleBool", true, "b", "f", Single(true)},
};

// Builds the full expected line, newline included. ErrorLine("Can't set parameter", "p") gives:
// Parameter error "Can't set parameter" parameter:"p" class:"Typed". The class name is fixed, so
// it suits shaders of Typed alone.
std::string ErrorLine(const char* message, const std::string& name) {
  return "Parameter error \"" + std::string(message) + "\" parameter:\"" + name + "\" class:\"Typed\"\n";
}

class SetParameterFixture : public ShaderFixture {
 protected:
  void SetUp() override {
    ShaderFixture::SetUp();
    Add("typed", kTyped);
    shader = Create("Typed");
    ASSERT_NE(shader, nullptr);
    // Drops what loading and creation printed, so that the tests can compare the whole list of
    // console errors.
    console.Clear();
  }
  Shader* shader = nullptr;
};

class SetParameterOverloads : public SetParameterFixture, public ::testing::WithParamInterface<Overload> {};

}  // namespace

// The same Result goes through all three calls and collects their lines. The successful call must
// leave it empty, which is why it comes first.
TEST_P(SetParameterOverloads, TheRightTypeSetsAndOthersAreReportedToConsoleAndResult) {
  const Overload& o = GetParam();
  Result result;
  EXPECT_TRUE(o.set(shader, &result, o.right));
  EXPECT_TRUE(result.Empty()) << result.ToString();
  EXPECT_EQ(console.Lines(IConsole::kError), Lines{});

  // An array row such as ArrayFloat expects "Can't set indexed parameter" although it passes no
  // index.
  const char* notSet = o.single ? "Can't set parameter" : "Can't set indexed parameter";
  const char* notFound = o.single ? "Can't find parameter" : "Can't find indexed parameter";
  EXPECT_FALSE(o.set(shader, &result, o.wrong));
  EXPECT_FALSE(o.set(shader, &result, "absent"));
  ASSERT_FALSE(result.Empty());
  // The unknown name was tried last, so its line is at the back and the wrong-type line is just
  // before it. The Result is checked at its tail; the console list is compared as a whole.
  EXPECT_EQ(result.GetLines().back(), ErrorLine(notFound, "absent"));
  EXPECT_EQ(result.GetLines()[result.GetNumLines() - 2], ErrorLine(notSet, o.wrong));
  EXPECT_EQ(console.Lines(IConsole::kError), (Lines{ErrorLine(notSet, o.wrong), ErrorLine(notFound, "absent")}));
  // Nothing stays installed after the call.
  EXPECT_EQ(manager.GetImplementation()->GetResult(), nullptr);
}

// The label becomes part of the test name, so it must be unique and hold just letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(All, SetParameterOverloads, ::testing::ValuesIn(kOverloads),
                         [](const auto& info) { return std::string(info.param.label); });

// The casts are needed because a bare nullptr would fit the shader overload as well as the
// primitive one.
TEST_F(SetParameterFixture, ANullPrimitiveIsRefused) {
  Result result;
  EXPECT_FALSE(shader->SetParameter(&result, "p", static_cast<IQVPrimitive*>(nullptr)));
  EXPECT_FALSE(shader->SetParameter(&result, "pa", static_cast<IQVPrimitive*>(nullptr), 0));
  EXPECT_EQ(console.Lines(IConsole::kError),
            (Lines{ErrorLine("Can't set parameter", "p"), ErrorLine("Can't set indexed parameter", "pa")}));
}

// A null shader is a valid value, alone or inside an array, unlike a null primitive. The four
// accepted calls come first and must leave the Result empty.
TEST_F(SetParameterFixture, ShadersAreBoundAndForeignShadersRefused) {
  Shader* square = Create("Square");
  ASSERT_NE(square, nullptr);
  Result result;
  EXPECT_TRUE(shader->SetParameter(&result, "shape", static_cast<IShader*>(square)));
  EXPECT_TRUE(shader->SetParameter(&result, "shapes", static_cast<IShader*>(square), 1));
  IShader* both[2] = {square, nullptr};
  EXPECT_TRUE(shader->SetParameter(&result, "shapes", both, 2));
  EXPECT_TRUE(shader->SetParameter(&result, "shape", static_cast<IShader*>(nullptr)));
  EXPECT_TRUE(result.Empty()) << result.ToString();

  // Differs from its base in the reported shader type alone, which is what the refusals below
  // depend on.
  struct Foreign : Testing::FakeShader {
    shaderType GetShaderType() override { return kShaderType_Other; }
  } foreign;
  // The first element is acceptable and the second is not: one foreign shader is enough to fail
  // the whole array call.
  IShader* withForeign[2] = {square, &foreign};
  const std::string refused = "sub shader C can not be attached to Typed, it's not compatible\n";
  // The callables capture by reference and run in the loop below. An unknown name is worded in two
  // ways: the single and indexed forms say "Can't get parameter", while the array form uses the
  // common parameter error line.
  const struct {
    const char* label;
    std::function<bool()> set;
    std::string line;
  } cases[] = {
      {"single", [&] { return shader->SetParameter(&result, "shape", static_cast<IShader*>(&foreign)); }, refused},
      {"indexed", [&] { return shader->SetParameter(&result, "shapes", static_cast<IShader*>(&foreign), 0); }, refused},
      {"array", [&] { return shader->SetParameter(&result, "shapes", withForeign, 2); }, refused},
      {"single missing", [&] { return shader->SetParameter(&result, "absent", static_cast<IShader*>(square)); },
       "Can't get parameter absent of the shader Typed\n"},
      {"indexed missing", [&] { return shader->SetParameter(&result, "absent", static_cast<IShader*>(square), 0); },
       "Can't get parameter absent of the shader Typed\n"},
      {"array missing", [&] { return shader->SetParameter(&result, "absent", both, 2); },
       ErrorLine("Can't find indexed parameter", "absent")},
  };
  for (const auto& c : cases) {
    // Without this the lines of earlier cases would pile up and the comparison with exactly one
    // line would fail.
    result.Clear();
    EXPECT_FALSE(c.set()) << c.label;
    EXPECT_EQ(result.GetLines(), Lines{c.line}) << c.label;
  }
}

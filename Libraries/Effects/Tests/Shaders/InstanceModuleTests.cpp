// The instance module is built when first needed, while what its build
// refuses of a binding is refused when the binding is made: the refusals of
// calls through inputs and elements of input arrays, the calls the build
// takes, and the module after a change of binding or of the class's
// template.

#include <Orvex/Result.h>

#include <string>
#include <vector>

#include "ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// The Use and Array classes each make one kind of call through an input: to a method that is
// there, to one that is missing from the interface or class, or to an array as if it were a single
// value. LightT has a method t that ILight lacks, which separates a check against the interface
// from one against the bound shader.
const char kBindingCode[] =
    "interface ISurface { float m(); }\n"
    "class Foo : ISurface { float m() { return 1.0; } }\n"
    "class Bar : ISurface { float m() { return 2.0; } }\n"
    "class Plain { float m() { return 3.0; } }\n"
    "class UseOne { input ISurface s; float Call() { return s.m(); } }\n"
    "class UseMissing { input ISurface s; float Call() { return s.m() + s.k(); } }\n"
    "class UseClass { input Plain p; float Call() { return p.k(); } }\n"
    "class Open { static input ISurface s_s; input ISurface m_s; float Area() { return s_s.m() + m_s.m(); } }\n"
    "interface ILight { vec3 s(); }\n"
    "class LightA : ILight { vec3 s() { return vec3(1.0); } }\n"
    "class LightT : ILight { vec3 s() { return vec3(2.0); } vec3 t() { return vec3(3.0); } }\n"
    "class ArrayAsOne { input ILight a[]; vec3 Use() { return a.s(); } }\n"
    "class ArrayMissing { input ILight a[]; vec3 Use() { return a[0].t(); } }\n"
    "class ArrayLoop { input ILight a[];\n"
    "  vec3 Sum() { vec3 sum = vec3(0.0); for (int i = 0; i < a.length; ++i) { sum += a[i].t(); } return sum; } }\n";

using Lines = std::vector<std::string>;

// The result's lines without their locations ("code:1: ").
Lines Messages(const Result& result) {
  Lines lines;
  for (std::string line : result.GetLines()) {
    // The location is cut only from lines that start with the library's name, "code". In "code:1:
    // Calling" the first colon followed by a space is at index 6, so the text from index 8 is
    // kept. Lines without a location, such as those starting with "Parameter error", stay whole.
    const size_t at = line.find(": ");
    lines.push_back(at != std::string::npos && line.rfind("code", 0) == 0 ? line.substr(at + 2) : line);
  }
  return lines;
}

// One refused binding: a shader of class bound is set on the named input of a shader of class
// user, and messages must then be the whole result, in order.
struct BindCase {
  const char* name;
  const char* user;
  const char* input;
  const char* bound;
  bool array;  // bound as the input's only element
  Lines messages;
};

void PrintTo(const BindCase& c, std::ostream* os) { *os << c.name; }

class InstanceModule : public ShaderFixture {
 protected:
  void SetUp() override {
    ShaderFixture::SetUp();
    Add("code", kBindingCode);
  }
};

// The parameter comes in through WithParamInterface because ShaderFixture is already a test class,
// and TestWithParam would bring in a second Test base.
class RefusedBinding : public InstanceModule, public ::testing::WithParamInterface<BindCase> {};

}  // namespace

TEST_P(RefusedBinding, ReachesTheResultOfSetParameterAndNoModuleIsMade) {
  Shader* user = Create(GetParam().user);
  Shader* bound = Create(GetParam().bound);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(bound, nullptr);
  Result result;
  IShader* elements[] = {bound};
  // The refusal must show in the return value of SetParameter itself, before any module is asked
  // for. The array form passes a length of 1.
  EXPECT_FALSE(GetParam().array ? user->SetParameter(&result, GetParam().input, elements, 1)
                                : user->SetParameter(&result, GetParam().input, static_cast<IShader*>(bound)));
  EXPECT_EQ(Messages(result), GetParam().messages);
  EXPECT_EQ(user->GetModule(), nullptr);
}

// An array binding reports two lines, first the cause and then the parameter that could not be
// set. A single binding reports the cause alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBinding,
    ::testing::Values(
        BindCase{"InterfaceLacksTheMethod", "UseMissing", "s", "Foo", false,
                 {"Interface \"ISurface\" has no method named \"k\".\n"}},
        BindCase{"ClassLacksTheMethod", "UseClass", "p", "Plain", false,
                 {"Class \"Plain\" has no method named \"k\".\n"}},
        BindCase{"ArrayCalledAsOneValue", "ArrayAsOne", "a", "LightA", true,
                 {"Calling array input \"a\" as single value.\n",
                  "Parameter error \"Can't set indexed parameter\" parameter:\"a\" class:\"ArrayAsOne\"\n"}},
        BindCase{"ArrayElementLacksTheMethod", "ArrayMissing", "a", "LightA", true,
                 {"Interface \"ILight\" has no method named \"t\".\n",
                  "Parameter error \"Can't set indexed parameter\" parameter:\"a\" class:\"ArrayMissing\"\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstanceModule, ALoopOverAnArrayCallsWhatItsElementsHave) {
  // t is not in ILight, but the loop is unrolled over the bound shaders,
  // which have it: nothing is refused.
  Shader* user = Create("ArrayLoop");
  Shader* light = Create("LightT");
  ASSERT_NE(user, nullptr);
  ASSERT_NE(light, nullptr);
  Result result;
  IShader* lights[] = {light};
  EXPECT_TRUE(user->SetParameter(&result, "a", lights, 1)) << result.ToString();
  EXPECT_TRUE(result.Empty()) << result.ToString();
  const std::string printed = Printed(user->GetModule());
  // The function name ends with the key of the bound shader, which shows that the loop body was
  // resolved to this very light.
  EXPECT_NE(printed.find("LightT_t" + light->GetKeyString() + "()"), std::string::npos) << printed;
}

TEST_F(InstanceModule, TheModuleFollowsTheLatestBinding) {
  Shader* user = Create("UseOne");
  Shader* foo = Create("Foo");
  Shader* bar = Create("Bar");
  ASSERT_NE(user, nullptr);
  ASSERT_NE(foo, nullptr);
  ASSERT_NE(bar, nullptr);
  // With its input unbound the shader has no module, and asking for one must not prevent it from
  // being built after the binding.
  EXPECT_EQ(user->GetModule(), nullptr) << "incomplete";
  ASSERT_TRUE(user->SetParameter(nullptr, "s", static_cast<IShader*>(foo)));
  // The printed text is kept, not the module, so nothing here relies on the old module once the
  // input is bound again.
  const std::string first = Printed(user->GetModule());
  EXPECT_NE(first.find("return Foo_m" + foo->GetKeyString() + "();"), std::string::npos) << first;
  ASSERT_TRUE(user->SetParameter(nullptr, "s", static_cast<IShader*>(bar)));
  const std::string second = Printed(user->GetModule());
  EXPECT_NE(second.find("return Bar_m" + bar->GetKeyString() + "();"), std::string::npos) << second;
  // Nothing of the earlier binding may be left, neither the call nor the function itself.
  EXPECT_EQ(second.find("Foo_m"), std::string::npos) << second;
}

TEST_F(InstanceModule, CallsAreCheckedAgainstTheClasssTemplateAsMadeAgain) {
  // Binding the static input makes the template again: the calls checked
  // for the instance input are those of the new template.
  PrototypeShader* prototype = Prototype("Open");
  ASSERT_NE(prototype, nullptr);
  Shader* foo = Create("Foo");
  Shader* bar = Create("Bar");
  // The static input is bound before the instance is created, so the instance starts from a
  // template that calls Foo. Binding bar to it later makes that template out of date while the
  // instance already exists.
  ASSERT_TRUE(prototype->SetParameter("s_s", static_cast<IShader*>(foo)));
  Shader* open = Create("Open");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(open->SetParameter(nullptr, "m_s", static_cast<IShader*>(foo)));
  ASSERT_TRUE(prototype->SetParameter("s_s", static_cast<IShader*>(bar)));
  Result result;
  // The instance input still holds foo from before the template changed, and setting it to bar
  // must pass the check against the new template.
  EXPECT_TRUE(open->SetParameter(&result, "m_s", static_cast<IShader*>(bar))) << result.ToString();
  const std::string printed = Printed(open->GetModule());
  // The first call comes from the static input and the second from the instance input. Had the
  // earlier template been used, the first would still name Foo_m.
  EXPECT_NE(printed.find("return (Bar_m" + bar->GetKeyString() + "()+Bar_m" + bar->GetKeyString() + "());"),
            std::string::npos)
      << printed;
}

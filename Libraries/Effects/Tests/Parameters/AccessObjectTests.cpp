/*
 * Checks how each kind of access object declares an input in a generated module and how it turns
 * reads of that input into reads of the declaration. Both parameterized suites get a factory from
 * their case, run the new object over a fresh module and compare the printed text. A declaration
 * must match as a whole once white space is squeezed, while a rewritten read is searched for
 * inside the printed function. The last test stands apart and covers an initializer combined with
 * a storage kind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <Orvex/Effects/AccessBuffer.h>
#include <Orvex/Effects/AccessSubscriptSeparate.h>
#include <Orvex/Effects/AccessTexture.h>
#include <Orvex/Effects/AccessVariableSeparate.h>
#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "EffectsFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

const char kMangled[] = "m_aWeights_k3_k1f";

std::string Print(Module* module) {
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  EXPECT_TRUE(printer.Visit(module));
  return printer.result();
}

// The printed text with every run of white space made one blank, trimmed.
std::string Squeezed(const std::string& text) {
  // A blank is added only behind a character already written, so leading white space vanishes and
  // a run such as "\n\t" becomes a single blank.
  std::string squeezed;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank) squeezed += c;
    else if (!squeezed.empty() && squeezed.back() != ' ') squeezed += ' ';
  }
  // The loop leaves at most one blank at the end, so one pop is enough to trim it.
  if (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  return squeezed;
}

struct DeclarationCase {
  const char* name;
  // Returns a new object owned by the caller; the test body puts it straight into a unique_ptr. A
  // factory is used because the object must be fresh for the test that runs the case.
  std::function<IAccess*()> make;
  std::string printed;
};

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.name; }

// Covers the cases that differ in length and kind alone. A failed Init is reported, but the object
// is still returned, so the caller has something to own.
IAccess* Subscript(int length, int kind) {
  auto* access = new AccessSubscriptSeparate();
  EXPECT_TRUE(access->Init(kType_Float, "m_aWeights", kMangled, length, kind, nullptr));
  return access;
}

class AccessDeclaration : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(AccessDeclaration, PrintsTheDeclaration) {
  std::unique_ptr<IAccess> access(GetParam().make());
  std::unique_ptr<Module> module(Module::Create());
  ASSERT_TRUE(access->CollectDeclaration(module.get()));
  EXPECT_EQ(GetParam().printed, Squeezed(Print(module.get())));
}

// The kind number passed to Init decides the qualifier: 0 prints none, 1 prints uniform and 2
// prints mutable uniform. A length of 0 is declared as [1], the same as a length of 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AccessDeclaration,
    ::testing::Values(
        DeclarationCase{"BufferOfEight",
                        [] {
                          auto* a = new AccessBuffer();
                          // The eight elements do not show in the text: the block is declared with
                          // a[1] whatever length is given here.
                          a->Init(kType_Float, "m_aWeights", kMangled, 8);
                          return a;
                        },
                        "uniformblock m_aWeights_k3_k1f { float a[1]; };"},
        DeclarationCase{"UniformArrayOfNone", [] { return Subscript(0, 1); }, "uniform float m_aWeights_k3_k1f[1];"},
        DeclarationCase{"UniformArrayOfOne", [] { return Subscript(1, 1); }, "uniform float m_aWeights_k3_k1f[1];"},
        DeclarationCase{"MutableArrayOfFive", [] { return Subscript(5, 2); },
                        "mutable uniform float m_aWeights_k3_k1f[5];"},
        DeclarationCase{"ArrayResizedToEight",
                        [] {
                          auto* a = new AccessSubscriptSeparate();
                          a->Init(kType_Float, "m_aWeights", kMangled, 2, 0, nullptr);
                          // The length goes from 2 to 8 before the declaration is collected, so
                          // the text has to show the later one.
                          a->_OnChangeLength(8);
                          return a;
                        },
                        "float m_aWeights_k3_k1f[8];"},
        DeclarationCase{"ConstMember",
                        [] {
                          auto* a = new AccessVariableSeparate();
                          a->Init(kType_Vec3, "m_v", "m_v_k2", 2, nullptr);
                          return a;
                        },
                        "mutable uniform vec3 m_v_k2;"},
        DeclarationCase{"PlainMember",
                        [] {
                          auto* a = new AccessVariableSeparate();
                          a->Init(kType_Int, "m_i", "m_i_k2", 0, nullptr);
                          return a;
                        },
                        "int m_i_k2;"},
        DeclarationCase{"Texture",
                        [] {
                          auto* a = new AccessTexture();
                          // Neither the element type nor the 1000 elements appear in the
                          // declaration. The sampler is joined by two int uniforms, named by
                          // adding Height and Width to the mangled name, which carry the size at
                          // run time.
                          a->Init(kType_Vec3, "m_aWeights", kMangled, 1000);
                          return a;
                        },
                        "uniform sampler2D m_aWeights_k3_k1f; uniform int m_aWeights_k3_k1fHeight; uniform int m_aWeights_k3_k1fWidth;"}),
    [](const ::testing::TestParamInfo<DeclarationCase>& info) { return std::string(info.param.name); });

// A function of generated code that reads the input p in every way.
const char kReads[] = "float Read(int i) { return p[i + 1] + q[2] + p + s.x; }\n";

// Runs each visitor it is handed over the module.
struct ApplyToModule {
  Module* module;
  // No case expects the module class, so a delegate that is never called shows up when the kinds
  // are compared.
  Class kind = kClass_Module;
  // Notes which node class the visitor was meant for, then walks the whole module with it and
  // passes the visitor's answer back.
  bool Run(Class nodeKind, Visitor* visitor) {
    kind = nodeKind;
    return module->AcceptVisitor(visitor);
  }
};

struct RewriteCase {
  const char* name;
  std::function<IAccess*()> make;
  Class kind;
  bool ok;
  // Part of the printed module, not all of it. It is checked even when ok is false, and then holds
  // the read as it was before.
  std::string read;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

// Serves the classes whose Init takes just type, name, mangled name and length, which are the
// buffer and the texture.
template <class Access>
IAccess* Array(TypeSpecifier type) {
  auto* access = new Access();
  access->Init(type, "p", "p_k1", 4);
  return access;
}

class AccessRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(AccessRewrite, ReadsOfTheInputBecomeReadsOfTheDeclaration) {
  std::unique_ptr<Module> module(Module::Create());
  std::vector<std::string> errors;
  const std::string source = "<reads>";
  ASSERT_TRUE(QvslParser::Parse(module.get(), errors, source, kReads, 0));
  std::unique_ptr<IAccess> access(GetParam().make());
  // The delegate keeps the address of apply, so apply has to stay alive and in place until
  // VisitTransformations has returned.
  ApplyToModule apply{module.get()};
  ApplyVisitorDelegate delegate(&apply, &ApplyToModule::Run);
  EXPECT_EQ(GetParam().ok, access->VisitTransformations(delegate));
  EXPECT_EQ(GetParam().kind, apply.kind);
  const std::string printed = Print(module.get());
  EXPECT_NE(std::string::npos, printed.find(GetParam().read)) << printed;
}

// A texture read splits index n into column n % Width and row n / Width and adds a half to reach
// the texel's centre: with a width of 512, index 600 is column 88 in row 1. The element type then
// picks the channels: .x, .xy, .xyz, or no suffix for vec4. Void has no channels, so the rewrite
// fails and the read stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AccessRewrite,
    ::testing::Values(
        RewriteCase{"Variable",
                    [] {
                      auto* a = new AccessVariableSeparate();
                      // Replaces the name wherever it stands, so both p[i + 1] and the bare p
                      // change, while q[2] and s.x do not.
                      a->Init(kType_Float, "p", "p_k1", 0, nullptr);
                      return a;
                    },
                    kClass_Variable, true, "return (((p_k1[(i+1)]+q[2])+p_k1)+s.x);"},
        RewriteCase{"Subscript",
                    [] {
                      auto* a = new AccessSubscriptSeparate();
                      // Replaces p only where it is subscripted; the bare p in the same sum keeps
                      // its name.
                      a->Init(kType_Float, "p", "p_k1", 4, 1, nullptr);
                      return a;
                    },
                    kClass_Subscript, true, "return (((p_k1[(i+1)]+q[2])+p)+s.x);"},
        RewriteCase{"Buffer", [] { return Array<AccessBuffer>(kType_Float); }, kClass_Subscript, true,
                    "return (((p_k1.a[(i+1)]+q[2])+p)+s.x);"},
        RewriteCase{"TextureFloat", [] { return Array<AccessTexture>(kType_Float); }, kClass_Subscript, true,
                    "return (((texture2D(p_k1, vec2(((float(((i+1)%p_k1Width))+0.5000000000000000)/float(p_k1Width)), "
                    "((float(((i+1)/p_k1Width))+0.5000000000000000)/float(p_k1Height)))).x+q[2])+p)+s.x);"},
        RewriteCase{"TextureVec2", [] { return Array<AccessTexture>(kType_Vec2); }, kClass_Subscript, true,
                    "float(p_k1Height)))).xy+q[2])"},
        RewriteCase{"TextureVec3", [] { return Array<AccessTexture>(kType_Vec3); }, kClass_Subscript, true,
                    "float(p_k1Height)))).xyz+q[2])"},
        RewriteCase{"TextureVec4", [] { return Array<AccessTexture>(kType_Vec4); }, kClass_Subscript, true,
                    "float(p_k1Height))))+q[2])"},
        RewriteCase{"TextureWithoutChannels", [] { return Array<AccessTexture>(kType_Void); }, kClass_Subscript,
                    false, "return (((p[(i+1)]+q[2])+p)+s.x);"}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(AccessSubscriptSeparate, InitializerWithAStorageKindIsAnInternalError) {
  std::unique_ptr<Module> module(Module::Create());
  Expression* initializer = module->CreateIntConstant(3);
  module->AddExpression(initializer);
  // Collects the text of failed asserts from here on, which lets the refused Init be recognized by
  // its one entry, "false".
  AssertRecorder asserts;
  AccessSubscriptSeparate uniform;
  EXPECT_FALSE(uniform.Init(kType_Int, "m", "m_k1", 2, 1, initializer));
  EXPECT_EQ(std::vector<std::string>{"false"}, asserts.expressions);
  AccessSubscriptSeparate member;
  // The same initializer is accepted with kind 0 and is printed behind the array's size.
  EXPECT_TRUE(member.Init(kType_Int, "m", "m_k1", 2, 0, initializer));
  ASSERT_TRUE(member.CollectDeclaration(module.get()));
  EXPECT_EQ("int m_k1[2] = 3;", Squeezed(Print(module.get())));
}

}  // namespace

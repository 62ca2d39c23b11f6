/*
 * Tests how shader code that uses an array of shaders is turned into plain functions.
 * CollectShader writes a count uniform, declarations of the callees and one dispatch function per
 * method, which picks the callee by index. VisitTransformations rewrites the code that uses the
 * array: element calls become dispatch calls, the length becomes the uniform, and loops of a
 * certain form are unrolled into direct calls. Most checks parse a text into a module, run one of
 * the two steps and compare the printed result; the last test compiles and links everything
 * together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <Orvex/Effects/ParameterInterfaceArray.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "ClassMembers.h"
#include "InterfaceShaders.h"
#include "StandInFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

// LightA has a body and a static method here because it also serves as the element class of
// byClass, where static methods have to be told apart from the others.
const char kLibrary[] =
    "interface ILight { vec3 s(vec3 n, vec3 l); }\n"
    "class LightA {\n"
    "  static float Helper() { return 1.0; }\n"
    "  vec3 s(vec3 n, vec3 l) { return n; }\n"
    "}\n"
    "class C {\n"
    "  input ILight a[];\n"
    "  input LightA byClass[1];\n"
    "}\n";

// Messages about a call start with this name and the line, as in calls.orfx:1, so the expected
// texts depend on it.
const char kSourceName[] = "calls.orfx";

// Receives the parameter's visitors and runs them over one module. The class argument is ignored,
// so each visitor sees the whole module.
struct ApplyToModule {
  Module* module;
  bool Run(Class, Visitor* visitor) { return module->AcceptVisitor(visitor); }
};

std::string Printed(Module* module) {
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  EXPECT_TRUE(printer.Visit(module));
  return printer.result();
}

// The text parsed into the module; false (with a test failure) when it does
// not parse.
bool ParseInto(Module* module, const char* text) {
  std::vector<std::string> errors;
  // Static, so the string is still alive when a message names the source later, for example during
  // Rewrite after this function has returned.
  static const std::string sourceName = kSourceName;
  const bool parsed = QvslParser::Parse(module, errors, sourceName, text, 0);
  EXPECT_TRUE(parsed) << (errors.empty() ? text : errors.front());
  return parsed;
}

// Runs the rewriting step on one module. The delegate points to the local apply, so it may be used
// only until this function returns.
bool Rewrite(ParameterInterfaceArray& parameter, Module* module) {
  ApplyToModule apply{module};
  ApplyVisitorDelegate delegate(&apply, &ApplyToModule::Run);
  return parameter.VisitTransformations(delegate);
}

// An array parameter over the interface or class of a parsed library, with
// shaders of its own to bind.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { manager.nextKey = 0x1f; }

  // The declared length is passed as 0, which leaves the array resizable; Bind relies on that. The
  // last two arguments let a test use a library of its own with another interface.
  std::unique_ptr<ParameterInterfaceArray> MakeArray(ClassMembers& library, const char* member = "a",
                                                     const char* interface = "ILight") {
    auto parameter = std::make_unique<ParameterInterfaceArray>();
    EXPECT_TRUE(parameter->Init(&manager, library.Member(member), library.module->GetInterfaceDefinition(interface),
                                member, "_k3", 0, nullptr));
    return parameter;
  }
  // Binds the shaders in order, resizing the array to their number.
  void Bind(ParameterInterfaceArray& parameter, std::vector<IShader*> shaders) {
    // The length is set first because Set refuses more shaders than there are elements. With no
    // shaders the second call is skipped, as the length 0 already says it all and data() of an
    // empty vector may be null.
    ASSERT_TRUE(parameter.SetLength(static_cast<int>(shaders.size())));
    if (!shaders.empty()) { ASSERT_TRUE(parameter.Set(shaders.data(), static_cast<int>(shaders.size()))); }
  }
  // Collects into a new module each time, so the text returned holds nothing from an earlier call.
  // The argument expected is the result CollectShader should give.
  std::string Collected(ParameterInterfaceArray& parameter, bool expected = true) {
    std::unique_ptr<Module> module(Module::Create());
    EXPECT_EQ(expected, parameter.CollectShader(module.get()));
    return Printed(module.get());
  }

  ConsoleLines lines;
  ShaderMgrEffects manager;
  ClassMembers members{kLibrary};
  NamedShader lightA{"LightA", "ILight", "_k5", {"s"}};
  NamedShader lightB{"LightB", "ILight", "_k6", {"s"}};
  NamedShader lightC{"LightC", "ILight", "_k7", {"s"}};
};

TEST_F(DispatchTest, TwoShadersGiveOneDispatchFunctionWithDeclaredCallees) {
  auto a = MakeArray(members);
  Bind(*a, {&lightA, &lightB});
  // The order matters: the callees are declared before the dispatch function that calls them. An
  // index that matches no element, such as 2 here, falls through to vec3(0.0).
  EXPECT_EQ(
      "\n"
      "uniform int ParameterInterfaceArray_k1f_Count;\n"
      "\n"
      "vec3 LightA_s_k5(vec3 n, vec3 l);\n"
      "vec3 LightB_s_k6(vec3 n, vec3 l);\n"
      "\n"
      "vec3 ParameterInterfaceArray_k1f_s(int iThis, vec3 n, vec3 l)\n"
      "{\n"
      "\tif ((iThis==0))\n"
      "\t\treturn LightA_s_k5(n, l);\n"
      "\tif ((iThis==1))\n"
      "\t\treturn LightB_s_k6(n, l);\n"
      "\treturn vec3(0.0);\n"
      "}\n"
      "\n",
      Collected(*a));
}

TEST_F(DispatchTest, EmptyArrayDispatchesToTheDefaultOnly) {
  auto a = MakeArray(members);
  Bind(*a, {});
  // The uniform and the function are made even without elements, so code that names them still
  // finds them. Just the callee declarations and the comparisons drop out.
  EXPECT_EQ(
      "\n"
      "uniform int ParameterInterfaceArray_k1f_Count;\n"
      "\n"
      "\n"
      "vec3 ParameterInterfaceArray_k1f_s(int iThis, vec3 n, vec3 l)\n"
      "{\n"
      "\treturn vec3(0.0);\n"
      "}\n"
      "\n",
      Collected(*a));
}

TEST_F(DispatchTest, AnEmptyOrIncapableElementBuildsNoDispatch) {
  auto a = MakeArray(members);
  // Has the right interface name but offers no methods, so it can be bound, and the failure shows
  // up only when the dispatch function needs its s.
  NamedShader mute("LightM", "ILight", "_k9");
  Bind(*a, {&lightA, &mute});
  Collected(*a, false);
  // Replacing the incapable shader by nothing does not help: an empty element has no callee
  // either.
  ASSERT_TRUE(a->Set(static_cast<IShader*>(nullptr), 1));
  Collected(*a, false);
}

// For a class array the methods come from the class itself. A static method does not depend on an
// element, so Helper gets no dispatch function while s does.
TEST_F(DispatchTest, ClassArraysSkipStaticMethods) {
  auto byClass = std::make_unique<ParameterInterfaceArray>();
  ASSERT_TRUE(byClass->Init(&manager, members.Member("byClass"), members.module->GetClassDefinition("LightA"),
                            "byClass", "_k3", 1, nullptr));
  ASSERT_TRUE(byClass->Set(&lightA, 0));
  const std::string printed = Collected(*byClass);
  EXPECT_NE(std::string::npos, printed.find("vec3 ParameterInterfaceArray_k1f_s(int iThis, vec3 n, vec3 l)"))
      << printed;
  EXPECT_EQ(std::string::npos, printed.find("Helper")) << printed;
}

TEST_F(DispatchTest, CallsOnElementsGoThroughTheDispatchFunction) {
  auto a = MakeArray(members);
  Bind(*a, {&lightA, &lightB, &lightC});
  std::unique_ptr<Module> module(Module::Create());
  // Covers both uses of the array outside a loop: the index 2 becomes the first argument of the
  // dispatch function, even though it is a constant, and a.length becomes the count uniform.
  ASSERT_TRUE(ParseInto(module.get(), "vec3 Use(vec3 n, vec3 l) { return a[2].s(n, l) * float(a.length); }\n"));
  EXPECT_TRUE(Rewrite(*a, module.get()));
  const std::string printed = Printed(module.get());
  EXPECT_NE(std::string::npos,
            printed.find("return (ParameterInterfaceArray_k1f_s(2, n, l)*float(ParameterInterfaceArray_k1f_Count));"))
      << printed;
}

// An empty list in messages means that the rewrite fails without saying why to the installed
// result.
struct MisuseCase {
  const char* name;
  const char* code;
  Lines messages;
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

class DispatchMisuse : public DispatchTest, public ::testing::WithParamInterface<MisuseCase> {};

// A failed rewrite must leave no new strings in the module. The same text is parsed into a second
// module that is not rewritten, and its string count is the measure.
TEST_P(DispatchMisuse, FailsWithItsMessageAndMakesNothing) {
  auto a = MakeArray(members);
  Bind(*a, {&lightA});
  std::unique_ptr<Module> untouched(Module::Create());
  ASSERT_TRUE(ParseInto(untouched.get(), GetParam().code));
  std::unique_ptr<Module> module(Module::Create());
  ASSERT_TRUE(ParseInto(module.get(), GetParam().code));
  // Installed after parsing, so it collects just what the rewrite reports.
  InstalledResult installed(manager);
  EXPECT_FALSE(Rewrite(*a, module.get()));
  EXPECT_EQ(GetParam().messages, installed.Lines());
  EXPECT_EQ(untouched->GetCountStrings(), module->GetCountStrings());
}

// The three ways to go wrong are a call without an index, a method the interface lacks, and a
// field other than length. The last gives no message.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchMisuse,
    ::testing::Values(
        MisuseCase{"ArrayAsSingleValue", "vec3 Use(vec3 n, vec3 l) { return a.s(n, l); }\n",
                   {"calls.orfx:1: Calling array input \"a\" as single value.\n"}},
        MisuseCase{"UnknownMethod", "vec3 Use(vec3 n, vec3 l) { return a[0].t(n); }\n",
                   {"calls.orfx:1: Interface \"ILight\" has no method named \"t\".\n"}},
        MisuseCase{"OtherField", "int Size() { return a.size; }\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The field loop is placed between the declaration of sum and the return statement, so it can use
// sum, n, l and the array a.
struct LoopCase {
  const char* name;
  const char* loop;
  bool unrolled;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class DispatchLoop : public DispatchTest, public ::testing::WithParamInterface<LoopCase> {};

// An unrolled loop calls all three shaders directly and leaves no dispatch call behind; a loop
// that does not qualify does the opposite and is still rewritten without error.
TEST_P(DispatchLoop, UnrollsExactlyTheQualifyingLoops) {
  auto a = MakeArray(members);
  Bind(*a, {&lightA, &lightB, &lightC});
  const std::string code = std::string("vec3 Sum(vec3 n, vec3 l) { vec3 sum = vec3(0.0); ") + GetParam().loop +
                           " return sum; }\n";
  std::unique_ptr<Module> module(Module::Create());
  ASSERT_TRUE(ParseInto(module.get(), code.c_str()));
  EXPECT_TRUE(Rewrite(*a, module.get()));
  const std::string printed = Printed(module.get());
  const bool direct = printed.find("LightA_s_k5(") != std::string::npos &&
                      printed.find("LightB_s_k6(") != std::string::npos &&
                      printed.find("LightC_s_k7(") != std::string::npos;
  // The array is not collected into this module, so the name can come only from a rewritten call
  // and not from the dispatch function itself.
  const bool dispatched = printed.find("ParameterInterfaceArray_k1f_s(") != std::string::npos;
  EXPECT_EQ(GetParam().unrolled, direct) << printed;
  EXPECT_EQ(!GetParam().unrolled, dispatched) << printed;
  // The steps between unrolled bodies.
  EXPECT_EQ(GetParam().unrolled, printed.find("++i;") != std::string::npos) << printed;
}

// To be unrolled, a loop here counts an int from 0 with < a.length and ++i, and indexes the array
// with plain i. Passing i to a function is fine, but arithmetic on it is not. A break or continue
// of the loop itself rules it out, since the unrolled blocks have no loop left to leave; a break
// in a nested loop still has its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchLoop,
    ::testing::Values(
        LoopCase{"Qualifying", "for (int i = 0; i < a.length; ++i) { sum += a[i].s(n, l); }", true},
        LoopCase{"IndexPassedToAFunction",
                 "for (int i = 0; i < a.length; ++i) { sum += a[i].s(n, l) * float(i); }", true},
        LoopCase{"BreakOfANestedLoop",
                 "for (int i = 0; i < a.length; ++i) { for (int j = 0; j < 2; ++j) { if (j == 1) break; } "
                 "sum += a[i].s(n, l); }",
                 true},
        LoopCase{"PostfixIncrement", "for (int i = 0; i < a.length; i++) { sum += a[i].s(n, l); }", false},
        LoopCase{"LessOrEqual", "for (int i = 0; i <= a.length; ++i) { sum += a[i].s(n, l); }", false},
        LoopCase{"FloatIndex", "for (float i = 0; i < a.length; ++i) { sum += a[0].s(n, l); }", false},
        LoopCase{"ShiftedIndex", "for (int i = 0; i < a.length; ++i) { sum += a[i + 1].s(n, l); }", false},
        LoopCase{"IndexInArithmetic", "for (int i = 0; i < a.length; ++i) { int j = i * 2; sum += a[i].s(n, l); }",
                 false},
        LoopCase{"Break", "for (int i = 0; i < a.length; ++i) { sum += a[i].s(n, l); if (sum.x > 1.0) break; }",
                 false},
        LoopCase{"Continue",
                 "for (int i = 0; i < a.length; ++i) { if (sum.x > 1.0) continue; sum += a[i].s(n, l); }", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The body may read the index, so i has to hold the right value in each copy: Weight(i) sees 0 for
// LightA and 1 for LightB. Weight has no definition, as the text is parsed and printed but not
// compiled.
TEST_F(DispatchTest, UnrolledLoopKeepsTheIndexStepsBetweenBodies) {
  auto a = MakeArray(members);
  Bind(*a, {&lightA, &lightB});
  std::unique_ptr<Module> module(Module::Create());
  ASSERT_TRUE(ParseInto(module.get(),
                        "vec3 Sum(vec3 n, vec3 l) { vec3 sum = vec3(0.0); "
                        "for (int i = 0; i < a.length; ++i) { sum += Weight(i) * a[i].s(n, l); } return sum; }\n"));
  EXPECT_TRUE(Rewrite(*a, module.get()));
  const std::string printed = Printed(module.get());
  // The outer braces keep i local, as the loop did. Two elements need one ++i between the bodies,
  // with none after the last.
  EXPECT_NE(std::string::npos,
            printed.find("\t{\n"
                         "\t\tint i = 0;\n"
                         "\t\t{\n"
                         "\t\t\tsum+= (Weight(i)*LightA_s_k5(n, l));\n"
                         "\t\t}\n"
                         "\t\t++i;\n"
                         "\t\t{\n"
                         "\t\t\tsum+= (Weight(i)*LightB_s_k6(n, l));\n"
                         "\t\t}\n"
                         "\t}\n"))
      << printed;
}

// The field type is written into the interface as the return type of its method, so one test body
// covers all types.
struct DefaultCase {
  const char* name;
  const char* type;
  // The last statement of the empty array's dispatch function; empty when
  // no dispatch function is made.
  const char* last;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class DispatchDefault : public DispatchTest, public ::testing::WithParamInterface<DefaultCase> {};

// With no elements the function consists of the default return alone, which isolates the value
// chosen for the type. A type without a default gets no function, and collecting still succeeds
// because nothing calls it.
TEST_P(DispatchDefault, EmptyArrayReturnsTheTypesDefault) {
  const std::string library = std::string("interface IR { ") + GetParam().type + " s(vec3 n); }\n" +
                              "class C { input IR a[]; }\n";
  ClassMembers typed(library);
  auto a = MakeArray(typed, "a", "IR");
  Bind(*a, {});
  const std::string printed = Collected(*a);
  // The header is built from the type as well, so the check also proves that the dispatch function
  // keeps the return type of the method.
  const std::string function = std::string(GetParam().type) + " ParameterInterfaceArray_k1f_s(int iThis, vec3 n)\n";
  if (*GetParam().last == '\0') {
    EXPECT_EQ(std::string::npos, printed.find("ParameterInterfaceArray_k1f_s")) << printed;
  } else {
    EXPECT_NE(std::string::npos, printed.find(function + "{\n\t" + GetParam().last + "\n}\n")) << printed;
  }
}

// Scalars return a literal, vectors and matrices a constructor with one argument of their
// component type, such as ivec2(0) or bvec3(false). A sampler has no such value, so its expected
// text is empty.
INSTANTIATE_TEST_SUITE_P(Cases, DispatchDefault,
                         ::testing::Values(DefaultCase{"Void", "void", "return ;"},
                                           DefaultCase{"Float", "float", "return 0.000000000000000;"},
                                           DefaultCase{"Int", "int", "return 0;"},
                                           DefaultCase{"Bool", "bool", "return false;"},
                                           DefaultCase{"Vec2", "vec2", "return vec2(0.0);"},
                                           DefaultCase{"Vec4", "vec4", "return vec4(0.0);"},
                                           DefaultCase{"Mat2", "mat2", "return mat2(0.0);"},
                                           DefaultCase{"Mat3", "mat3", "return mat3(0.0);"},
                                           DefaultCase{"Mat4", "mat4", "return mat4(0.0);"},
                                           DefaultCase{"BVec3", "bvec3", "return bvec3(false);"},
                                           DefaultCase{"IVec2", "ivec2", "return ivec2(0);"},
                                           DefaultCase{"IVec4", "ivec4", "return ivec4(0);"},
                                           DefaultCase{"Sampler", "sampler2D", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sampler cannot be made up as a default, so the last element takes that place: index 0 gives
// TexA, and any other index gives TexB, also one past the end.
TEST_F(DispatchTest, SamplerMethodAnswersTheLastElementUnconditionally) {
  ClassMembers typed("interface IT { sampler2D t(); }\nclass C { input IT a[]; }\n");
  auto a = MakeArray(typed, "a", "IT");
  NamedShader first("TexA", "IT", "_k5", {"t"});
  NamedShader second("TexB", "IT", "_k6", {"t"});
  Bind(*a, {&first, &second});
  EXPECT_NE(std::string::npos, Collected(*a).find("sampler2D ParameterInterfaceArray_k1f_t(int iThis)\n"
                                                  "{\n"
                                                  "\tif ((iThis==0))\n"
                                                  "\t\treturn TexA_t_k5();\n"
                                                  "\treturn TexB_t_k6();\n"
                                                  "}\n"));

  // Called on an empty array, it has nothing to answer.
  Bind(*a, {});
  // The order is essential: the rewrite succeeds and notes the call, and collecting fails
  // afterwards because of it. The module collected into is a new one, so the line in the message
  // comes from what the parameter remembered.
  std::unique_ptr<Module> module(Module::Create());
  ASSERT_TRUE(ParseInto(module.get(), "vec4 Read() { return texture2D(a[0].t(), vec2(0.5)); }\n"));
  ASSERT_TRUE(Rewrite(*a, module.get()));
  // Installed after the rewrite, so the single message is known to come from collecting.
  InstalledResult installed(manager);
  Collected(*a, false);
  EXPECT_EQ(Lines{"calls.orfx:1: Array input \"a\" is empty and method \"t\" has no default return value.\n"},
            installed.Lines());
}

// Callees with bodies, the class code that reaches the array, and a main.
const char kCallees[] =
    "vec3 LightA_s_k5(vec3 n, vec3 l) { return n; }\n"
    "vec3 LightB_s_k6(vec3 n, vec3 l) { return l; }\n";
// Uses the array in three ways at once: a loop that qualifies for unrolling, a call with a fixed
// index that goes through the dispatch function, and the length as a value.
const char kShade[] =
    "vec3 Shade(vec3 n, vec3 l) {\n"
    "  vec3 sum = vec3(0.0);\n"
    "  for (int i = 0; i < a.length; ++i) { sum += a[i].s(n, l); }\n"
    "  return sum + a[1].s(n, l) * float(a.length);\n"
    "}\n";

// Adds to the base fixture what the array needs. The manager is a member, so it outlives the
// parameter that the test creates as a local.
class DispatchStandIn : public StandInFixture {
 protected:
  ShaderMgrEffects shaders;
  ClassMembers members{kLibrary};
  NamedShader lightA{"LightA", "ILight", "_k5", {"s"}};
  NamedShader lightB{"LightB", "ILight", "_k6", {"s"}};
};

TEST_F(DispatchStandIn, UnrolledAndDispatchedCodeCompilesAndLinks) {
  // Set before Init, since the key goes into the uniform name looked up at the end.
  shaders.nextKey = 0x1f;
  ParameterInterfaceArray a;
  ASSERT_TRUE(a.Init(&shaders, members.Member("a"), members.module->GetInterfaceDefinition("ILight"), "a", "_k3", 0,
                     nullptr));
  ASSERT_TRUE(a.SetLength(2));
  IShader* two[] = {&lightA, &lightB};
  ASSERT_TRUE(a.Set(two, 2));

  std::unique_ptr<Module> module(Module::Create());
  // The module is filled in order of use: the callees first, then the uniform and the dispatch
  // function, and Shade last, because it refers to all of them once rewritten.
  ASSERT_TRUE(ParseInto(module.get(), kCallees));
  ASSERT_TRUE(a.CollectShader(module.get()));
  ASSERT_TRUE(ParseInto(module.get(), kShade));
  ASSERT_TRUE(Rewrite(a, module.get()));
  IQVProgram* program = Link(module.get(), "void main() { ray_color = Shade(vec3(1.0), vec3(2.0)); }\n");
  ASSERT_NE(nullptr, program);
  // A location of 0 or more shows that the uniform is active in the linked program, which it is
  // because Shade reads the length of the array.
  EXPECT_GE(program->GetUniformLocation("ParameterInterfaceArray_k1f_Count"), 0);
}

}  // namespace

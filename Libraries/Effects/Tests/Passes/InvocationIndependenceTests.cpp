// Which functions give every invocation the same globals (the graph's
// constructors run once in setup when theirs do): whatever the roots reach
// through the module's own definitions is looked at, nothing else.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <Orvex/Effects/CollectorDeclaration.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/InvocationIndependence.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/String.h>

#include "Parser/ParseHelpers.h"

namespace Orvex {
namespace Effects {
namespace {

using Testing::ParseText;

struct IndependenceCase {
  const char* name;
  std::string text;
  bool independent;
  std::vector<std::string> roots = {"c"};
  // Functions whose definition is taken out, leaving a prototype (another graph's code).
  std::set<std::string> declaredOnly = {};
};

void PrintTo(const IndependenceCase& c, std::ostream* os) { *os << c.name; }

// The module also declares u (uniform), Normal (varying) and color (ray attribute).
const IndependenceCase kCases[] = {
    {"ConstantsUniformsAndOwnCalls", "void f() { g = 2.0 * u; } void c() { g = 1.0; f(); }", true},
    {"TexturesAndMath", "void c() { g = texture(s, vec2(0.5)) * sqrt(2.0); }", true},
    {"UnreachedFunctionsDoNotCount", "void f() { g = qv_HitDistance; } void c() { g = 1.0; }", true},
    {"BuiltInVariable", "void c() { g = qv_HitDistance; }", false},
    {"BuiltInReachedThroughACall", "void f() { g = qv_HitDistance; } void c() { f(); }", false},
    {"Varying", "void c() { g = Normal; }", false},
    {"RayAttributeWritten", "void c() { color = vec3(1.0); }", false},
    {"Service", "void c() { g = qvRandom(); }", false},
    {"Accumulation", "void c() { accumulate(0, vec3(1.0)); }", false},
    {"SecondRoot", "void c() { g = 1.0; } void d() { g = qv_HitDistance; }", false, {"c", "d"}},
    {"AnotherGraphsCode", "void other() { } void c() { other(); }", false, {"c"}, {"other"}},
    {"RootNotDefined", "void c() { }", false, {"absent"}},
};

class InvocationIndependence : public ::testing::TestWithParam<IndependenceCase> {};

TEST_P(InvocationIndependence, ByWhatTheRootsReach) {
  const IndependenceCase& c = GetParam();
  auto parsed = ParseText(c.text);
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  Module* module = parsed->module.get();
  ASSERT_TRUE(AddVariableDeclaration(module, kStorage_Uniform, kType_Float, "u"));
  ASSERT_TRUE(AddVariableDeclaration(module, kStorage_Varying, kType_Vec3, "Normal"));
  ASSERT_TRUE(AddVariableDeclaration(module, kStorage_RayAttribute, kType_Vec3, "color"));
  for (FunctionDefinition* definition : std::vector<FunctionDefinition*>(module->GetFunctionDefinitions())) {
    if (c.declaredOnly.count(definition->GetFunctionPrototype()->GetName()->GetString()) == 0) continue;
    module->AddFunctionDeclaration(definition->GetFunctionPrototype()->Clone(module));
    module->RemoveFunctionDefinition(definition);
  }
  EXPECT_EQ(IndependentOfInvocation(module, c.roots), c.independent);
}

INSTANTIATE_TEST_SUITE_P(Passes, InvocationIndependence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Effects
}  // namespace Orvex

// What the checked unit keeps for the linker and the code generator:
// resolved calls, explicit conversions, swizzle and member indices, folded
// constants, and the recorded top-level declarations.
#include "compiler/Compiler.h"

#include <gtest/gtest.h>

namespace {

using namespace quarvel::compiler;

const char kUnit[] =
    "struct Pair { float a; vec3 b; };\n"
    "const int kTwo = 1 + 1;\n"
    "uniform vec4 tints[kTwo * 3];\n"
    "uniformblock table { int count; mat3 frames[2]; };\n"
    "varying vec3 Normal;\n"
    "float scale(float x);\n"
    "float scale(float x) { return x * 2.0; }\n"
    "void main()\n"
    "{\n"
    "\tfloat y = scale(1);\n"
    "\tPair p = Pair(kTwo, Normal.zyx);\n"
    "\tvec3 v = p.b + vec3(dot(Normal, Normal));\n"
    "}\n";

const Function& FunctionNamed(const Unit& unit, const std::string& name, bool withBody) {
  for (const TopLevel& item : unit.items)
    if (item.kind == TopLevel::Kind::Function && item.function->name == name && (item.function->body != nullptr) == withBody)
      return *item.function;
  throw std::runtime_error("no function " + name);
}

// The initializer of local number n of main.
const Expr& Initializer(const Unit& unit, size_t n) {
  return *FunctionNamed(unit, "main", true).body->body.at(n)->declarators.at(0).initializer;
}

TEST(CheckedUnit, KeepsResolvedCallsConversionsAndIndices) {
  const CompileOutput output = CompileUnit({kUnit}, ShaderKind::Ray);
  ASSERT_TRUE(output.ok) << output.log;
  const Unit& unit = *output.unit;

  // The call through the prototype reaches the definition; its int argument is converted explicitly.
  const Expr& call = Initializer(unit, 0);
  ASSERT_NE(call.function, nullptr);
  EXPECT_EQ(call.function->definition, &FunctionNamed(unit, "scale", true));
  EXPECT_EQ(FunctionNamed(unit, "scale", false).definition, call.function->definition);
  ASSERT_EQ(call.args.size(), 1u);
  EXPECT_EQ(call.args[0]->kind, Expr::Kind::Convert);
  EXPECT_EQ(TypeName(call.args[0]->type), "float");
  EXPECT_EQ(call.args[0]->args[0]->kind, Expr::Kind::IntLiteral);

  // The struct constructor converts its int member argument and keeps the swizzle.
  const Expr& pair = Initializer(unit, 1);
  EXPECT_TRUE(pair.constructor);
  EXPECT_EQ(TypeName(pair.type), "Pair");
  EXPECT_EQ(pair.args[0]->kind, Expr::Kind::Convert);
  ASSERT_TRUE(pair.args[0]->constant.has_value());
  EXPECT_EQ(pair.args[0]->constant->values[0].f, 2.0f);
  EXPECT_EQ(pair.args[1]->swizzle, (std::vector<int>{2, 1, 0}));
  EXPECT_FALSE(pair.args[1]->lvalue);  // a varying is read-only in ray shaders

  // A member read and a built-in call.
  const Expr& sum = Initializer(unit, 2);
  EXPECT_EQ(sum.args[0]->member, 1);
  const Expr& broadcast = *sum.args[1];
  ASSERT_NE(broadcast.args[0]->builtin, nullptr);
  EXPECT_EQ(broadcast.args[0]->builtin->name, "dot");
  EXPECT_EQ(TypeName(broadcast.args[0]->builtin->parameters[0]), "vec3");
}

TEST(CheckedUnit, RecordsTopLevelDeclarationsWithFoldedSizes) {
  const CompileOutput output = CompileUnit({kUnit}, ShaderKind::Ray);
  ASSERT_TRUE(output.ok) << output.log;
  const quarvel::DeclarationSet& set = output.declarations;
  ASSERT_EQ(set.uniforms.size(), 1u);
  EXPECT_EQ(set.uniforms[0].name, "tints");
  EXPECT_EQ(set.uniforms[0].arraySize, 6);
  EXPECT_EQ(set.uniforms[0].line, 3);
  ASSERT_EQ(set.blocks.size(), 1u);
  EXPECT_EQ(set.blocks[0].members.size(), 2u);
  EXPECT_EQ(set.blocks[0].sizeInBytes, 4 + 2 * 36);
  EXPECT_EQ(set.structs, (std::vector<std::string>{"Pair"}));
  EXPECT_EQ(set.prototypes, (std::vector<std::string>{"scale"}));
  EXPECT_EQ(set.functions, (std::vector<std::string>{"scale", "main"}));
  ASSERT_EQ(set.others.size(), 2u);  // the const and the varying
  EXPECT_EQ(set.others[1].qualifier, "varying");
}

TEST(CheckedUnit, FailureKeepsNothing) {
  const CompileOutput output = CompileUnit({"uniform float a;\nvoid main() { a = 1.0; }\n"}, ShaderKind::Frame);
  EXPECT_FALSE(output.ok);
  EXPECT_EQ(output.unit, nullptr);
  EXPECT_TRUE(output.declarations.uniforms.empty());
  EXPECT_EQ(output.log, "ERROR: String 0 Line 2: 'a' : l-value required (can't modify a uniform)\n");
}

}  // namespace

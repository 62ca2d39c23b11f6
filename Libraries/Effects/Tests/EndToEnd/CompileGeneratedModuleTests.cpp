/*
 * Checks that a module put together from syntax trees prints as text the graphics API accepts. The
 * single test clones a method out of a parsed library class into a graph module, adds globals and
 * entry points, renames the member references, then prints, compiles and links. The renaming has
 * to come after the method is in the module and before printing. The fixture supplies the active
 * context, and the test destroys its own program and shader before that context goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorDelegates.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

namespace Orvex {
namespace Effects {
namespace {

// Shade reads m_gain twice, in the product and in the condition, so the renaming has to reach
// expressions in different kinds of statement.
const char kLibrary[] =
    "class Matte {\n"
    "  float m_gain;\n"
    "  vec3 Shade(vec3 n) { vec3 c = n * m_gain; if (m_gain > 1.0) c = -c; return c; }\n"
    "}\n";

// The graph's entry points, written against the generated names.
const char kEntryPoints[] =
    "void setup() { }\n"
    "void main() { ray_color = Matte_Shade_k1(tint); }\n";

// Renames the references of a class member to its generated uniform, as the
// member's rewrite does.
struct MemberRename {
  // Returns true for other variables, such as n and c, and leaves them as they are. A match is
  // replaced through the parent's link with a new node created in the same module.
  Module* module;
  std::string member, uniform;
  bool Rename(Variable* variable, TIParentSyntax<Expression>* link) {
    if (variable->GetIdentifier()->GetString() != member) return true;
    return link->SetReplacement(module->CreateVariable(module->CreateString(uniform.c_str())));
  }
};

// Globals print in the order of these calls, which the test relies on when it searches for three
// consecutive lines.
void AddGlobal(Module* module, StorageQualifier storage, TypeSpecifier type, const char* name) {
  VariableDeclaration* declaration = module->CreateVariableDeclaration(module->CreateType(type), module->CreateString(name), nullptr);
  declaration->SetStorageQualifier(storage);
  module->AddVariableDeclaration(module->CreateDeclarationStatement(declaration));
}

class CompileGeneratedModule : public ::testing::Test {
 protected:
  void SetUp() override {
    _context = GetMgrQuarvel()->CreateContext(&_consoles, false, false, nullptr);
    ASSERT_NE(_context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(_context));
  }
  // GoogleTest runs this even when SetUp stops at a failed assertion, so the context may be null.
  void TearDown() override {
    if (_context != nullptr) GetMgrQuarvel()->DestroyContext(_context);
  }

  MgrConsole _consoles;
  IQuarvelContext* _context = nullptr;
};

// An effect library is parsed; its method goes into a graph module with
// uniforms, a ray attribute, a setup and a main; the printed text compiles
// and links on the API, which then knows the uniforms.
TEST_F(CompileGeneratedModule, PrintedGraphModuleCompilesLinksAndHasItsUniforms) {
  std::unique_ptr<Module> library(Module::Create());
  std::vector<std::string> errors;
  ASSERT_TRUE(QvslParser::Parse(library.get(), errors, "Matte.orfx", kLibrary, 0));

  std::unique_ptr<Module> graph(Module::Create());
  Module* module = graph.get();
  AddGlobal(module, kStorage_Uniform, kType_Float, "m_gain_k1");
  AddGlobal(module, kStorage_Uniform, kType_Vec3, "tint");
  AddGlobal(module, kStorage_RayAttribute, kType_Vec3, "ray_color");
  // Cloned into the graph's module so that renaming leaves the library's own tree unchanged. The
  // new name is the one main calls.
  FunctionDefinition* method = library->GetClassDefinition("Matte")->GetMemberFunctions().at(0)->Clone(module);
  method->GetFunctionPrototype()->GetName()->SetString("Matte_Shade_k1");
  module->AddFunctionDefinition(method);
  // Cloned after SetString, so the forward declaration carries the generated name too.
  module->AddFunctionDeclaration(method->GetFunctionPrototype()->Clone(module));
  ASSERT_TRUE(QvslParser::Parse(module, errors, "<graph>", kEntryPoints, 0));

  MemberRename rename{module, "m_gain", "m_gain_k1"};
  TVisitorSyntaxDelegate<Variable, TIParentSyntax<Expression>> rewrite(
      fastdelegate::MakeDelegate(&rename, &MemberRename::Rename));
  ASSERT_TRUE(module->AcceptVisitor(&rewrite));

  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(module));
  const std::string& text = printer.result();
  EXPECT_NE(text.find("uniform float m_gain_k1;\nuniform vec3 tint;\nrayattribute vec3 ray_color;\n"), std::string::npos)
      << text;
  // The semicolon matters: "m_gain_k1;" does not match, while a leftover "float m_gain;" would.
  EXPECT_EQ(text.find("m_gain;"), std::string::npos) << text;

  IQVShader* shader = _context->CreateShader(IQVShader::kType_Ray);
  ASSERT_NE(shader, nullptr);
  std::string source = text;
  Result result;
  ASSERT_TRUE(shader->SetString(source, &result)) << result.ToString() << text;
  IQVProgram* program = _context->CreateProgram();
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(program->AttachShader(shader));
  ASSERT_TRUE(program->Link());
  // main reaches both uniforms through Matte_Shade_k1, so they are in use and get locations. The
  // member's old name must give -1.
  EXPECT_GE(program->GetUniformLocation("m_gain_k1"), 0);
  EXPECT_GE(program->GetUniformLocation("tint"), 0);
  EXPECT_NE(program->GetUniformLocation("m_gain_k1"), program->GetUniformLocation("tint"));
  EXPECT_EQ(program->GetUniformLocation("m_gain"), -1);
  _context->DestroyProgram(program);
  _context->DestroyShader(shader);
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex

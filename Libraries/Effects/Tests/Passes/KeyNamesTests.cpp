// Which parts of a generated name are key texts, and the numbering of
// functions the entries never reach (the numbering of graphs is tested in
// Graphs/GraphCompileTests.cpp).

#include <Orvex/Effects/KeyNames.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Parser/ParseHelpers.h"

using namespace Orvex::Effects;
using Orvex::Effects::Testing::ParseText;

namespace {

std::vector<uint32_t> KeysIn(const std::string& text) {
  std::vector<uint32_t> keys;
  KeyNames::ForEachKeyText(text, [&](size_t start, size_t length, uint32_t value) {
    EXPECT_EQ(text.compare(start, 2, "_k"), 0) << text;
    EXPECT_GT(length, 2u) << text;
    keys.push_back(value);
  });
  return keys;
}

TEST(KeyNames, KeyTextsAreFoundWhereGeneratedNamesPutThem) {
  struct Case {
    const char* text;
    std::vector<uint32_t> keys;
  };
  const Case cases[] = {
      {"m_fBias_k1a", {0x1a}},
      {"weights_k2_k5Length", {0x2, 0x5}},
      {"ParameterInterfaceArray_k1f_Index", {0x1f}},
      {"__ctor__k3", {0x3}},
      {"Root_Shade_kffffffff", {0xffffffffu}},
      {"g_kernel", {}},
      {"Root_k123456789", {}},
      {"a_kAb", {}},
      {"_k", {}},
      {"// optimizer removed call to empty function __ctor__k7", {0x7}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysIn(c.text), c.keys) << c.text;
}

// Two functions the entry never calls read uniforms whose names differ only
// in a key no reached code holds (two instances' values of one class). The
// order in which a module collected such declarations follows the
// addresses of its collectors, so it changes from process to process; the
// printed text must not, or no kept program is found again.
TEST(KeyNames, FunctionsNotReachedNumberTheirKeysWhateverTheModulesOrder) {
  const std::string coordOne = "vec3 Coord_k1() { return m_k5_k2 * 2.0; }\n";
  const std::string coordThree = "vec3 Coord_k3() { return m_k5_k4 + vec3(1.0); }\n";
  const std::string reached =
      "vec3 ColorAt_k1(vec3 v) { return v; }\n"
      "vec3 ColorAt_k3(vec3 v) { return -v; }\n"
      "vec3 Shade_k9() { return ColorAt_k1(vec3(0.5)) + ColorAt_k3(vec3(0.25)); }\n";
  struct Case {
    const char* name;
    std::string functions;
    std::vector<const char*> uniforms;  // in the module's order
  };
  const Case cases[] = {
      {"as written", coordOne + coordThree + reached, {"m_k5_k2", "m_k5_k4"}},
      {"declarations swapped", coordOne + coordThree + reached, {"m_k5_k4", "m_k5_k2"}},
      {"definitions swapped", coordThree + coordOne + reached, {"m_k5_k2", "m_k5_k4"}},
      {"both swapped", reached + coordThree + coordOne, {"m_k5_k4", "m_k5_k2"}},
  };
  std::string text;
  for (const Case& c : cases) {
    auto parsed = ParseText(c.functions);
    ASSERT_TRUE(parsed->ok) << c.name;
    Module* module = parsed->module.get();
    for (const char* name : c.uniforms) {
      VariableDeclaration* uniform =
          module->CreateVariableDeclaration(module->CreateType(kType_Vec3), module->CreateString(name), nullptr);
      uniform->SetStorageQualifier(kStorage_Uniform);
      module->AddVariableDeclaration(module->CreateDeclarationStatement(uniform));
    }
    KeyNames names;
    names.Number(module, {"Shade_k9"});
    VisitorPrintQvsl printer(nullptr, nullptr, false, nullptr, &names);
    ASSERT_TRUE(printer.Visit(module)) << c.name;
    const std::string printed = names.RenameText(printer.result());
    EXPECT_EQ(printed.find("_k"), std::string::npos) << c.name << "\n" << printed;
    if (text.empty())
      text = printed;
    else
      EXPECT_EQ(printed, text) << c.name;
  }
  // The keys of the uniforms follow the functions that read them.
  EXPECT_NE(text.find("vec3 Coord_g2()\n{\n\treturn (m_g4_g5*2.0);"), std::string::npos) << text;
  EXPECT_NE(text.find("vec3 Coord_g3()\n{\n\treturn (m_g4_g6+vec3(1.0));"), std::string::npos) << text;
}

}  // namespace

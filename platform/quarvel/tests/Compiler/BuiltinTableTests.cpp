// The built-in table: its expansion of generic signatures, its kinds, and
// that the corpus and the reference in the README cover every entry.
#include "CompilerFixture.h"
#include "compiler/Builtins.h"

#include <map>

namespace {

using namespace quarvel::compiler;

TEST(BuiltinTable, GenericSignaturesExpandOncePerType) {
  std::map<std::string, int> overloads;
  for (const BuiltinFunction& function : BuiltinFunctions()) {
    ++overloads[function.name];
    EXPECT_EQ(function.parameters.size(), function.output.size()) << function.name;
  }
  const std::vector<std::pair<std::string, int>> expected = {
      {"sin", 4},           // float, vec2-4
      {"mod", 7},           // (G, G) and (G, float), float with float once
      {"min", 14},          // the same for floats and ints
      {"clamp", 14},
      {"step", 7},
      {"lessThan", 6},      // vec2-4 and ivec2-4
      {"equal", 9},         // also bvec2-4
      {"outerProduct", 3},  // mat2-4
      {"qvHash", 4},
      {"qvEmitRay", 4},
      {"qvVaryingAtCorner", 4},
      {"accumulate", 2},
      {"cross", 1},
  };
  for (const auto& [name, count] : expected) EXPECT_EQ(overloads[name], count) << name;
}

TEST(BuiltinTable, EntriesHoldTheirIdsAndKinds) {
  for (size_t i = 0; i < BuiltinFunctions().size(); ++i) EXPECT_EQ(BuiltinFunctions()[i].id, static_cast<int>(i));
  for (size_t i = 0; i < BuiltinVariables().size(); ++i) EXPECT_EQ(BuiltinVariables()[i].id, static_cast<int>(i));
  bool anyKind = false;
  EXPECT_TRUE(FindBuiltinFunctions("qvBeginSample", ShaderKind::Ray, &anyKind).empty());
  EXPECT_TRUE(anyKind);
  EXPECT_EQ(FindBuiltinFunctions("qvBeginSample", ShaderKind::Frame, &anyKind).size(), 2u);
  EXPECT_EQ(FindBuiltinFunctions("texture2D", ShaderKind::Vertex, &anyKind).size(), 1u);
  const BuiltinVariable* rayCount = FindBuiltinVariable("qv_OutputRayCount", ShaderKind::Prefix, &anyKind);
  ASSERT_NE(rayCount, nullptr);
  EXPECT_EQ(TypeName(rayCount->type), "int[8]");
  EXPECT_TRUE(rayCount->writable);
  ASSERT_NE(FindBuiltinVariable("qv_OutputRayCount", ShaderKind::Frame, &anyKind), nullptr);
  EXPECT_EQ(TypeName(FindBuiltinVariable("qv_OutputRayCount", ShaderKind::Frame, &anyKind)->type), "int");
  EXPECT_EQ(FindBuiltinVariable("qv_OutputRayCount", ShaderKind::Vertex, &anyKind), nullptr);
  EXPECT_EQ(FindBuiltinVariable("qv_Position", ShaderKind::Ray, &anyKind), nullptr);
  EXPECT_FALSE(FindBuiltinVariable("qv_RayOrigin", ShaderKind::Prefix, &anyKind)->writable);
  EXPECT_EQ(FindBuiltinVariable("qv_Missing", ShaderKind::Ray, &anyKind), nullptr);
  EXPECT_FALSE(anyKind);
}

// Every built-in is used by the corpus (so it is known to compile) and
// described in the reference.
TEST(BuiltinTable, CorpusAndReferenceNameEveryEntry) {
  std::string corpus;
  for (const char* file : {"builtins_frame.fsh", "builtins_ray.rsh", "builtins_prefix.psh", "builtins_vertex.vsh"})
    corpus += ReadCorpusFile(file);
  std::ifstream in(QUARVEL_README);
  std::ostringstream readme;
  readme << in.rdbuf();
  // Whether the text holds the name as a whole word.
  auto uses = [](const std::string& text, const std::string& name) {
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      const bool before = at > 0 && word(text[at - 1]);
      const bool after = at + name.size() < text.size() && word(text[at + name.size()]);
      if (!before && !after) return true;
    }
    return false;
  };
  std::vector<std::string> names;
  for (const BuiltinFunction& function : BuiltinFunctions()) names.push_back(function.name);
  for (const BuiltinVariable& variable : BuiltinVariables()) names.push_back(variable.name);
  ASSERT_GT(names.size(), 100u);
  for (const std::string& name : names) {
    EXPECT_TRUE(uses(corpus, name)) << name << " is not used by the built-in corpus";
    EXPECT_TRUE(uses(readme.str(), name)) << name << " is not in the reference";
  }
}

}  // namespace

// Library-like programs of the corpus, using every built-in and the shapes
// the SDK prints, become native code (the generator handles all of them).
// The frame and prefix roots call graph units the corpus does not hold.
#include "JitFixture.h"

#include <fstream>
#include <sstream>

namespace quarvel::jit::testing {
namespace {

// An unreadable file gives an empty string, not an error; the test's check for empty text then
// stops and names the file.
std::string ReadCorpus(const std::string& file) {
  std::ifstream in(std::string(QUARVEL_CORPUS_DIR) + "/" + file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only the text after the last dot counts, so "builtins_frame.fsh" gives "fsh" and a frame unit.
// Whatever is not matched here, .rsh included, falls through to a ray unit.
compiler::ShaderKind KindOf(const std::string& file) {
  const std::string extension = file.substr(file.rfind('.') + 1);
  if (extension == "vsh") return compiler::ShaderKind::Vertex;
  if (extension == "fsh") return compiler::ShaderKind::Frame;
  if (extension == "psh") return compiler::ShaderKind::Prefix;
  return compiler::ShaderKind::Ray;
}

struct CorpusProgram {
  const char* name;
  std::vector<std::string> files;  // "" stands for an empty ray unit
};

void PrintTo(const CorpusProgram& program, std::ostream* out) { *out << program.name; }

class CorpusCompileTest : public JitTest, public ::testing::WithParamInterface<CorpusProgram> {};

TEST_P(CorpusCompileTest, BecomesNativeCode) {
  std::vector<compiler::LinkInput> inputs;
  for (const std::string& file : GetParam().files) {
    // The empty name is tested before both helpers: it has no file to read, and its kind is set to
    // ray directly.
    const std::string text = file.empty() ? "void main() { }\n" : ReadCorpus(file);
    ASSERT_FALSE(text.empty()) << file;
    const compiler::ShaderKind kind = file.empty() ? compiler::ShaderKind::Ray : KindOf(file);
    compiler::CompileOutput compiled = compiler::CompileUnit({text}, kind);
    // An assertion here leaves the whole test, so linking only sees units that compiled.
    ASSERT_TRUE(compiled.ok) << file << ": " << compiled.log;
    inputs.push_back({file, kind, text, compiled.unit});
  }
  compiler::LinkOutput linked = compiler::LinkUnits(inputs, {}, registry);
  ASSERT_TRUE(linked.program) << linked.log;
  auto code = Compile(linked.program);
  ASSERT_TRUE(code);
  EXPECT_NE(code->main, nullptr);
  // Comparing two booleans checks both directions: a program with a vertex stage must have a
  // native vertex entry, and one without it must have none.
  EXPECT_EQ(code->vertex != nullptr, linked.program->vertex.present);
}

// BuiltinsVertex adds "" so that its vertex unit links with an empty ray main. GoogleTest needs
// the generated names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusCompileTest,
    ::testing::Values(CorpusProgram{"BuiltinsFrame", {"builtins_frame.fsh"}},
                      CorpusProgram{"BuiltinsRay", {"builtins_ray.rsh"}},
                      CorpusProgram{"BuiltinsPrefix", {"builtins_prefix.psh"}},
                      CorpusProgram{"BuiltinsVertex", {"builtins_vertex.vsh", ""}},
                      CorpusProgram{"LibraryAlgebra", {"library_algebra.rsh"}},
                      CorpusProgram{"Surface", {"vertex_unit.vsh", "surface_root.rsh", "graph_unit.rsh"}}),
    [](const ::testing::TestParamInfo<CorpusProgram>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarvel::jit::testing

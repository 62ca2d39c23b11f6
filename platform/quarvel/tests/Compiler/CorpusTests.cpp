// Every program shape the SDK prints, and library-like code using every
// built-in, compiles with an empty log.
#include "CompilerFixture.h"

namespace {

class CorpusTest : public CompilerTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusTest, CompilesWithAnEmptyLog) {
  const std::string text = ReadCorpusFile(GetParam());
  ASSERT_FALSE(text.empty()) << GetParam();
  const CompileOutcome outcome = CompileText(KindOfCorpusFile(GetParam()), text);
  EXPECT_TRUE(outcome.compiled) << outcome.log;
  EXPECT_EQ(outcome.log, "");
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return CorpusTestName(info.param); });

// The generated units link as one surface program: vertex, root and graph.
TEST_F(CompilerTest, GeneratedSurfaceUnitsLink) {
  _QVprogram* program = Link({Compile(QV_VERTEX_SHADER, ReadCorpusFile("vertex_unit.vsh")),
                              Compile(QV_RAY_SHADER, ReadCorpusFile("surface_root.rsh")),
                              Compile(QV_RAY_SHADER, ReadCorpusFile("graph_unit.rsh"))});
  EXPECT_GE(qvGetUniformLocation(program, "colours_k5"), 0);
  EXPECT_GE(qvGetUniformBlockIndex(program, "samples_k7"), 0);
  EXPECT_GE(qvGetAttribLocation(program, "a_Tangent"), 0);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

// A unit written for one kind is refused by the kinds whose built-ins or
// qualifiers it uses wrongly.
TEST_F(CompilerTest, KindSpecificCorpusUnitsFailInOtherKinds) {
  struct Case {
    const char* file;
    QVenum otherKind;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"builtins_frame.fsh", QV_RAY_SHADER, "'qvBeginSample' : not available in ray shaders"},
      {"builtins_ray.rsh", QV_PREFIX_RAY_SHADER, "'varying' : only in vertex and ray shaders"},
      {"builtins_prefix.psh", QV_RAY_SHADER, "'qvEndRay' : not available in ray shaders"},
      {"builtins_vertex.vsh", QV_RAY_SHADER, "'attribute' : only in vertex shaders"},
      {"frame_root.fsh", QV_RAY_SHADER, "'=' : cannot convert from 'int' to 'int[8]'"},
  };
  for (const Case& c : cases) {
    const CompileOutcome outcome = CompileText(c.otherKind, ReadCorpusFile(c.file));
    EXPECT_FALSE(outcome.compiled) << c.file;
    EXPECT_NE(outcome.log.find(c.says), std::string::npos) << c.file << ": " << outcome.log;
  }
}

}  // namespace

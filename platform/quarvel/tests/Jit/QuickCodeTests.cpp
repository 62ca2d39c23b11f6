// Quick code (FirstCode::Quick): what it computes against the full code of
// the same program, the loop limit in it, and which code a request gets
// while the full code is not made yet.
#include "JitFixture.h"

#include <cmath>

namespace quarvel::jit::testing {
namespace {

class QuickCodeTest : public JitTest {
 protected:
  std::shared_ptr<const CompiledProgram> Code(const std::shared_ptr<const compiler::LinkedProgram>& program,
                                              FirstCode first) {
    std::string error;
    auto code = engine->Compile(program, &error, first);
    EXPECT_TRUE(code) << error;
    return code;
  }

  void TearDown() override { Services().stopRequested = false; }
};

// Programs with what the generated code has: helpers called several times,
// loops, library calls, vectors, branches on data, integer safety, uniforms.
struct Program {
  const char* name;
  const char* text;
};

const Program kPrograms[] = {
    {"helpers and loops",
     "uniform float scale;\n"
     "float wave(float x) { return sin(x) * tan(x * 0.25) + pow(abs(x), 1.7); }\n"
     "void main() {\n"
     "  vec3 sum = vec3(0.0);\n"
     "  for (int i = 0; i < 37; ++i) {\n"
     "    float x = float(i) * 0.173 + scale;\n"
     "    sum += vec3(wave(x), exp2(-x) * cos(x), float((i * 7919) / (i - 5)));\n"
     "  }\n"
     "  accumulate(0, vec4(sum, atan(sum.x, sum.y)));\n"
     "  accumulate(1, vec4(fract(sum * 3.1), float(int(sum.x) % 3)));\n"
     "}\n"},
    {"vectors, matrices and branches",
     "uniform float scale;\n"
     "vec3 shade(vec3 n, vec3 l) { float d = dot(normalize(n), normalize(l)); return d > 0.0 ? vec3(d) : vec3(-d, 0.0, 1.0); }\n"
     "void main() {\n"
     "  mat3 m = mat3(scale, 1.0, 0.5, -0.25, scale * 2.0, 0.0, 0.125, 0.75, 1.0);\n"
     "  vec3 c = vec3(0.0);\n"
     "  for (int i = 0; i < 9; ++i) {\n"
     "    vec3 n = m * vec3(float(i), 1.0 - float(i) * scale, 0.5);\n"
     "    c += shade(n, vec3(0.3, 0.9, -0.2)) * (i % 2 == 0 ? 1.0 : 0.5);\n"
     "    if (c.x > 3.0) break;\n"
     "  }\n"
     "  accumulate(0, vec4(c, length(c)));\n"
     "  accumulate(1, vec4(cross(c, vec3(1.0, 2.0, 3.0)), smoothstep(0.0, 4.0, c.y)));\n"
     "}\n"},
};

// Floating-point results agree to a few units in the last place: the code
// generators fuse multiply-adds in other places.
TEST_F(QuickCodeTest, QuickCodeComputesWhatTheFullCodeComputes) {
  for (const Program& p : kPrograms) {
    auto program = Frame(p.text);
    ASSERT_TRUE(program) << p.name;
    auto quick = Code(program, FirstCode::Quick);
    auto full = Code(program, FirstCode::Full);
    ASSERT_TRUE(quick && full) << p.name;
    ASSERT_TRUE(quick->quick) << p.name;
    ASSERT_FALSE(full->quick) << p.name;
    std::vector<Accumulation> results[2];
    for (int k = 0; k < 2; ++k) {
      Invocation invocation(*program);
      invocation.SetUniform<float>(*program, "scale", {0.37f});
      Run(k == 0 ? *quick : *full, invocation);
      results[k] = Services().accumulations;
    }
    ASSERT_EQ(results[0].size(), 2u) << p.name;
    ASSERT_EQ(results[0].size(), results[1].size()) << p.name;
    for (size_t i = 0; i < results[0].size(); ++i) {
      EXPECT_EQ(results[0][i].attachment, results[1][i].attachment) << p.name;
      for (int c = 0; c < 4; ++c) {
        const float a = results[0][i].value[c], b = results[1][i].value[c];
        EXPECT_TRUE(std::isfinite(a)) << p.name;
        EXPECT_NEAR(a, b, 1e-5f * std::max(1.0f, std::fabs(b))) << p.name << ", accumulation " << i << "." << c;
      }
    }
  }
}

// The loop limit and the stop check are the generated code's, not the
// optimiser's: quick code cuts an endless loop where the full code does.
TEST_F(QuickCodeTest, TheLoopLimitHoldsInQuickCode) {
  auto program = Frame(
      "int n; int after;\n"
      "void spin() { while (true) { n++; } }\n"
      "void main() { spin(); after = 1; }\n");
  ASSERT_TRUE(program);
  auto quick = Code(program, FirstCode::Quick);
  ASSERT_TRUE(quick);
  ASSERT_TRUE(quick->quick);
  Invocation invocation(*program);
  Run(*quick, invocation);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "n"), static_cast<int64_t>(kQvLoopLimit) + 1);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "after"), 1);
  EXPECT_TRUE(Services().loops.Cut());
}

// Quick code answers until the full code is made; then the full code does,
// and FullIfMade hands it over.
TEST_F(QuickCodeTest, ARequestGetsQuickCodeOnlyUntilTheFullCodeIsMade) {
  auto program = Frame("float g;\nvoid main() { g = 3.5; accumulate(0, vec3(g)); }\n");
  ASSERT_TRUE(program);
  const JitCounters before = engine->Counters();
  auto quick = Code(program, FirstCode::Quick);
  ASSERT_TRUE(quick);
  EXPECT_TRUE(quick->quick);
  EXPECT_EQ(engine->FullIfMade(*program), nullptr);
  // Asked again: the same quick code, not another compile.
  auto again = Code(program, FirstCode::Quick);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->main, quick->main);
  EXPECT_EQ(engine->Counters().quickModulesCompiled, before.quickModulesCompiled + 1);
  EXPECT_EQ(engine->Counters().modulesCompiled, before.modulesCompiled);

  auto full = Code(program, FirstCode::Full);
  ASSERT_TRUE(full);
  EXPECT_FALSE(full->quick);
  EXPECT_NE(full->main, quick->main);
  EXPECT_EQ(engine->Counters().modulesCompiled, before.modulesCompiled + 1);
  auto handed = engine->FullIfMade(*program);
  EXPECT_EQ(handed.get(), full.get());
  auto later = Code(program, FirstCode::Quick);
  ASSERT_TRUE(later);
  EXPECT_EQ(later.get(), full.get());
  EXPECT_EQ(engine->Counters().quickModulesCompiled, before.quickModulesCompiled + 1);
}

}  // namespace
}  // namespace quarvel::jit::testing

// Services that generated code calls on paths that seldom run (an accumulation,
// an emission it cannot queue itself, a ray passed on) are called so that the
// values live across them stay in registers; the services themselves are
// plain C functions that change every register the C convention lets them.
#include "JitFixture.h"

#include <cstring>

namespace quarvel::jit::testing {
namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Float and int vectors made before each service's call and read after it
// come out as they went in, and each service gets its own arguments, whether
// the call is followed by more code or ends the program.
TEST_F(JitTest, ValuesLiveAcrossSeldomServicesKeepTheirBits) {
  struct Case {
    const char* what;
    const char* body;  // between the values' definitions and their stores
    int accumulations, emissions, continues;
  };
  const Case cases[] = {
      {"an accumulation", "accumulate(1, f.xyz);", 1, 0, 0},
      {"an emission", "if (qvEmitRay(2, g.xyz, f.xyz)) x = ivec4(0);", 0, 1, 0},
      {"a ray passed on", "if (qvContinueRay()) x = ivec4(0);", 0, 0, 1},
      {"all three in turn",
       "accumulate(1, f.xyz); x += step; if (qvEmitRay(2, g.xyz, f.xyz)) x = ivec4(0); x -= step;\n"
       "  if (qvContinueRay()) x = ivec4(0); accumulate(1, g.xyz);",
       2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto program = Link(compiler::ShaderKind::Ray,
                        std::string("uniform vec4 u; uniform ivec4 step;\nvec4 kept; vec4 other; ivec4 sum;\n"
                                    "void main() {\n  vec4 f = u * 3.0; vec4 g = u + vec4(0.25); ivec4 x = ivec4(7, -3, 11, 5) + step;\n  ") +
                            c.body +
                            "\n  kept = f * g; other = g; sum = x * step;\n"
                            "  if (u.w < 0.0) accumulate(0, f.xyz);\n}\n");
    ASSERT_TRUE(program);
    auto code = Compile(program);
    ASSERT_TRUE(code);
    Invocation invocation(*program);
    const float u[4] = {1.5f, -2.0f, 0.125f, -0.75f};
    const int32_t step[4] = {1, -2, 3, 4};
    invocation.SetUniform<float>(*program, "u", {u[0], u[1], u[2], u[3]});
    invocation.SetUniform<int32_t>(*program, "step", {step[0], step[1], step[2], step[3]});
    Run(*code, invocation);
    EXPECT_EQ(Services().emitCalls, c.emissions);
    EXPECT_EQ(Services().continueCalls, c.continues);
    // The program's last accumulation (attachment 0) ends it: nothing is live across it.
    ASSERT_EQ(Services().accumulations.size(), static_cast<size_t>(c.accumulations) + 1);
    for (int a = 0; a < c.accumulations; ++a) {
      const Accumulation& seen = Services().accumulations[static_cast<size_t>(a)];
      EXPECT_EQ(seen.attachment, 1);
      EXPECT_EQ(seen.channels, 3);
      for (size_t i = 0; i < 3; ++i) {
        const float want = a == 0 ? u[i] * 3.0f : u[i] + 0.25f;
        EXPECT_TRUE(SameBits(seen.value[i], want)) << "accumulation " << a << " component " << i;
      }
    }
    const Accumulation& last = Services().accumulations.back();
    EXPECT_EQ(last.attachment, 0);
    for (size_t i = 0; i < 4; ++i) {
      const float f = u[i] * 3.0f, g = u[i] + 0.25f;
      if (i < 3) {
        EXPECT_TRUE(SameBits(last.value[i], f)) << "last accumulation component " << i;
      }
      EXPECT_TRUE(SameBits(invocation.Global<float>(*program, "kept", i), f * g)) << "kept " << i;
      EXPECT_TRUE(SameBits(invocation.Global<float>(*program, "other", i), g)) << "other " << i;
      const int32_t start[4] = {7, -3, 11, 5};
      EXPECT_EQ(invocation.Global<int32_t>(*program, "sum", i), (start[i] + step[i]) * step[i]) << "sum " << i;
    }
  }
}

// A frame program's values live across the services it calls on seldom
// paths (a sample or an emission it cannot make itself, the loop check) of
// a loop of samples: float and int vectors made before the loop come out of
// it as they went in, and each service gets its own arguments.
TEST_F(JitTest, AFrameProgramsValuesLiveAcrossItsSeldomServicesKeepTheirBits) {
  struct Case {
    const char* what;
    const char* body;  // the loop's, between the values' definitions and their stores
    int samples, emissions;  // calls a turn
  };
  const Case cases[] = {
      {"a sample", "qvBeginSample(f.xy, g.z);", 1, 0},
      {"an emission", "if (qvEmitRay(2, g.xyz, f.xyz)) x = ivec4(0);", 0, 1},
      {"both, with the loop's own work between", "qvBeginSample(f.xy, g.z); x += step; if (qvEmitRay(2, g.xyz, f.xyz)) x = ivec4(0); x -= step;", 1, 1},
  };
  const float u[4] = {1.5f, -2.0f, 0.125f, -0.75f};
  const int32_t step[4] = {1, -2, 3, 4};
  const int32_t count = 2 * (static_cast<int32_t>(kQvLoopCheckInterval) + 1) + 3;  // two loop checks
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto program = Frame(std::string("uniform vec4 u; uniform ivec4 step; uniform int count;\nvec4 kept; vec4 other; ivec4 sum;\n"
                                     "void main() {\n  vec4 f = u * 3.0; vec4 g = u + vec4(0.25); ivec4 x = ivec4(7, -3, 11, 5);\n"
                                     "  for (int k = 0; k < count; k++) {\n    ") +
                         c.body + "\n    x += step;\n  }\n  kept = f * g; other = g; sum = x;\n}\n");
    ASSERT_TRUE(program);
    auto code = Compile(program);
    ASSERT_TRUE(code);
    Invocation invocation(*program);
    invocation.SetUniform<float>(*program, "u", {u[0], u[1], u[2], u[3]});
    invocation.SetUniform<int32_t>(*program, "step", {step[0], step[1], step[2], step[3]});
    invocation.SetUniform<int32_t>(*program, "count", {count});
    Run(*code, invocation);  // no emitter: every sample and emission calls its service
    EXPECT_EQ(Services().loopChecks, 2);
    EXPECT_EQ(Services().beginSampleCalls, c.samples * count);
    EXPECT_EQ(Services().emitCalls, c.emissions * count);
    if (c.samples > 0) {
      EXPECT_TRUE(SameBits(Services().lastSample[0], u[0] * 3.0f));
      EXPECT_TRUE(SameBits(Services().lastSample[1], u[1] * 3.0f));
      EXPECT_TRUE(SameBits(Services().lastSample[2], u[2] + 0.25f));
    }
    const int32_t start[4] = {7, -3, 11, 5};
    for (size_t i = 0; i < 4; ++i) {
      const float f = u[i] * 3.0f, g = u[i] + 0.25f;
      EXPECT_TRUE(SameBits(invocation.Global<float>(*program, "kept", i), f * g)) << "kept " << i;
      EXPECT_TRUE(SameBits(invocation.Global<float>(*program, "other", i), g)) << "other " << i;
      EXPECT_EQ(invocation.Global<int32_t>(*program, "sum", i), start[i] + count * step[i]) << "sum " << i;
    }
  }
}

}  // namespace
}  // namespace quarvel::jit::testing

// The globals a main on a private copy takes as constants: the values setup
// leaves whatever it runs. Each case's main must compute what code on the
// shared globals computes after the same setup, for every value of the
// uniform that steers setup; where the value is always the same it is
// compiled in, and main keeps it when the globals change behind setup's back.
#include "JitFixture.h"

#include <string>
#include <vector>

namespace quarvel::jit::testing {
namespace {

class EntryGlobalsTest : public JitTest {};

// Main accumulates the global g (as a float), one vector global and one
// bool global; each case's setup decides what they hold.
TEST_F(EntryGlobalsTest, MainTakesAsConstantsOnlyTheValuesSetupAlwaysLeaves) {
  const std::string declarations =
      "uniform int mode; int g = 1; vec3 v = vec3(1.0, 2.0, 3.0); bool flag;\n"
      "void Set(out int x) { x = 7; }\n"
      "void Init() { g = 4; }\n"
      "void InitUnlessMode() { if (mode == 1) return; g = 4; }\n"
      "void main() { accumulate(0, vec4(float(g), v.y, flag ? 1.0 : 0.0, v.z)); }\n";
  struct Case {
    const char* what;
    const char* setup;
    bool gKnown;  // g's value is compiled into main (its bytes are not read)
  };
  const std::vector<Case> cases = {
      {"no setup names it", "void setup() { }", true},
      {"a constant always stored", "void setup() { g = 5; flag = true; v = vec3(0.5); }", true},
      {"the same constant twice", "void setup() { g = 5; if (mode == 2) g = 5; }", true},
      {"a constant stored by a called function", "void setup() { Init(); }", true},
      {"its initial value stored on one branch", "void setup() { if (mode == 1) g = 1; }", true},
      {"a constant stored on one branch", "void setup() { if (mode == 1) g = 5; }", false},
      {"a constant stored after a return", "void setup() { if (mode == 1) return; g = 5; }", false},
      {"a constant stored after a callee's return", "void setup() { InitUnlessMode(); }", false},
      {"a constant stored in a loop", "void setup() { for (int i = 0; i < mode; ++i) g = 5; }", false},
      {"two different constants", "void setup() { if (mode == 1) g = 2; else g = 3; }", false},
      {"a computed value", "void setup() { g = mode * 2; }", false},
      {"an increment", "void setup() { ++g; }", false},
      {"a compound assignment", "void setup() { g += 3; }", false},
      {"an out argument", "void setup() { Set(g); }", false},
  };
  std::string error;
  JitOptions options;
  options.privateMainGlobals = true;
  std::unique_ptr<JitEngine> privateEngine = JitEngine::Create(TestSymbols(), &error, options);
  ASSERT_NE(privateEngine, nullptr) << error;
  auto result = [&](const CompiledProgram& code, Invocation& invocation) {
    Run(code, invocation);
    EXPECT_EQ(Services().accumulations.size(), 1u);
    std::vector<float> value;
    if (!Services().accumulations.empty()) value.assign(Services().accumulations[0].value, Services().accumulations[0].value + 4);
    return value;
  };
  for (const Case& c : cases) {
    auto program = Link(compiler::ShaderKind::Ray, declarations + c.setup + "\n");
    ASSERT_TRUE(program);
    auto privateCode = privateEngine->Compile(program, &error);
    ASSERT_TRUE(privateCode && privateCode->setup) << error;
    auto sharedCode = Compile(program);
    ASSERT_TRUE(sharedCode && sharedCode->setup);
    for (int32_t mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      Invocation invocation(*program);
      invocation.SetUniform<int32_t>(*program, "mode", {mode});
      privateCode->setup(invocation.Prepare());
      Invocation shared = invocation;
      const std::vector<float> expected = result(*sharedCode, shared);
      EXPECT_EQ(result(*privateCode, invocation), expected);
      if (!c.gKnown) continue;
      // g changed behind setup's back: main keeps the value setup left.
      for (const compiler::VariableLayout& layout : program->tracing.globals)
        if (layout.name == "g") invocation.globals[static_cast<size_t>(layout.offset)] ^= 0x40;
      shared = invocation;
      ASSERT_NE(result(*sharedCode, shared), expected);
      EXPECT_EQ(result(*privateCode, invocation), expected);
    }
  }
}

}  // namespace
}  // namespace quarvel::jit::testing

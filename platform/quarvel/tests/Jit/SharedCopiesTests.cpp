// Copies of a function that differ only in the offsets of the invocation's
// data they read become one function taking those offsets; anything else
// that differs keeps the copies apart, and programs compute what they did.
#include "JitFixture.h"

#include "jit/CodeGen.h"
#include "jit/SharedCopies.h"

#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <string>
#include <vector>

namespace quarvel::jit::testing {
namespace {

// A copy as the code generator makes one per instance: the uniforms'
// storage loaded from the invocation, a value read at an offset, scaled.
std::string CopyText(const std::string& name, int offset, const std::string& factor = "2.0",
                     const std::string& flags = "contract", const std::string& baseMetadata = ", !invariant.load !0") {
  return "define internal float @" + name + "(ptr %inv) {\n"
         "  %p = getelementptr i8, ptr %inv, i64 8\n"
         "  %u = load ptr, ptr %p" + baseMetadata + "\n"
         "  %q = getelementptr i8, ptr %u, i64 " + std::to_string(offset) + "\n"
         "  %v = load float, ptr %q, !invariant.load !0\n"
         "  %w = fmul " + flags + " float %v, " + factor + "\n"
         "  ret float %w\n}\n";
}

// main calls each named function once (twice where named twice) and stores the sum.
std::string MainText(const std::vector<std::string>& calls) {
  std::string text = "define void @main(ptr %inv, ptr %out) {\n  %s0 = fadd float 0.0, 0.0\n";
  for (size_t i = 0; i < calls.size(); ++i)
    text += "  %c" + std::to_string(i) + " = call float @" + calls[i] + "(ptr %inv)\n  %s" + std::to_string(i + 1) +
            " = fadd float %s" + std::to_string(i) + ", %c" + std::to_string(i) + "\n";
  return text + "  store float %s" + std::to_string(calls.size()) + ", ptr %out\n  ret void\n}\n!0 = !{}\n";
}

std::unique_ptr<llvm::Module> Parse(llvm::LLVMContext& context, const std::string& text) {
  llvm::SMDiagnostic diagnostic;
  std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(text, diagnostic, context);
  if (!module) {
    std::string message;
    llvm::raw_string_ostream stream(message);
    diagnostic.print("test", stream);
    ADD_FAILURE() << stream.str() << "\n" << text;
  }
  return module;
}

size_t Definitions(const llvm::Module& module) {
  size_t count = 0;
  for (const llvm::Function& function : module) count += function.isDeclaration() ? 0 : 1;
  return count;
}

// The constant arguments past the callee's own of each call in main, in order.
std::vector<std::vector<int64_t>> ExtraArguments(llvm::Module& module) {
  std::vector<std::vector<int64_t>> all;
  for (llvm::Instruction& instruction : module.getFunction("main")->getEntryBlock()) {
    auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction);
    if (call == nullptr) continue;
    std::vector<int64_t>& extra = all.emplace_back();
    for (unsigned i = 1; i < call->arg_size(); ++i)
      extra.push_back(llvm::cast<llvm::ConstantInt>(call->getArgOperand(i))->getSExtValue());
  }
  return all;
}

TEST(SharedCopiesTest, OnlyCopiesThatDifferInOffsetsOfInvocationDataAreShared) {
  struct Case {
    const char* what;
    std::string second;               // the copy beside CopyText("a", 16)
    std::vector<std::string> calls;   // main's calls
    size_t replaced;                  // copies replaced
    std::vector<std::vector<int64_t>> extra;  // the offsets main's calls pass
  };
  const std::vector<Case> cases = {
      {"another offset", CopyText("b", 20), {"a", "b"}, 2, {{16}, {20}}},
      {"the same offset", CopyText("b", 16), {"a", "b"}, 2, {{}, {}}},
      {"three copies, two offsets", CopyText("b", 20) + CopyText("c", 16), {"a", "b", "c"}, 3, {{16}, {20}, {16}}},
      {"another constant", CopyText("b", 20, "3.0"), {"a", "b"}, 0, {{}, {}}},
      {"other flags", CopyText("b", 20, "2.0", "fast"), {"a", "b"}, 0, {{}, {}}},
      {"an offset from data not known invariant", CopyText("b", 20, "2.0", "contract", ""), {"a", "b"}, 0, {{}, {}}},
      {"a copy called twice", CopyText("b", 20), {"a", "b", "b"}, 0, {{}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    llvm::LLVMContext context;
    std::unique_ptr<llvm::Module> module = Parse(context, CopyText("a", 16) + c.second + MainText(c.calls));
    ASSERT_TRUE(module);
    const size_t before = Definitions(*module);
    EXPECT_EQ(ShareCopies(*module), c.replaced);
    EXPECT_FALSE(llvm::verifyModule(*module, &llvm::errs()));
    EXPECT_EQ(Definitions(*module), c.replaced == 0 ? before : before - c.replaced + 1);
    EXPECT_EQ(ExtraArguments(*module), c.extra);
  }
}

TEST(SharedCopiesTest, CallersOfSharedCopiesAreSharedInTheNextRound) {
  // Each outer copy reads its own offset and calls its own inner copy: once
  // the inner copies are shared, the outer ones differ only in offsets too.
  auto outer = [](const std::string& name, const std::string& inner, int offset) {
    return "define internal float @" + name + "(ptr %inv) {\n"
           "  %p = getelementptr i8, ptr %inv, i64 8\n"
           "  %u = load ptr, ptr %p, !invariant.load !0\n"
           "  %q = getelementptr i8, ptr %u, i64 " + std::to_string(offset) + "\n"
           "  %v = load float, ptr %q, !invariant.load !0\n"
           "  %i = call contract float @" + inner + "(ptr %inv)\n"
           "  %w = fadd contract float %v, %i\n  ret float %w\n}\n";
  };
  llvm::LLVMContext context;
  std::unique_ptr<llvm::Module> module =
      Parse(context, CopyText("a", 16) + CopyText("b", 20) + outer("x", "a", 40) + outer("y", "b", 48) +
                         MainText({"x", "y"}));
  ASSERT_TRUE(module);
  EXPECT_EQ(ShareCopies(*module), 4u);
  EXPECT_FALSE(llvm::verifyModule(*module, &llvm::errs()));
  EXPECT_EQ(Definitions(*module), 3u);  // main and two shared functions
  // main passes the outer offset and the inner one the outer passes on.
  EXPECT_EQ(ExtraArguments(*module), (std::vector<std::vector<int64_t>>{{40, 16}, {48, 20}}));
  for (const llvm::Function& function : *module) {
    if (&function == module->getFunction("main")) continue;
    EXPECT_TRUE(function.hasFnAttribute(llvm::Attribute::AlwaysInline)) << function.getName().str();
  }
}

class SharedCopiesRunTest : public JitTest {};

// Methods of several instances, as the effects print them: one body, each
// instance's own uniforms, the lights' instances nested in the manager's.
// (A read at offset 0 is a read of the uniforms' storage itself, which
// would keep that copy apart: the first uniform is main's.)
TEST_F(SharedCopiesRunTest, InstancesCopiesAreSharedAndEachReadsItsOwnUniforms) {
  const std::string text =
      "uniform float first; float r;\n"
      "uniform float scale_g1; uniform float scale_g2; uniform float scale_g3;\n"
      "uniform vec3 tint_g1; uniform vec3 tint_g2; uniform vec3 tint_g3;\n"
      "vec3 r0; vec3 r1; vec3 r2;\n"
      "float Scale_g1(float x) { return x * scale_g1 + 1.0; }\n"
      "float Scale_g2(float x) { return x * scale_g2 + 1.0; }\n"
      "float Scale_g3(float x) { return x * scale_g3 + 1.0; }\n"
      "vec3 Light_g1(float x) { return tint_g1 * Scale_g1(x); }\n"
      "vec3 Light_g2(float x) { return tint_g2 * Scale_g2(x); }\n"
      "vec3 Light_g3(float x) { return tint_g3 * Scale_g3(x); }\n"
      "void main() { r = first; r0 = Light_g1(2.0); r1 = Light_g2(3.0); r2 = Light_g3(4.0); }\n";
  auto program = Frame(text);
  ASSERT_TRUE(program);

  llvm::LLVMContext context;
  std::string error;
  std::unique_ptr<llvm::Module> module = GenerateModule(*program, context, &error);
  ASSERT_TRUE(module) << error;
  EXPECT_EQ(ShareCopies(*module), 6u);
  EXPECT_FALSE(llvm::verifyModule(*module, &llvm::errs()));

  auto code = Compile(program);
  ASSERT_TRUE(code);
  Invocation invocation(*program);
  invocation.SetUniform<float>(*program, "scale_g1", {0.5f});
  invocation.SetUniform<float>(*program, "scale_g2", {-1.0f});
  invocation.SetUniform<float>(*program, "scale_g3", {0.25f});
  invocation.SetUniform<float>(*program, "tint_g1", {1, 2, 3});
  invocation.SetUniform<float>(*program, "tint_g2", {4, 5, 6});
  invocation.SetUniform<float>(*program, "tint_g3", {7, 8, 9});
  Run(*code, invocation);
  const float scaled[3] = {2.0f * 0.5f + 1.0f, 3.0f * -1.0f + 1.0f, 4.0f * 0.25f + 1.0f};
  for (int light = 0; light < 3; ++light)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(invocation.Global<float>(*program, "r" + std::to_string(light), static_cast<size_t>(c)),
                static_cast<float>(light * 3 + c + 1) * scaled[light])
          << "light " << light << " component " << c;
}

}  // namespace
}  // namespace quarvel::jit::testing

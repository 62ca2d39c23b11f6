// The engine itself: entry points, the content-hash cache and code lifetime.
#include "compiler/Compiler.h"
#include "compiler/Linker.h"
#include "jit/JitEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvel::jit {
namespace {

// Compiles one text and links it alone as a one-unit program. A failed step is recorded as a
// non-fatal test failure with its log, and the caller gets null, so the test goes on running
// unless it asserts on the result.
std::shared_ptr<const compiler::LinkedProgram> Link(compiler::ShaderKind kind, const std::string& text,
                                                    compiler::RayAttributeRegistry& registry) {
  compiler::CompileOutput compiled = compiler::CompileUnit({text}, kind);
  EXPECT_TRUE(compiled.ok) << compiled.log;
  if (!compiled.ok) return nullptr;
  compiler::LinkOutput linked = compiler::LinkUnits({{"s", kind, text, compiled.unit}}, {}, registry);
  EXPECT_TRUE(linked.program) << linked.log;
  return linked.program;
}

TEST(JitEngineTest, EntryPointsExistForTheStagesTheProgramHas) {
  std::string error;
  std::unique_ptr<JitEngine> engine = JitEngine::Create(SymbolRegistry::WithLibraryFunctions(), &error);
  ASSERT_TRUE(engine) << error;
  compiler::RayAttributeRegistry registry;
  auto withSetup = Link(compiler::ShaderKind::Ray, "void setup() { }\nvoid main() { }\n", registry);
  auto withoutSetup = Link(compiler::ShaderKind::Frame, "void main() { }\n", registry);
  ASSERT_TRUE(withSetup && withoutSetup);
  auto a = engine->Compile(withSetup, &error);
  ASSERT_TRUE(a) << error;
  EXPECT_NE(a->main, nullptr);
  EXPECT_NE(a->setup, nullptr);
  // Neither text has a vertex stage. A stage the program lacks shows as a null entry point, which
  // a caller has to check before calling it.
  EXPECT_EQ(a->vertex, nullptr);
  auto b = engine->Compile(withoutSetup, &error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->setup, nullptr);
  // Both the program's main and its globals are empty, so a zeroed invocation with null buffers is
  // enough to run it.
  QvInvocation invocation{};
  b->main(&invocation);
  // Two different texts give two modules, and both are live because a and b still hold them.
  EXPECT_EQ(engine->Counters().modulesCompiled, 2u);
  EXPECT_EQ(engine->Counters().modulesLive, 2u);
}

TEST(JitEngineTest, IdenticalTextReusesCodeAndUnusedCodeIsFreedBeyondTheRetainedFew) {
  std::string error;
  std::unique_ptr<JitEngine> engine = JitEngine::Create(SymbolRegistry::WithLibraryFunctions(), &error);
  ASSERT_TRUE(engine) << error;
  compiler::RayAttributeRegistry registry;
  const std::string text = "void main() { }\n";
  // The linked program is a temporary, and the test keeps just the compiled handle. The second
  // request below links the text afresh, so a hit there must come from equal content and not from
  // the same program object.
  auto first = engine->Compile(Link(compiler::ShaderKind::Frame, text, registry), &error);
  ASSERT_TRUE(first) << error;
  auto relinked = engine->Compile(Link(compiler::ShaderKind::Frame, text, registry), &error);
  ASSERT_TRUE(relinked) << error;
  // Equal entry addresses show that both handles refer to the same machine code, not to two equal
  // copies of it.
  EXPECT_EQ(first->main, relinked->main);
  EXPECT_EQ(engine->Counters().modulesCompiled, 1u);
  EXPECT_EQ(engine->Counters().cacheHits, 1u);
  // Both handles share one module, so both must go before it counts as unused.
  first.reset();
  relinked.reset();
  // Released code stays for a relink of the same text...
  EXPECT_EQ(engine->Counters().modulesLive, 1u);
  auto again = engine->Compile(Link(compiler::ShaderKind::Frame, text, registry), &error);
  EXPECT_EQ(engine->Counters().modulesCompiled, 1u);
  again.reset();
  // ...until enough other unused modules push it out.
  for (size_t i = 0; i < JitEngine::kRetainedUnusedModules; ++i) {
    // The number makes each text different (g = 0.0, g = 1.0 and so on), so none of these requests
    // can hit the cache. The handle dies at the end of its pass, which leaves its module unused
    // too.
    const std::string otherText = "float g;\nvoid main() { g = " + std::to_string(i) + ".0; }\n";
    auto other = engine->Compile(Link(compiler::ShaderKind::Frame, otherText, registry), &error);
    ASSERT_TRUE(other) << error;
  }
  // With N retained modules, N + 1 unused ones have been made by now: the first text and N others.
  // One has therefore been freed.
  EXPECT_EQ(engine->Counters().modulesLive, JitEngine::kRetainedUnusedModules);
  // This counter is a running total: freeing a module does not lower it.
  EXPECT_EQ(engine->Counters().modulesCompiled, 1u + JitEngine::kRetainedUnusedModules);
}

TEST(JitEngineTest, HandlesOutliveTheEngine) {
  std::string error;
  std::unique_ptr<JitEngine> engine = JitEngine::Create(SymbolRegistry::WithLibraryFunctions(), &error);
  ASSERT_TRUE(engine) << error;
  compiler::RayAttributeRegistry registry;
  auto code = engine->Compile(Link(compiler::ShaderKind::Frame, "void main() { }\n", registry), &error);
  ASSERT_TRUE(code) << error;
  // The engine must go while the handle is still held. The call below then runs code whose memory
  // the handle alone keeps mapped.
  engine.reset();
  QvInvocation invocation{};
  code->main(&invocation);
}

TEST(JitEngineTest, ResolvesOnlyRegisteredSymbols) {
  // tanf exists in the process, but a registry without it makes the program fail with its name.
  std::string error;
  // The registry is empty, so even the library functions that the other tests register are unknown
  // to this engine.
  std::unique_ptr<JitEngine> engine = JitEngine::Create(SymbolRegistry(), &error);
  ASSERT_TRUE(engine) << error;
  compiler::RayAttributeRegistry registry;
  auto program = Link(compiler::ShaderKind::Frame, "float x = 0.5; float y;\nvoid main() { y = tan(x); }\n", registry);
  ASSERT_TRUE(program);
  EXPECT_FALSE(engine->Compile(program, &error));
  EXPECT_NE(error.find("'tanf'"), std::string::npos) << error;
  // The failure is remembered for the text.
  std::string again;
  // The second message goes into a fresh string, so the comparison below shows that the remembered
  // failure brings its text along and does not rely on what the caller passed in.
  EXPECT_FALSE(engine->Compile(program, &again));
  EXPECT_EQ(again, error);
  // Two requests failed but one failure is counted, so the second did not compile again.
  EXPECT_EQ(engine->Counters().compileFailures, 1u);
  EXPECT_EQ(engine->Counters().modulesLive, 0u);
}

TEST(JitEngineTest, CompilesInParallelAndOnceForOneText) {
  std::string error;
  std::unique_ptr<JitEngine> engine = JitEngine::Create(SymbolRegistry::WithLibraryFunctions(), &error);
  ASSERT_TRUE(engine) << error;
  compiler::RayAttributeRegistry registry;
  std::vector<std::shared_ptr<const compiler::LinkedProgram>> programs;
  // The factors 2.0 to 5.0 make four different texts. Linking is finished here on one thread, so
  // the threads below share the engine but not the registry.
  for (int i = 0; i < 4; ++i)
    programs.push_back(Link(compiler::ShaderKind::Frame,
                            "float g, x = 0.5;\nvoid main() { g = sin(x) * " + std::to_string(i + 2) + ".0; }\n",
                            registry));
  // Each program twice, from eight threads at once.
  std::vector<std::shared_ptr<const CompiledProgram>> results(8);
  // The result and error vectors have their full size before the threads start. Each thread writes
  // just its own element, so no lock is needed and no element moves.
  std::vector<std::string> errors(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while threads run. Threads 1 and 5
  // both ask for program 1.
  for (size_t t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { results[t] = engine->Compile(programs[t % 4], &errors[t]); });
  // The results may be read only after the joins, which order the threads' writes before the
  // checks.
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < 8; ++t) {
    ASSERT_TRUE(results[t]) << errors[t];
    // The index wraps to the partner with the same program: 1 is compared with 5, and 5 with 1.
    EXPECT_EQ(results[t]->main, results[(t + 4) % 8]->main);
  }
  // Eight requests split into four compiles and four hits however the threads interleave. A
  // request that comes while its code is still being made must thus count as a hit too.
  EXPECT_EQ(engine->Counters().modulesCompiled, 4u);
  EXPECT_EQ(engine->Counters().cacheHits, 4u);
}


// The value of a float global after one run of the program's main.
float RunForGlobal(const compiler::LinkedProgram& program, const CompiledProgram& code, const std::string& name) {
  // The buffers start as zeros and no declared initial value is copied in, so a global the program
  // does not set reads as zero.
  std::vector<uint8_t> globals(static_cast<size_t>(program.tracing.globalBytes));
  std::vector<uint8_t> uniforms(static_cast<size_t>(program.uniformBytes));
  QvInvocation invocation{};
  invocation.globals = globals.data();
  invocation.uniforms = uniforms.data();
  code.main(&invocation);
  // The name is looked up in the layout of the program passed in. Code shared between renamed
  // programs therefore needs the program that has the wanted name.
  for (const compiler::VariableLayout& layout : program.tracing.globals)
    if (layout.name == name) {
      // The globals are raw bytes, so the float is copied out. Reading it through a cast pointer
      // would break the aliasing rules.
      float value = 0;
      std::memcpy(&value, globals.data() + layout.offset, sizeof value);
      return value;
    }
  ADD_FAILURE() << "no global " << name;
  return 0;
}

TEST(JitEngineTest, ProgramsThatDifferOnlyInGeneratedNamesShareTheirCode) {
  std::string error;
  std::unique_ptr<JitEngine> engine = JitEngine::Create(SymbolRegistry::WithLibraryFunctions(), &error);
  ASSERT_TRUE(engine) << error;
  compiler::RayAttributeRegistry registry;
  // Builds one program with the suffix on the global and on the function. For "_k3" and "2.0",
  // b_k3 receives twice_k3(1.5), which returns x * 2.0.
  auto text = [](const std::string& suffix, const char* factor) {
    return "float b" + suffix + ";\nfloat twice" + suffix + "(float x) { return x * " + factor + "; }\nvoid main() { b" +
           suffix + " = twice" + suffix + "(1.5); }\n";
  };
  auto first = Link(compiler::ShaderKind::Frame, text("_k3", "2.0"), registry);
  auto renamed = Link(compiler::ShaderKind::Frame, text("_k1f", "2.0"), registry);
  auto other = Link(compiler::ShaderKind::Frame, text("_k3", "3.0"), registry);
  ASSERT_TRUE(first && renamed && other);
  auto firstCode = engine->Compile(first, &error);
  auto renamedCode = engine->Compile(renamed, &error);
  auto otherCode = engine->Compile(other, &error);
  ASSERT_TRUE(firstCode && renamedCode && otherCode) << error;
  EXPECT_EQ(firstCode->main, renamedCode->main);
  EXPECT_NE(firstCode->main, otherCode->main);
  // Three requests make two modules: the renamed program reuses the first one, while the changed
  // factor needs its own.
  EXPECT_EQ(engine->Counters().modulesCompiled, 2u);
  EXPECT_EQ(engine->Counters().cacheHits, 1u);
  // 1.5 * 2.0 is 3.0, and 1.5 * 3.0 below is 4.5. Both are exact in binary, so plain equality
  // holds. The renamed global is found although the shared code was made from the program with the
  // other name.
  EXPECT_EQ(RunForGlobal(*renamed, *renamedCode, "b_k1f"), 3.0f);
  EXPECT_EQ(RunForGlobal(*other, *otherCode, "b_k3"), 4.5f);
}

// A request for code another thread is making returns at once, and the
// making thread hands it the answer (code or failure) when it is made; a
// request for made code is answered on the calling thread. Both requests
// name the same code: the second program differs only in generated names.
TEST(JitEngineTest, ARequestForCodeUnderWayIsAnsweredByTheThreadMakingIt) {
  struct Case {
    const char* name;
    bool withTan;     // the registry knows tanf
    bool compiles;
  };
  // The second case leaves tanf unregistered, so the build fails on that symbol after it has
  // begun. Both outcomes thus go through the same waiting path.
  const Case cases[] = {{"made", true, true}, {"failed", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // A new engine for each case starts with an empty cache and zero counters, which the totals at
    // the end depend on.
    std::unique_ptr<JitEngine> engine =
        JitEngine::Create(c.withTan ? SymbolRegistry::WithLibraryFunctions() : SymbolRegistry(), &error);
    ASSERT_TRUE(engine) << error;
    compiler::RayAttributeRegistry registry;
    auto text = [](const std::string& suffix) {
      return "float x" + suffix + ", y" + suffix + ";\nvoid main() { y" + suffix + " = tan(x" + suffix + " + 0.5); }\n";
    };
    auto first = Link(compiler::ShaderKind::Frame, text("_k1"), registry);
    auto renamed = Link(compiler::ShaderKind::Frame, text("_k2"), registry);
    ASSERT_TRUE(first && renamed);

    // The first compile is held under way until the second request is in.
    std::mutex mutex;
    std::condition_variable changed;
    bool building = false;
    bool release = false;
    // Runs on the thread that makes the code. The wait gives up the mutex while it blocks, so the
    // test thread can see building and set release, and the predicate guards against spurious
    // wakeups.
    engine->SetBeforeBuildForTesting([&] {
      std::unique_lock<std::mutex> lock(mutex);
      building = true;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    });
    struct Answer {
      bool given = false;
      std::shared_ptr<const CompiledProgram> code;
      std::string error;
      std::thread::id thread;
    };
    // Makes a callback that stores the answer and the thread it came on. It takes the mutex, so
    // the test must not hold that mutex when it calls CompileThen.
    auto into = [&](Answer& answer) {
      return [&answer, &mutex](std::shared_ptr<const CompiledProgram> code, std::string why) {
        std::lock_guard<std::mutex> lock(mutex);
        answer = {true, std::move(code), std::move(why), std::this_thread::get_id()};
      };
    };
    Answer made, waited, later;
    std::thread maker([&] { engine->CompileThen(first, into(made)); });
    // The id is read before the join, since a joined thread reports an empty id.
    const std::thread::id makerId = maker.get_id();
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The second request must not come first. It would then do the build on this thread and
      // block in the hook, with nobody left to set release.
      changed.wait(lock, [&] { return building; });
    }
    engine->CompileThen(renamed, into(waited));
    {
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_FALSE(waited.given);  // returned without waiting for the code
      release = true;
    }
    changed.notify_all();
    // The maker's thread delivers both answers, so after the join both are complete and can be
    // read without the lock.
    maker.join();

    ASSERT_TRUE(made.given && waited.given);
    EXPECT_EQ(waited.thread, makerId);
    EXPECT_EQ(made.code != nullptr, c.compiles) << made.error;
    EXPECT_EQ(waited.code != nullptr, c.compiles) << waited.error;
    EXPECT_EQ(waited.error, made.error);
    if (c.compiles) {
      EXPECT_EQ(waited.code->main, made.code->main);
      // x_k2 stays zero in the zeroed globals, so the program computes tan(0 + 0.5), about 0.5463.
      EXPECT_FLOAT_EQ(RunForGlobal(*renamed, *waited.code, "y_k2"), std::tan(0.5f));
    } else {
      EXPECT_NE(made.error.find("'tanf'"), std::string::npos) << made.error;
    }

    // The hook is still installed, but release stays true, so it could not block this call.
    engine->CompileThen(first, into(later));
    EXPECT_TRUE(later.given);
    EXPECT_EQ(later.thread, std::this_thread::get_id());
    EXPECT_EQ(later.error, made.error);
    EXPECT_EQ(engine->Counters().modulesCompiled, c.compiles ? 1u : 0u);
    // Of three requests, the made case counts one compile and two hits. The failed case counts one
    // failure and no hits, so a remembered failure is not a cache hit.
    EXPECT_EQ(engine->Counters().cacheHits, c.compiles ? 2u : 0u);
    EXPECT_EQ(engine->Counters().compileFailures, c.compiles ? 0u : 1u);
  }
}

}  // namespace
}  // namespace quarvel::jit

// The threads the engine starts: none. Native code is made, linked and
// looked up on the thread that compiles; a thread started for each of the
// linker's tasks (hundreds a minute while a scene is edited) left what it
// allocated in an allocator arena of its own, which the process kept
// resident after the thread had gone.
//
// The threads are counted where every thread of this program starts: the
// program defines pthread_create, which the dynamic linker binds every
// library's calls to before the C library's, and hands each call on to the
// next definition (the sanitizer's, or the C library's).
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <string>

#include "JitFixture.h"

namespace {

std::atomic<int> g_threadsStarted{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  g_threadsStarted.fetch_add(1);
  return next(thread, attributes, start, argument);
}

namespace quarvel::jit::testing {
namespace {

TEST(JitThreadsTest, MakingAndLinkingCodeStartsNoThread) {
  // The count sees threads this program starts (the check's own below).
  const int before = g_threadsStarted.load();
  pthread_t probe;
  ASSERT_EQ(pthread_create(&probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr), 0);
  pthread_join(probe, nullptr);
  ASSERT_EQ(g_threadsStarted.load(), before + 1) << "pthread_create is not counted here";

  std::string error;
  const int started = g_threadsStarted.load();
  std::unique_ptr<JitEngine> engine = JitEngine::Create(TestSymbols(), &error);
  ASSERT_TRUE(engine) << error;
  // Programs of each kind, with a setup entry and calls of the runtime, by
  // the full pipeline and by the quick one.
  const struct {
    compiler::ShaderKind kind;
    const char* text;
    FirstCode first;
  } cases[] = {
      {compiler::ShaderKind::Frame, "float g, x = 0.25;\nvoid main() { g = sin(x) * 3.0; }\n", FirstCode::Full},
      {compiler::ShaderKind::Ray, "float h;\nvoid setup() { h = 1.0; }\nvoid main() { h = cos(h); }\n",
       FirstCode::Full},
      {compiler::ShaderKind::Frame, "float q, y = 0.75;\nvoid main() { q = exp(y) + 0.5; }\n", FirstCode::Quick},
  };
  for (const auto& c : cases) {
    std::string log;
    std::shared_ptr<const compiler::LinkedProgram> program = LinkProgram(c.kind, c.text, &log);
    ASSERT_TRUE(program) << log;
    std::shared_ptr<const CompiledProgram> code = engine->Compile(program, &error, c.first);
    ASSERT_TRUE(code) << c.text << ": " << error;
    EXPECT_NE(code->main, nullptr) << c.text;
  }
  engine.reset();
  EXPECT_EQ(g_threadsStarted.load() - started, 0) << "threads started to make, link and drop native code";
}

}  // namespace
}  // namespace quarvel::jit::testing

// When the renderer library is loaded, what happens when it cannot be, and
// a process that ends while native code is still being made. Each case runs
// in a fresh process (the library stays loaded once loaded).
#include "RenderFixture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The path of the renderer beside libQuarvel.so.
std::string RuntimeBesideQuarvel() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&qvRenderFrame), &info) == 0 || info.dli_fname == nullptr) return "";
  std::string path = info.dli_fname;
  return path.substr(0, path.rfind('/') + 1) + "libQuarvelRuntime.so";
}

bool RuntimeMapped() {
  void* handle = dlopen(RuntimeBesideQuarvel().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);  // only drops the reference RTLD_NOLOAD added
  return handle != nullptr;
}

// Ends the child process: 0 when every check held, with what failed on stderr otherwise.
[[noreturn]] void Finish(const std::string& failures) {
  std::fputs(failures.c_str(), stderr);
  std::_Exit(failures.empty() ? 0 : 1);  // no exit handlers: the child only reports
}

class RuntimeLoadingTest : public RenderTest {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process for each case
    RenderTest::SetUp();
  }
};

TEST_F(RuntimeLoadingTest, AProcessThatOnlyCompilesAndLinksNeverLoadsTheRenderer) {
  EXPECT_EXIT(
      {
        std::string failures;
        UseFrameProgram(kEmptyFrameProgram);
        Link({Compile(QV_RAY_SHADER, "void main() { }\n")});
        // Frames with nothing to run need no renderer either.
        qvViewport(0, 0, 0, 0);
        qvRenderFrame();
        if (qvGetError() != QV_NO_ERROR) failures += "empty viewport frame failed\n";
        qvUseProgram(nullptr);
        qvViewport(0, 0, 4, 4);
        qvRenderFrame();
        if (qvGetError() != QV_NO_ERROR) failures += "frame without a frame program failed\n";
        if (QuarvelTestRuntimeLoaded()) failures += "the runtime reports itself loaded\n";
        if (RuntimeMapped()) failures += "the runtime library is mapped\n";
        Finish(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeLoadingTest, TheFirstFrameWithAFrameProgramLoadsTheRenderer) {
  EXPECT_EXIT(
      {
        std::string failures;
        UseFrameProgram(kEmptyFrameProgram);
        AttachMemory(2, 2);
        qvViewport(0, 0, 2, 2);
        qvRenderFrame();
        if (qvGetError() != QV_NO_ERROR) failures += "the frame failed\n";
        if (!QuarvelTestRuntimeLoaded() || !RuntimeMapped()) failures += "the runtime is not loaded\n";
        if (!diagnostics_.Entries().empty()) failures += "a diagnostic arrived: " + diagnostics_.Entries()[0].message + "\n";
        Finish(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeLoadingTest, AMissingRendererFailsFramesWithOneDiagnosticAndCompilingGoesOn) {
  EXPECT_EXIT(
      {
        std::string failures;
        setenv("QUARVEL_RUNTIME_LIBRARY", "/nonexistent-folder/libQuarvelRuntime.so", 1);
        UseFrameProgram(kEmptyFrameProgram);
        AttachMemory(2, 2);
        qvViewport(0, 0, 2, 2);
        for (int frame = 0; frame < 2; ++frame) {
          qvRenderFrame();
          if (qvGetError() != QV_INVALID_OPERATION) failures += "a frame did not fail\n";
        }
        const std::vector<Diagnostic> entries = diagnostics_.Entries();
        if (entries.size() != 1) failures += "diagnostics: " + std::to_string(entries.size()) + "\n";
        if (!entries.empty() && (entries[0].code != QV_RUNTIME_DIAGNOSTIC ||
                                 entries[0].message.find("the runtime library could not be loaded: ") != 0 ||
                                 entries[0].message.find("/nonexistent-folder/") == std::string::npos))
          failures += "diagnostic: " + entries[0].message + "\n";
        const char* log = nullptr;
        if (QuarvelTestCompileProgramNow(context_, UseFrameProgram(kEmptyFrameProgram), &log) ||
            std::string(log).find("/nonexistent-folder/") == std::string::npos)
          failures += "compiling now did not fail with the reason\n";
        // Compile and link still work.
        _QVprogram* program = Link({Compile(QV_FRAME_SHADER, "void main() { }\n")});
        QVint linked = 0;
        qvGetProgramiv(program, QV_LINK_STATUS, &linked);
        if (linked != 1) failures += "linking failed\n";
        Finish(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeLoadingTest, ARelativeOverridePathIsRefused) {
  EXPECT_EXIT(
      {
        std::string failures;
        setenv("QUARVEL_RUNTIME_LIBRARY", "libQuarvelRuntime.so", 1);
        UseFrameProgram(kEmptyFrameProgram);
        qvViewport(0, 0, 2, 2);
        qvRenderFrame();
        if (qvGetError() != QV_INVALID_OPERATION) failures += "the frame did not fail\n";
        if (QuarvelTestRuntimeLoaded()) failures += "the runtime was loaded\n";
        const std::vector<Diagnostic> entries = diagnostics_.Entries();
        if (entries.size() != 1 || entries[0].message.find("must be a full path") == std::string::npos)
          failures += "no diagnostic about the path\n";
        Finish(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

// A frame program that keeps the code generator busy for a while; n makes
// each one's text, and so its native code, different.
std::string BusyFrameProgram(int n) {
  const std::string k = std::to_string(n + 2) + ".5";
  return "float Wave(float x) {\n"
         "  float s = 0.0;\n"
         "  for (int i = 0; i < 24; ++i) { s += sin(x * float(i) + " + k + ") * cos(x - float(i)); }\n"
         "  return s;\n"
         "}\n"
         "vec3 Mix(vec3 a, vec3 b, float t) { return normalize(a * (1.0 - t) + b * t + vec3(" + k + ")); }\n"
         "void main() {\n"
         "  vec3 c = Mix(vec3(Wave(1.0), Wave(2.0), Wave(" + k + ")), vec3(pow(" + k + ", 0.3)), Wave(0.5));\n"
         "  for (int j = 0; j < 3; ++j) { c = Mix(c, c.zxy, 0.25 * float(j)); }\n"
         "  bvec3 low = lessThan(c, vec3(0.5));\n"
         "  if (any(low) && !all(not(low))) { c = c.yzx * 2.0; }\n"
         "  ivec3 q = ivec3(c * 7.0) + ivec3(" + std::to_string(n) + ");\n"
         "  c += vec3(q % 5) + vec3(greaterThan(q, ivec3(3)));\n"
         "  accumulate(0, c);\n"
         "}\n";
}

// A context that makes programs' native code as they are linked, with the
// renderer still loading: the links go on without it, and once it is there
// the latest link of each live program has its code made with no frame
// asking; a program deleted meanwhile, or whose last link failed, has none.
class LinksWhileLoadingTest : public RuntimeLoadingTest {
 protected:
  [[noreturn]] void LinkWhileTheRendererLoads() {
    alarm(240);  // code never made ends the child, and the case fails, rather than waiting for ever
    setenv("QUARVEL_CODE_CACHE", "off", 1);  // every program compiled, none loaded from disk
    std::string failures;
    QuarvelDestroyContext(context_);
    QuarvelTestHoldRuntimeLoad(QV_TRUE);
    const QVint64 attributes[] = {QV_CONTEXT_PREPARE_PROGRAMS, 1, 0};
    context_ = QuarvelCreateContext(attributes, &DiagnosticLog::Record, &diagnostics_);
    if (context_ == nullptr || !QuarvelSetCurrentContext(context_)) Finish("no context\n");
    auto frameProgram = [](float value) {
      const std::string v = std::to_string(value);
      return "void main() { accumulate(0, vec3(" + v + ", " + v + " + 1.0, 2.0)); }\n";
    };
    _QVprogram* kept = Link({Compile(QV_FRAME_SHADER, frameProgram(1.0f))});
    // Linked twice while the load waits: only its second link's code is made.
    _QVshader* before = Compile(QV_FRAME_SHADER, frameProgram(3.0f));
    _QVprogram* relinked = Link({before});
    qvDetachShader(relinked, before);
    qvAttachShader(relinked, Compile(QV_FRAME_SHADER, frameProgram(5.0f)));
    qvLinkProgram(relinked);
    _QVprogram* deleted = Link({Compile(QV_FRAME_SHADER, frameProgram(7.0f))});
    qvDeleteProgram(deleted);
    _QVprogram* failed = Link({Compile(QV_FRAME_SHADER, frameProgram(9.0f))});
    QuarvelTestFailNextLink("refused");
    qvLinkProgram(failed);
    QVint status = 1;
    qvGetProgramiv(failed, QV_LINK_STATUS, &status);
    if (status != 0) failures += "the refused link linked\n";
    if (QuarvelTestRuntimeLoaded()) failures += "a link loaded the renderer instead of going on\n";
    QuarvelTestHoldRuntimeLoad(QV_FALSE);
    QuarvelTestRuntimeCounters counters{};
    while (counters.modulesCompiled < 2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!QuarvelTestGetRuntimeCounters(context_, &counters)) Finish("no counters\n");
    }
    AttachMemory(1, 1);
    qvViewport(0, 0, 1, 1);
    qvBindPrimitive(QV_PRIMITIVE, 0);
    for (const auto& [program, value] : {std::pair{kept, 1.0f}, std::pair{relinked, 5.0f}}) {
      qvUseProgram(program);
      qvClear(QV_COLOR_BUFFER_BIT);
      qvRenderFrame();
      if (qvGetError() != QV_NO_ERROR) failures += "a frame failed\n";
      if (memory_ != std::vector<float>{value, value + 1.0f, 2.0f, 1.0f})
        failures += "the frame of " + std::to_string(value) + " rendered " + std::to_string(memory_[0]) + "\n";
    }
    if (!QuarvelTestGetRuntimeCounters(context_, &counters)) Finish("no counters\n");
    if (counters.modulesCompiled != 2)
      failures += "modules made: " + std::to_string(counters.modulesCompiled) + " instead of 2\n";
    QuarvelDestroyContext(context_);
    Finish(failures);
  }
};

TEST_F(LinksWhileLoadingTest, ProgramsLinkedWhileTheRendererLoadsHaveTheirCodeMadeOnceItIsThere) {
  EXPECT_EXIT(LinkWhileTheRendererLoads(), ::testing::ExitedWithCode(0), "");
}

// How a child process with a context that makes programs' native code as
// they are linked ends, with exit() (exit handlers and all).
enum class Ending {
  WhileTheRuntimeLoads,  // at once: the runtime still loads on its thread
  OtherThreadWhileTheRuntimeLoads,  // at once, by the main thread, while the thread that made the context lives on
  ContextDestroyedFirst,  // its compiles not started are dropped, the running ones waited for
  ContextStillAlive,      // the pool drops what is queued and waits for what runs
};

class PendingCompilesTest : public RuntimeLoadingTest {
 protected:
  [[noreturn]] void EndWithCompilesPending(Ending ending) {
    alarm(240);  // a teardown that hangs ends the child, and the case fails, rather than waiting for ever
    setenv("QUARVEL_CODE_CACHE", "off", 1);  // every program compiled, none loaded from disk
    QuarvelDestroyContext(context_);
    const QVint64 attributes[] = {QV_CONTEXT_PREPARE_PROGRAMS, 1, 0};
    if (ending == Ending::OtherThreadWhileTheRuntimeLoads) {
      // The thread that makes the context (and so starts the load) is still
      // there when the main thread ends the process.
      std::atomic<bool> made{false};
      std::thread maker([&] {
        if (QuarvelCreateContext(attributes, &DiagnosticLog::Record, &diagnostics_) == nullptr) Finish("no context\n");
        made = true;
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      });
      maker.detach();
      // The exit comes as the library is mapped, while the runtime it makes
      // has LLVM build its first code.
      while (!made || !RuntimeMapped()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::exit(0);
    }
    context_ = QuarvelCreateContext(attributes, &DiagnosticLog::Record, &diagnostics_);
    if (context_ == nullptr || !QuarvelSetCurrentContext(context_)) Finish("no context\n");
    if (ending == Ending::WhileTheRuntimeLoads) std::exit(0);
    std::vector<_QVshader*> shaders;
    for (int n = 0; n < 17; ++n) shaders.push_back(Compile(QV_FRAME_SHADER, BusyFrameProgram(n)));
    auto link = [](_QVshader* shader) {
      _QVprogram* program = qvCreateProgram();
      qvAttachShader(program, shader);
      qvLinkProgram(program);
      QVint linked = 0;
      qvGetProgramiv(program, QV_LINK_STATUS, &linked);
      if (linked != 1) Finish("a program did not link\n");
    };
    // One program's code made to the end first, so that whatever LLVM makes
    // on first use exists (and would be torn down at exit) ...
    link(shaders[0]);
    QuarvelTestRuntimeCounters counters{};
    while (counters.modulesCompiled == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!QuarvelTestGetRuntimeCounters(context_, &counters)) Finish("no counters\n");
    }
    // ... then the others linked one after another, so that many compiles are under way at the exit.
    for (size_t n = 1; n < shaders.size(); ++n) link(shaders[n]);
    if (ending == Ending::ContextDestroyedFirst) QuarvelDestroyContext(context_);
    std::exit(0);
  }
};

// Sets an environment variable for the child processes of one test and puts
// back what was there before.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Each way the process ends with its own status, not a crash or a hang in
// LLVM's teardown under a compile or a load still running.
TEST_F(PendingCompilesTest, AProcessEndsCleanlyWithNativeCompilesStillPending) {
  // Freed memory is overwritten in the children (by the C library's
  // allocator, or the address sanitizer's), so that a compile that reads what
  // the exit has already destroyed fails at once instead of now and then.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ScopedVariable perturb("MALLOC_PERTURB_", "165");
  ScopedVariable asanFill("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                               ":max_free_fill_size=1048576:free_fill_byte=165");
  for (const Ending ending : {Ending::WhileTheRuntimeLoads, Ending::OtherThreadWhileTheRuntimeLoads,
                              Ending::ContextDestroyedFirst, Ending::ContextStillAlive})
    EXPECT_EXIT(EndWithCompilesPending(ending), ::testing::ExitedWithCode(0), "") << static_cast<int>(ending);
}

}  // namespace

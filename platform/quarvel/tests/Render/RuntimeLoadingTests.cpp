// When the renderer library is loaded, and what happens when it cannot be.
// Each case runs in a fresh process (the library stays loaded once loaded).
#include "RenderFixture.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace

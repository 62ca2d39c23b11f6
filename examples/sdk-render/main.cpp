// OrvexSdkRender: renders a scene built by hand through the public SDK and
// writes it as a PNG file. Exit codes: 0 written, 1 usage, 2 a failure
// (its message on standard error).

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <Orvex/IAsset.h>
#include <Orvex/IConsole.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Path.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/MgrRender.h>

#include "HandBuiltScene.h"
#include "Options.h"
#include "PngFile.h"

namespace {

// Turns a checked command line into one rendered PNG. main parses the options and hands them to a
// Program, whose Run sets up the search folders, render manager, scene and session in that order,
// starts one frame, waits for it and writes the image. Each step reports failure as a non-empty
// string, which main prints and turns into exit code 2. PassWatcher links the renderer's callbacks
// to the waiting Run through a mutex and a condition variable.
constexpr int kExitWritten = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFailure = 2;
// The display curve of the written bytes.
constexpr float kDisplayGamma = 2.2f;

// Shows the SDK's errors and warnings on standard error as they come, so a
// failure's own message follows the SDK's lines that explain it.
class ErrorConsole : public Orvex::IConsole {
 public:
  void Print(int, int level, const char* text) override {
    // Levels numerically above kWarning are dropped. No newline is added, so the text must bring
    // its own.
    if (level <= kWarning && text != nullptr) std::fputs(text, stderr);
  }
};

// Prints one line per pass and lets the program wait for the frame's end.
class PassWatcher : public Orvex::Render::IRendererControlNotifyCallback {
 public:
  void OnPreRenderFrame() override {}
  void OnPostRenderFrame() override {
    // The flag changes under the mutex so that a waiter between its test of m_ended and its sleep
    // cannot miss the notification.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
  }
  bool OnPreRenderPass() override { return false; }
  void OnPostRenderPass(int pass, double renderMs, double passMs) override {
    std::printf("pass %d: %.1f ms (tracing %.1f ms)\n", pass, passMs, renderMs);
    // Output to a pipe or file is buffered in blocks, so without the flush the pass lines would
    // not show as the passes end.
    std::fflush(stdout);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_completed;
  }
  // The passes completed once the frame has ended.
  int WaitForFrameEnd() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers a frame that ended before the wait began, as well as spurious wakeups.
    // Nothing resets m_ended, so one watcher serves one frame.
    m_changed.wait(lock, [this] { return m_ended; });
    return m_completed;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_ended = false;
  int m_completed = 0;
};

// The layout beside the program's folder: build/<preset>/bin/../Tolvek.
std::string DefaultLayout() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  // Without a readable link the layout is taken relative to the working directory. Otherwise
  // /b/bin/prog gives /b/Tolvek.
  if (failed) return "Tolvek";
  return (program.parent_path().parent_path() / "Tolvek").string();
}

void AddSearchFolders(const std::string& layout) {
  Orvex::IMgrAssets* assets = Orvex::GetMgrAssets();
  const std::string effects = layout + "/resources/effects/";
  // The empty entry adds the effects folder itself beside its four subfolders.
  for (const char* sub : {"", "Constants/", "Interfaces/", "Utilities/", "Classes/"})
    assets->AddSearchPath(Orvex::Path(effects + sub), Orvex::IAsset::kTypeText);
  assets->AddSearchPath(Orvex::Path(layout + "/Resources/"), Orvex::IAsset::kTypeSamples);
}

// One render of the options' scene; the session's pieces are released in
// the reverse order of making whichever way it ends.
class Program {
 public:
  explicit Program(const SdkRender::Options& options) : m_options(options) {
    // The console is attached before Run starts the manager, so that messages from Init and
    // LoadEffects already reach standard error.
    Orvex::GetMgrConsole()->SetVerbosity(Orvex::IConsole::kWarning);
    Orvex::GetMgrConsole()->AddConsole(&m_console);
  }
  ~Program() {
    // Run can return before a session exists, so the session's teardown depends on there being a
    // view.
    if (m_manager.GetView() != nullptr) {
      m_manager.ShutdownRenderer();
      m_manager.UnRegisterNotifyCallback(&m_watcher);
      m_manager.CloseRenderSession();
    }
    // The scene was built with the manager's context, effects and integrators, so it goes before
    // the manager does.
    m_scene.Shutdown();
    m_manager.Shutdown();
    // Removed last, so messages from the shutdown steps above still get printed, but before the
    // m_console member is destroyed.
    Orvex::GetMgrConsole()->RemoveConsole(&m_console, false);
  }

  // Empty when the image was written, otherwise what failed.
  std::string Run() {
    AddSearchFolders(m_options.layout.empty() ? DefaultLayout() : m_options.layout);
    if (!m_manager.Init(Orvex::GetMgrConsole(), true, false, nullptr)) return std::string("the render manager did not start");
    if (!m_manager.LoadEffects()) return std::string("the effect libraries did not load");
    std::string error;
    if (!m_scene.Build(SdkRender::SceneLayout(), m_manager.GetQuarvelContext(), m_manager.GetMgrEffects(),
                       m_manager.GetMgrIntegrators(), m_options.width, m_options.height, error))
      return std::string("the scene could not be built: " + error);
    // The chain stops at the first failure. The watcher has to be registered before RenderFrame,
    // since its callback is what ends the wait below.
    if (!m_manager.OpenRenderSession(m_options.width, m_options.height, Orvex::Render::IView::kRenderStyle_MultiPass,
                                     Orvex::Render::IView::kAFStyle_None, nullptr) ||
        !m_manager.AutoAddFrameBufferAttachments() || !m_manager.RegisterNotifyCallback(&m_watcher))
      return std::string("the render session did not open");
    m_manager.SetMaxNumFractionalPasses(0);
    m_manager.SetAdaptiveDegradationOn(false);
    // The count asked for here is compared with the passes reported at the end. At one sample per
    // pixel per pass, 16 passes ask for 16 samples per pixel.
    m_manager.SetMaxNumPasses(m_options.passes);
    m_manager.SetSamplesPerPixelPerPass(1);
    m_manager.SetNormalizeByAlpha(true);
    if (!m_manager.SetCameraInstance(m_scene.GetCameraInstance()) || !m_manager.SetEnvironment(m_scene.GetEnvironment()))
      return std::string("the session refused the camera or the environment");
    if (!m_scene.Update(error)) return std::string(error);
    // A frame that did not start must return here, because WaitForFrameEnd has no timeout.
    if (!m_manager.RenderFrame()) return std::string("the frame did not start");
    const int completed = m_watcher.WaitForFrameEnd();
    // A frame that ends early counts as a failure and writes no file: 12 passes of 16 give "the
    // frame ended after 12 of 16 passes".
    if (completed != m_options.passes)
      return std::string("the frame ended after " + std::to_string(completed) + " of " + std::to_string(m_options.passes) +
                    " passes");
    return WriteImage();
  }

 private:
  std::string WriteImage() {
    Orvex::Render::IFrameBuffer* frameBuffer = m_manager.GetFrameBuffer();
    Orvex::Render::IDisplayDataServer* server = frameBuffer != nullptr ? frameBuffer->GetDisplayDataServer() : nullptr;
    // Three bytes per pixel with no room for row padding: 320 x 240 takes 230400 bytes. The casts
    // make the product a size_t rather than an int.
    std::vector<uint8_t> rgb(static_cast<size_t>(m_options.width) * static_cast<size_t>(m_options.height) * 3);
    if (server == nullptr ||
        !server->GetBytes(nullptr, kDisplayGamma, rgb.data(), Orvex::Render::IDisplayDataServer::kByteFormat_RGB, 1))
      return std::string("the image could not be read");
    std::string error;
    if (!SdkRender::WritePngRgb(m_options.output, m_options.width, m_options.height, rgb, error)) return std::string(error);
    return std::string();
  }

  // Held by reference, so the options must outlive the Program.
  const SdkRender::Options& m_options;
  // Members are destroyed in reverse order, so the manager goes first and the console and watcher
  // it may call outlive it.
  ErrorConsole m_console;
  PassWatcher m_watcher;
  SdkRender::HandBuiltScene m_scene;
  Orvex::Render::MgrRender m_manager;
};

}  // namespace

int main(int argc, char** argv) {
  SdkRender::Options options;
  std::string error;
  if (!SdkRender::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "OrvexSdkRender: %s\n%s", error.c_str(), SdkRender::Usage().c_str());
    return kExitUsage;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string failure;
  {
    // The inner scope runs the destructor before the result is reported, so teardown messages come
    // before the failure line and the measured time includes teardown.
    Program program(options);
    failure = program.Run();
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "OrvexSdkRender: %s\n", failure.c_str());
    return kExitFailure;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("wrote %s (%d x %d, %d passes) in %.1f s\n", options.output.c_str(), options.width, options.height,
              options.passes, seconds);
  return kExitWritten;
}

// Loading and unloading the plug-in object: what it prints, what it sets up
// and takes down, and what a failed load leaves.

#include <functional>
#include <string>

#include <ui/Messages.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneEvents.h>
#include <ulvane/UlvanePipeline.h>

#include "Base/NamedTestCommand.h"
#include "Base/TolvekEventMachine.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPlugInInfo.h"
#include "PlugInFixture.h"
#include "Shell/TolvekDocumentEventWatcher.h"
#include "Shell/TolvekMpxPlugIn.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPipelineState.h"

namespace {

std::wstring Version() { return KV_Widen(TolvekVersionText()); }
std::wstring LoadingLine() { return L"Loading Vaxil for Ulvane, version " + Version() + L"\n"; }

const CRuntimeClass* PipelineClass() { return RUNTIME_CLASS(CTolvekOnlineRendererPipeline); }

TEST_F(PlugInTest, LoadsPrintsItsLineAndSetsEverythingUp) {
  ASSERT_TRUE(Load()) << KV_Narrow(CommandLine());
  EXPECT_EQ(CommandLine(), LoadingLine());
  ASSERT_NE(plugIn->Session(), nullptr);
  EXPECT_NE(plugIn->Session()->GetMgrRender(), nullptr);
  ASSERT_NE(plugIn->MpxPlugIn(), nullptr);
  EXPECT_EQ(UlMpxFindRenderPlugIn(TolvekPlugInUuid()), plugIn->MpxPlugIn());
  ASSERT_NE(plugIn->DocumentEventWatcher(), nullptr);
  EXPECT_TRUE(plugIn->DocumentEventWatcher()->IsRegistered());
  EXPECT_TRUE(plugIn->DocumentEventWatcher()->IsEnabled());
  EXPECT_FALSE(plugIn->HostEventWatcher().IsRegistered());
  EXPECT_FALSE(plugIn->HostEventWatcher().IsEnabled());
  EXPECT_EQ(plugIn->CreatorThreadId(), GetCurrentThreadId());
  // The SDK's errors go to a window assert handler over the host's window.
  EXPECT_NE(dynamic_cast<Orvex::IAssertHandler_Windows*>(Orvex::GetActiveAssertHandler()), nullptr);
}

// Registered after the plug-in's watchers, so it sees the begin of each
// command after them: what the pipeline's state says then.
class StateAtBegin : public CUlvaneEventWatcher {
 public:
  StateAtBegin() {
    Register();
    Enable(true);
  }
  void OnBeginCommand(const CUlvaneCommand& command, const CUlvaneCommandContext&) override {
    seen.push_back(KV_Narrow(command.EnglishCommandName()) + (TolvekIsSaving() ? " saving" : "") +
                   (TolvekIsCapturing() ? " capturing" : ""));
  }
  std::vector<std::string> seen;
};

// The document event watcher hands the host's command begin and end to the
// plug-in object, which marks saves and captures for the pipeline.
TEST_F(PlugInTest, TheDocumentWatcherMarksSavesAndCapturesWhileTheyRun) {
  ASSERT_TRUE(Load());
  plugIn->SetPassCount(9);
  NamedTestCommand autosave(L"Autosave");
  StateAtBegin state;
  UlvaneApp().RunScript(L"Autosave\nViewCaptureToClipboard\nRender");
  EXPECT_EQ(state.seen, (std::vector<std::string>{"Autosave saving", "ViewCaptureToClipboard capturing", "Render"}));
  EXPECT_EQ(TolvekRecordedPass(), 9);
  EXPECT_FALSE(TolvekIsSaving());
  EXPECT_FALSE(TolvekIsCapturing());
}

// Takes down what it set up, in its order: when the loader is told to
// unload, the session and the watchers are gone and the render-kit object
// is still there.
class RecordingLoader : public Orvex::LibLoader {
 public:
  RecordingLoader(const std::string& folder, std::function<void()> onUnload)
      : Orvex::LibLoader(folder), m_onUnload(std::move(onUnload)) {}
  bool UnloadAll() override {
    ++unloads;
    m_onUnload();
    return true;
  }
  int unloads = 0;

 private:
  std::function<void()> m_onUnload;
};

TEST_F(PlugInTest, UnloadsInItsOrder) {
  bool sessionGone = false, watchersGone = false, mpxKept = false, machineKept = false;
  auto recording = std::make_unique<RecordingLoader>(Folder() + "bin/", [&] {
    sessionGone = plugIn->Session() == nullptr;
    watchersGone = plugIn->DocumentEventWatcher() == nullptr && !plugIn->HostEventWatcher().IsRegistered();
    mpxKept = plugIn->MpxPlugIn() != nullptr && UlMpxFindRenderPlugIn(TolvekPlugInUuid()) != nullptr;
    machineKept = plugIn->EventMachine()->IsEnabled();
  });
  RecordingLoader* observed = recording.get();
  loader = std::move(recording);
  TestLibLoader() = loader.get();
  ASSERT_TRUE(Load());
  ASSERT_TRUE(RegisterDisplayPipeline(PipelineClass(), TolvekPipelineUuid(), L"Vaxil", true, true));
  Unload();
  EXPECT_EQ(observed->unloads, 1);
  EXPECT_TRUE(sessionGone);
  EXPECT_TRUE(watchersGone);
  EXPECT_TRUE(mpxKept);
  EXPECT_TRUE(machineKept);
  EXPECT_EQ(plugIn->MpxPlugIn(), nullptr);
  EXPECT_EQ(UlMpxFindRenderPlugIn(TolvekPlugInUuid()), nullptr);
  // The pipeline class stays registered with the host.
  EXPECT_TRUE(IsDisplayPipelineRegistered(PipelineClass()));
  UnregisterDisplayPipeline(PipelineClass());
}

// Another render plug-in under the plug-in's id makes the render kit refuse
// the plug-in's own.
class SquatterRenderPlugIn : public CUlMpxRenderPlugIn {
 public:
  KV_UUID PlugInId() const override { return TolvekPlugInUuid(); }
  bool SupportsFeature(const KV_UUID&) const override { return false; }
};

Orvex::ILibLoader* NoLoader() { return nullptr; }

class PlugInLoadFailure;
struct LoadFailure {
  const char* name;
  void (*inject)(PlugInLoadFailure& test);
  std::wstring (*expectedText)();
};

class PlugInLoadFailure : public PlugInTest, public ::testing::WithParamInterface<LoadFailure> {
 public:
  void TearDown() override {
    UlMpxUnregisterRenderPlugIn(&squatter);
    PlugInTest::TearDown();
  }
  void TakePlugInId() { ASSERT_TRUE(UlMpxRegisterRenderPlugIn(&squatter)); }
  void RemoveBinFolder() { std::filesystem::remove_all(layout.Path() / "bin"); }
  void RemoveLastPlugInLibrary() { RemoveEffectLibrary("Classes/Tolvek_OrvexBased.orfx"); }
  void TakeLoaderAway() { plugIn->SetLibLoaderSource(&NoLoader); }

  SquatterRenderPlugIn squatter;
};

TEST_P(PlugInLoadFailure, PrintsItsTextUnregistersThePipelineAndKeepsNoSession) {
  ASSERT_TRUE(RegisterDisplayPipeline(PipelineClass(), TolvekPipelineUuid(), L"Vaxil", true, true));
  GetParam().inject(*this);

  EXPECT_FALSE(Load());
  EXPECT_EQ(CommandLine(), GetParam().expectedText());
  EXPECT_FALSE(IsDisplayPipelineRegistered(PipelineClass()));
  EXPECT_EQ(plugIn->Session(), nullptr);
  EXPECT_EQ(plugIn->MpxPlugIn(), nullptr);
  EXPECT_EQ(plugIn->DocumentEventWatcher(), nullptr);
  // The render kit knows no render plug-in of this plug-in any more.
  const CUlMpxRenderPlugIn* registered = UlMpxFindRenderPlugIn(TolvekPlugInUuid());
  EXPECT_TRUE(registered == nullptr || registered == &squatter);
}

INSTANTIATE_TEST_SUITE_P(
    Injected, PlugInLoadFailure,
    ::testing::Values(
        LoadFailure{"MpxInitializeFails", [](PlugInLoadFailure& test) { test.TakePlugInId(); },
                    [] { return L"Failed to load Vaxil, version " + Version() + L".  MPX initialization failed\n"; }},
        LoadFailure{"NoLibraryFolder", [](PlugInLoadFailure& test) { test.RemoveBinFolder(); },
                    [] { return LoadingLine() + L"Failed to acquire libraries.\nFailed to load Vaxil for Ulvane\n"; }},
        LoadFailure{"NoLibLoader", [](PlugInLoadFailure& test) { test.TakeLoaderAway(); },
                    [] { return LoadingLine() + L"Failed to get lib loader.\nFailed to load Vaxil for Ulvane\n"; }},
        LoadFailure{"MissingPlugInLibrary", [](PlugInLoadFailure& test) { test.RemoveLastPlugInLibrary(); },
                    [] { return LoadingLine() + L"Failed to initialize Vaxil for Ulvane\n"; }}),
    [](const ::testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.name); });

}  // namespace

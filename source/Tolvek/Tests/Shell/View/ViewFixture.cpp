/*
 * Keeps one loaded plug-in object for the whole test program and gives each view test a host
 * document in a known state. A global environment registers the display pipeline class, then loads
 * the plug-in, and undoes this in reverse after the last test. Around each test the fixture resets
 * the host, the control test state, the HUD statics and the plug-in's pass count, as these outlive
 * a single test.
 */
#include "ViewFixture.h"

#include <algorithm>

#include <ui/TestControl.h>
#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekHUD.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPlugIn.h"

namespace {

class LoadedPlugIn : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(RegisterDisplayPipeline(RUNTIME_CLASS(CTolvekOnlineRendererPipeline), TolvekPipelineUuid(), L"Vaxil", true, true));
    m_plugIn = new CTolvekPlugIn();
    m_plugIn->SetPlugInFolder(std::string(TOLVEK_LAYOUT_DIR) + "/");
    std::string error;
    ASSERT_TRUE(CUlvanePlugInManager::LoadPlugInObject(*m_plugIn, error)) << error;
  }
  void TearDown() override {
    // The host is reset first, while the plug-in object and its pipeline class still exist.
    UlvaneApp().Reset();
    // Loaded without a module, so the host keeps no record to unload it by.
    m_plugIn->OnUnloadPlugIn();
    delete m_plugIn;
    UnregisterDisplayPipeline(RUNTIME_CLASS(CTolvekOnlineRendererPipeline));
  }

 private:
  CTolvekPlugIn* m_plugIn = nullptr;
};

// The initializer runs before main, and googletest then owns the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_loaded = ::testing::AddGlobalTestEnvironment(new LoadedPlugIn);

}  // namespace

CUlvaneCommand::result RecordingCommand::RunCommand(const CUlvaneCommandContext&) {
  std::string line;
  auto& words = UlvaneScriptWords();
  // Emptying the queue leaves no answer behind for a later command. The words "a" and "b" become
  // the line "a b", and a run without answers still records an empty line.
  while (!words.empty()) {
    line += (line.empty() ? "" : " ") + KV_Narrow(words.front());
    words.pop_front();
  }
  runs.push_back(line);
  return success;
}

void ViewTest::SetUp() {
  ui::test::Reset();
  UlvaneApp().Reset();
  doc = UlvaneApp().NewDocument();
  CTolvekHUD::SetVisible(true);
  CTolvekHUD::SetClock(nullptr);
  CTolvekOnlineRendererPipeline::ResetFramesWithoutRenderer();
  TolvekPlugIn()->SetPassCount(-1);
}

void ViewTest::TearDown() {
  UlvaneApp().Reset();
  CTolvekHUD::SetVisible(true);
  CTolvekHUD::SetClock(nullptr);
  TolvekPlugIn()->SetPassCount(-1);
  ui::test::Reset();
}

CUlvaneView* ViewTest::NewView(int width, int height) {
  KV_3dmView view;
  view.m_vp.SetCameraFrame(KV_3dPoint(0, 0, 10), KV_3dVector(0, 0, -1), KV_3dVector(0, 1, 0));
  return UlvaneApp().NewView(*doc, view, width, height);
}

std::vector<std::string> ViewTest::Calls(const CUlvaneDisplayPipeline& pipeline, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const UlvaneDrawCall& c : pipeline.DrawCalls())
    if (std::find(names.begin(), names.end(), c.name) != names.end()) out.push_back(c.name + " " + c.args);
  return out;
}

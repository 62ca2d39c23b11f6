/*
 * Builds the world each renderer test runs in and takes it down again. SetUp makes the host
 * document and a scene server over it, Make puts an unopened renderer on that server's view, and
 * TearDown releases them in reverse. The two environments registered here surround the whole test
 * program, not each test.
 */
#include "RendererFixture.h"

#include "../../Base/TrackerEnvironment.h"
#include "Base/TolvekDocument.h"
#include "Base/TolvekPalvio.h"
#include "Shell/Support/LoadedPlugIn.h"

namespace {

// The camera tracker is loaded before the plug-in, so that the plug-in's
// link to it finds it whenever it is first used.
[[maybe_unused]] ::testing::Environment* const g_tracker = ::testing::AddGlobalTestEnvironment(new TrackerEnvironment);
// GoogleTest sets environments up in the order they were added, so this must stay below the
// tracker's line.
[[maybe_unused]] ::testing::Environment* const g_loaded = ::testing::AddGlobalTestEnvironment(new LoadedPlugIn);

}  // namespace

void RecordingSceneServer::ApplyChanges() {
  // Taken once, so the hook gets this call's own number, starting at 1.
  const int count = ++applied;
  if (onApply) onApply(count);
}

KV_3dmView TestView(bool parallel) {
  KV_3dmView view;
  view.m_vp.SetCameraFrame(KV_3dPoint{1, 2, 30}, KV_3dVector{0, 0, -1}, KV_3dVector{0, 1, 0});
  view.m_vp.SetProjection(!parallel);
  // 0.8 by 0.6, the 4:3 shape of a 64 by 48 frame.
  view.m_vp.SetFrustum(-0.4, 0.4, -0.3, 0.3, 1.0, 1000.0);
  view.m_vp.SetTargetPoint(KV_3dPoint{1, 2, 0});
  view.m_name = L"Perspective";
  return view;
}

void RendererTest::SetUp() {
  ASSERT_NE(TolvekPlugIn(), nullptr);
  ASSERT_NE(TolvekPlugIn()->Session(), nullptr);
  doc = UlvaneApp().NewDocument();
  UlvaneApp().SetStatusLineListener([this](const std::wstring& line) { m_lines.push_back(line); });
  server = std::make_unique<RecordingSceneServer>(doc, TestView(), TolvekPlugIn()->Session());
  ASSERT_TRUE(server->InitDocument());
}

void RendererTest::TearDown() {
  // As the display pipeline does: abort, then delete.
  if (renderer) renderer->Abort();
  // The renderer holds raw pointers to the server and its viewport, so it goes first.
  renderer.reset();
  server.reset();
  UlvaneApp().DeliverStatusLines();
  // The listener captures this fixture and must not outlive it.
  UlvaneApp().SetStatusLineListener(nullptr);
  UlvaneApp().Reset();
}

CTolvekOnlineRenderer& RendererTest::Make(int width, int height, bool locked) {
  const int size[2] = {width, height};
  renderer = std::make_unique<CTolvekOnlineRenderer>(1.0f, locked, size, server.get(), nullptr,
                                                     &server->GetView()->m_vp, false, nullptr);
  return *renderer;
}

void RendererTest::SetMaxPasses(int passes) {
  // A failure here leaves only this helper; the calling test runs on.
  ASSERT_TRUE(TolvekChangeSettingsWithoutUndo([passes](CTolvekDocument& document) {
    document.SetMaxNumPasses(passes);
    return true;
  }));
}

Orvex::Render::MgrRender& RendererTest::Manager() const { return *TolvekPlugIn()->Session()->GetMgrRender(); }

Orvex::Render::View* RendererTest::SessionView() const {
  return dynamic_cast<Orvex::Render::View*>(Manager().GetView());
}

Orvex::Render::IRendererControl::RenderState RendererTest::ControlState() const {
  Orvex::Render::View* view = SessionView();
  // Idle is also the answer when no session is open.
  return view && view->GetRendererControl() ? view->GetRendererControl()->GetState()
                                            : Orvex::Render::IRendererControl::kRenderState_Idle;
}

bool RendererTest::WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void RendererTest::OnOtherThread(const std::function<void()>& f) {
  std::thread thread(f);
  // Joining keeps locals that f captured by reference alive while it runs.
  thread.join();
}

std::vector<std::wstring> RendererTest::StatusLines() {
  UlvaneApp().DeliverStatusLines();
  // A copy of all lines so far; earlier ones are not cleared.
  return m_lines;
}

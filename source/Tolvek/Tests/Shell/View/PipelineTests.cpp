// The raytraced display pipeline in views of the host: it takes the
// plug-in's renderer, makes the scene server and runs a renderer of the
// view's size, keeps it while the size stays, gives it up to another view,
// never ray traces a drawing without a target, hands meshes without an
// object to the scene once, and tells the host when the work is done.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <quarvel/quarvel_test.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneMouse.h>

#include "Base/TolvekDocument.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Shell/TolvekHUD.h"
#include "Shell/TolvekOnlineRenderer.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekWorkState.h"
#include "ViewFixture.h"

namespace {

// Drives views of the test host in the raytraced mode and checks the pipeline, its renderer and
// scene server, the plug-in's client order and the work state. Most tests draw a view once, then
// draw again or let the host run until a condition holds; others attach a counting pipeline by
// hand to reach its hooks. Pass limits are set on the document before the drawing that starts a
// renderer. Sizes are compared packed, width in the low 32 bits and height in the high ones: 160
// by 120 gives 120 * 2^32 + 160 = 515396075680.
uint64_t Size(int width, int height) { return uint64_t(uint32_t(width)) | (uint64_t(uint32_t(height)) << 32); }

// Counts the meshes handed to the scene, and lets a test set the attributes
// the pipeline draws with.
class CountingPipeline : public CTolvekOnlineRendererPipeline {
 public:
  // Keeps the address only, so the attributes must still exist whenever the pipeline reads them.
  void UseAttributes(const CDisplayPipelineAttributes* attributes) { m_pDisplayAttrs = attributes; }
  int handedOver = 0;

 protected:
  // Counts, then forwards to the base class, so the mesh still takes the real way into the scene
  // and a test can check what that leaves behind.
  void HandOverDynamicMesh(CTolvekDocumentSceneServer& server, const KV_Mesh& mesh, const KV_Material& material) override {
    ++handedOver;
    CTolvekOnlineRendererPipeline::HandOverDynamicMesh(server, mesh, material);
  }
};

class PipelineTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // Without the mode registered, every test would fail later at a less telling place, so the
    // set-up stops here.
    ASSERT_NE(CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(L"Raytraced with Vaxil"), nullptr);
  }
  // A view of the size in the raytraced mode, drawn once.
  CUlvaneView* RaytracedView(int width, int height) {
    CUlvaneView* view = NewView(width, height);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns a pointer.
    EXPECT_TRUE(view->SetDisplayModeByName(L"Raytraced with Vaxil"));
    EXPECT_TRUE(view->DrawNow());
    return view;
  }
  // Null when the view draws with a pipeline of another class, for instance because the mode was
  // not set.
  static CTolvekOnlineRendererPipeline* Pipeline(CUlvaneView* view) {
    return dynamic_cast<CTolvekOnlineRendererPipeline*>(view->DisplayPipeline());
  }
  static bool ShowsNotAvailable(CUlvaneView* view) {
    // rfind with position 0 can match only at the start, so this asks whether the recorded call
    // begins with the text, whatever follows it.
    for (const std::string& call : Calls(*view->DisplayPipeline(), {"DrawString"}))
      if (call.rfind("DrawString Not Available ", 0) == 0) return true;
    return false;
  }
};

TEST_F(PipelineTest, AViewInTheModeTakesTheRendererMakesTheSceneAndStartsARendererOfItsSize) {
  CUlvaneView* view = RaytracedView(160, 120);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  ASSERT_NE(pipeline, nullptr);
  EXPECT_EQ(TolvekPlugIn()->TopClient(), pipeline);
  ASSERT_NE(pipeline->GetSceneServerIfAny(), nullptr);
  EXPECT_EQ(pipeline->GetSceneServerIfAny()->GetDocument(), doc);
  ASSERT_NE(pipeline->GetRenderer(), nullptr);
  EXPECT_EQ(pipeline->GetRenderer()->GetSize(), Size(160, 120));
  EXPECT_EQ(pipeline->GetState(), CTolvekOnlineRendererPipeline::kFinished);
  EXPECT_FALSE(pipeline->IsDisabled());

  // The address is compared, not the size: a new renderer of 160 by 120 would pass a size check.
  CTolvekOnlineRenderer* renderer = pipeline->GetRenderer();
  ASSERT_TRUE(view->DrawNow());
  EXPECT_EQ(pipeline->GetRenderer(), renderer);  // the same size keeps it
}

TEST_F(PipelineTest, AResizeReplacesTheRendererAndKeepsItsLock) {
  CUlvaneView* view = RaytracedView(160, 120);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  ASSERT_NE(pipeline->GetRenderer(), nullptr);
  // The lock is set while the first renderer exists, so finding it after the resize shows that it
  // outlived that renderer.
  pipeline->SetLocked(true);
  ASSERT_TRUE(view->SetSize(200, 100));
  ASSERT_TRUE(view->DrawNow());
  ASSERT_NE(pipeline->GetRenderer(), nullptr);
  EXPECT_EQ(pipeline->GetRenderer()->GetSize(), Size(200, 100));
  EXPECT_TRUE(pipeline->IsLocked());
  // The second resize checks the other value: a replacement that came up locked regardless would
  // pass the first half.
  pipeline->SetLocked(false);
  ASSERT_TRUE(view->SetSize(160, 120));
  ASSERT_TRUE(view->DrawNow());
  EXPECT_FALSE(pipeline->IsLocked());
}

TEST_F(PipelineTest, ASecondViewTakesTheRendererAndGivesItBackWhenClosed) {
  CUlvaneView* first = RaytracedView(160, 120);
  CTolvekOnlineRendererPipeline* firstPipeline = Pipeline(first);
  ASSERT_NE(firstPipeline->GetRenderer(), nullptr);
  // The first view must already hold its renderer here, or there would be nothing for the second
  // to take.
  CUlvaneView* second = RaytracedView(120, 90);
  CTolvekOnlineRendererPipeline* secondPipeline = Pipeline(second);
  EXPECT_EQ(TolvekPlugIn()->TopClient(), secondPipeline);
  ASSERT_NE(secondPipeline->GetRenderer(), nullptr);
  EXPECT_TRUE(firstPipeline->IsDisabled());
  EXPECT_EQ(firstPipeline->GetRenderer(), nullptr);
  EXPECT_EQ(firstPipeline->GetSceneServerIfAny(), nullptr);
  EXPECT_TRUE(first->NeedsRedraw());  // it draws again without ray tracing

  // Drops the calls recorded so far, so the text looked for below can only come from the next
  // drawing.
  first->DisplayPipeline()->ClearDrawCalls();
  // The second view still holds the renderer, so this drawing must neither take it back nor start
  // another.
  ASSERT_TRUE(first->DrawNow());
  EXPECT_EQ(firstPipeline->GetRenderer(), nullptr);
  EXPECT_FALSE(firstPipeline->IsRendering());
  EXPECT_TRUE(ShowsNotAvailable(first));

  // Closing puts the first pipeline back on top at once, but its renderer only comes with the next
  // drawing, which is why a draw stands between the two groups of checks.
  ASSERT_TRUE(UlvaneApp().CloseView(second));
  EXPECT_EQ(TolvekPlugIn()->TopClient(), firstPipeline);
  EXPECT_FALSE(firstPipeline->IsDisabled());
  ASSERT_TRUE(first->DrawNow());
  ASSERT_NE(firstPipeline->GetRenderer(), nullptr);
  EXPECT_EQ(firstPipeline->GetRenderer()->GetSize(), Size(160, 120));
}

TEST_F(PipelineTest, ADrawingWithoutATargetOutsideCommandsNeverStartsARenderer) {
  // Not made with RaytracedView, whose drawing would already have started a renderer and a scene
  // server.
  CUlvaneView* view = NewView(160, 120);
  ASSERT_TRUE(view->SetDisplayModeByName(L"Raytraced with Vaxil"));
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  // Counted after the mode is set, so a difference can only come from the drawing itself.
  const int clients = TolvekPlugIn()->ClientCount();
  ASSERT_TRUE(pipeline->DrawWithoutTarget(160, 120));
  EXPECT_EQ(pipeline->GetRenderer(), nullptr);
  EXPECT_EQ(pipeline->GetSceneServerIfAny(), nullptr);
  EXPECT_EQ(TolvekPlugIn()->ClientCount(), clients);
  // Such a drawing does not count towards the limit of frames without a renderer, which would turn
  // the work state to -1.
  EXPECT_EQ(CTolvekOnlineRendererPipeline::FramesWithoutRenderer(), 0);
  EXPECT_EQ(Calls(*pipeline, {"DrawMiddleground"}).size(), 3u);  // the host's drawing, then the two passes without a frame
}

TEST_F(PipelineTest, AMeshWithoutAnObjectGoesToTheSceneOnce) {
  CUlvaneView* view = NewView(160, 120);
  CountingPipeline pipeline;
  pipeline.Attach(doc, view, &view->MainViewport());
  // The frame has to come before the meshes: it makes the scene server they are handed to.
  ASSERT_TRUE(pipeline.DrawFrame());
  ASSERT_NE(pipeline.GetSceneServerIfAny(), nullptr);

  KV_Mesh mesh;
  mesh.SetVertex(0, KV_3dPoint(0, 0, 0));
  mesh.SetVertex(1, KV_3dPoint(1, 0, 0));
  mesh.SetVertex(2, KV_3dPoint(0, 1, 0));
  mesh.SetTriangle(0, 0, 1, 2);
  const KV_Mesh& shown = mesh;
  pipeline.DrawShadedMesh(shown, nullptr);
  pipeline.DrawShadedMesh(shown, nullptr);
  EXPECT_EQ(pipeline.handedOver, 1);
  KV_wString tag;
  // The tag is read back from the very mesh that was drawn, though the pipeline was given it as
  // const.
  EXPECT_TRUE(shown.GetUserString(L"tolvek-dynamic-object-tag", tag));
  EXPECT_EQ(tag, KV_wString(L"true"));

  KV_Mesh owned = mesh;
  owned.m_parent_object_id = KV_CreateUuid();
  // The count is not reset, so 1 still stands for the first mesh.
  pipeline.DrawShadedMesh(owned, nullptr);
  EXPECT_EQ(pipeline.handedOver, 1);  // a document object's mesh is the scene's already
}

TEST_F(PipelineTest, TheAttributesCRCFollowsMaterialsBackgroundLightingAndLights) {
  CountingPipeline pipeline;
  EXPECT_EQ(pipeline.ComputeAttributesCRC(), 0u);
  CDisplayPipelineAttributes base;
  // Set explicitly so that the later switch to ls_custom is sure to be a change.
  base.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
  pipeline.UseAttributes(&base);
  const uint32_t crc = pipeline.ComputeAttributesCRC();
  // Each entry makes one change. The flags are flipped with ^= rather than set, so they differ
  // from the base whatever their default is.
  const struct {
    const char* name;
    void (*edit)(CDisplayPipelineAttributes&);
  } edits[] = {
      {"front shine", [](CDisplayPipelineAttributes& a) { a.m_FrontMaterial.m_Material.SetShine(80); }},
      {"front colour", [](CDisplayPipelineAttributes& a) { a.m_FrontMaterial.m_Color = KV_Color(1, 2, 3); }},
      {"front object material", [](CDisplayPipelineAttributes& a) { a.m_FrontMaterial.m_bUseObjectMaterial ^= true; }},
      {"back transparency", [](CDisplayPipelineAttributes& a) { a.m_BackMaterial.m_Material.SetTransparency(0.5); }},
      {"back whole material", [](CDisplayPipelineAttributes& a) { a.m_BackMaterial.m_bUseWholeMaterial ^= true; }},
      {"separate back", [](CDisplayPipelineAttributes& a) { a.m_bUseSeparateBack ^= true; }},
      {"background", [](CDisplayPipelineAttributes& a) { a.m_BackgroundMode = CDisplayPipelineAttributes::bg_solid; }},
      {"lighting scheme", [](CDisplayPipelineAttributes& a) { a.m_LightingScheme = CDisplayPipelineAttributes::ls_custom; }},
      {"hidden lights", [](CDisplayPipelineAttributes& a) { a.m_bShowHiddenLights ^= true; }},
      {"a light", [](CDisplayPipelineAttributes& a) { a.AddLight(KV_Light()); }},
  };
  // Each round starts from a fresh copy of the base, so edits don't add up and a failure names the
  // one setting the sum misses.
  for (const auto& e : edits) {
    CDisplayPipelineAttributes edited = base;
    e.edit(edited);
    pipeline.UseAttributes(&edited);
    EXPECT_NE(pipeline.ComputeAttributesCRC(), crc) << e.name;
  }
  // An unedited copy at another address must give the first sum again: it depends on the values,
  // not on the address or on earlier computations.
  CDisplayPipelineAttributes same = base;
  pipeline.UseAttributes(&same);
  EXPECT_EQ(pipeline.ComputeAttributesCRC(), crc);
}

TEST_F(PipelineTest, ClicksOnARenderingViewReachTheHUD) {
  RecordingCommand control{L"VaxilRenderControl"};
  CTolvekDocument().SetMaxNumPasses(4);
  CUlvaneView* view = RaytracedView(160, 120);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  ASSERT_TRUE(UlvaneApp().RunUntil([&] { return pipeline->IsRendering(); }, 120000)) << "no frame reached the view";
  // In a view of 160 by 120 this point lies near the lower left corner, 8 rows above the bottom
  // edge. True means the click was taken and does not go on to the host.
  EXPECT_TRUE(UlvaneSendMouseDown(*view, 1, 0, POINT{3, 112}));
  EXPECT_EQ(control.runs, std::vector<std::string>{"_Render _No _Enter"});
  // The middle of the view belongs to no control, so the click is left to the host.
  EXPECT_FALSE(UlvaneSendMouseDown(*view, 1, 0, POINT{80, 60}));
}

TEST_F(PipelineTest, TheWorkIsDoneOnceTheLastPassReachedTheView) {
  CTolvekDocument().SetMaxNumPasses(3);
  CUlvaneView* view = RaytracedView(64, 48);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  ASSERT_NE(pipeline->GetRenderer(), nullptr);
  int state = 0;
  // The state is stored while polling, so the value checked below is the one that ended the wait.
  // Waiting for non-zero lets a failure (-1) end it too, instead of running into the time limit.
  ASSERT_TRUE(UlvaneApp().RunUntil([&] { return (state = TolvekWorkState()) != 0; }, 300000)) << "the rendering never ended";
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(pipeline->GetRenderer()->IsCompleted());
  EXPECT_TRUE(pipeline->IsCompletedPassShown());
  // With a limit of 3 passes the plug-in reports 2 at the end, one less than the limit.
  EXPECT_EQ(TolvekPlugIn()->GetPassCount(), 2);
}

// Holds a view's drawing at its frame set-up, after the view watcher
// (registered before) restarted the renderer for a changed view, until that
// renderer's new frame has completed: all its passes were rendered before
// the pipeline published the changed viewport.
class CompletionBeforePublish : public CUlvaneDisplayConduit {
 public:
  explicit CompletionBeforePublish(const CUlvaneDisplayPipeline& held)
      : CUlvaneDisplayConduit(0), m_held(held), m_armed(std::chrono::steady_clock::now()) {
    CUlvaneDisplayPipeline::RegisterConduit(*this);
  }
  ~CompletionBeforePublish() override { CUlvaneDisplayPipeline::UnregisterConduit(*this); }
  bool ExecConduit(CUlvaneDisplayPipeline&, unsigned int, bool&) override { return true; }
  void NotifyConduit(int code, CUlvaneDisplayPipeline& pipeline) override {
    auto* p = dynamic_cast<CTolvekOnlineRendererPipeline*>(&pipeline);
    CTolvekOnlineRenderer* r = p ? p->GetRenderer() : nullptr;
    // Acts only on the frame set-up of the one pipeline, once it has a renderer, and no more after
    // a hold succeeded.
    if (code != UL_NOTIFY_FRAME_SETUP || &pipeline != &m_held || !r || held) return;
    // The wait blocks the drawing, so it is bounded: with no new frame, held stays false and the
    // test fails instead of hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!held && std::chrono::steady_clock::now() < end) {
      const double sinceArmed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_armed).count();
      // A frame counts as new if it started after this object was made. Armed 3 seconds ago, a
      // frame started 1 second ago qualifies, while one started 8 seconds ago is the old frame,
      // even though it is completed.
      held = r->SecondsSinceStart() < sinceArmed && r->IsCompleted() && !r->IsFrameRunning();
      if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool held = false;

 private:
  const CUlvaneDisplayPipeline& m_held;
  std::chrono::steady_clock::time_point m_armed;
};

// A view change restarts the renderer at the frame's set-up, before the
// pipeline publishes the changed viewport: a short frame can complete in
// between, all its passes showing the old viewport. The view still gets a
// frame of the changed viewport, and only then is the work done.
TEST_F(PipelineTest, AFrameThatCompletedBeforeTheChangedViewportWasPublishedIsRenderedAgain) {
  CTolvekDocument().SetMaxNumPasses(2);
  CUlvaneView* view = RaytracedView(64, 48);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  int state = 0;
  ASSERT_TRUE(UlvaneApp().RunUntil([&] { return (state = TolvekWorkState()) != 0; }, 300000)) << "the rendering never ended";
  ASSERT_EQ(state, 1);
  CTolvekOnlineRenderer* renderer = pipeline->GetRenderer();

  // Made after the first rendering ended and before the camera moves, so that only the restart
  // caused by the move counts as new.
  CompletionBeforePublish hold(*pipeline);
  KV_Viewport& camera = view->MainViewport().VPForChange();
  // Moves the camera by 1 along x and keeps the size, so the same renderer has to restart rather
  // than be replaced.
  camera.SetCameraFrame(camera.CameraLocation() + KV_3dVector(1, 0, 0), camera.CameraDirection(), camera.CameraUp());
  ASSERT_TRUE(view->DrawNow());
  ASSERT_TRUE(hold.held) << "the view change did not restart the renderer at the frame's set-up";
  // The renderer already reports a completed frame here, so the work state must not take that
  // alone for the end.
  ASSERT_TRUE(UlvaneApp().RunUntil([&] { return (state = TolvekWorkState()) != 0; }, 300000))
      << "the changed viewport never got a frame";
  EXPECT_EQ(state, 1);
  EXPECT_EQ(pipeline->GetRenderer(), renderer);
  EXPECT_TRUE(pipeline->IsFrameShown());
  // Asks for a frame of the changed viewport. A frame that is returned is locked and has to be
  // unlocked again.
  CUlvaneUiDib* frame = renderer->LockFrame(view->MainViewport().VP(), false);
  EXPECT_NE(frame, nullptr) << "the frame held is of the old viewport";
  if (frame) renderer->UnlockFrame();
}

TEST_F(PipelineTest, AFailedPassMeansTheWorkCannotBeDone) {
  CTolvekDocument().SetMaxNumPasses(3);
  // Every frame fails, so does every restart the view may ask for.
  QuarvelTestFailFrames(1 << 30, "the frame failed on purpose");
  // The failures are switched on before this call, because its drawing already starts the
  // renderer.
  CUlvaneView* view = RaytracedView(64, 48);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  ASSERT_NE(pipeline->GetRenderer(), nullptr);
  int state = 0;
  ASSERT_TRUE(UlvaneApp().RunUntil([&] { return (state = TolvekWorkState()) != 0; }, 300000))
      << "the failed rendering was taken for work going on";
  // Passes could succeed from here on, yet the state has to stay -1 until a restart is requested.
  QuarvelTestFailFrames(0, nullptr);
  EXPECT_EQ(state, -1);
  EXPECT_TRUE(pipeline->GetRenderer()->EndedShort());
  EXPECT_FALSE(pipeline->GetRenderer()->IsCompleted());
  EXPECT_NE(UlvaneApp().CommandLineText().find(
                L"Vaxil cannot render: its renderer stopped before the last pass (a pass failed).\n"),
            std::wstring::npos)
      << KV_Narrow(UlvaneApp().CommandLineText());
  // Said once, however often the host asks.
  UlvaneApp().ClearCommandLine();
  // The message was written during the wait above, so asking again must leave the cleared command
  // line empty.
  EXPECT_EQ(TolvekWorkState(), -1);
  EXPECT_EQ(UlvaneApp().CommandLineText(), L"");

  // The next edit (the scene asks for a restart) starts a frame again, and
  // with the passes working again the work gets done.
  pipeline->GetRenderer()->RequestRestart();
  // Waits for 1 and not just for non-zero, since the old -1 would end such a wait at once.
  EXPECT_TRUE(UlvaneApp().RunUntil([&] { return TolvekWorkState() == 1; }, 300000))
      << "the view stayed where the failed pass left it";
  EXPECT_TRUE(pipeline->GetRenderer()->IsCompleted());
}

TEST_F(PipelineTest, AnAbortIsNoFailedPass) {
  // So many passes that the frame cannot reach its last one before it is paused and aborted.
  CTolvekDocument().SetMaxNumPasses(256);
  CUlvaneView* view = RaytracedView(64, 48);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  CTolvekRenderer* renderer = pipeline->GetRenderer();
  ASSERT_NE(renderer, nullptr);
  // Paused, the frame waits before its next pass, far from its last one.
  renderer->SetPaused(true);
  ASSERT_TRUE(UlvaneApp().RunUntil([&] { return renderer->IsFrameRunning(); }, 120000)) << "no frame started";
  ASSERT_FALSE(renderer->IsCompleted());
  ASSERT_TRUE(renderer->Abort());
  // Checked without waiting: when Abort returns, even a paused frame must have ended.
  EXPECT_FALSE(renderer->IsFrameRunning());
  EXPECT_FALSE(renderer->IsCompleted());
  EXPECT_FALSE(renderer->EndedShort());
  // An aborted frame is neither done (1) nor failed (-1), so the state reads 0.
  EXPECT_EQ(TolvekWorkState(), 0);
}

TEST_F(PipelineTest, TwentyFramesWithoutARendererMeanTheWorkCannotBeDone) {
  CUlvaneViewport detached;  // a viewport of no view: no renderer can start for it
  // The viewport gets a valid size of 64 by 48, which leaves the missing view as the reason that
  // no renderer starts.
  ASSERT_TRUE(detached.VPForChange().SetScreenPort(0, 64, 48, 0));
  CountingPipeline pipeline;
  pipeline.Attach(doc, nullptr, &detached);
  // Runs to one below the limit: with a limit of 20, frames 1 to 19 must all leave the state at 0,
  // and the draw after the loop is the twentieth.
  for (int frame = 1; frame < CTolvekOnlineRendererPipeline::kFramesWithoutRendererLimit; ++frame) {
    ASSERT_TRUE(pipeline.DrawFrame());
    EXPECT_EQ(TolvekWorkState(), 0) << frame;
  }
  UlvaneApp().ClearCommandLine();
  ASSERT_TRUE(pipeline.DrawFrame());
  EXPECT_EQ(TolvekWorkState(), -1);
  EXPECT_EQ(TolvekWorkState(), -1);
  // Compared for equality, not searched: after two requests for the state the message must stand
  // there exactly once.
  EXPECT_EQ(UlvaneApp().CommandLineText(), L"Vaxil cannot render: the view got no renderer in 20 frames in a row.\n");
}

}  // namespace

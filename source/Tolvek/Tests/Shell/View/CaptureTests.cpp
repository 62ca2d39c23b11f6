// Prints, view captures and saves of a view in the raytraced mode, run as
// host commands: a print's clone waits for the pass the view showed when
// the command began while its progress window moves and closes; tiles get
// a renderer each with their transform in the scene; a capture of the
// view's own size blits the view's frame, another size renders its own; a
// save traces nothing; and a wait that cannot end well stops at once and
// says why.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>
#include <ui/TestControl.h>
#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvanePng.h>

#include "../../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "../Support/ProgressWatch.h"
#include "Base/TolvekDocument.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Shell/TolvekOnlineRenderer.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPipelineState.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekWorkState.h"
#include "ViewFixture.h"

namespace {

using State = CTolvekOnlineRendererPipeline;

// What a raytraced pipeline (a view's or a clone) had when it drew its
// foreground, after the frame was copied.
struct Drawing {
  const CUlvaneDisplayPipeline* pipeline;
  int state;
  const CTolvekOnlineRenderer* renderer;
  uint64_t rendererSize;
  bool rendererForCapture;
  bool hasRendererTile;
  KV_Xform rendererTile;
  bool hasSceneTile;
  KV_Xform sceneTile;
  bool frameShown;
  int pass;
};

class DrawingRecorder : public CUlvaneDisplayConduit {
 public:
  DrawingRecorder() : CUlvaneDisplayConduit(UL_CHANNEL_DRAWFOREGROUND) { CUlvaneDisplayPipeline::RegisterConduit(*this); }
  ~DrawingRecorder() override { CUlvaneDisplayPipeline::UnregisterConduit(*this); }
  bool ExecConduit(CUlvaneDisplayPipeline& pipeline, unsigned int, bool&) override {
    auto* p = dynamic_cast<CTolvekOnlineRendererPipeline*>(&pipeline);
    if (!p) return true;
    Drawing d{&pipeline, p->GetState(), p->GetRenderer(), 0, false, false, {}, false, {}, p->IsFrameShown(), TolvekPlugIn()->GetPassCount()};
    if (CTolvekOnlineRenderer* r = p->GetRenderer()) {
      d.rendererSize = r->GetSize();
      d.rendererForCapture = r->IsForCapture();
      d.hasRendererTile = r->GetCaptureData(&d.rendererTile);
    }
    if (CTolvekDocumentSceneServer* server = p->GetSceneServerIfAny()) d.hasSceneTile = server->GetTileTransform(d.sceneTile);
    drawings.push_back(d);
    return true;
  }
  // The drawings of pipelines other than the view's own.
  std::vector<Drawing> Clones(const CUlvaneView* view) const {
    std::vector<Drawing> out;
    for (const Drawing& d : drawings)
      if (d.pipeline != view->DisplayPipeline()) out.push_back(d);
    return out;
  }
  std::vector<Drawing> drawings;
};

uint64_t Size(int width, int height) { return uint64_t(uint32_t(width)) | (uint64_t(uint32_t(height)) << 32); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RaytracedCaptureTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    watch = std::make_unique<ProgressWatch>();  // after the toolkit's reset
  }
  void TearDown() override {
    EXPECT_TRUE(watch->WaitUntilAllClosed()) << "a progress thread or window outlived its print";
    watch.reset();
    ViewTest::TearDown();
  }
  CUlvaneView* ModeView(int width, int height) {
    CUlvaneView* view = NewView(width, height);
    EXPECT_TRUE(view->SetDisplayModeByName(L"Raytraced with Vaxil"));
    return view;
  }
  static CTolvekOnlineRendererPipeline* Pipeline(CUlvaneView* view) {
    return dynamic_cast<CTolvekOnlineRendererPipeline*>(view->DisplayPipeline());
  }
  // A view in the mode that rendered all its passes.
  CUlvaneView* CompletedView(int width, int height, int passes) {
    CTolvekDocument().SetMaxNumPasses(passes);
    CUlvaneView* view = ModeView(width, height);
    EXPECT_TRUE(view->DrawNow());
    EXPECT_TRUE(UlvaneApp().RunUntil([] { return TolvekWorkState() != 0; }, 300000)) << "the view never completed";
    EXPECT_EQ(TolvekWorkState(), 1);
    return view;
  }
  bool Run(const std::string& script) {
    const bool ok = UlvaneApp().RunScript(KV_Widen(script).c_str());
    EXPECT_TRUE(ok) << script << ": " << KV_Narrow(UlvaneApp().CommandLineText());
    return ok;
  }
  std::string File(const char* name) const { return (folder.Path() / name).string(); }
  bool Printed(const std::wstring& text) const { return UlvaneApp().CommandLineText().find(text) != std::wstring::npos; }

  TempFolder folder;
  std::unique_ptr<ProgressWatch> watch;
};

TEST_F(RaytracedCaptureTest, APrintWaitsForThePassTheViewShowedWithItsProgressWindow) {
  CTolvekDocument().SetMaxNumPasses(6);
  CUlvaneView* view = ModeView(48, 36);
  ASSERT_TRUE(view->DrawNow());
  ASSERT_TRUE(UlvaneApp().RunUntil([] { return TolvekPlugIn()->GetPassCount() >= 2; }, 300000)) << "the view never rendered";
  DrawingRecorder recorder;
  ASSERT_TRUE(Run("Print _File " + File("print.png") + " _Enter"));
  const int recorded = TolvekRecordedPass();
  EXPECT_GE(recorded, 2);

  const std::vector<Drawing> clones = recorder.Clones(view);
  ASSERT_EQ(clones.size(), 1u);
  EXPECT_EQ(clones[0].state, State::kCaptureMode);
  EXPECT_TRUE(clones[0].frameShown);
  EXPECT_TRUE(clones[0].rendererForCapture);
  EXPECT_GE(clones[0].pass, recorded);
  EXPECT_NE(clones[0].renderer, nullptr);
  EXPECT_TRUE(Printed(L"Printed 48 x 36 pixels"));
  EXPECT_FALSE(Printed(L"does not wait"));
  EXPECT_FALSE(ReadFile(File("print.png")).empty());

  // The window went from an empty to a full bar, said at most how far the
  // rendering was, and closed. It refreshes every 100 ms from the newest
  // values, and its thread may make it only after the print ended (the
  // print does not wait for it), so which percentages it showed depends on
  // the scheduling: a window made late shows the full bar only.
  ASSERT_TRUE(watch->WaitUntilAllClosed());
  const std::vector<ProgressWatch::Window> windows = watch->Windows();
  ASSERT_EQ(windows.size(), 1u);
  const ProgressWatch::Window& w = windows[0];
  ASSERT_FALSE(w.positions.empty());
  EXPECT_EQ(w.positions.front(), 0);
  EXPECT_EQ(w.positions.back(), 1000);
  for (size_t i = 1; i < w.positions.size(); ++i) EXPECT_LE(w.positions[i - 1], w.positions[i]);
  ASSERT_FALSE(w.texts.empty());
  for (const std::string& t : w.texts) {
    int percent = -1;
    char rest = 0;
    if (std::sscanf(t.c_str(), "Vaxil rendering %d%%%c", &percent, &rest) == 1) {
      EXPECT_GE(percent, 0) << t;
    } else {
      EXPECT_EQ(t, "");
    }
  }
  EXPECT_EQ(w.texts.back(), "");

  // The view has the renderer again.
  EXPECT_EQ(TolvekPlugIn()->TopClient(), Pipeline(view));
}

TEST_F(RaytracedCaptureTest, ATiledPrintStartsARendererPerTileWithItsTransformInTheScene) {
  CTolvekDocument().SetMaxNumPasses(2);
  CUlvaneView* view = ModeView(48, 36);
  DrawingRecorder recorder;
  ASSERT_TRUE(Run("Print _File " + File("tiles.png") + " _Tiles 2 _Width 64 _Height 48 _Enter"));
  EXPECT_EQ(TolvekRecordedPass(), -1);  // nothing rendered when the print began: the first frame will do
  const std::vector<Drawing> tiles = recorder.Clones(view);
  ASSERT_EQ(tiles.size(), 4u);
  const struct {
    double left, top, right, bottom;
  } rects[] = {{0, 0, 32, 24}, {32, 0, 64, 24}, {0, 24, 32, 48}, {32, 24, 64, 48}};
  for (size_t i = 0; i < tiles.size(); ++i) {
    SCOPED_TRACE("tile " + std::to_string(i));
    const Drawing& d = tiles[i];
    EXPECT_EQ(d.state, State::kCaptureMode);
    EXPECT_EQ(d.rendererSize, Size(32, 24));
    EXPECT_TRUE(d.frameShown);
    ASSERT_TRUE(d.hasRendererTile);
    ASSERT_TRUE(d.hasSceneTile);
    // The tile's part of the unit square, y counted from the bottom.
    const KV_3dPoint low = d.rendererTile * KV_3dPoint(0, 0, 0), high = d.rendererTile * KV_3dPoint(1, 1, 0);
    EXPECT_DOUBLE_EQ(low.x, rects[i].left / 64);
    EXPECT_DOUBLE_EQ(high.x, rects[i].right / 64);
    EXPECT_DOUBLE_EQ(low.y, 1 - rects[i].bottom / 48);
    EXPECT_DOUBLE_EQ(high.y, 1 - rects[i].top / 48);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(d.sceneTile[r][c], d.rendererTile[r][c]);
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(tiles[j].rendererTile == d.rendererTile);
  }
  EXPECT_TRUE(Printed(L"Printed 64 x 48 pixels in 2 x 2 tiles"));
}

TEST_F(RaytracedCaptureTest, AViewCaptureOfTheViewsSizeBlitsItsFrameAndAnotherSizeRendersACapture) {
  CUlvaneView* view = CompletedView(48, 36, 2);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  const CTolvekOnlineRenderer* renderer = pipeline->GetRenderer();
  ASSERT_NE(renderer, nullptr);
  DrawingRecorder recorder;
  pipeline->ClearDrawCalls();
  ASSERT_TRUE(Run("ViewCaptureToFile _File " + File("own.png") + " _Enter"));
  ASSERT_EQ(recorder.drawings.size(), 1u);
  EXPECT_EQ(recorder.drawings[0].pipeline, pipeline);
  EXPECT_EQ(recorder.drawings[0].state, State::kDrawToFrame);
  EXPECT_EQ(recorder.drawings[0].renderer, renderer);  // the view's own, kept
  EXPECT_TRUE(recorder.drawings[0].frameShown);
  EXPECT_EQ(Calls(*pipeline, {"DrawFrameBuffer", "BlitFrameBuffer"}),
            (std::vector<std::string>{"DrawFrameBuffer FFFDFFFF", "BlitFrameBuffer "}));
  EXPECT_EQ(pipeline->GetState(), State::kFinished);
  EXPECT_EQ(TolvekPlugIn()->TopClient(), pipeline);

  // The file holds the view's frame.
  CUlvaneUiDib frame;
  {
    CUlvaneUiDib* shown = pipeline->GetRenderer()->LockFrame(view->MainViewport().VP(), false);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(frame.CreateDib(shown->Width(), shown->Height(), 32));
    for (int y = 0; y < shown->Height(); ++y)
      for (int x = 0; x < shown->Width(); ++x) {
        uint32_t c = 0;
        shown->GetPixel(x, y, c);
        frame.SetPixel(x, y, c, 255);
      }
    pipeline->GetRenderer()->UnlockFrame();
  }
  const std::vector<uint8_t> expected = UlvaneEncodePng(frame);
  EXPECT_EQ(ReadFile(File("own.png")), std::string(expected.begin(), expected.end()));

  recorder.drawings.clear();
  ASSERT_TRUE(Run("ViewCaptureToFile _File " + File("other.png") + " _Width 40 _Height 30 _Enter"));
  const std::vector<Drawing> clones = recorder.Clones(view);
  ASSERT_EQ(clones.size(), 1u);
  EXPECT_EQ(clones[0].state, State::kCaptureMode);
  EXPECT_EQ(clones[0].rendererSize, Size(40, 30));
  EXPECT_TRUE(clones[0].rendererForCapture);
  EXPECT_TRUE(clones[0].frameShown);
  EXPECT_TRUE(Printed(L"Captured 40 x 30 pixels"));
}

TEST_F(RaytracedCaptureTest, ASaveDrawsItsThumbnailWithoutRayTracing) {
  CUlvaneView* view = CompletedView(48, 36, 2);
  CTolvekOnlineRendererPipeline* pipeline = Pipeline(view);
  const CTolvekOnlineRenderer* renderer = pipeline->GetRenderer();
  const int clients = TolvekPlugIn()->ClientCount();
  DrawingRecorder recorder;
  ASSERT_TRUE(Run("SaveAs _File " + File("saved.uvd") + " _Enter"));
  const std::vector<Drawing> clones = recorder.Clones(view);
  ASSERT_EQ(clones.size(), 1u);
  EXPECT_EQ(clones[0].state, State::kSaving);
  EXPECT_EQ(clones[0].renderer, nullptr);
  EXPECT_EQ(doc->Thumbnail().Width(), 160);
  // The view kept its renderer: the save never asked for it.
  EXPECT_EQ(pipeline->GetRenderer(), renderer);
  EXPECT_FALSE(pipeline->IsDisabled());
  EXPECT_EQ(TolvekPlugIn()->ClientCount(), clients);
  EXPECT_TRUE(watch->Windows().empty());
}

struct WaitEndCase {
  const char* name;
  void (*prepare)(CTolvekOnlineRendererPipeline& view);
  int recordedPass;  // set as the view's pass when the print begins
  const wchar_t* why;
};
void PrintTo(const WaitEndCase& c, std::ostream* out) { *out << c.name; }

class CaptureWaitEndTest : public RaytracedCaptureTest, public ::testing::WithParamInterface<WaitEndCase> {};
INSTANTIATE_TEST_SUITE_P(
    Print, CaptureWaitEndTest,
    // The clone's renderer takes neither the view's pause nor its lock: it
    // renders on until it completes below the pass.
    ::testing::Values(WaitEndCase{"PausedView", [](CTolvekOnlineRendererPipeline& p) { p.SetPaused(true); }, 40,
                                  L"Vaxil: the picture does not wait for pass 41 any longer: the rendering completed at pass 2.\n"},
                      WaitEndCase{"LockedView", [](CTolvekOnlineRendererPipeline& p) { p.SetLocked(true); }, 40,
                                  L"Vaxil: the picture does not wait for pass 41 any longer: the rendering completed at pass 2.\n"},
                      WaitEndCase{"PassBeyondTheMaximum", [](CTolvekOnlineRendererPipeline&) {}, 40,
                                  L"Vaxil: the picture does not wait for pass 41 any longer: the rendering completed at pass 2.\n"},
                      // The clone's passes fail: no later pass comes, since
                      // nothing restarts a capture's renderer during the wait.
                      WaitEndCase{"FailedPass",
                                  [](CTolvekOnlineRendererPipeline&) { QuarvelTestFailFrames(1 << 30, "the frame failed on purpose"); },
                                  1,
                                  L"Vaxil: the picture does not wait for pass 2 any longer: the rendering stopped before "
                                  L"the last pass (a pass failed).\n"}),
    [](const ::testing::TestParamInfo<WaitEndCase>& info) { return std::string(info.param.name); });

TEST_P(CaptureWaitEndTest, APrintThatCannotReachThePassGoesOnAndSaysWhy) {
  CUlvaneView* view = CompletedView(48, 36, 2);
  GetParam().prepare(*Pipeline(view));
  // The view is done, so nothing else sets the pass now.
  TolvekPlugIn()->SetPassCount(GetParam().recordedPass);
  UlvaneApp().ClearCommandLine();
  DrawingRecorder recorder;
  const bool printed = Run("Print _File " + File("print.png") + " _Enter");
  QuarvelTestFailFrames(0, nullptr);
  ASSERT_TRUE(printed);
  EXPECT_EQ(TolvekRecordedPass(), GetParam().recordedPass);
  const std::vector<Drawing> clones = recorder.Clones(view);
  ASSERT_EQ(clones.size(), 1u);
  EXPECT_LT(clones[0].pass, GetParam().recordedPass);
  const std::wstring& text = UlvaneApp().CommandLineText();
  EXPECT_NE(text.find(GetParam().why), std::wstring::npos) << KV_Narrow(text);
  EXPECT_NE(text.find(L"Printed 48 x 36 pixels"), std::wstring::npos);
}

}  // namespace

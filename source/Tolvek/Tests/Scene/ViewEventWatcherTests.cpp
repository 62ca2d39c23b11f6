// The view event watcher riding along with the host's drawing of a view:
// camera changes, objects, grips and lights dragged before the drag is
// committed, no view check while the host prints, captures or saves, the
// end-frame timer, and material edits handed on with a frame of the view.

#include <cstdio>
#include <functional>

#include <ulvane/UlvaneView.h>

#include "../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "Base/BasePlugIn.h"
#include "Base/NamedTestCommand.h"
#include "Base/RecordingSink.h"
#include "Base/TolvekUuid.h"
#include "Scene/TolvekEndFrameTimer.h"
#include "Scene/TolvekViewEventWatcher.h"

namespace {

// Upper-case hexadecimal without leading zeros: 255 becomes "FF". The grip test also looks for
// this form in the debug output, so both sides must agree on it.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// Writes every report as a line: "view", "objects:box@2" (the x of the
// dynamic transform's translation), "lights:lamp", "grips:box=<crc>".
class ReportLog : public CTolvekViewEventWatcher::IViewChangedEventHandler {
 public:
  void OnViewChanged(const KV_3dmView& before, const KV_3dmView& now) override {
    lines.push_back("view");
    this->before = before;
    this->now = now;
  }
  void OnObjectsChanged(CTolvekHashMap<UUID, KV_Xform>& moved) override {
    moved.ForEach([&](const UUID& id, const KV_Xform& xform) {
      // Element [0][3] is the x translation. The cast cuts off the fraction, so 2.7 would be
      // logged as "@2".
      lines.push_back("objects:" + Name(id) + "@" + std::to_string(static_cast<int>(xform[0][3])));
    });
  }
  void OnDynamicLightChanged(const KV_SimpleArray<const CUlvaneLight*>& lights) override {
    for (const CUlvaneLight* light : lights) lines.push_back("lights:" + NameOf(*light));
  }
  void OnObjectsMoved(CTolvekHashMap<UUID, unsigned int>& grips) override {
    grips.ForEach([&](const UUID& id, unsigned int crc) { lines.push_back("grips:" + Name(id) + "=" + Hex(crc)); });
  }

  EventLog lines;
  KV_3dmView before, now;
  CUlvaneDoc* doc = nullptr;

 private:
  std::string Name(const UUID& id) const {
    const CUlvaneObject* object = doc ? doc->LookupObject(TolvekKvUuid(id)) : nullptr;
    return object ? NameOf(*object) : "?";
  }
};

// Two views of the document, the first one watched.
class ViewWatcherTest : public EventLogTest<BasePlugIn> {
 protected:
  // The base set-up comes first because doc comes from it. Both views start from the same record,
  // and the watcher is built from the first view's current state, so a frame drawn before any
  // change has nothing to report.
  void SetUp() override {
    EventLogTest::SetUp();
    KV_3dmView record;
    record.m_vp.SetCameraFrame(KV_3dPoint(0, 0, 10), KV_3dVector(0, 0, -1), KV_3dVector(0, 1, 0));
    view = UlvaneApp().NewView(*doc, record, 32, 24);
    otherView = UlvaneApp().NewView(*doc, record, 32, 24);
    watcher = std::make_unique<CTolvekViewEventWatcher>(view->MainViewport().View());
    reports.doc = doc;
    watcher->SetHandler(&reports);
  }
  void TearDown() override {
    // The watcher goes before the base fixture takes down what it watches. The reset also matters
    // because reports is declared after watcher: left to the destructors, the handler would be
    // destroyed first while the watcher still pointed to it.
    watcher.reset();
    EventLogTest::TearDown();
  }
  static void MoveCamera(CUlvaneView& v, double z) {
    v.ActiveViewport().VPForChange().SetCameraFrame(KV_3dPoint(0, 0, z), KV_3dVector(0, 0, -1), KV_3dVector(0, 1, 0));
  }
  // One frame of the watched view; the reports it gave.
  EventLog Frame() {
    // Cleared first, so the result holds this frame's reports and nothing from earlier ones.
    // Plug-in events such as "end-frame" go to the fixture's separate log, which this leaves
    // alone.
    reports.lines.clear();
    view->DrawNow();
    return reports.lines;
  }

  CUlvaneView* view = nullptr;
  CUlvaneView* otherView = nullptr;
  std::unique_ptr<CTolvekViewEventWatcher> watcher;
  ReportLog reports;
};

// The watcher compares a frame with the view it last stored. The camera goes from z 10 to 20: the
// next frame reports that pair and stores 20, so the frame after it finds no difference.
TEST_F(ViewWatcherTest, ACameraChangeIsReportedOnce) {
  EXPECT_EQ(Frame(), EventLog{});
  MoveCamera(*view, 20);
  EXPECT_EQ(Frame(), EventLog{"view"});
  EXPECT_EQ(reports.before.m_vp.CameraLocation().z, 10);
  EXPECT_EQ(reports.now.m_vp.CameraLocation().z, 20);
  EXPECT_EQ(watcher->WatchedView().m_vp.CameraLocation().z, 20);
  EXPECT_EQ(Frame(), EventLog{});
}

TEST_F(ViewWatcherTest, OtherViewsAndOtherViewTypesReportNothing) {
  MoveCamera(*otherView, 30);
  reports.lines.clear();
  otherView->DrawNow();
  EXPECT_EQ(reports.lines, EventLog{});

  MoveCamera(*view, 40);
  // The camera has moved to z 40 as well, so a report would be due if the view type were not
  // checked. The stored view keeps z 10, which shows the frame was passed over, not just left
  // unreported.
  view->ActiveViewport().ViewForChange().m_view_type = KV_3dmView::page_view_type;
  EXPECT_EQ(Frame(), EventLog{});
  EXPECT_EQ(watcher->WatchedView().m_vp.CameraLocation().z, 10);  // not replaced
}

// A command that draws the watched view (after the camera moved) the way
// the given host command does, or plainly.
class DrawingCommand : public CUlvaneTestCommand {
 public:
  explicit DrawingCommand(std::function<void()> draw) : m_draw(std::move(draw)) {}
  KV_UUID CommandUUID() const override { return KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-000000000051"); }
  const wchar_t* EnglishCommandName() const override { return L"WatcherDrawView"; }
  result RunCommand(const CUlvaneCommandContext&) override {
    m_draw();
    return success;
  }

 private:
  std::function<void()> m_draw;
};

struct DrawingFlowCase {
  const char* name;
  // The script, with "%s" for a private folder.
  const char* script;
  EventLog reported;
};

class DrawingFlows : public ViewWatcherTest, public ::testing::WithParamInterface<DrawingFlowCase> {};

TEST_P(DrawingFlows, CheckTheViewOnlyOutsidePrintsCapturesAndSaves) {
  TempFolder folder;
  DrawingCommand plain([this] { view->DrawNow(); });
  view->DrawNow();
  // The camera change is left pending, so a view check during the script would show up as "view".
  // The frame drawn before it settles the starting state.
  MoveCamera(*view, 25);
  reports.lines.clear();
  char script[512];
  std::snprintf(script, sizeof script, GetParam().script, folder.Path().c_str());
  ASSERT_TRUE(UlvaneApp().RunScript(KV_Widen(script).c_str())) << KV_Narrow(UlvaneApp().CommandLineText());
  EXPECT_EQ(reports.lines, GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(
    HostCommands, DrawingFlows,
    ::testing::Values(DrawingFlowCase{"Print", "Print _File %s/print.png _Enter", {}},
                      DrawingFlowCase{"ViewCaptureToFile", "ViewCaptureToFile _File %s/capture.png _Enter", {}},
                      DrawingFlowCase{"ViewCaptureToClipboard", "ViewCaptureToClipboard _Enter", {}},
                      DrawingFlowCase{"SaveAs", "SaveAs _File %s/saved.uvd _Enter", {}},
                      DrawingFlowCase{"AnyOtherCommand", "WatcherDrawView", {"view"}}),
    [](const ::testing::TestParamInfo<DrawingFlowCase>& info) { return std::string(info.param.name); });

TEST_F(ViewWatcherTest, ADragIsReportedOnFramesWhereTheObjectMoved) {
  CUlvaneObject* box = AddQuad("box");
  AddQuad("still");
  NamedTestCommand command(L"WatcherTestCommand");
  // The steps build on each other, so their order matters. x goes to 1 and is reported, stays and
  // is not, goes to 2 and is reported, then gains 1e-12, which counts as standing still. After a
  // command has ended, the unchanged drag is reported again, still as "@2"; clearing the transform
  // reports nothing.
  const struct {
    const char* step;
    std::function<void()> action;
    EventLog reported;
  } steps[] = {
      {"first frame of the drag", [&] { box->SetDynamicTransform(KV_Xform::Translation(KV_3dVector(1, 0, 0))); }, {"objects:box@1"}},
      {"standing still", [] {}, {}},
      {"moved on", [&] { box->SetDynamicTransform(KV_Xform::Translation(KV_3dVector(2, 0, 0))); }, {"objects:box@2"}},
      {"moved by less than the tolerance",
       [&] { box->SetDynamicTransform(KV_Xform::Translation(KV_3dVector(2 + 1e-12, 0, 0))); },
       {}},
      {"after the command ended", [&] { UlvaneApp().RunCommand(L"WatcherTestCommand"); }, {"objects:box@2"}},
      {"released", [&] { box->ClearDynamicTransform(); }, {}},
  };
  for (const auto& s : steps) {
    s.action();
    EXPECT_EQ(Frame(), s.reported) << s.step;
  }
}

// The transform is set on the instance, not on the quad in its definition, so the report must
// carry the instance's name "inst" and its x distance of 3.
TEST_F(ViewWatcherTest, ADraggedBlockInstanceIsReported) {
  std::vector<std::unique_ptr<CUlvaneObject>> objects;
  objects.push_back(DefinitionQuad("piece", 0));
  const int definition = doc->AddInstanceDefinition(L"block", std::move(objects));
  CUlvaneObjectAttributes a;
  a.m_name = L"inst";
  CUlvaneObject* instance = doc->AddInstanceObject(definition, KV_Xform::Identity(), &a);
  instance->SetDynamicTransform(KV_Xform::Translation(KV_3dVector(3, 0, 0)));
  EXPECT_EQ(Frame(), EventLog{"objects:inst@3"});
}

// Works out the watcher's sum independently: each grip's x, y and z go in as 24 bytes, and each
// result seeds the next call. Two grips thus give one CRC over 48 bytes, in grip order, with
// unmoved grips included. Start value, order and number type must match the watcher's or the grip
// test fails.
uint32_t ExpectedGripCRC(const CUlvaneObject& object) {
  uint32_t crc = 0x12341234;
  for (const CUlvaneGripObject& grip : object.Grips()) {
    const double xyz[3] = {grip.GripLocation().x, grip.GripLocation().y, grip.GripLocation().z};
    crc = KV_CRC32(crc, sizeof xyz, xyz);
  }
  return crc;
}

TEST_F(ViewWatcherTest, MovedGripsAreReportedWithTheirNewCRC) {
  CUlvaneObject* box = AddQuad("box");
  box->TurnGripsOn({KV_3dPoint(0, 0, 0), KV_3dPoint(1, 0, 0)});
  box->Grips()[1].MoveTo(KV_3dPoint(1, 1, 0));
  EXPECT_EQ(Frame(), EventLog{}) << "grips not selected";
  // Selecting the grips is enough to make the earlier move reportable; no grip moves again before
  // the next frame.
  box->SetGripsSelected(true);
  const std::string first = "grips:box=" + Hex(ExpectedGripCRC(*box));
  EXPECT_EQ(Frame(), EventLog{first});
  EXPECT_EQ(Frame(), EventLog{});
  box->Grips()[1].MoveTo(KV_3dPoint(1, 2, 0));
  const std::string second = "grips:box=" + Hex(ExpectedGripCRC(*box));
  EXPECT_NE(first, second);
  EXPECT_EQ(Frame(), EventLog{second});
  const std::vector<std::wstring> debug = ui::test::DebugOutput();
  EXPECT_NE(std::find(debug.begin(), debug.end(), L"Grip CRC = " + KV_Widen(Hex(ExpectedGripCRC(*box))) + L"\n"), debug.end());
}

TEST_F(ViewWatcherTest, ADraggedLightIsReportedWhenItsLocationChanges) {
  CUlvaneLight* lamp = AddLamp("lamp");
  lamp->SetDynamicLightLocation(KV_3dPoint(1, 2, 3));
  EXPECT_EQ(Frame(), EventLog{"lights:lamp"});
  EXPECT_EQ(Frame(), EventLog{});
  lamp->SetDynamicLightLocation(KV_3dPoint(1, 2, 4));
  EXPECT_EQ(Frame(), EventLog{"lights:lamp"});
  lamp->ClearDynamicLightLocation();
  EXPECT_EQ(Frame(), EventLog{});
}

TEST_F(ViewWatcherTest, ABurstOfFramesEndsWithOneEndFrame) {
  // Time now moves through AdvanceClock, so how fast the test runs does not decide when the timer
  // is due.
  ui::test::UseManualClock(true);
  view->DrawNow();
  otherView->DrawNow();
  ui::test::AdvanceClock(10);
  UlvaneApp().PumpOnce();
  log.clear();
  ui::test::AdvanceClock(10);
  UlvaneApp().PumpOnce();
  EXPECT_EQ(log, EventLog{}) << "no frame, no end of frame";

  // Twenty frames leave the timer running. Two rounds of clock and pump later the log holds one
  // "end-frame", not twenty, and the timer has stopped.
  for (int frame = 0; frame < 20; ++frame) view->DrawNow();
  EXPECT_TRUE(TolvekEndFrameTimer().IsRunning());
  ui::test::AdvanceClock(10);
  UlvaneApp().PumpOnce();
  ui::test::AdvanceClock(10);
  UlvaneApp().PumpOnce();
  EXPECT_EQ(log, EventLog{"end-frame"});
  EXPECT_FALSE(TolvekEndFrameTimer().IsRunning());
}

TEST_F(ViewWatcherTest, MaterialEditsWaitForAFrameOfTheWatchedView) {
  doc->AddMaterial(KV_Material());
  const int edited = doc->AddMaterial(KV_Material());
  view->DrawNow();
  log.clear();
  // The shell's host event watcher notes the edit with the plug-in object
  // (Tests/Shell/Events/EventWatcherTests.cpp); here the test does.
  doc->ModifyMaterial(edited, KV_Material());
  // The material index is the key of the entry. The other view's frame must leave it in place; the
  // watched view's frame hands it on, logged as "materials:" with the index, and empties the
  // collection, so the last frame has nothing to pass.
  plugIn->ChangedMaterialIndices().SetAt(static_cast<unsigned int>(edited), 0);
  otherView->DrawNow();
  EXPECT_EQ(log, EventLog{});
  view->DrawNow();
  EXPECT_EQ(log, EventLog{"materials:" + std::to_string(edited)});
  EXPECT_EQ(plugIn->ChangedMaterialIndices().GetCount(), 0u);
  log.clear();
  view->DrawNow();
  EXPECT_EQ(log, EventLog{});
}

}  // namespace

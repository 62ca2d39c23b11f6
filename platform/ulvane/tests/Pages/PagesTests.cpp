/*
 * Runs the document and object properties dialogs with the fixture's plug-in pages and checks the
 * values, the results and the order of page events. A test installs a driver first and then opens
 * the dialog; the driver is called with the dialog's handle, finds the page and its controls,
 * edits them and may press a button. What happened is read afterwards from g_pages and from the
 * document. The remaining checks cover the messages a slider drag sends, refreshes caused by
 * changes from elsewhere, and the scripted form of the command.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ui/TestControl.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePropertiesDialogs.h>

#include "PagesFixture.h"

namespace {

// The list took the placeholder's id when the page was initialised, so that id leads to it. The
// result is null when the dialog, the page or the list is not there.
CUlvaneUiOptionsListCtrl* OptionsList(HWND hostDialog) {
  CUlvanePropertiesDialog* dialog = CUlvanePropertiesDialog::FromHandle(hostDialog);
  CUlvaneStackedDialogPage* page = dialog ? dialog->FindPage(L"Pages") : nullptr;
  if (page == nullptr) return nullptr;
  return dynamic_cast<CUlvaneUiOptionsListCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(page->m_hWnd, kListPlaceholder)));
}

// The first item with the label decides. "Adaptive Sampling" names a heading and a check box, so
// it would give null; the labels in kEdits belong to edit boxes.
CUlvaneUiOptionsListCtrlEditBox* EditBox(CUlvaneUiOptionsListCtrl& list, const wchar_t* label) {
  for (int i = 0; i < list.ItemCount(); ++i)
    if (list.Item(i)->Label() == label) return dynamic_cast<CUlvaneUiOptionsListCtrlEditBox*>(list.Item(i));
  return nullptr;
}

// A text to type into the box with this label, and whether SetText should report it as taken.
struct Edit {
  const wchar_t* label;
  const wchar_t* text;
  bool taken;
};

// What the user types: values outside a box's limits or of the wrong kind
// are refused and leave the box as it was.
const std::vector<Edit> kEdits = {
    {L"Adaptive Sampling Threshold", L"0.01", true}, {L"Adaptive Sampling Threshold", L"0.5", false},
    {L"Num Fractional Passes", L"7", false},         {L"Num Fractional Passes", L"-1", false},
    {L"Maximum Render Passes", L"0", false},         {L"Maximum Render Passes", L"2.5", false},
    {L"Target Frame Time", L"fast", false},          {L"Target Frame Time", L"100", true},
};

// How the dialog is closed, the result it should return and how many times the page should be
// applied.
struct EndingCase {
  const char* name;
  int button;  // 0: no driver
  int result;
  int applied;
};

class DocumentPropertiesTest : public PagesTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(DocumentPropertiesTest, AnOptionsPageWithThreeGroupsIsBuiltEditedThroughTheDriverAndAppliedOnOk) {
  std::wstring structure;
  std::vector<bool> taken;
  if (GetParam().button != 0) {
    // The driver runs inside the call that shows the dialog, so it can fill the locals it captures
    // by reference. A failed ASSERT leaves only the driver and not the test, and then no button is
    // pressed.
    ui::test::SetDialogDriver([&](HWND dialog) {
      CUlvaneUiOptionsListCtrl* list = OptionsList(dialog);
      ASSERT_NE(list, nullptr);
      // Taken before any edit, so the text compared below shows the settings' defaults.
      structure = list->Describe();
      for (const Edit& edit : kEdits) {
        CUlvaneUiOptionsListCtrlEditBox* box = EditBox(*list, edit.label);
        ASSERT_NE(box, nullptr);
        taken.push_back(box->SetText(edit.text));
      }
      ui::test::PressButton(dialog, GetParam().button);
    });
  }
  // Keeps what the dialog run writes to stderr out of the test output. The text itself is not
  // checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(UlvaneRunDocumentProperties(), GetParam().result);
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(g_pages.applied, GetParam().applied);
  const PageSettings& s = g_pages.settings;
  const bool applied = GetParam().applied == 1;
  // 0.01 was taken and the later 0.5 refused, so 0.01 is what OK applies. The frame time ends at
  // 100 in the same way, after "fast" was refused.
  EXPECT_EQ(s.threshold, applied ? 0.01 : 0.005);
  EXPECT_EQ(s.frameTime, applied ? 100 : 50);
  // Every edit of this box and the next is refused, so both keep their defaults even when the
  // dialog ends with OK.
  EXPECT_EQ(s.maxPasses, 256);
  EXPECT_EQ(s.fractional, 2);
  std::vector<std::string> expectedLog = {"options page initialised"};
  // The order is that of the comparisons in OnApply, not that of the typing. Settings without a
  // change add no entry.
  if (applied) expectedLog.insert(expectedLog.end(), {"set threshold", "set frame time"});
  expectedLog.push_back("options page deleted");
  EXPECT_EQ(g_pages.log, expectedLog);
  if (GetParam().button != 0) {
    EXPECT_EQ(structure,
              L"[-] Multi Pass\n  Maximum Render Passes: 256\n[-] Adaptive Sampling\n  [x] Adaptive Sampling\n"
              L"  Adaptive Sampling Threshold: 0.005\n[-] Fractional Passes\n  Num Fractional Passes: 2\n"
              L"  Target Frame Time: 50\n");
    // Must hold before the loop, which uses one index for both vectors.
    ASSERT_EQ(taken.size(), kEdits.size());
    for (size_t i = 0; i < kEdits.size(); ++i) EXPECT_EQ(taken[i], kEdits[i].taken) << kEdits[i].text;
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, DocumentPropertiesTest,
                         ::testing::Values(EndingCase{"Ok", IDOK, IDOK, 1}, EndingCase{"Cancel", IDCANCEL, IDCANCEL, 0},
                                           EndingCase{"NoDriver", 0, IDCANCEL, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagesTest, TheDocumentPropertiesCommandOpensTheDialog) {
  ui::test::SetDialogDriver([](HWND dialog) { ui::test::PressButton(dialog, IDOK); });
  EXPECT_TRUE(UlvaneApp().RunScript(L"_DocumentProperties"));
  // OK applies the page once even though nothing was edited.
  EXPECT_EQ(g_pages.applied, 1);
  ASSERT_FALSE(ui::test::Dialogs().empty());
  EXPECT_EQ(ui::test::Dialogs().back().caption, "Document Properties");
}

// A document with a mesh and two lights (intensities 0.5 and 0.7).
struct LightScene {
  CUlvaneDoc* doc;
  CUlvaneObject* mesh;
  CUlvaneLight* first;
  CUlvaneLight* second;
};

// Both lights come from one local record whose intensity is changed in between, so they differ in
// nothing else. Nothing is selected yet, which is left to each test.
LightScene MakeScene() {
  LightScene scene{};
  scene.doc = UlvaneApp().NewDocument();
  KV_Mesh mesh;
  mesh.SetVertex(0, {0, 0, 0});
  mesh.SetVertex(1, {1, 0, 0});
  mesh.SetVertex(2, {0, 1, 0});
  mesh.SetTriangle(0, 0, 1, 2);
  scene.mesh = scene.doc->AddMeshObject(mesh);
  KV_Light light;
  light.m_intensity = 0.5;
  scene.first = scene.doc->AddLight(light);
  light.m_intensity = 0.7;
  scene.second = scene.doc->AddLight(light);
  return scene;
}

// Which objects are selected, whether the light page should then be shown, and the slider text
// expected. That text is compared only when the page is shown.
struct SelectionCase {
  const char* name;
  bool mesh, first, second;
  bool shown;
  const wchar_t* varies;
};

class ObjectPropertiesTest : public PagesTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ObjectPropertiesTest, TheLightPageAppearsOnlyForASelectionItAppliesTo) {
  LightScene scene = MakeScene();
  const SelectionCase& c = GetParam();
  scene.mesh->Select(c.mesh);
  scene.first->Select(c.first);
  scene.second->Select(c.second);
  bool sawPage = false;
  // A value that no case expects, so a driver that never reached the slider is noticed.
  std::wstring varies = L"-";
  ui::test::SetDialogDriver([&](HWND dialog) {
    CUlvanePropertiesDialog* panel = CUlvanePropertiesDialog::FromHandle(dialog);
    ASSERT_NE(panel, nullptr);
    CUlvaneStackedDialogPage* page = panel->FindPage(L"Light");
    sawPage = page != nullptr;
    // No button is pressed on this path, in line with the IDCANCEL expected when the page is not
    // shown.
    if (page == nullptr) return;
    auto* slider = dynamic_cast<CUlvaneUiTrackbar*>(CWnd::FromHandlePermanent(::GetDlgItem(page->m_hWnd, kIntensitySlider)));
    ASSERT_NE(slider, nullptr);
    // Has to be read before the drag, because the end of a drag clears the text.
    varies = slider->VariesText();
    slider->DragTo(40);
    ui::test::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(UlvaneRunObjectProperties(), c.shown ? IDOK : IDCANCEL);
  EXPECT_EQ(sawPage, c.shown);
  std::vector<std::string> expectedLog;
  if (c.shown) {
    EXPECT_EQ(varies, c.varies);
    // The page's own change does not refresh it again.
    expectedLog = {"update", "intensity 40"};
  }
  // Logged in every case, so the page is created even when it turns out not to apply, and is
  // deleted again.
  expectedLog.push_back("light page deleted");
  EXPECT_EQ(g_pages.log, expectedLog);
  // The drag to 40 sets 0.4 on each selected light. The others keep the scene's 0.5 and 0.7.
  EXPECT_EQ(scene.first->Light().m_intensity, c.shown && c.first ? 0.4 : 0.5);
  EXPECT_EQ(scene.second->Light().m_intensity, c.shown && c.second ? 0.4 : 0.7);
}

INSTANTIATE_TEST_SUITE_P(Selections, ObjectPropertiesTest,
                         ::testing::Values(SelectionCase{"Nothing", false, false, false, false, L""},
                                           SelectionCase{"MeshOnly", true, false, false, false, L""},
                                           SelectionCase{"OneLight", false, true, false, true, L""},
                                           SelectionCase{"MeshAndTwoLights", true, true, true, true, L"varies"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drag sends what a trackbar sends: a track message at each place the
// thumb passes (inside the range), the place where it was let go, the end;
// a drag away and back passes each place both ways.
TEST_F(PagesTest, ADragSendsEachPlaceThePositionAndTheEnd) {
  constexpr UINT kTrack = TB_THUMBTRACK, kLetGo = TB_THUMBPOSITION, kEnd = TB_ENDTRACK;
  const struct {
    double intensity;  // the slider starts at it, in percent
    std::vector<int> places;  // one: DragTo
    std::vector<ScrollMessage> sent;
  } cases[] = {
      {0.5, {47}, {{kTrack, 49}, {kTrack, 48}, {kTrack, 47}, {kLetGo, 47}, {kEnd, 0}}},
      {0.5, {50}, {{kLetGo, 50}, {kEnd, 0}}},
      {0.99, {120}, {{kTrack, 100}, {kLetGo, 100}, {kEnd, 0}}},
      {0.01, {-5}, {{kTrack, 0}, {kLetGo, 0}, {kEnd, 0}}},
      {0.5, {52, 50}, {{kTrack, 51}, {kTrack, 52}, {kTrack, 51}, {kTrack, 50}, {kLetGo, 50}, {kEnd, 0}}},
      {0.99, {120, 98}, {{kTrack, 100}, {kTrack, 99}, {kTrack, 98}, {kLetGo, 98}, {kEnd, 0}}},
  };
  for (const auto& c : cases) {
    CUlvaneDoc* doc = UlvaneApp().NewDocument();
    // The light page finds its lights through the active document, so each case's new document is
    // made the active one.
    UlvaneApp().SetActiveDoc(doc);
    KV_Light light;
    light.m_intensity = c.intensity;
    CUlvaneLight* added = doc->AddLight(light);
    ASSERT_NE(added, nullptr);
    added->Select(true);
    // The records last for the whole test, so the messages of the previous case must go before the
    // next drag.
    g_pages.scrolls.clear();
    ui::test::SetDialogDriver([&](HWND dialog) {
      CUlvaneStackedDialogPage* page = CUlvanePropertiesDialog::FromHandle(dialog)->FindPage(L"Light");
      ASSERT_NE(page, nullptr);
      auto* slider = dynamic_cast<CUlvaneUiTrackbar*>(CWnd::FromHandlePermanent(::GetDlgItem(page->m_hWnd, kIntensitySlider)));
      ASSERT_NE(slider, nullptr);
      if (c.places.size() == 1)
        slider->DragTo(c.places[0]);
      else
        slider->DragThrough(c.places);
      ui::test::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(UlvaneRunObjectProperties(), IDOK);
    EXPECT_EQ(g_pages.scrolls, c.sent) << c.places.back();
    // The last message is the end, with position 0; the one before it holds the place of release.
    // A drag from 99 to 120 is released at 100, so the light ends at 1.0.
    EXPECT_DOUBLE_EQ(added->Light().m_intensity, c.sent.end()[-2].position / 100.0);
  }
  // The driver holds references to variables of the loop, which no longer exist, so it is removed.
  ui::test::SetDialogDriver(nullptr);
}

TEST_F(PagesTest, OtherChangesWhileThePanelIsShownRefreshThePageAndTheScriptedFormEditsTheSelection) {
  LightScene scene = MakeScene();
  scene.first->Select(true);
  ui::test::SetDialogDriver([&](HWND dialog) {
    KV_Light changed = scene.first->Light();
    changed.m_intensity = 0.9;
    // This change comes from outside the page, whose counter is then zero, so the page refreshes.
    // That is the second "update" in the log.
    scene.doc->ModifyLight(scene.first, changed);
    auto* page = CUlvanePropertiesDialog::FromHandle(dialog)->FindPage(L"Light");
    auto* color = dynamic_cast<CUlvaneUiColorButton*>(CWnd::FromHandlePermanent(::GetDlgItem(page->m_hWnd, kColorButton)));
    ASSERT_NE(color, nullptr);
    // Picking a colour goes through the page's own handler, so no third "update" follows. The
    // driver presses no button and the dialog returns IDCANCEL, yet the colour stays, because the
    // page writes to the document at once.
    color->PickColor(KV_Color(10, 20, 30));
  });
  EXPECT_EQ(UlvaneRunObjectProperties(), IDCANCEL);
  EXPECT_EQ(g_pages.log, (std::vector<std::string>{"update", "update", "light page deleted"}));
  EXPECT_EQ(scene.first->Light().m_diffuse, KV_Color(10, 20, 30));

  g_pages.log.clear();
  // The scripted form takes 30 as a percentage, and _Enter ends the prompt. It covers the
  // selection only: the first light becomes 0.3 and the second keeps 0.7.
  EXPECT_TRUE(UlvaneApp().RunScript(L"-_Properties _Intensity 30 _Enter"));
  EXPECT_EQ(g_pages.log, (std::vector<std::string>{"script 1", "intensity 30", "light page deleted"}));
  EXPECT_DOUBLE_EQ(scene.first->Light().m_intensity, 0.3);
  EXPECT_DOUBLE_EQ(scene.second->Light().m_intensity, 0.7);

  // Deleted objects leave the selection: no page applies any more.
  scene.doc->DeleteObject(scene.first);
  g_pages.log.clear();
  EXPECT_FALSE(UlvaneApp().RunScript(L"-_Properties _Intensity 30 _Enter"));
  // There is no "script" entry: the page was created and deleted, but its RunScript was not
  // reached.
  EXPECT_EQ(g_pages.log, (std::vector<std::string>{"light page deleted"}));
}

}  // namespace

// The plug-in's Light page as the host uses it: the plug-in object hands it
// out for selected lights; the "Properties" script runs its scripted form on
// the selected lights; the Object Properties panel shows its window, where
// every edit the user makes is one undo step and fields left as they were
// write nothing back.

#include <functional>

#include <ui/Messages.h>
#include <ui/TestControl.h>
#include <ui/Window.h>
#include <ulvane/UlvaneObject.h>
#include <ulvane/UlvanePropertiesDialogs.h>
#include <ulvane/UlvaneView.h>

#include "DocumentFixture.h"
#include "Scene/TolvekPropertiesLightPage.h"
#include "Scene/TolvekUlvaneLightWrapper.h"
#include "Shell/TolvekPlugIn.h"

namespace {

using Page = CTolvekPropertiesLightPage;

// Runs the Object Properties panel; `use` works on the Light page (null
// when the panel does not show it) before OK is pressed.
void RunPanel(const std::function<void(Page*)>& use) {
  ui::test::SetDialogDriver([&](HWND dialog) {
    CUlvanePropertiesDialog* panel = CUlvanePropertiesDialog::FromHandle(dialog);
    use(panel != nullptr ? dynamic_cast<Page*>(panel->FindPage(L"Light")) : nullptr);
    ui::test::PressButton(dialog, IDOK);
  });
  testing::internal::CaptureStderr();
  UlvaneRunObjectProperties();
  testing::internal::GetCapturedStderr();
  ui::test::SetDialogDriver(nullptr);
}

std::string Text(Page& page, int control) {
  std::string text;
  if (CWnd* item = page.GetDlgItem(control)) item->GetWindowText(text);
  return text;
}

// The user clicks into a field, types, and clicks into another field.
void TypeInto(Page& page, int control, const std::string& text, int next) {
  page.GetDlgItem(control)->SetFocus();
  if (!text.empty()) {
    SendMessage(page.GetDlgItem(control)->GetSafeHwnd(), EM_SETSEL, 0, -1);
    ui::test::TypeText(text);
    PumpMessages();
  }
  page.GetDlgItem(next)->SetFocus();
}

class LightPageHostTest : public DocumentTest {
 protected:
  CUlvaneLight* AddSelected(double intensity, double shadowIntensity = 1.0) {
    KV_Light light;
    light.m_intensity = intensity;
    light.m_shadow_intensity = shadowIntensity;
    CUlvaneLight* added = doc->AddLight(light);
    if (added) added->Select(true);
    return added;
  }
  const KV_Light& LightAt(const CUlvaneLight* light) const {
    return doc->LightTable().Light(light->LightIndex())->Light();
  }
  int Softness(const CUlvaneLight* light) const {
    return CTolvekUlvaneLightWrapper(*doc->LightTable().Light(light->LightIndex())).GetShadowSoftness();
  }
};

TEST_F(LightPageHostTest, ThePropertiesScriptRunsTheLightPagesScriptedForm) {
  CUlvaneLight* a = AddSelected(0.5);
  CUlvaneLight* b = AddSelected(0.7);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(UlvaneApp().RunScript(L"_Properties _Intensity 60 _ShadowSoftness 25 _Enter"));
  for (const CUlvaneLight* changed : {a, b}) {
    EXPECT_DOUBLE_EQ(LightAt(changed).m_intensity, 0.6);
    EXPECT_EQ(Softness(changed), 25);
  }
}

// The plug-in object hands the host one page, for selected lights alone.
TEST_F(LightPageHostTest, ThePlugInHandsOutThePageForLights) {
  CUlvaneLight* light = AddSelected(1.0);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(TolvekPlugIn(), nullptr);
  KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*> pages;
  TolvekPlugIn()->AddPagesToObjectPropertiesDialog(pages);
  ASSERT_EQ(pages.Count(), 1);
  CUlvaneObjectPropertiesDialogPage* handed = pages[0];
  EXPECT_STREQ(handed->EnglishPageTitle(), L"Light");
  EXPECT_TRUE(handed->AppliesTo(light));
  EXPECT_TRUE(handed->AppliesTo(nullptr));
  CUlvaneMeshObject mesh;
  EXPECT_FALSE(handed->AppliesTo(&mesh));
  light->Select(false);
  EXPECT_FALSE(handed->AppliesTo(nullptr));
  handed->OnDestroyRequest();
}

TEST_F(LightPageHostTest, ThePanelShowsThePageAndEachEditIsOneUndoStep) {
  CUlvaneLight* a = AddSelected(0.5);
  CUlvaneLight* b = AddSelected(0.7);
  ASSERT_TRUE(a && b);
  const int records = doc->UndoRecordCount();
  struct Seen {
    std::string intensity, shadow, softness, afterTyping;
    bool hardnessEnabled = true, onChecked = false;
    int undoSteps = 0, dragRedraws = 0;
    std::wstring description;
  } seen;
  CUlvaneView* view = UlvaneApp().NewView(*doc, KV_3dmView(), 64, 48);
  ASSERT_NE(view, nullptr);
  bool shown = false;
  RunPanel([&](Page* page) {
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetSafeHwnd(), nullptr);
    shown = IsWindowVisible(page->GetSafeHwnd());
    seen.intensity = Text(*page, Page::kIntensityEdit);
    seen.shadow = Text(*page, Page::kShadowIntensityEdit);
    seen.softness = Text(*page, Page::kSoftnessEdit);
    seen.hardnessEnabled = page->GetDlgItem(Page::kHardnessEdit)->IsWindowEnabled();
    seen.onChecked = IsDlgButtonChecked(page->GetSafeHwnd(), Page::kOnCheckBox) == BST_CHECKED;

    TypeInto(*page, Page::kIntensityEdit, "60", Page::kSoftnessEdit);
    seen.afterTyping = Text(*page, Page::kIntensityEdit);
    seen.undoSteps = doc->UndoRecordCount() - records;
    seen.description = doc->UndoDescription();
    ui::test::ClickCheckBox(page->GetSafeHwnd(), Page::kOnCheckBox);  // checked: off
    // A drag passes 40 places: written as it goes, one undo step and one
    // redraw when it ends.
    const int redraws = view->RedrawRequests();
    page->m_sliderSoftness.control.DragTo(40);
    seen.dragRedraws = view->RedrawRequests() - redraws;
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen.intensity, "");  // the intensities differ
  EXPECT_EQ(seen.shadow, "100");
  EXPECT_EQ(seen.softness, "0");
  EXPECT_FALSE(seen.hardnessEnabled);  // no spot light
  EXPECT_TRUE(seen.onChecked);
  EXPECT_EQ(seen.afterTyping, "60");
  EXPECT_EQ(seen.undoSteps, 1);
  EXPECT_EQ(seen.description, Page::kUndoDescription);
  for (const CUlvaneLight* light : {a, b}) {
    EXPECT_DOUBLE_EQ(LightAt(light).m_intensity, 0.6);
    EXPECT_FALSE(LightAt(light).m_bOn);
    EXPECT_EQ(Softness(light), 40);
  }
  EXPECT_EQ(doc->UndoRecordCount(), records + 3);  // the field, the check box, the slider
  EXPECT_EQ(seen.dragRedraws, 1);

  ASSERT_TRUE(doc->Undo());  // the softness, the whole drag
  for (const CUlvaneLight* light : {a, b}) EXPECT_EQ(Softness(light), 0);
  ASSERT_TRUE(doc->Undo());  // the check box
  ASSERT_TRUE(doc->Undo());  // the intensity, of both lights at once
  EXPECT_DOUBLE_EQ(LightAt(a).m_intensity, 0.5);
  EXPECT_DOUBLE_EQ(LightAt(b).m_intensity, 0.7);
  EXPECT_TRUE(LightAt(a).m_bOn);
}

// Sliders dragged away and back in the panel: the lights stay exactly as
// they were (a shadow intensity of 0.295, not the slider's 29 percent; no
// softness data), with no undo step and no redraw.
TEST_F(LightPageHostTest, ASliderDraggedAwayAndBackChangesNothing) {
  CUlvaneLight* light = AddSelected(0.5, 0.295);
  ASSERT_NE(light, nullptr);
  CUlvaneView* view = UlvaneApp().NewView(*doc, KV_3dmView(), 64, 48);
  ASSERT_NE(view, nullptr);
  const int records = doc->UndoRecordCount(), redraws = view->RedrawRequests();
  int shadowPosition = -1;
  RunPanel([&](Page* page) {
    ASSERT_NE(page, nullptr);
    shadowPosition = page->m_sliderShadowIntensity.control.GetPos();
    page->m_sliderShadowIntensity.control.DragThrough({35, shadowPosition});
    page->m_sliderSoftness.control.DragThrough({10, 0});
  });
  EXPECT_EQ(shadowPosition, 29);
  EXPECT_EQ(LightAt(light).m_shadow_intensity, 0.295);
  EXPECT_EQ(LightAt(light).GetUserData(CTolvekEntityUserData::ClassUuid()), nullptr);
  EXPECT_EQ(doc->UndoRecordCount(), records);
  EXPECT_EQ(view->RedrawRequests(), redraws);
}

// Values beyond 100 percent are shown as they are; passing through their
// fields, or letting go of a slider standing at its end, writes nothing.
TEST_F(LightPageHostTest, FieldsTheUserDidNotChangeWriteNothingBack) {
  CUlvaneLight* light = AddSelected(2.0, 1.5);
  CUlvaneLight* other = AddSelected(2.0, 1.5);
  ASSERT_TRUE(light && other);
  const int records = doc->UndoRecordCount();
  std::string intensity, shadow;
  int sliderPosition = -1;
  RunPanel([&](Page* page) {
    ASSERT_NE(page, nullptr);
    intensity = Text(*page, Page::kIntensityEdit);
    shadow = Text(*page, Page::kShadowIntensityEdit);
    sliderPosition = page->m_sliderShadowIntensity.control.GetPos();
    TypeInto(*page, Page::kIntensityEdit, "", Page::kShadowIntensityEdit);
    TypeInto(*page, Page::kShadowIntensityEdit, "", Page::kSoftnessEdit);
    page->m_sliderShadowIntensity.control.DragTo(sliderPosition);
  });
  EXPECT_EQ(intensity, "200");
  EXPECT_EQ(shadow, "150");
  EXPECT_EQ(sliderPosition, 100);
  for (const CUlvaneLight* untouched : {light, other}) {
    EXPECT_DOUBLE_EQ(LightAt(untouched).m_intensity, 2.0);
    EXPECT_DOUBLE_EQ(LightAt(untouched).m_shadow_intensity, 1.5);
  }
  EXPECT_EQ(doc->UndoRecordCount(), records);
}

}  // namespace

// The plug-in's Light page as the host uses it: the "Properties" script
// runs its scripted form on the selected lights; the panel leaves the page
// out, since the page makes no window.

#include <ui/Messages.h>
#include <ui/TestControl.h>
#include <ulvane/UlvaneObject.h>
#include <ulvane/UlvanePropertiesDialogs.h>

#include "DocumentFixture.h"
#include "Scene/TolvekUlvaneLightWrapper.h"

namespace {

TEST_F(DocumentTest, ThePropertiesScriptRunsTheLightPagesScriptedForm) {
  KV_Light light;
  light.m_intensity = 0.5;
  CUlvaneLight* a = doc->AddLight(light);
  light.m_intensity = 0.7;
  CUlvaneLight* b = doc->AddLight(light);
  ASSERT_TRUE(a && b);
  a->Select(true);
  b->Select(true);

  EXPECT_TRUE(UlvaneApp().RunScript(L"_Properties _Intensity 60 _ShadowSoftness 25 _Enter"));
  for (const CUlvaneLight* changed : {a, b}) {
    EXPECT_DOUBLE_EQ(changed->Light().m_intensity, 0.6);
    EXPECT_EQ(CTolvekUlvaneLightWrapper(*changed).GetShadowSoftness(), 25);
  }

  bool pageShown = true;
  ui::test::SetDialogDriver([&](HWND dialog) {
    CUlvanePropertiesDialog* panel = CUlvanePropertiesDialog::FromHandle(dialog);
    pageShown = panel == nullptr || panel->FindPage(L"Light") != nullptr;
    ui::test::PressButton(dialog, IDCANCEL);
  });
  UlvaneRunObjectProperties();
  ui::test::SetDialogDriver(nullptr);
  EXPECT_FALSE(pageShown);
}

}  // namespace

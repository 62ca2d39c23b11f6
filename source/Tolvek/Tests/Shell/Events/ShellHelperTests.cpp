// Small pieces of the shell: the pipeline's record of saves, prints and view
// captures; the render-settings fingerprint;
// the render kit's entry points and the linear workflow read through them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ui/Module.h>
#include <ulvane/KvViewport.h>
#include <ulvane/MpxModule.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/NamedTestCommand.h"
#include "Base/TolvekLinearWorkflow.h"
#include "Base/TolvekMpxEntryPoints.h"
#include "Scene/TolvekCommandNames.h"
#include "Shell/TolvekPipelineState.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekRenderSettingsCRC.h"

namespace {

// Drives the begin and end hooks by command name and reads the state back through the free
// functions. The hooks' return values differ by kind: a save gives false at its start and true at
// its end, a print the reverse, and an unrelated command false both times.
TEST(PipelineState, CommandHooksMarkSavesAndCapturesWithThePassShown) {
  CTolvekPlugIn plugIn;
  const NamedTestCommand save(L"SaveAs"), print(L"Print"), capture(L"ViewCaptureToFile"), other(L"Render");
  EXPECT_FALSE(TolvekIsSaving());
  EXPECT_FALSE(TolvekIsCapturing());

  EXPECT_FALSE(plugIn.OnBeginCommand(save));
  EXPECT_TRUE(TolvekIsSaving());
  EXPECT_FALSE(TolvekIsCapturing());
  EXPECT_TRUE(plugIn.OnEndCommand(save));
  EXPECT_FALSE(TolvekIsSaving());

  // The pass count is set before the command begins because the begin hook is what records it.
  plugIn.SetPassCount(17);
  EXPECT_TRUE(plugIn.OnBeginCommand(print));
  EXPECT_TRUE(TolvekIsCapturing());
  EXPECT_EQ(TolvekRecordedPass(), 17);
  EXPECT_FALSE(plugIn.OnEndCommand(print));
  EXPECT_FALSE(TolvekIsCapturing());
  EXPECT_EQ(TolvekRecordedPass(), 17);  // kept after the capture

  // The new count replaces the 17 kept from the print once the next capture begins.
  plugIn.SetPassCount(30);
  EXPECT_TRUE(plugIn.OnBeginCommand(capture));
  EXPECT_EQ(TolvekRecordedPass(), 30);
  EXPECT_FALSE(plugIn.OnBeginCommand(other));
  EXPECT_FALSE(plugIn.OnEndCommand(other));
  EXPECT_TRUE(TolvekIsCapturing());  // another command ends nothing
  plugIn.OnEndCommand(capture);
  EXPECT_FALSE(TolvekIsCapturing());
}

// Each case changes one member and states whether the fingerprint must move. The uncovered cases
// matter as much: a change of image size, for instance, must leave the value as it was.
TEST(RenderSettingsCRC, ChangesWithEachMemberItCovers) {
  const KV_3dmRenderSettings base;
  const uint32_t baseCRC = TolvekRenderSettingsCRC(base);
  // A second call on the same settings must agree, or the comparisons below would mean nothing.
  EXPECT_EQ(TolvekRenderSettingsCRC(base), baseCRC);
  const struct {
    const char* name;
    void (*change)(KV_3dmRenderSettings&);
    bool covered;
  } cases[] = {
      {"ambient", [](KV_3dmRenderSettings& s) { s.m_ambient_light = KV_Color(1, 2, 3); }, true},
      {"background style", [](KV_3dmRenderSettings& s) { s.m_background_style = 2; }, true},
      {"antialias", [](KV_3dmRenderSettings& s) { s.m_antialias_style = 2; }, true},
      {"shadow map", [](KV_3dmRenderSettings& s) { s.m_shadowmap_style = 0; }, true},
      {"background colour", [](KV_3dmRenderSettings& s) { s.m_background_color = KV_Color(161, 160, 160); }, true},
      {"picture", [](KV_3dmRenderSettings& s) { s.m_background_bitmap_filename = L"sky.bmp"; }, true},
      {"bottom colour", [](KV_3dmRenderSettings& s) { s.m_background_bottom_color = KV_Color(0, 0, 1); }, true},
      {"scale to fit", [](KV_3dmRenderSettings& s) { s.m_bScaleBackgroundToFit = true; }, true},
      {"alpha of a colour", [](KV_3dmRenderSettings& s) { s.m_background_color = KV_Color(160, 160, 160, 9); }, false},
      {"image size", [](KV_3dmRenderSettings& s) { s.m_image_width = 1024; }, false},
      {"points", [](KV_3dmRenderSettings& s) { s.m_bRenderPoints = true; }, false},
  };
  for (const auto& c : cases) {
    // Starts again from the base for each case, so changes never add up and a difference comes
    // from that one member. The background colour case moves red by a single step, to 161, while
    // the alpha case keeps 160, 160, 160 and must not count.
    KV_3dmRenderSettings changed = base;
    c.change(changed);
    EXPECT_EQ(TolvekRenderSettingsCRC(changed) != baseCRC, c.covered) << c.name;
  }
}

// Before the render kit's module is loaded no entry point is found and the
// linear workflow reads as off with gamma 1; once it is loaded all four are
// found and the workflow is the active document's.
TEST(MpxEntryPoints, FoundOnlyInALoadedRenderKitModule) {
  // The order matters: the first half needs a process in which the module is not loaded yet, so
  // this stops the test if something loaded it earlier.
  ASSERT_EQ(GetModuleHandleW(L"mpx.ulp"), nullptr);
  // This is a reference, so its entries are checked before the module is loaded and the lookup is
  // made again.
  const TolvekMpxEntryPointTable& none = TolvekLookUpMpxEntryPoints();
  EXPECT_EQ(none.needsTextureBaking, nullptr);
  EXPECT_EQ(none.needsTextureBaking2, nullptr);
  EXPECT_EQ(none.bakeTexture, nullptr);
  EXPECT_EQ(none.linearWorkflowInfo, nullptr);
  UlvaneApp().Reset();
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  doc->SetLinearWorkflow(true, 2.0f);
  // Both start at values opposite to the expected off and 1, so the call must write them. The
  // document already says on with gamma 2, which shows that its settings are not used without the
  // entry point.
  bool on = true;
  double gamma = 0.0;
  TolvekLinearWorkflowInfo(on, gamma);
  EXPECT_FALSE(on);
  EXPECT_EQ(gamma, 1.0);

  ASSERT_TRUE(UlvaneLoadRenderKitModule());
  const TolvekMpxEntryPointTable& found = TolvekLookUpMpxEntryPoints();
  EXPECT_NE(found.needsTextureBaking, nullptr);
  EXPECT_NE(found.needsTextureBaking2, nullptr);
  EXPECT_NE(found.bakeTexture, nullptr);
  EXPECT_NE(found.linearWorkflowInfo, nullptr);
  // Nothing in the document has changed since the first reading; only the loaded module turns the
  // answer from off and 1 into on and 2.
  TolvekLinearWorkflowInfo(on, gamma);
  EXPECT_TRUE(on);
  EXPECT_EQ(gamma, 2.0);
  UlvaneApp().Reset();
}

}  // namespace

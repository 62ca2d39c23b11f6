// The links to the older renderer and the camera tracker: bound when their
// modules are loaded, empty otherwise; the older renderer's getters only
// while it is the document's engine; its change handlers reach the event
// machine and are taken back at plug-in unload.

#include <string>

#include <gtest/gtest.h>

#include <palvio/PalvioTestControl.h>
#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>
#include <ulvane/UlvaneView.h>
#include <vispund/VispundTestControl.h>

#include "Base/OlderRendererHost.h"
#include "Base/TolvekEventMachine.h"
#include "Base/TolvekPelkLink.h"
#include "Base/TolvekPlugInInfo.h"
#include "Base/TolvekVispundLink.h"
#include "Shell/TolvekPlugIn.h"

namespace {

// A plug-in object with the older renderer loaded (when asked) and a
// document whose engine the test picks.
class LinkTest : public OlderRendererHostTest {
 protected:
  void TearDown() override {
    OlderRendererHostTest::TearDown();
    if (vispund) CUlvanePlugInManager::UnloadPlugIn(vispund->id);
  }
  void LoadModules() {
    LoadOlderRenderer();
    if (HasFatalFailure()) return;
    std::string error;
    vispund = CUlvanePlugInManager::LoadPlugIn(VISPUND_MODULE_PATH, error);
    ASSERT_NE(vispund, nullptr) << error;
    VispundTestExport<VispundTestResetFn>("VispundTestReset")();
  }
  // The engine the plug-in object's record holds from now on.
  void UseEngine(const KV_UUID& engine) {
    UlvaneApp().SetDefaultRenderApp(engine);
    plugIn.RefreshRenderEngine(false, doc);
  }
  CUlMpxVariant DocumentValue(const CTolvekPelkLink& link, const wchar_t* key) {
    CUlMpxVariant value(5);
    link.GetDocumentParameter(key, value);
    return value;
  }

  CTolvekPlugIn plugIn;
  UlvanePlugInRecord* vispund = nullptr;
};

TEST_F(LinkTest, WithoutTheModulesBothLinksAreEmpty) {
  ASSERT_EQ(CTolvekPelkLink::FindPalvioModule(), nullptr);
  CTolvekPelkLink pelk;
  CTolvekVispundLink tracker;
  EXPECT_FALSE(pelk.IsBound());
  EXPECT_FALSE(tracker.IsBound());
  EXPECT_TRUE(DocumentValue(pelk, L"max-bounces").IsNull());
  EXPECT_FALSE(tracker.IsEnabled());
  CUlMpxVariant logo(3);
  tracker.GetParameter(L"LogoImage", logo);
  EXPECT_TRUE(logo.IsNull());
  EXPECT_FALSE(CTolvekPelkLink::RegisterHandlers());
}

TEST_F(LinkTest, TheOlderRenderersGettersAnswerOnlyWhileItIsTheEngine) {
  LoadModules();
  ASSERT_TRUE(PalvioTestExport<PalvioTestSetDocumentValueFn>("PalvioTestSetDocumentValue")(*doc, L"max-bounces", L"int:6"));
  CTolvekPelkLink link;
  ASSERT_TRUE(link.IsBound());
  UseEngine(TolvekPlugInUuid());
  EXPECT_TRUE(DocumentValue(link, L"max-bounces").IsNull());
  UseEngine(TolvekPalvio2EngineUuid());
  EXPECT_EQ(DocumentValue(link, L"max-bounces").AsInteger(), 6);
  EXPECT_TRUE(DocumentValue(link, L"not-stored").IsNull());
}

TEST_F(LinkTest, TheTrackerLinkAsksTheModule) {
  LoadModules();
  CTolvekVispundLink link;
  ASSERT_TRUE(link.IsBound());
  auto setEnabled = VispundTestExport<VispundTestSetSwitchFn>("VispundTestSetEnabled");
  ASSERT_NE(setEnabled, nullptr);
  for (const int state : {1, 0}) {
    setEnabled(state);
    EXPECT_EQ(link.IsEnabled(), state == 1);
  }
  CUlMpxVariant unknown(3);
  link.GetParameter(L"NoSuchParameter", unknown);
  EXPECT_TRUE(unknown.IsNull());
}

// Counts the older renderer's notices that reach the event machine.
class OlderRendererNotices : public CTolvekEventSinkBase {
 public:
  int documents = 0;
  std::vector<const KV_Viewport*> views;
  void OnPalvio2DocumentChanged() override { ++documents; }
  void OnPalvio2ViewChanged(const KV_Viewport* viewport) override { views.push_back(viewport); }
};

TEST_F(LinkTest, ChangeHandlersReachTheMachineUntilThePlugInUnloads) {
  LoadModules();
  OlderRendererNotices notices;
  plugIn.EventMachine()->AddSink(&notices);
  ASSERT_TRUE(CTolvekPelkLink::RegisterHandlers());
  auto setValue = PalvioTestExport<PalvioTestSetDocumentValueFn>("PalvioTestSetDocumentValue");
  auto sent = PalvioTestExport<PalvioTestNoticeCountFn>("PalvioTestNoticeCount");

  UseEngine(TolvekPlugInUuid());  // another engine: the handler does nothing
  const int before = sent(0);
  setValue(*doc, L"max-bounces", L"int:2");
  ASSERT_GT(sent(0), before);
  EXPECT_EQ(notices.documents, 0);
  UseEngine(TolvekPalvio2EngineUuid());
  setValue(*doc, L"max-bounces", L"int:3");
  EXPECT_EQ(notices.documents, 1);
  // A view setting reaches the machine with the view's viewport.
  KV_3dmView view;
  CUlvaneView* shown = UlvaneApp().NewView(*doc, view, 32, 24);
  ASSERT_NE(shown, nullptr);
  auto setViewValue = PalvioTestExport<PalvioTestSetViewValueFn>("PalvioTestSetViewValue");
  ASSERT_TRUE(setViewValue(*doc, KV_nil_uuid, L"dof-on", L"bool:1"));
  EXPECT_EQ(notices.views, std::vector<const KV_Viewport*>{&shown->MainViewport().VP()});

  plugIn.OnUnloadPlugIn();
  EXPECT_FALSE(CTolvekPelkLink::HandlersRegistered());
  plugIn.EventMachine()->AddSink(&notices);
  const int sentBefore = sent(0);
  setValue(*doc, L"max-bounces", L"int:4");
  EXPECT_GT(sent(0), sentBefore);  // the older renderer still notices the change
  EXPECT_EQ(notices.documents, 1);  // but no handler of the plug-in is left
  // The step at exit finds nothing left to do.
  CTolvekPelkLink::UnregisterHandlers();
  EXPECT_FALSE(CTolvekPelkLink::HandlersRegistered());
}

}  // namespace

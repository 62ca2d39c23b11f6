// The module: found by name once loaded, its render plug-in and features,
// and the block helpers.

#include <ui/Module.h>
#include <ulvane/MpxPlugIn.h>

#include "PalvioFixture.h"

// A plain TEST and not TEST_F, because the fixture would load the module before the check that it
// is absent.
TEST(PalvioModule, IsFoundByNameOnlyOnceLoaded) {
  UlvaneApp().Reset();
  // A loaded module stays mapped: only a process that has not loaded it yet
  // (each test runs alone under CTest) can see it absent.
  if (CUlvanePlugInManager::LoadPlugIn(KV_UuidFromString(PALVIO_PLUGIN_ID), true, false) ||
      dlopen(PALVIO_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr)
    GTEST_SKIP() << "the module was loaded earlier in this process";
  EXPECT_EQ(GetModuleHandle(PALVIO_MODULE_NAME), nullptr);
  // With the module absent, the lookup gives null instead of failing, so callers can test for it.
  EXPECT_EQ(PalvioTestExport<UlPvGetDocumentParameterFn>("UlPvGetDocumentParameter"), nullptr);
  std::string error;
  UlvanePlugInRecord* record = CUlvanePlugInManager::LoadPlugIn(PALVIO_MODULE_PATH, error);
  ASSERT_NE(record, nullptr) << error;
  EXPECT_NE(GetModuleHandle(PALVIO_MODULE_NAME), nullptr);
  // As with GetModuleHandle on Windows, letter case does not count in the name.
  EXPECT_NE(GetModuleHandle("PALVIO.20.V50.ULP"), nullptr);
  EXPECT_NE(PalvioTestExport<UlPvGetDocumentParameterFn>("UlPvGetDocumentParameter"), nullptr);
  EXPECT_EQ(KV_UuidToString(record->id), "5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E401");
  EXPECT_EQ(record->name, L"Palvio");
  CUlvanePlugInManager::UnloadPlugIn(record->id);
}

TEST_F(PalvioTest, RegistersItsRenderPlugInWhileLoaded) {
  const KV_UUID id = KV_UuidFromString(PALVIO_PLUGIN_ID);
  // Loading the plug-in must not make it the current renderer; only the document's choice of
  // engine does that. There may be no current renderer at all at this point, hence the null test
  // before the id is read.
  EXPECT_EQ(FindCurrentRenderPlugIn() != nullptr && FindCurrentRenderPlugIn()->PlugInId() == id, false);
  doc->SetRenderEngine(id);
  CUlMpxRenderPlugIn* render = FindCurrentRenderPlugIn();
  ASSERT_NE(render, nullptr);
  EXPECT_EQ(render->PlugInId(), id);
  EXPECT_TRUE(render->SupportsFeature(uuidFeatureSun));
  EXPECT_TRUE(render->SupportsFeature(uuidFeatureGroundPlane));
  EXPECT_TRUE(render->SupportsFeature(uuidFeatureSkyLight));
  // A newly made id matches no feature, so this shows that the plug-in does not simply say yes to
  // everything.
  EXPECT_FALSE(render->SupportsFeature(KV_CreateUuid()));

  CUlvanePlugInManager::UnloadPlugIn(record->id);
  // Keeps TearDown from unloading the same plug-in a second time.
  record = nullptr;
  EXPECT_EQ(UlMpxFindRenderPlugIn(id), nullptr);
  // The document still names this id as its engine, so null here shows that the lookup depends on
  // the registration, which went away with the plug-in.
  EXPECT_EQ(FindCurrentRenderPlugIn(), nullptr);
}

TEST_F(PalvioTest, AddsEachSpecialBlockOnce) {
  struct Helper {
    const char* name;
    const wchar_t* block;
  };
  for (const Helper& h : {Helper{"UlPvAddLightDomeBlock", PALVIO_LIGHTDOME_BLOCK},
                          Helper{"UlPvAddFinitePlaneBlock", PALVIO_FINITE_PLANE_BLOCK},
                          Helper{"UlPvAddInfinitePlaneBlock", PALVIO_INFINITE_PLANE_BLOCK}}) {
    SCOPED_TRACE(h.name);
    const auto add = PalvioTestExport<UlPvAddBlockFn>(h.name);
    ASSERT_NE(add, nullptr);
    const int index = add(*doc);
    ASSERT_GE(index, 0);
    EXPECT_EQ(doc->FindInstanceDefinition(h.block), index);
    // A second call finds the block by name and returns the index it already has.
    EXPECT_EQ(add(*doc), index);
  }
  // Six calls in all, two for each helper, leave three definitions, so none was added twice.
  EXPECT_EQ(doc->InstanceDefinitionCount(), 3);
}

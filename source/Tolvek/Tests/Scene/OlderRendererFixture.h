/*
 * Gives each test a reset host application with one new document and clears both away afterwards.
 * A test that needs the older renderer loads it first, then picks the engine and stores values,
 * and reads them through a link. Picking an engine changes the application's default and then has
 * the plug-in refresh.
 */
#pragma once
// A plug-in object and a new document, with the older renderer's stand-in
// loaded on request and the document's render engine picked by the test.

#include <string>

#include <gtest/gtest.h>

#include <palvio/PalvioTestControl.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>

#include "Shell/TolvekPelkLink.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekPlugInInfo.h"

class OlderRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    doc = UlvaneApp().NewDocument();
  }
  // The application is reset before the module is unloaded, and the unload happens only if a test
  // loaded one.
  void TearDown() override {
    CTolvekPelkLink::UnregisterHandlers();
    UlvaneApp().Reset();
    if (palvio) CUlvanePlugInManager::UnloadPlugIn(palvio->id);
  }
  void LoadOlderRenderer() {
    std::string error;
    palvio = CUlvanePlugInManager::LoadPlugIn(PALVIO_MODULE_PATH, error);
    ASSERT_NE(palvio, nullptr) << error;
  }
  void UseEngine(const KV_UUID& engine) {
    UlvaneApp().SetDefaultRenderApp(engine);
    plugIn.RefreshRenderEngine(false, doc);
  }
  void SetDocumentValue(const wchar_t* key, const wchar_t* text) {
    auto set = PalvioTestExport<PalvioTestSetDocumentValueFn>("PalvioTestSetDocumentValue");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set(*doc, key, text)) << "cannot store the setting";
  }

  CTolvekPlugIn plugIn;
  CUlvaneDoc* doc = nullptr;
  UlvanePlugInRecord* palvio = nullptr;
};

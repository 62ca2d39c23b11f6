#pragma once
// The host with a new document and the older renderer's stand-in loaded on
// request, taken back at tear-down: the part of the older renderer's
// fixtures that holds no plug-in object, so that the base's tests
// (OlderRendererFixture.h, over the base's stand-in) and the shell's link
// tests (over the shell's plug-in object) share it.

#include <string>

#include <gtest/gtest.h>

#include <palvio/PalvioTestControl.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/TolvekPelkLink.h"

// Tear-down takes back the older renderer's change handlers, the documents,
// the stand-in's log of getter calls and the module. The plug-in object is
// the test's own.
class OlderRendererHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    doc = UlvaneApp().NewDocument();
  }
  void TearDown() override {
    CTolvekPelkLink::UnregisterHandlers();
    UlvaneApp().Reset();
    if (auto log = PalvioTestExport<PalvioTestLogGetterCallsFn>("PalvioTestLogGetterCalls")) log(false);
    if (palvio) CUlvanePlugInManager::UnloadPlugIn(palvio->id);
  }
  void LoadOlderRenderer() {
    std::string error;
    palvio = CUlvanePlugInManager::LoadPlugIn(PALVIO_MODULE_PATH, error);
    ASSERT_NE(palvio, nullptr) << error;
  }

  CUlvaneDoc* doc = nullptr;
  UlvanePlugInRecord* palvio = nullptr;
};

/*
 * Gives each test a reset app, a loaded plug-in and a new document, with short helpers around the
 * module's exports. The helpers look up their export at each call, so they work only once SetUp
 * has loaded the module. The setters are told which document or object to write to, while
 * DocumentParameter passes only a key and reads from the active document.
 */
#pragma once
// Loads the older renderer's stand-in module around each test, with a fresh
// document and the module's exports at hand.

#include <gtest/gtest.h>

#include <string>

#include <palvio/PalvioTestControl.h>
#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>

class PalvioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    std::string error;
    record = CUlvanePlugInManager::LoadPlugIn(PALVIO_MODULE_PATH, error);
    ASSERT_NE(record, nullptr) << error;
    // A module can stay mapped after its plug-in is unloaded, so what an earlier test left in it
    // is cleared here.
    PalvioTestExport<PalvioTestResetFn>("PalvioTestReset")();
    doc = UlvaneApp().NewDocument();
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    UlvaneApp().Reset();
    // The record is null when loading failed or when the test has unloaded the plug-in itself.
    if (record) CUlvanePlugInManager::UnloadPlugIn(record->id);
  }

  bool SetDocumentValue(const wchar_t* key, const wchar_t* text) {
    return PalvioTestExport<PalvioTestSetDocumentValueFn>("PalvioTestSetDocumentValue")(*doc, key, text);
  }
  bool SetObjectValue(CUlvaneObject& object, const wchar_t* key, const wchar_t* text) {
    return PalvioTestExport<PalvioTestSetObjectValueFn>("PalvioTestSetObjectValue")(object, key, text);
  }
  bool SetViewValue(const KV_UUID& viewportId, const wchar_t* key, const wchar_t* text) {
    return PalvioTestExport<PalvioTestSetViewValueFn>("PalvioTestSetViewValue")(*doc, viewportId, key, text);
  }
  CUlMpxVariant DocumentParameter(const wchar_t* key) {
    CUlMpxVariant value(true);  // the getter must null it
    PalvioTestExport<UlPvGetDocumentParameterFn>("UlPvGetDocumentParameter")(key, value);
    return value;
  }
  int Notices(int kind) { return PalvioTestExport<PalvioTestNoticeCountFn>("PalvioTestNoticeCount")(kind); }

  UlvanePlugInRecord* record = nullptr;
  CUlvaneDoc* doc = nullptr;
};

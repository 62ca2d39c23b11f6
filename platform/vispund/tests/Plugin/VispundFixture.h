#pragma once
// Loads the camera tracker's stand-in around each test, with a fresh
// document and the getter at hand.

#include <gtest/gtest.h>

#include <string>

#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>
#include <vispund/VispundTestControl.h>

class VispundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    std::string error;
    record = CUlvanePlugInManager::LoadPlugIn(VISPUND_MODULE_PATH, error);
    ASSERT_NE(record, nullptr) << error;
    VispundTestExport<VispundTestResetFn>("VispundTestReset")();
    doc = UlvaneApp().NewDocument();
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    UlvaneApp().Reset();
    if (record) CUlvanePlugInManager::UnloadPlugIn(record->id);
  }

  // The getter's answer; `found` tells whether it answered true.
  CUlMpxVariant Parameter(const wchar_t* name, bool* found = nullptr) {
    CUlMpxVariant value(7);  // the getter must null it
    const bool answer = VispundTestExport<VP_GetParameterFn>("VP_GetParameter")(name, value);
    if (found) *found = answer;
    return value;
  }
  CUlvaneUiDib* Lock() { return static_cast<CUlvaneUiDib*>(Parameter(L"LockCameraFrame").AsPointer()); }
  void Unlock() { Parameter(L"UnlockCameraFrame"); }
  int Count(int kind) { return VispundTestExport<VispundTestCountFn>("VispundTestCount")(kind); }

  UlvanePlugInRecord* record = nullptr;
  CUlvaneDoc* doc = nullptr;
};

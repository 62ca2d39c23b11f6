#pragma once
// Loads the camera tracker's and the render kit's modules once before the
// first test, so that the plug-in's links (built on their first use) and its
// render-kit entry points find them; tests switch the tracker with its test
// control.

#include <gtest/gtest.h>

#include <string>

#include <ulvane/MpxModule.h>
#include <ulvane/UlvanePlugIn.h>
#include <vispund/VispundTestControl.h>

#include "Base/TolvekMpxEntryPoints.h"

class TrackerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    ASSERT_NE(CUlvanePlugInManager::LoadPlugIn(VISPUND_MODULE_PATH, error), nullptr) << error;
    ASSERT_TRUE(UlvaneLoadRenderKitModule());
    TolvekLookUpMpxEntryPoints();
  }
};

// The tracker's test control (see vispund/VispundTestControl.h).
inline void TrackerReset() { VispundTestExport<VispundTestResetFn>("VispundTestReset")(); }
inline void TrackerSwitch(const char* control, int state) {
  VispundTestExport<void (*)(int)>(control)(state);
}
inline int TrackerCount(int kind) { return VispundTestExport<VispundTestCountFn>("VispundTestCount")(kind); }

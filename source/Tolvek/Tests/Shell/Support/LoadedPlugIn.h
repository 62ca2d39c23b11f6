#pragma once
// The plug-in object loaded once for a whole test program over the built
// layout (its SDK session included), unloaded at the end. A test program
// includes this header in one of its files.

#include <string>

#include <gtest/gtest.h>

#include <ulvane/UlvanePlugIn.h>

#include "Shell/TolvekPlugIn.h"

class LoadedPlugIn : public ::testing::Environment {
 public:
  void SetUp() override {
    m_plugIn = new CTolvekPlugIn();
    m_plugIn->SetPlugInFolder(std::string(TOLVEK_LAYOUT_DIR) + "/");
    std::string error;
    ASSERT_TRUE(CUlvanePlugInManager::LoadPlugInObject(*m_plugIn, error)) << error;
  }
  void TearDown() override {
    // Loaded without a module, so the host keeps no record to unload it by.
    m_plugIn->OnUnloadPlugIn();
    delete m_plugIn;
  }

 private:
  CTolvekPlugIn* m_plugIn = nullptr;
};

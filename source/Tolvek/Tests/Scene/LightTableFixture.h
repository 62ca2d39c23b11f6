#pragma once
// A new active document for tests of the light wrapper and the light page,
// with a watcher that notes every replacement in its light table.

#include <vector>

#include <gtest/gtest.h>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneEvents.h>

#include "Scene/TolvekUlvaneLightWrapper.h"

// Notes the index of every light the table replaced.
class LightTableWatcher : public CUlvaneEventWatcher {
 public:
  void LightTableEvent(TableEvent event, CUlvaneDoc&, int index, const KV_Light*) override {
    if (event == table_modified) modified.push_back(index);
  }
  std::vector<int> modified;
};

class LightTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    doc = UlvaneApp().NewDocument();
    ASSERT_NE(doc, nullptr);
    watcher.Register();
    watcher.Enable(true);
  }
  void TearDown() override {
    watcher.UnRegister();
    UlvaneApp().Reset();
  }
  // The softness a light carries, read through a fresh wrapper.
  static int Softness(const CUlvaneLight& light) { return CTolvekUlvaneLightWrapper(light).GetShadowSoftness(); }
  static bool HasUserData(const KV_Light& light) {
    return light.GetUserData(CTolvekEntityUserData::ClassUuid()) != nullptr;
  }

  CUlvaneDoc* doc = nullptr;
  LightTableWatcher watcher;
};

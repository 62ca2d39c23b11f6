#pragma once
// A fresh host around each render-kit test.

#include <gtest/gtest.h>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

class RenderKitTest : public ::testing::Test {
 protected:
  void SetUp() override { UlvaneApp().Reset(); }
  void TearDown() override { UlvaneApp().Reset(); }
};

// A new texture of a host type; the test owns it.
inline std::unique_ptr<CUlMpxTexture> NewTexture(const KV_UUID& type) {
  return std::unique_ptr<CUlMpxTexture>(CUlMpxTexture::Cast(UlMpxContentFactories().NewContentFromType(type)));
}

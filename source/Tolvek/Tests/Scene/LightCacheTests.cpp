// The content manager's lights: one wrapper per host light (view-based
// lights of their own class), copies of the active ones for the light
// manager, release of one or all, and the document's switches passed on to
// every cached light.

#include <memory>
#include <string>
#include <vector>

#include <Orvex/IConsole.h>

#include "Base/TolvekUuid.h"
#include "LightFixture.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekViewBasedLight.h"
#include "Utilities/QFTUuid.h"

namespace {

class LightCache : public LightTest {
 protected:
  void TearDown() override {
    // Every test reaches the same manager instance, so lights left behind would still be cached in
    // the next test and upset its exact counts.
    Cache().ReleaseAllLights();
    LightTest::TearDown();
  }
  static ContentManager& Cache() { return ContentManager::GetInstance(); }
  static UUID IdOf(const CTolvekPelkLightData& data) { return TolvekUuid(data.Light().m_light_id); }
  // The verbose lines tell a newly made wrapper from one found in the cache.
  std::vector<std::string> Progress() const { return Lines(Orvex::IConsole::kVerbose); }
};

TEST_F(LightCache, OneWrapperPerLightAndViewBasedLightsOfTheirOwnClass) {
  // Counted first because this test checks growth: three GetLight calls for two ids add two
  // entries.
  const uint64_t cached = Cache().GetCachedLightCount();
  CTolvekPelkLightData plain = LightData();
  CTolvekPelkLightData viewBased = LightData();
  viewBased.m_bViewBased = true;

  CTolvekLightWrapper* first = Cache().GetLight(plain);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(dynamic_cast<CTolvekViewBasedLight*>(first), nullptr);
  EXPECT_TRUE(Contains(Progress(), "Allocating a new light\n"));
  // Without this, the lines searched next would still include those of the first call.
  ClearLines();
  EXPECT_EQ(Cache().GetLight(plain), first);
  EXPECT_TRUE(Contains(Progress(), "Light already in the scene\n"));
  EXPECT_EQ(Cache().FindLight(IdOf(plain)), first);

  CTolvekLightWrapper* second = Cache().GetLight(viewBased);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(dynamic_cast<CTolvekViewBasedLight*>(second), nullptr);
  EXPECT_EQ(Cache().GetCachedLightCount(), cached + 2);
}

TEST_F(LightCache, CopiesHoldEveryLightOrOnlyTheActiveOnes) {
  CTolvekPelkLightData on = LightData();
  CTolvekPelkLightData off = LightData();
  // A light that is switched off still gets a wrapper and a place in the cache; only the active
  // filter leaves it out.
  off.Value(CTolvekPelkLightData::kEnabled).SetValue(false);
  CTolvekLightWrapper* active = Cache().GetLight(on);
  ASSERT_NE(active, nullptr);
  ASSERT_NE(Cache().GetLight(off), nullptr);

  CTolvekHashMap<UUID, CTolvekLightWrapper*> copies;
  // If this entry survived the copy, the map would hold 3 entries instead of 2.
  copies.SetAt(QFTUuidNil(), nullptr);  // emptied first
  EXPECT_EQ(Cache().CopyLights(copies, false), 2);
  EXPECT_EQ(copies.GetCount(), 2u);
  EXPECT_EQ(Cache().CopyLights(copies, true), 1);
  ASSERT_EQ(copies.GetCount(), 1u);
  CTolvekLightWrapper* copied = nullptr;
  EXPECT_TRUE(copies.Lookup(IdOf(on), copied));
  // The map receives the cache's own pointers, not new wrappers, so an entry must not be used once
  // the cache has released that light.
  EXPECT_EQ(copied, active);

  // The document's switches reach every cached light.
  Switch(CTolvekPelkDocumentData::kDirectOn, false);
  // Passes the changed switch on to the cached wrappers; with direct illumination off, neither
  // light counts as active.
  Cache().UpdateLights();
  EXPECT_EQ(Cache().CopyLights(copies, true), 0);
  Switch(CTolvekPelkDocumentData::kDirectOn, true);
  Cache().UpdateLights();
  // Back to 1, not 2: the document's switch does not turn on a light whose own setting is off.
  EXPECT_EQ(Cache().CopyLights(copies, true), 1);
}

TEST_F(LightCache, ReleasingALightDeletesItAndAnUnknownOneChangesNothing) {
  // Taken before any light is made, as the level that the end of the test must return to.
  const std::vector<int> before = Holdings();
  CTolvekPelkLightData first = LightData(KV_Light::world_rectangular_light);
  CTolvekPelkLightData second = LightData(KV_Light::world_spot_light);
  ASSERT_NE(Cache().GetLight(first), nullptr);
  ASSERT_NE(Cache().GetLight(second), nullptr);

  // A fresh set of light data has an id that is not in the cache, so both entries stay.
  Cache().ReleaseLight(IdOf(LightData()));
  EXPECT_EQ(Cache().GetCachedLightCount(), 2u);
  ClearLines();
  Cache().ReleaseLight(IdOf(first));
  EXPECT_EQ(Cache().FindLight(IdOf(first)), nullptr);
  EXPECT_NE(Cache().FindLight(IdOf(second)), nullptr);
  EXPECT_TRUE(Contains(Progress(), "Releasing light: Test light UUID: "));

  Cache().ReleaseAllLights();
  EXPECT_EQ(Cache().GetCachedLightCount(), 0u);
  // An empty cache alone would not show that the wrappers gave back what they held; equal holdings
  // do.
  EXPECT_EQ(Holdings(), before);
}

}  // namespace

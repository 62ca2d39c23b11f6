// The scene's lights in the light manager: the default or the null light
// while no light is on, lights that keep their slots through deletions and
// additions applied together, at most 60 slots, the change queue's light
// steps and when they refresh the slots, the display mode's own lights, the
// sun outside the scene, and light events by lighting scheme.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvLight.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneObject.h>

#include <Orvex/IConsole.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "DocumentSceneFixture.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekDefaultLightWrapper.h"
#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekNullLight.h"
#include "Scene/TolvekViewBasedLight.h"
#include "ShaderTree.h"
#include "Shell/TolvekUuid.h"

namespace {

using Orvex::Effects::IShader;
using DocRow = CTolvekPelkDocumentData::Row;
constexpr int kAdded = CTolvekChangeQueue::kLightAdded;
constexpr int kDeleted = CTolvekChangeQueue::kLightDeleted;
constexpr int kModified = CTolvekChangeQueue::kLightModified;

class LightManager : public DocumentSceneTest {
 protected:
  static KV_Light HostLight(double x = 0) {
    KV_Light light;
    light.m_style = KV_Light::world_spot_light;
    light.m_light_id = KV_CreateUuid();
    light.m_light_name = KV_wString(L"Light");
    light.m_location = KV_3dPoint(x, 0, 5);
    return light;
  }
  static CTolvekPelkLightData DataOf(const KV_Light& light) {
    CTolvekPelkLightData data;
    data.SetFromLight(light);
    return data;
  }
  static UUID IdOf(const KV_Light& light) { return TolvekUuid(light.m_light_id); }
  // Queues the light's addition and applies the queue; its wrapper.
  CTolvekLightWrapper* Add(const KV_Light& light) {
    const CTolvekPelkLightData data = DataOf(light);
    Queue().SetLightChange(IdOf(light), kAdded, &data);
    Scene().ApplyChanges();
    return ContentManager::GetInstance().FindLight(IdOf(light));
  }
  // The light manager's elements.
  std::vector<IShader*> Elements() {
    std::vector<IShader*> elements;
    Orvex::Effects::IParameter* array = Scene().GetLightManager()->GetParameter("m_aLightInstances");
    for (int i = 0; array && i < array->GetLength(); ++i) {
      IShader* shader = nullptr;
      array->Get(shader, i);
      elements.push_back(shader);
    }
    return elements;
  }
  int Refreshes() {
    return static_cast<int>(std::count(Scene().calls.begin(), Scene().calls.end(), "RefreshLightManagerIndexes"));
  }
  void SetDocumentSwitch(DocRow row, bool on) {
    Scene().LockPelkDocumentData()->Value(row).SetValue(on);
    Scene().UnlockPelkDocumentData();
  }
};

TEST_F(LightManager, WithoutLightsTheDefaultLightOrTheNullLightFillsSlotZero) {
  CTolvekDefaultLightWrapper* fallback = Scene().GetDefaultLight();
  ASSERT_NE(fallback, nullptr);
  ASSERT_EQ(Elements(), std::vector<IShader*>{fallback->GetLightInstanceShader()});
  EXPECT_TRUE(fallback->IsActive());
  EXPECT_EQ(DumpShaderTree(Elements()[0]).at("m_rLight"), "LightDirect");

  struct Case {
    bool defaultLighting, skyLight, defaultLight;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "default lighting " << c.defaultLighting << ", sky light " << c.skyLight);
    SetDocumentSwitch(DocRow::kDefaultLighting, c.defaultLighting);
    SetDocumentSwitch(DocRow::kDirectSkyLight, c.skyLight);
    ASSERT_TRUE(Scene().RefreshLightManagerIndexes());
    const std::vector<IShader*> elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0], c.defaultLight ? fallback->GetLightInstanceShader()
                                          : Scene().GetNullLight().GetLightInstanceShader());
    EXPECT_EQ(fallback->IsActive(), c.defaultLight);
  }

  // A light on takes slot 0 and the default light steps back.
  CTolvekLightWrapper* light = Add(HostLight());
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(Elements(), std::vector<IShader*>{light->GetLightInstanceShader()});
  EXPECT_FALSE(fallback->IsActive());
}

TEST_F(LightManager, ADeletionAndAnAdditionAppliedTogetherReuseTheFreedSlot) {
  const KV_Light lights[] = {HostLight(1), HostLight(2), HostLight(3)};
  for (const KV_Light& light : lights) ASSERT_NE(Add(light), nullptr);
  const std::vector<IShader*> before = Elements();
  ASSERT_EQ(before.size(), 3u);
  // The light in slot 0 goes and a new one comes in the same queue.
  const KV_Light* first = nullptr;
  for (const KV_Light& light : lights)
    if (ContentManager::GetInstance().FindLight(IdOf(light))->GetLightInstanceShader() == before[0]) first = &light;
  ASSERT_NE(first, nullptr);
  const KV_Light newcomer = HostLight(4);
  const CTolvekPelkLightData data = DataOf(newcomer);
  Queue().SetLightChange(IdOf(*first), kDeleted, nullptr);
  Queue().SetLightChange(IdOf(newcomer), kAdded, &data);
  Scene().ApplyChanges();
  const std::vector<IShader*> after = Elements();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], ContentManager::GetInstance().FindLight(IdOf(newcomer))->GetLightInstanceShader());
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);

  // Only a deletion: the last light moves into the freed slot.
  Queue().SetLightChange(IdOf(newcomer), kDeleted, nullptr);
  Scene().ApplyChanges();
  EXPECT_EQ(Elements(), (std::vector<IShader*>{before[2], before[1]}));
}

TEST_F(LightManager, TheSixtyFirstLightGetsNoSlot) {
  for (int i = 0; i < 61; ++i) {
    const CTolvekPelkLightData data = DataOf(HostLight(i));
    Queue().SetLightChange(TolvekUuid(data.Light().m_light_id), kAdded, &data);
  }
  Scene().ApplyChanges();
  EXPECT_EQ(ContentManager::GetInstance().GetCachedLightCount(), 61u);
  std::vector<IShader*> elements = Elements();
  EXPECT_EQ(elements.size(), 60u);
  std::sort(elements.begin(), elements.end());
  EXPECT_EQ(std::unique(elements.begin(), elements.end()), elements.end()) << "60 different lights";
  EXPECT_EQ(std::count(elements.begin(), elements.end(), nullptr), 0);
}

TEST_F(LightManager, TheLightStepsRefreshTheSlotsOnlyWhenTheListOfLightsChanges) {
  const KV_Light host = HostLight();
  ASSERT_NE(Add(host), nullptr);
  struct Step {
    const char* what;
    std::function<void()> queue;
    bool refresh;
  };
  CTolvekPelkLightData moved = DataOf(host);
  moved.Light().m_location = KV_3dPoint(3, 3, 3);
  CTolvekPelkLightData disabled = moved;
  disabled.Value(CTolvekPelkLightData::kEnabled).SetValue(false);
  CTolvekPelkSunLightData sun;
  sun.SetFromLight(HostLight());
  sun.Value(CTolvekPelkLightData::kEnabled).SetValue(true);
  CTolvekPelkSunLightData sunOff = sun;
  sunOff.Value(CTolvekPelkLightData::kEnabled).SetValue(false);
  const Step steps[] = {
      {"a modified light that stays on", [&] { Queue().SetLightChange(IdOf(host), kModified, &moved); }, false},
      {"a modified light switched off", [&] { Queue().SetLightChange(IdOf(host), kModified, &disabled); }, true},
      {"render settings that ask for it", [&] {
         Scene().restartFromRenderSettings = true;
         Queue().SetRenderSettings(CTolvekRenderSettings());
       }, true},
      {"a new sun", [&] { Queue().SetSunLightData(sun); }, true},
      {"the same sun again", [&] { Queue().SetSunLightData(sun); }, false},
      {"the sun switched off", [&] { Queue().SetSunLightData(sunOff); }, true},
      {"nothing", [] {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Scene().calls.clear();
    Scene().restartFromRenderSettings = false;
    step.queue();
    Scene().ApplyChanges();
    EXPECT_EQ(Refreshes(), step.refresh ? 1 : 0);
  }
  EXPECT_EQ(ContentManager::GetInstance().FindLight(TolvekUuid(sun.Light().m_light_id)), nullptr);
}

TEST_F(LightManager, AnUnknownLightEventIsReportedAndAFailedAdditionSaysSo) {
  const KV_Light host = HostLight();
  const CTolvekPelkLightData data = DataOf(host);
  Queue().SetLightChange(IdOf(host), 7, &data);
  Scene().ApplyChanges();
  EXPECT_EQ(ContentManager::GetInstance().FindLight(IdOf(host)), nullptr);
  const std::vector<std::string> errors = Lines(Orvex::IConsole::kError);
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Unknown UlvaneEventWatcher light event type 7\n"), errors.end());
}

TEST_F(LightManager, ADraggedLightFollowsUnlessAChangeOfItIsPending) {
  const KV_Light host = HostLight();
  CTolvekLightWrapper* light = Add(host);
  ASSERT_NE(light, nullptr);
  const ShaderTree before = DumpShaderTree(light->GetLightInstanceShader());
  CTolvekPelkLightData dragged = DataOf(host);
  dragged.Light().m_location = KV_3dPoint(7, 7, 7);
  const CTolvekPelkLightData same = DataOf(host);
  Queue().SetDynamicLight(IdOf(host), dragged);
  Queue().SetLightChange(IdOf(host), kModified, &same);
  Scene().ApplyChanges();
  EXPECT_EQ(DumpShaderTree(light->GetLightInstanceShader()), before) << "the pending change wins";
  Queue().SetDynamicLight(IdOf(host), dragged);
  Scene().ApplyChanges();
  EXPECT_NE(DumpShaderTree(light->GetLightInstanceShader()), before);
}

TEST_F(LightManager, UnderTheDisplayModesOwnLightsAtMostEightCountAndDocumentEditsAreIgnored) {
  CDisplayPipelineAttributes attributes;
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_custom;
  for (int i = 0; i < 9; ++i) {
    KV_Light light = HostLight(i);
    light.m_bOn = i != 3;
    attributes.m_Lights.push_back(light);
  }
  Scene().OnDisplayAttributesChanged(&attributes);
  ASSERT_TRUE(Scene().CreateLights());
  Scene().ApplyChanges();
  ContentManager& cache = ContentManager::GetInstance();
  EXPECT_EQ(cache.GetCachedLightCount(), 7u) << "eight lights, one of them off";
  for (int i = 0; i < 8; ++i) {
    CTolvekLightWrapper* light = cache.FindLight(CTolvekDocumentSceneServer::DisplayModeLightUuid(i));
    EXPECT_EQ(light != nullptr, i != 3) << i;
    if (light) EXPECT_NE(dynamic_cast<CTolvekViewBasedLight*>(light), nullptr) << i;
  }
  EXPECT_EQ(Elements().size(), 7u);

  CUlvaneLight* documentLight = Document()->AddLight(HostLight());
  ASSERT_NE(documentLight, nullptr);
  ClearLines();
  Scene().OnLightAdded(*Document(), *documentLight, false);
  Scene().OnLightModified(*Document(), *documentLight);
  Scene().OnLightDeleted(*Document(), *documentLight, false);
  Scene().ApplyChanges();
  EXPECT_EQ(cache.GetCachedLightCount(), 7u);
  const std::vector<std::string> progress = ProgressLines();
  EXPECT_EQ(std::find(progress.begin(), progress.end(), "Changequeue: Lights update\n"), progress.end());
}

TEST_F(LightManager, SwitchingTheLightingSchemeReplacesTheLightsThatCount) {
  CDisplayPipelineAttributes attributes;
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
  Scene().OnDisplayAttributesChanged(&attributes);
  CUlvaneLight* documentLight = Document()->AddLight(HostLight());
  ASSERT_NE(documentLight, nullptr);
  const UUID id = IdOf(documentLight->Light());
  Scene().OnLightAdded(*Document(), *documentLight, false);
  Scene().ApplyChanges();
  ContentManager& cache = ContentManager::GetInstance();
  ASSERT_NE(cache.FindLight(id), nullptr);

  // To the mode's own lights: the document's light goes, the mode's that
  // are on come.
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_custom;
  for (int i = 0; i < 3; ++i) {
    KV_Light light = HostLight(i);
    light.m_bOn = i != 1;
    attributes.m_Lights.push_back(light);
  }
  Scene().OnDisplayAttributesChanged(&attributes);
  Scene().ApplyChanges();
  EXPECT_EQ(cache.FindLight(id), nullptr);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(cache.FindLight(CTolvekDocumentSceneServer::DisplayModeLightUuid(i)) != nullptr, i != 1) << i;
  EXPECT_EQ(cache.GetCachedLightCount(), 2u);

  // A change of the mode's own lights alone queues them again.
  attributes.m_Lights[0].m_bOn = false;
  attributes.m_Lights[1].m_bOn = true;
  Scene().OnDisplayAttributesChanged(&attributes);
  Scene().ApplyChanges();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(cache.FindLight(CTolvekDocumentSceneServer::DisplayModeLightUuid(i)) != nullptr, i != 0) << i;
  EXPECT_EQ(Elements().size(), 2u);

  // Back to the document's lights.
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
  Scene().OnDisplayAttributesChanged(&attributes);
  Scene().ApplyChanges();
  EXPECT_NE(cache.FindLight(id), nullptr);
  EXPECT_EQ(cache.GetCachedLightCount(), 1u);
}

TEST_F(LightManager, LightEventsOfTheDocumentReachTheSceneWithoutDisplayAttributes) {
  CUlvaneLight* documentLight = Document()->AddLight(HostLight());
  ASSERT_NE(documentLight, nullptr);
  const UUID id = IdOf(documentLight->Light());
  ContentManager& cache = ContentManager::GetInstance();
  Scene().OnLightAdded(*Document(), *documentLight, false);
  Scene().ApplyChanges();
  ASSERT_NE(cache.FindLight(id), nullptr);
  // Hidden by an object event: without display attributes nothing keeps it.
  Scene().OnLightDeleted(*Document(), *documentLight, true);
  Scene().ApplyChanges();
  EXPECT_EQ(cache.FindLight(id), nullptr);
}

TEST_F(LightManager, TheSunStandsOutsideTheSceneAndIsQueuedOnlyWhenItChanges) {
  KV_Light light = HostLight();
  light.m_style = KV_Light::world_directional_light;
  light.m_direction = KV_3dVector(0, 0.6, -0.8);
  CTolvekPelkSunLightData sun;
  sun.SetFromLight(light);
  auto switchSun = [&sun](bool on) { sun.Value(CTolvekPelkLightData::kEnabled).SetValue(on); };

  switchSun(false);
  Scene().QueueSun(sun);
  EXPECT_FALSE(Queue().HasPendingSun()) << "a sun that stays off is not queued";

  switchSun(true);
  Scene().QueueSun(sun);
  EXPECT_TRUE(Queue().HasPendingSun());
  Scene().ApplyChanges();
  const double radius = Scene().GetSceneBoundingBox().MaximumDistanceTo(KV_3dPoint(0, 0, 0));
  const KV_3dPoint at = Scene().LockSunLightData()->Light().m_location;
  Scene().UnlockSunLightData();
  EXPECT_NEAR(at.x, 0, 1e-9);
  EXPECT_NEAR(at.y, -0.6 * 2 * radius, 1e-9);
  EXPECT_NEAR(at.z, 0.8 * 2 * radius, 1e-9);
  ASSERT_NE(ContentManager::GetInstance().FindLight(IdOf(light)), nullptr);

  Scene().QueueSun(sun);
  EXPECT_FALSE(Queue().HasPendingSun()) << "an unchanged sun is not queued";

  // A change taken back before the queue was applied is queued too, so the
  // pending change does not win.
  CTolvekPelkSunLightData brighter = sun;
  brighter.Value(CTolvekPelkLightData::kMultiplier).SetValue(3.0);
  Scene().QueueSun(brighter);
  Scene().QueueSun(sun);
  Scene().ApplyChanges();
  const double held = Scene().LockSunLightData()->Value(CTolvekPelkLightData::kMultiplier).AsDouble();
  Scene().UnlockSunLightData();
  EXPECT_EQ(held, sun.Value(CTolvekPelkLightData::kMultiplier).AsDouble());
}

}  // namespace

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
#include <ulvane/MpxContent.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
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
#include "Scene/TolvekPalvioLightDome.h"
#include "Scene/TolvekPelkLightDomeData.h"
#include "Scene/TolvekSkylightDomes.h"
#include "Scene/TolvekViewBasedLight.h"
#include "Textures/TolvekSamplePatternCache.h"
#include "ShaderTree.h"
#include "Base/TolvekUuid.h"

namespace {

using Orvex::Effects::IShader;
using DocRow = CTolvekPelkDocumentData::Row;
// Kept as plain int, like the unknown event 7 that one test below hands to the same queue call.
constexpr int kAdded = CTolvekChangeQueue::kLightAdded;
constexpr int kDeleted = CTolvekChangeQueue::kLightDeleted;
constexpr int kModified = CTolvekChangeQueue::kLightModified;

// A bench over a scene that applies its change queue only when told. Add queues one light and
// applies at once; a test that needs several changes in one run queues them itself and calls
// ApplyChanges a single time. Results are read in two places that must not be mixed up: the cache
// (Cached, CachedLights) and the slots (Elements), since a light can be cached without having a
// slot.
class LightManager : public DocumentSceneTest {
 protected:
  // Each call makes a new id, so two calls are two lights even with the same x. A test that has to
  // modify or delete its light later must keep the returned value. x only moves the location along
  // one axis.
  static KV_Light HostLight(double x = 0) {
    KV_Light light;
    light.m_style = KV_Light::world_spot_light;
    light.m_light_id = KV_CreateUuid();
    light.m_light_name = KV_wString(L"Light");
    light.m_location = KV_3dPoint(x, 0, 5);
    return light;
  }
  // Gives a new data object per call, so a test can edit one result and call again for the
  // unedited settings of the same light; the id stays the one in the host light.
  static CTolvekPelkLightData DataOf(const KV_Light& light) {
    CTolvekPelkLightData data;
    data.SetFromLight(light);
    return data;
  }
  // The queue and the cache are keyed by the converted id, so anything queued under IdOf is looked
  // up under IdOf as well.
  static UUID IdOf(const KV_Light& light) { return TolvekUuid(light.m_light_id); }
  // The light cache is asked under the scene's lock, as the change runs ask
  // it (a use without it is an error line).
  CTolvekLightWrapper* Cached(const UUID& light) {
    // The lock covers the lookup and ends with the return. After an apply that can drop the light,
    // ask again instead of keeping the pointer: a light that is gone comes back as null.
    CTolvekScopedLock lock(Queue());
    return ContentManager::GetInstance().FindLight(light);
  }
  // Cached light wrappers that are not domes (the scene also caches its
  // sky-light domes, lit or not).
  uint64_t CachedLights() {
    // Held over both reads, so the total and the list of domes belong to the same state. The domes
    // are themselves cached lights, which keeps the unsigned subtraction from wrapping: 61 lights
    // and 1 dome give 62 - 1 = 61.
    CTolvekScopedLock lock(Queue());
    std::vector<CTolvekLightWrapper*> domes;
    ContentManager::GetInstance().GetLightDomes(domes);
    return ContentManager::GetInstance().GetCachedLightCount() - domes.size();
  }
  // What the change run's light step does last.
  bool RefreshSlots() {
    // Called directly where a test has changed a document switch but queued nothing, so that no
    // change run is needed to see the effect on the slots.
    CTolvekScopedLock lock(Queue());
    return Scene().RefreshLightManagerIndexes();
  }
  // Queues the light's addition and applies the queue; its wrapper.
  CTolvekLightWrapper* Add(const KV_Light& light) {
    // One light per change run. The result is null if the light did not reach the cache, so
    // callers assert on it before they use the wrapper.
    const CTolvekPelkLightData data = DataOf(light);
    Queue().SetLightChange(IdOf(light), kAdded, &data);
    Scene().ApplyChanges();
    return Cached(IdOf(light));
  }
  // The light manager's elements.
  std::vector<IShader*> Elements() {
    std::vector<IShader*> elements;
    Orvex::Effects::IParameter* array = Scene().GetLightManager()->GetParameter("m_aLightInstances");
    // The null test on the array comes first in the condition, so a missing parameter gives an
    // empty list instead of a crash. The length is the number of slots in use, and index i of the
    // result is slot i.
    for (int i = 0; array && i < array->GetLength(); ++i) {
      IShader* shader = nullptr;
      // The shader starts as null and is stored whatever Get does, so an empty slot shows up as a
      // null entry and the later slots keep their index.
      array->Get(shader, i);
      elements.push_back(shader);
    }
    return elements;
  }
  // Counts from the last time the list of calls was cleared. To judge a single change run, clear
  // Scene().calls before it.
  int Refreshes() {
    return static_cast<int>(std::count(Scene().calls.begin(), Scene().calls.end(), "RefreshLightManagerIndexes"));
  }
  // Writes the row and nothing more; no light is queued by it. To see the effect a test goes on to
  // refresh the slots or to queue the dome. The unlock has to follow every lock of the settings.
  void SetDocumentSwitch(DocRow row, bool on) {
    Scene().LockPelkDocumentData()->Value(row).SetValue(on);
    Scene().UnlockPelkDocumentData();
  }
};

TEST_F(LightManager, WithoutLightsTheDefaultLightOrTheNullLightFillsSlotZero) {
  CTolvekDefaultLightWrapper* fallback = Scene().GetDefaultLight();
  ASSERT_NE(fallback, nullptr);
  // Slots are compared by shader pointer, so this asks for the very instance that belongs to the
  // wrapper, not for an equal one.
  ASSERT_EQ(Elements(), std::vector<IShader*>{fallback->GetLightInstanceShader()});
  EXPECT_TRUE(fallback->IsActive());
  EXPECT_EQ(DumpShaderTree(Elements()[0]).at("m_rLight"), "LightDirect");

  struct Case {
    bool defaultLighting, skyLight, defaultLight;
  };
  // The default light needs default lighting on and the sky light off. Off and off gives the null
  // light; on and on gives the null light too, because the sky-light switch alone holds the
  // default light back although no lit dome was queued; on and off gives the default light. The
  // last case leaves the default light in slot 0, which the step after the loop relies on.
  for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "default lighting " << c.defaultLighting << ", sky light " << c.skyLight);
    SetDocumentSwitch(DocRow::kDefaultLighting, c.defaultLighting);
    SetDocumentSwitch(DocRow::kDirectSkyLight, c.skyLight);
    ASSERT_TRUE(RefreshSlots());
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

TEST_F(LightManager, ASceneTheContentManagerRefusedLeavesTheServedScenesLightsAndPatternCache) {
  const KV_Light host = HostLight();
  CTolvekLightWrapper* light = Add(host);
  ASSERT_NE(light, nullptr);
  // Taken before the second scene exists, so that the pointer can be compared once that scene is
  // gone.
  CQFTUl2dBestCandidateSamplePatternCache* patterns = SamplePatternCache();
  ASSERT_NE(patterns, nullptr);
  {
    // Made, started and destroyed as the display pipeline does with a
    // server whose start fails.
    RecordingDocumentScene refused(Document(), Session());
    // The premise of the test: the content manager still serves the bench's own scene, which is
    // why the start below has to fail even though the document part succeeds.
    ASSERT_NE(ContentManager::GetInstance().GetSceneServer(), &refused);
    ASSERT_TRUE(refused.InitDocument());
    EXPECT_FALSE(refused.Init());
  }
  // Checked after the block has ended, since the destruction of the refused scene is as likely a
  // moment to clear the shared caches as its failed start.
  EXPECT_EQ(Cached(IdOf(host)), light);
  EXPECT_EQ(Elements(), std::vector<IShader*>{light->GetLightInstanceShader()});
  EXPECT_EQ(SamplePatternCache(), patterns);
}

TEST_F(LightManager, ADeletionAndAnAdditionAppliedTogetherReuseTheFreedSlot) {
  const KV_Light lights[] = {HostLight(1), HostLight(2), HostLight(3)};
  // Three separate change runs, so the lights come into the slots one after another.
  for (const KV_Light& light : lights) ASSERT_NE(Add(light), nullptr);
  const std::vector<IShader*> before = Elements();
  ASSERT_EQ(before.size(), 3u);
  // The light in slot 0 goes and a new one comes in the same queue.
  const KV_Light* first = nullptr;
  // The light in slot 0 is found through its shader, so the test does not depend on which light
  // the manager put there.
  for (const KV_Light& light : lights)
    if (Cached(IdOf(light))->GetLightInstanceShader() == before[0]) first = &light;
  ASSERT_NE(first, nullptr);
  const KV_Light newcomer = HostLight(4);
  const CTolvekPelkLightData data = DataOf(newcomer);
  // Both changes go in before the single apply. Applied in two runs, the deletion would close the
  // gap first, as the last part of the test shows, and the newcomer would not land in slot 0.
  Queue().SetLightChange(IdOf(*first), kDeleted, nullptr);
  Queue().SetLightChange(IdOf(newcomer), kAdded, &data);
  Scene().ApplyChanges();
  const std::vector<IShader*> after = Elements();
  ASSERT_EQ(after.size(), 3u);
  // With A, B, C before, the slots are now N, B, C: the newcomer sits in the freed slot and the
  // other two have not moved.
  EXPECT_EQ(after[0], Cached(IdOf(newcomer))->GetLightInstanceShader());
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);

  // Only a deletion: the last light moves into the freed slot.
  Queue().SetLightChange(IdOf(newcomer), kDeleted, nullptr);
  Scene().ApplyChanges();
  // From N, B, C the deletion of N gives C, B. The list shrinks from the end, so B keeps slot 1
  // and just one light changes place.
  EXPECT_EQ(Elements(), (std::vector<IShader*>{before[2], before[1]}));
}

TEST_F(LightManager, TheSixtyFirstLightGetsNoSlot) {
  for (int i = 0; i < 61; ++i) {
    const CTolvekPelkLightData data = DataOf(HostLight(i));
    // The id is read back from the data because the host light was a temporary that nothing else
    // holds.
    Queue().SetLightChange(TolvekUuid(data.Light().m_light_id), kAdded, &data);
  }
  Scene().ApplyChanges();
  // The limit is on slots, not on lights: the 61st is built and cached like the others and merely
  // has no element in the manager.
  EXPECT_EQ(CachedLights(), 61u);
  std::vector<IShader*> elements = Elements();
  EXPECT_EQ(elements.size(), 60u);
  // unique drops equal neighbours only, so the list has to be sorted first; it then returns the
  // end exactly when no shader occurs twice.
  std::sort(elements.begin(), elements.end());
  EXPECT_EQ(std::unique(elements.begin(), elements.end()), elements.end()) << "60 different lights";
  // Needed beside the check for duplicates, since 60 different entries could still include a
  // single null.
  EXPECT_EQ(std::count(elements.begin(), elements.end(), nullptr), 0);
}

TEST_F(LightManager, TheLightStepsRefreshTheSlotsOnlyWhenTheListOfLightsChanges) {
  const KV_Light host = HostLight();
  ASSERT_NE(Add(host), nullptr);
  struct Step {
    const char* what;
    // Run inside the loop, not when the table is built. The lambdas refer to the data above by
    // reference, so that data has to outlive the loop.
    std::function<void()> queue;
    bool refresh;
  };
  CTolvekPelkLightData moved = DataOf(host);
  moved.Light().m_location = KV_3dPoint(3, 3, 3);
  // Copied from the moved light, so in its step the switch is the one thing that differs from what
  // was applied just before.
  CTolvekPelkLightData disabled = moved;
  disabled.Value(CTolvekPelkLightData::kEnabled).SetValue(false);
  CTolvekPelkSunLightData sun;
  sun.SetFromLight(HostLight());
  sun.Value(CTolvekPelkLightData::kEnabled).SetValue(true);
  CTolvekPelkSunLightData sunOff = sun;
  sunOff.Value(CTolvekPelkLightData::kEnabled).SetValue(false);
  // The steps build on each other and must keep this order: the same sun counts as unchanged
  // because the step before applied it, and switching it off changes the list because it was on
  // until then.
  const Step steps[] = {
      {"a modified light that stays on", [&] { Queue().SetLightChange(IdOf(host), kModified, &moved); }, false},
      {"a modified light switched off", [&] { Queue().SetLightChange(IdOf(host), kModified, &disabled); }, true},
      {"render settings that ask for it", [&] {
         // Raised inside the step because the loop lowers the flag before each one; the steps
         // after this run without it.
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
    // Without this the count would include the refreshes of earlier steps, and of the addition at
    // the start.
    Scene().calls.clear();
    Scene().restartFromRenderSettings = false;
    step.queue();
    Scene().ApplyChanges();
    // Exactly one is expected, so a change run that refreshed twice would fail as well.
    EXPECT_EQ(Refreshes(), step.refresh ? 1 : 0);
  }
  // The last sun applied was switched off, and a sun that is off leaves no light in the cache.
  EXPECT_EQ(Cached(TolvekUuid(sun.Light().m_light_id)), nullptr);
}

TEST_F(LightManager, AnUnknownLightEventIsReportedAndAFailedAdditionSaysSo) {
  const KV_Light host = HostLight();
  const CTolvekPelkLightData data = DataOf(host);
  // The data is that of an ordinary light, so the event type is all that keeps it out of the
  // cache.
  Queue().SetLightChange(IdOf(host), 7, &data);
  Scene().ApplyChanges();
  EXPECT_EQ(Cached(IdOf(host)), nullptr);
  const std::vector<std::string> errors = Lines(Orvex::IConsole::kError);
  // find compares whole lines, so the text, the number and the closing newline must match exactly.
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Unknown UlvaneEventWatcher light event type 7\n"), errors.end());
}

TEST_F(LightManager, ADraggedLightFollowsUnlessAChangeOfItIsPending) {
  const KV_Light host = HostLight();
  CTolvekLightWrapper* light = Add(host);
  ASSERT_NE(light, nullptr);
  const ShaderTree before = DumpShaderTree(light->GetLightInstanceShader());
  CTolvekPelkLightData dragged = DataOf(host);
  dragged.Light().m_location = KV_3dPoint(7, 7, 7);
  // A pending change that changes nothing. If the drag to (7, 7, 7) got through in the same run,
  // the shader tree would differ from the one dumped before.
  const CTolvekPelkLightData same = DataOf(host);
  Queue().SetDynamicLight(IdOf(host), dragged);
  Queue().SetLightChange(IdOf(host), kModified, &same);
  Scene().ApplyChanges();
  EXPECT_EQ(DumpShaderTree(light->GetLightInstanceShader()), before) << "the pending change wins";
  // The same drag, now with no change pending. It shows that the drag does work by itself, so the
  // equality above was not there merely because drags have no effect.
  Queue().SetDynamicLight(IdOf(host), dragged);
  Scene().ApplyChanges();
  EXPECT_NE(DumpShaderTree(light->GetLightInstanceShader()), before);
}

TEST_F(LightManager, UnderTheDisplayModesOwnLightsAtMostEightCountAndDocumentEditsAreIgnored) {
  CDisplayPipelineAttributes attributes;
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_custom;
  for (int i = 0; i < 9; ++i) {
    KV_Light light = HostLight(i);
    // Nine lights with number 3 off. The limit is taken by position before the switch is looked
    // at: 0 to 7 count, 3 is off, so 7 remain. Were the limit on lights that are on, number 8
    // would come in and make it 8.
    light.m_bOn = i != 3;
    attributes.m_Lights.push_back(light);
  }
  Scene().OnDisplayAttributesChanged(&attributes);
  ASSERT_TRUE(Scene().CreateLights());
  Scene().ApplyChanges();
  EXPECT_EQ(CachedLights(), 7u) << "eight lights, one of them off";
  for (int i = 0; i < 8; ++i) {
    // The mode's lights are found by an id made from their position, not by the id of the host
    // light they came from.
    CTolvekLightWrapper* light = Cached(CTolvekDocumentSceneServer::DisplayModeLightUuid(i));
    EXPECT_EQ(light != nullptr, i != 3) << i;
    if (light) {
      EXPECT_NE(dynamic_cast<CTolvekViewBasedLight*>(light), nullptr) << i;
    }
  }
  // The seven lights that are on fill the slots alone; neither the default light nor a sky light
  // is among them.
  EXPECT_EQ(Elements().size(), 7u);

  CUlvaneLight* documentLight = Document()->AddLight(HostLight());
  ASSERT_NE(documentLight, nullptr);
  // Drops the lines of the run above, which could hold the very line that must be absent at the
  // end.
  ClearLines();
  Scene().OnLightAdded(*Document(), *documentLight, false);
  Scene().OnLightModified(*Document(), *documentLight);
  Scene().OnLightDeleted(*Document(), *documentLight, false);
  Scene().ApplyChanges();
  EXPECT_EQ(CachedLights(), 7u);
  const std::vector<std::string> progress = ProgressLines();
  // The count alone would prove little, as the addition and the deletion could cancel each other
  // out. The missing progress line shows that no light step ran at all.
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
  ASSERT_NE(Cached(id), nullptr);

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
  EXPECT_EQ(Cached(id), nullptr);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Cached(CTolvekDocumentSceneServer::DisplayModeLightUuid(i)) != nullptr, i != 1) << i;
  // Lights 0 and 2, so the document's light has left the cache and is not just without a slot.
  EXPECT_EQ(CachedLights(), 2u);

  // A change of the mode's own lights alone queues them again.
  attributes.m_Lights[0].m_bOn = false;
  // Light 0 goes off and light 1 comes on while the scheme stays the same. Lights 1 and 2 are on
  // now, so the number is still two and only the ids tell the difference.
  attributes.m_Lights[1].m_bOn = true;
  Scene().OnDisplayAttributesChanged(&attributes);
  Scene().ApplyChanges();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Cached(CTolvekDocumentSceneServer::DisplayModeLightUuid(i)) != nullptr, i != 0) << i;
  EXPECT_EQ(Elements().size(), 2u);

  // Back to the document's lights.
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
  Scene().OnDisplayAttributesChanged(&attributes);
  Scene().ApplyChanges();
  // No light event was sent for it this time: the switch of scheme itself brings the document's
  // light back.
  EXPECT_NE(Cached(id), nullptr);
  EXPECT_EQ(CachedLights(), 1u);
}

// Edits queued under the document's lights and not yet applied when the
// scheme changes (the view locked, or no pass between the edits) light
// nothing under the default light: the scene is the one built afresh.
TEST_F(LightManager, LightsQueuedBeforeASwitchToTheDefaultLightStayOut) {
  CDisplayPipelineAttributes attributes;
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
  Scene().OnDisplayAttributesChanged(&attributes);
  // Applies the scheme first, so that what is queued from here on is queued under the document's
  // lights.
  Scene().ApplyChanges();
  ContentManager& cache = ContentManager::GetInstance();
  const UUID sky = TolvekUuid(TolvekPelkSkylightDomeId());
  ASSERT_NE(Cached(sky), nullptr) << "built off, but built";

  CUlvaneLight* documentLight = Document()->AddLight(HostLight());
  ASSERT_NE(documentLight, nullptr);
  const UUID id = IdOf(documentLight->Light());
  // From here to the change of scheme nothing is applied, so the light and the lit dome are both
  // still waiting in the queue when the default light takes over.
  Scene().OnLightAdded(*Document(), *documentLight, false);
  SetDocumentSwitch(DocRow::kDirectOn, true);
  SetDocumentSwitch(DocRow::kDirectSkyLight, true);
  Scene().QueueDomeFromDocumentData();
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_default;
  Scene().OnDisplayAttributesChanged(&attributes);
  Scene().ApplyChanges();
  EXPECT_EQ(Cached(id), nullptr);
  EXPECT_EQ(Cached(sky), nullptr);
  {
    CTolvekScopedLock lock(Queue());
    // Uses the total count and not CachedLights, which leaves the domes out: here the sky light
    // has to be gone as well.
    EXPECT_EQ(cache.GetCachedLightCount(), 0u);
  }
  EXPECT_EQ(Elements(), std::vector<IShader*>{Scene().GetDefaultLight()->GetLightInstanceShader()});

  // Back to the document's lights: the light and the lit sky come back.
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
  Scene().OnDisplayAttributesChanged(&attributes);
  Scene().ApplyChanges();
  ASSERT_NE(Cached(id), nullptr);
  ASSERT_NE(Cached(sky), nullptr);
  EXPECT_TRUE(Cached(sky)->IsActive());
  const std::vector<IShader*> slots = Elements();
  // Searched for in any slot, since the document's light is on too and the order of the two is not
  // what is tested.
  EXPECT_NE(std::find(slots.begin(), slots.end(), Cached(sky)->GetLightInstanceShader()), slots.end());
}

// The scene is given no display attributes in this test, so no lighting scheme has been named when
// the events arrive.
TEST_F(LightManager, LightEventsOfTheDocumentReachTheSceneWithoutDisplayAttributes) {
  CUlvaneLight* documentLight = Document()->AddLight(HostLight());
  ASSERT_NE(documentLight, nullptr);
  const UUID id = IdOf(documentLight->Light());
  Scene().OnLightAdded(*Document(), *documentLight, false);
  Scene().ApplyChanges();
  ASSERT_NE(Cached(id), nullptr);
  // Hidden by an object event: without display attributes nothing keeps it.
  Scene().OnLightDeleted(*Document(), *documentLight, true);
  Scene().ApplyChanges();
  EXPECT_EQ(Cached(id), nullptr);
}

TEST_F(LightManager, TheSunStandsOutsideTheSceneAndIsQueuedOnlyWhenItChanges) {
  KV_Light light = HostLight();
  light.m_style = KV_Light::world_directional_light;
  // Of length 1 (0.36 + 0.64), so the expected place follows from the components without scaling.
  light.m_direction = KV_3dVector(0, 0.6, -0.8);
  CTolvekPelkSunLightData sun;
  sun.SetFromLight(light);
  // Captures the sun by reference: it edits the same object that the calls below queue.
  auto switchSun = [&sun](bool on) { sun.Value(CTolvekPelkLightData::kEnabled).SetValue(on); };

  switchSun(false);
  Scene().QueueSun(sun);
  EXPECT_FALSE(Queue().HasPendingSun()) << "a sun that stays off is not queued";

  switchSun(true);
  Scene().QueueSun(sun);
  EXPECT_TRUE(Queue().HasPendingSun());
  Scene().ApplyChanges();
  // The distance from the origin to the farthest point of the scene's box. The sun is put at twice
  // that, against its direction: with a radius of 10 it stands at (0, -12, 16), 20 from the
  // origin.
  const double radius = Scene().GetSceneBoundingBox().MaximumDistanceTo(KV_3dPoint(0, 0, 0));
  const KV_3dPoint at = Scene().LockSunLightData()->Light().m_location;
  Scene().UnlockSunLightData();
  EXPECT_NEAR(at.x, 0, 1e-9);
  EXPECT_NEAR(at.y, -0.6 * 2 * radius, 1e-9);
  EXPECT_NEAR(at.z, 0.8 * 2 * radius, 1e-9);
  ASSERT_NE(Cached(IdOf(light)), nullptr);

  // The scene now holds the sun at its computed place while this one still has the location (0, 0,
  // 5). That difference must not count as a change, or the sun would be queued at every call.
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
  // Had the second call been dropped for being equal to the sun the scene already holds, the
  // pending multiplier of 3 would have been applied and would be read here.
  EXPECT_EQ(held, sun.Value(CTolvekPelkLightData::kMultiplier).AsDouble());
}

// Sky lights ---------------------------------------------------------------

TEST_F(LightManager, TheOlderRenderersSkyLightIsADomeThatTakesASlotOnlyWhileItLights) {
  const UUID sky = TolvekUuid(TolvekPelkSkylightDomeId());
  // Building the lights queued the sky light, off: a dark dome, no slot.
  CTolvekLightWrapper* dome = Cached(sky);
  // The cast gives null both for a missing light and for one of another type, so one check covers
  // the two.
  ASSERT_NE(dynamic_cast<CTolvekPalvioLightDome*>(dome), nullptr);
  EXPECT_FALSE(dome->IsActive());
  ASSERT_EQ(Elements(), std::vector<IShader*>{Scene().GetDefaultLight()->GetLightInstanceShader()});

  SetDocumentSwitch(DocRow::kDirectOn, true);
  SetDocumentSwitch(DocRow::kDirectSkyLight, true);
  Scene().QueueDomeFromDocumentData();
  Scene().ApplyChanges();
  const std::vector<std::string> progress = ProgressLines();
  EXPECT_NE(std::find(progress.begin(), progress.end(), "Changequeue: Domelights update\n"), progress.end());
  EXPECT_EQ(Refreshes(), 1);
  // The same wrapper as before: the dome is switched on in place, and the pointer taken at the
  // start remains good for the checks that follow.
  EXPECT_EQ(Cached(sky), dome);
  EXPECT_TRUE(dome->IsActive());
  // A lit dome counts as a light that is on, so the default light gives up slot 0 to it.
  ASSERT_EQ(Elements(), std::vector<IShader*>{dome->GetLightInstanceShader()});
  const ShaderTree manager = DumpShaderTree(Scene().GetLightManager());
  EXPECT_EQ(manager.at("m_aLightInstances[0]"), "LightInstanceStandard");
  EXPECT_EQ(manager.at("m_aLightInstances[0].m_rLight"), "LightDome");
  // The dump holds values as text, so switches and numbers are compared as strings. The sky light
  // adds to the diffuse part alone.
  EXPECT_EQ(manager.at("m_aLightInstances[0].m_rLight.m_fIllumDiffuse"), "1");
  EXPECT_EQ(manager.at("m_aLightInstances[0].m_rLight.m_fIllumSpecular"), "0");
  EXPECT_EQ(manager.at("m_aLightInstances[0].m_rLight.m_rShadow"), "ShadowSharp");
  EXPECT_EQ(manager.at("m_aLightInstances[0].m_rLight.m_iMaxSamplesPerShade"), "8");

  // Off again: the slot goes back to the default light.
  SetDocumentSwitch(DocRow::kDirectSkyLight, false);
  Scene().QueueDomeFromDocumentData();
  Scene().ApplyChanges();
  EXPECT_FALSE(dome->IsActive());
  EXPECT_EQ(Elements(), std::vector<IShader*>{Scene().GetDefaultLight()->GetLightInstanceShader()});
}

TEST_F(LightManager, TheOlderRenderersSkyLightFollowsItsSettingsWhenTheyAreReadAgain) {
  SetDocumentSwitch(DocRow::kDirectOn, true);
  SetDocumentSwitch(DocRow::kDirectSkyLight, true);
  Scene().QueueDomeFromDocumentData();
  Scene().ApplyChanges();
  CTolvekLightWrapper* dome = Cached(TolvekUuid(TolvekPelkSkylightDomeId()));
  ASSERT_NE(dome, nullptr);
  ASSERT_TRUE(dome->IsActive());

  // Read again, the settings (the older renderer's defaults here) have the
  // sky light off: the dome goes dark with them.
  ClearLines();
  // Reads the settings anew and so replaces the switches this test set by hand.
  Scene().OnPalvio2DocumentChanged();
  Scene().ApplyChanges();
  const std::vector<std::string> progress = ProgressLines();
  EXPECT_NE(std::find(progress.begin(), progress.end(), "Changequeue: Domelights update\n"), progress.end());
  // Shows that the setting itself is off again, so the dark dome below follows from what was read
  // and not from a lost update.
  EXPECT_FALSE(Scene().LockPelkDocumentData()->Value(DocRow::kDirectSkyLight).AsBool());
  Scene().UnlockPelkDocumentData();
  EXPECT_FALSE(dome->IsActive());
}

TEST_F(LightManager, AnEnvironmentEventRelightsTheOlderRenderersSkyLightThatUsesTheEnvironment) {
  std::unique_ptr<CUlMpxContent> green(UlMpxNewBasicEnvironment(CUlMpxColor(0, 1, 0)));
  // Given before the content is attached, since the document's current environment is chosen by
  // this id further down.
  green->SetInstanceId(KV_CreateUuid());
  const KV_UUID environment = Document()->AttachContent(std::move(green))->InstanceId();
  Document()->SetCurrentContentInstanceId(L"environment", environment);
  SetDocumentSwitch(DocRow::kDirectOn, true);
  SetDocumentSwitch(DocRow::kDirectSkyLight, true);
  SetDocumentSwitch(DocRow::kSkyLightUseEnvironment, false);
  Scene().LockPelkDocumentData()->Value(DocRow::kSkyLightColor).SetValue(CUlMpxColor(1, 0, 0));
  Scene().UnlockPelkDocumentData();
  Scene().QueueDomeFromDocumentData();
  Scene().ApplyChanges();
  auto* dome = dynamic_cast<CTolvekPalvioLightDome*>(
      Cached(TolvekUuid(TolvekPelkSkylightDomeId())));
  ASSERT_NE(dome, nullptr);
  // Red for its own colour and green for the environment share no channel, so each check tells
  // which source was used.
  EXPECT_FLOAT_EQ(dome->ImageColor().r, 1.0f) << "its own colour while it does not use the environment";

  // Using the environment, an environment event re-queues it.
  SetDocumentSwitch(DocRow::kSkyLightUseEnvironment, true);
  // The dome is not queued by hand here, so the new colour can only come from the event.
  Scene().OnEnvironmentChanged(*Document(), environment);
  Scene().ApplyChanges();
  EXPECT_FLOAT_EQ(dome->ImageColor().r, 0.0f);
  EXPECT_FLOAT_EQ(dome->ImageColor().g, 1.0f);
}

TEST_F(LightManager, BothSkyLightsReadTheScenesDocumentWhileAnotherIsActive) {
  // The scene's document: the sun's sky light on, a blue-grey environment.
  std::unique_ptr<CUlMpxContent> environment(UlMpxNewBasicEnvironment(CUlMpxColor(0.2f, 0.4f, 0.6f)));
  environment->SetInstanceId(KV_CreateUuid());
  Document()->SetCurrentContentInstanceId(L"environment", Document()->AttachContent(std::move(environment))->InstanceId());
  Document()->Sun().m_skylight = true;
  SetDocumentSwitch(DocRow::kDirectOn, true);
  SetDocumentSwitch(DocRow::kDirectSkyLight, true);
  SetDocumentSwitch(DocRow::kSkyLightUseEnvironment, true);
  // Another document, without a sky light or an environment, is active
  // (the user works in another window while this view renders).
  CUlvaneDoc* other = UlvaneApp().NewDocument();
  UlvaneApp().SetActiveDoc(other);
  // The premise of the test: a builder that asked for the active document would now find the one
  // without an environment.
  ASSERT_EQ(UlvaneApp().ActiveDoc(), other);

  // The older renderer's sky light, through the scene.
  Scene().QueueDomeFromDocumentData();
  Scene().ApplyChanges();
  auto* dome =
      dynamic_cast<CTolvekPalvioLightDome*>(Cached(TolvekUuid(TolvekPelkSkylightDomeId())));
  ASSERT_NE(dome, nullptr);
  EXPECT_TRUE(dome->IsActive());
  // Red and blue differ in this environment, so a swap of channels would show too.
  EXPECT_FLOAT_EQ(dome->ImageColor().r, 0.2f);
  EXPECT_FLOAT_EQ(dome->ImageColor().b, 0.6f);
  // The sun's, as the scene builds it from its document.
  CTolvekPelkLightDomeData sun;
  TolvekSkylightDomeFromDocumentSun(Scene().GetDocument(), sun);
  EXPECT_TRUE(sun.Value(CTolvekPelkLightDomeData::kOn).AsBool());
  EXPECT_FLOAT_EQ(sun.Value(CTolvekPelkLightDomeData::kColor).AsColor().FBlue(), 0.6f);
}

TEST_F(LightManager, UnderTheDisplayModesOwnLightsNoSkyLightIsQueued) {
  CDisplayPipelineAttributes attributes;
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_custom;
  Scene().OnDisplayAttributesChanged(&attributes);
  Scene().ApplyChanges();
  // The change to the mode's own lights has been applied by now, and its lines must not count for
  // the check at the end.
  ClearLines();
  SetDocumentSwitch(DocRow::kDirectSkyLight, true);
  Scene().QueueDomeFromDocumentData();
  // Both ways in are tried, the older renderer's settings and the document's own sky light, before
  // the one apply.
  Scene().OnSkylightChanged();
  Scene().ApplyChanges();
  const std::vector<std::string> progress = ProgressLines();
  EXPECT_EQ(std::find(progress.begin(), progress.end(), "Changequeue: Domelights update\n"), progress.end());
}

// The sky-light builders read the scene's document (its sun and its current
// environment) and the older renderer's settings.
class SkyLightDomes : public DocumentSceneTest {
 protected:
  // A basic environment of the colour, attached to the document.
  CUlMpxEnvironment* AddEnvironment(const CUlMpxColor& background) {
    std::unique_ptr<CUlMpxContent> environment(UlMpxNewBasicEnvironment(background));
    environment->SetInstanceId(KV_CreateUuid());
    // The document owns the content from here on and the caller gets a plain pointer to it. The
    // environment is attached but not made current; a test that wants that sets it by its instance
    // id.
    return CUlMpxEnvironment::Cast(Document()->AttachContent(std::move(environment)));
  }
  static void ExpectColour(const CTolvekPelkLightDomeData& dome, const CUlMpxColor& colour) {
    const CUlMpxColor held = dome.Value(CTolvekPelkLightDomeData::kColor).AsColor();
    EXPECT_FLOAT_EQ(held.FRed(), colour.FRed());
    EXPECT_FLOAT_EQ(held.FGreen(), colour.FGreen());
    EXPECT_FLOAT_EQ(held.FBlue(), colour.FBlue());
  }
  // Bias and samples are the same for both builders; the transparency of the shadows is the one
  // value that differs, so the caller passes it in.
  static void ExpectShadowsAndSamples(const CTolvekPelkLightDomeData& dome, bool transparent) {
    EXPECT_TRUE(dome.Value(CTolvekPelkLightDomeData::kShadowsOn).AsBool());
    EXPECT_EQ(dome.Value(CTolvekPelkLightDomeData::kShadowsTransparency).AsBool(), transparent);
    EXPECT_FLOAT_EQ(dome.Value(CTolvekPelkLightDomeData::kShadowsBias).AsFloat(), 0.01f);
    EXPECT_EQ(dome.Value(CTolvekPelkLightDomeData::kMinSamples).AsInteger(), 8);
  }
};

TEST_F(SkyLightDomes, TheDocumentSunsSkyLightTakesItsEnvironmentsTextureOrColour) {
  CUlMpxDocSun& sun = Document()->Sun();
  CTolvekPelkLightDomeData off;
  TolvekSkylightDomeFromDocumentSun(Document(), off);
  // The id is filled in even while the sky light is off, so a dark dome can still be told from the
  // other sky light's.
  EXPECT_EQ(off.m_uuidDome, TolvekDocumentSunSkylightDomeId());
  EXPECT_FALSE(off.Value(CTolvekPelkLightDomeData::kOn).AsBool());

  sun.m_skylight = true;
  CUlMpxEnvironment* current = AddEnvironment(CUlMpxColor(0.2f, 0.4f, 0.6f));
  // Attached but not current, and of a clearly different colour: the first build must not pick it
  // up.
  CUlMpxEnvironment* custom = AddEnvironment(CUlMpxColor(0.9f, 0.1f, 0.1f));
  Document()->SetCurrentContentInstanceId(L"environment", current->InstanceId());
  CTolvekPelkLightDomeData plain;
  TolvekSkylightDomeFromDocumentSun(Document(), plain);
  EXPECT_TRUE(plain.Value(CTolvekPelkLightDomeData::kOn).AsBool());
  EXPECT_FALSE(plain.Value(CTolvekPelkLightDomeData::kTextureOn).AsBool());
  EXPECT_EQ(plain.Texture(), nullptr);
  ExpectColour(plain, CUlMpxColor(0.2f, 0.4f, 0.6f));
  EXPECT_FLOAT_EQ(plain.Value(CTolvekPelkLightDomeData::kMultiplier).AsFloat(), 1.0f);
  ExpectShadowsAndSamples(plain, true);

  // The custom sky-light environment wins, and its background texture
  // makes a white dome over a copy that does not filter.
  sun.m_customEnvironmentOn = true;
  sun.m_customEnvironment = custom->InstanceId();
  std::unique_ptr<CUlMpxTexture> background(UlMpxNewContentAs<CUlMpxTexture>(uuid2DCheckerTextureType, L"texture"));
  background->SetChildSlotName(L"background");
  // The environment takes over the texture here, which is why the pointer is released and not just
  // lent.
  ASSERT_TRUE(custom->AddChild(background.release()));
  custom->SetParameter(L"background-projection", CUlMpxVariant(2));
  CUlMpxEnvironment::Simulation simulation;
  // Run as a reference: it tells which projection the environment itself reports for its
  // background, to compare with the dome's.
  custom->SimulateEnvironment(simulation);
  CTolvekPelkLightDomeData textured;
  TolvekSkylightDomeFromDocumentSun(Document(), textured);
  ASSERT_NE(textured.Texture(), nullptr);
  // The filter is switched off on the dome's texture, so it has to be a separate object for the
  // environment's own to stay as it was.
  EXPECT_NE(textured.Texture(), custom->Texture()) << "a copy";
  EXPECT_FALSE(textured.Texture()->GetParameter(L"filter").AsBool());
  EXPECT_TRUE(textured.Value(CTolvekPelkLightDomeData::kTextureOn).AsBool());
  // White, although the custom environment was made with the colour (0.9, 0.1, 0.1): with a
  // texture on, that colour plays no part.
  ExpectColour(textured, CUlMpxColor(1, 1, 1));
  EXPECT_EQ(textured.Value(CTolvekPelkLightDomeData::kResolution).AsInteger(), 512);
  EXPECT_EQ(textured.m_iProjection, simulation.backgroundProjection);
  // Checked against the number set above as well, so that two equal defaults could not pass for a
  // projection that was carried over.
  EXPECT_EQ(textured.m_iProjection, 2);
}

TEST_F(SkyLightDomes, TheOlderRenderersSkyLightTakesItsColourOrTheCurrentEnvironment) {
  // A settings object of the test's own, not the scene's, so its rows are set directly without the
  // scene's lock.
  CTolvekPelkDocumentData document;
  CTolvekPelkLightDomeData off;
  TolvekSkylightDomeFromPelkSettings(document, Document(), off);
  EXPECT_EQ(off.m_uuidDome, TolvekPelkSkylightDomeId());
  // The two sky lights need different ids, or one would take the other's place where lights are
  // kept by id.
  EXPECT_NE(off.m_uuidDome, TolvekDocumentSunSkylightDomeId());
  EXPECT_FALSE(off.Value(CTolvekPelkLightDomeData::kOn).AsBool());

  document.Value(DocRow::kDirectSkyLight).SetValue(true);
  document.Value(DocRow::kSkyLightColor).SetValue(CUlMpxColor(0.5f, 0.25f, 0.125f));
  document.Value(DocRow::kSkyLightMultiplier).SetValue(3.0f);
  document.Value(DocRow::kSkyLightTransparentShadows).SetValue(false);
  document.Value(DocRow::kSkyLightUseEnvironment).SetValue(false);
  // The environment is current already while the switch is off, so the dome keeps its own colour
  // because of the switch and not for want of an environment.
  Document()->SetCurrentContentInstanceId(L"environment", AddEnvironment(CUlMpxColor(0, 1, 0))->InstanceId());
  CTolvekPelkLightDomeData own;
  TolvekSkylightDomeFromPelkSettings(document, Document(), own);
  EXPECT_TRUE(own.Value(CTolvekPelkLightDomeData::kOn).AsBool());
  ExpectColour(own, CUlMpxColor(0.5f, 0.25f, 0.125f));
  EXPECT_FLOAT_EQ(own.Value(CTolvekPelkLightDomeData::kMultiplier).AsFloat(), 3.0f);
  EXPECT_EQ(own.Texture(), nullptr);
  ExpectShadowsAndSamples(own, false);

  document.Value(DocRow::kSkyLightUseEnvironment).SetValue(true);
  CTolvekPelkLightDomeData fromEnvironment;
  TolvekSkylightDomeFromPelkSettings(document, Document(), fromEnvironment);
  ExpectColour(fromEnvironment, CUlMpxColor(0, 1, 0));
  // Only the colour comes from the environment; the multiplier of 3 from the settings still holds.
  EXPECT_FLOAT_EQ(fromEnvironment.Value(CTolvekPelkLightDomeData::kMultiplier).AsFloat(), 3.0f);
}

}  // namespace

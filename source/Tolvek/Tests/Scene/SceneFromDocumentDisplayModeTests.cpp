// The display mode's attributes as the pipeline hands them over: the first
// ones re-queue every material and leave the lights alone, equal ones change
// nothing, and a changed snapshot of the render settings is queued in the
// run whose end restarts the renderer.

#include <string>
#include <vector>

#include "Materials/ContentManager.h"
#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekSkylightDomes.h"
#include "SceneFromDocumentFixture.h"

namespace {

using Calls = std::vector<std::string>;
using Row = CTolvekPelkDocumentData::Row;

KV_Material Colored(int r, int g, int b) {
  KV_Material material;
  material.SetDiffuse(KV_Color(r, g, b));
  return material;
}

class SceneFromDocumentDisplayMode : public SceneFromDocumentTest {};

TEST_F(SceneFromDocumentDisplayMode, TheFirstAttributesRequeueEveryMaterialAndLeaveTheLights) {
  CUlvaneObjectAttributes red;
  red.m_material_source = CUlvaneObjectAttributes::material_from_object;
  red.m_material_index = doc->AddMaterial(Colored(255, 0, 0));
  CUlvaneMeshObject* own = AddBox(KV_3dPoint(0, 0, 0), &red);
  CUlvaneMeshObject* plain = AddBox(KV_3dPoint(3, 0, 0));
  ASSERT_NE(AddLamp(KV_3dPoint(0, 0, 5)), nullptr);
  Start();
  Apply();
  ContentManager& cache = ContentManager::GetInstance();
  // The light cache is asked under the scene's lock, as the change runs ask it.
  auto cachedLights = [&] {
    CTolvekScopedLock lock(*scene->GetLock());
    return cache.GetCachedLightCount();
  };
  const uint64_t lights = cachedLights();
  std::vector<CTolvekLightWrapper*> domes;
  {
    CTolvekScopedLock lock(*scene->GetLock());
    cache.GetLightDomes(domes);
  }
  ASSERT_EQ(lights - domes.size(), 1u) << "the lamp, beside the scene's dark sky-light dome";
  renderer->Forget();

  // A mode that paints every front face blue, under the document's lights.
  CDisplayPipelineAttributes attributes;
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
  attributes.m_FrontMaterial.m_bUseObjectMaterial = false;
  attributes.m_FrontMaterial.m_Color = KV_Color(0, 0, 255);
  scene->OnDisplayAttributesChanged(&attributes);
  // The materials' run restarts at once (the environment's own run follows).
  const Calls calls = renderer->Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3), (Calls{"begin", "restart now", "restart"}));
  Apply();
  const uint32_t blue = BasicCRC(Colored(0, 0, 255));
  EXPECT_EQ(MaterialCRC(Instance({own})), blue);
  EXPECT_EQ(MaterialCRC(Instance({plain})), blue);
  EXPECT_EQ(cachedLights(), lights);

  // The same again: nothing to do.
  renderer->Forget();
  scene->OnDisplayAttributesChanged(&attributes);
  EXPECT_EQ(renderer->Calls(), Calls{});

  // Faceted shading: the snapshot is queued and applied after the restart.
  attributes.m_bFlatShade = true;
  scene->OnDisplayAttributesChanged(&attributes);
  EXPECT_EQ(renderer->Calls(), (Calls{"begin", "restart now", "restart"}));
  EXPECT_FALSE(scene->LockRenderSettings()->m_vFlag1.AsBool());
  scene->UnlockRenderSettings();
  Apply();
  EXPECT_TRUE(scene->LockRenderSettings()->m_vFlag1.AsBool());
  scene->UnlockRenderSettings();
}

TEST_F(SceneFromDocumentDisplayMode, HiddenLightsAndTheSchemeGoingAndComingBackKeepTheSunAndTheSkyLights) {
  doc->Sun().m_id = KV_CreateUuid();
  doc->Sun().m_on = true;
  doc->Sun().m_skylight = true;
  OlderRendererCurrent older;
  ASSERT_TRUE(older.IsCurrent());
  CDisplayPipelineAttributes attributes;
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
  Start(&attributes);
  // Direct light on, so that the sun and the sky light light the view.
  CTolvekPelkDocumentData* settings = scene->LockPelkDocumentData();
  for (const Row row : {Row::kDirectOn, Row::kPointLights, Row::kAreaLights}) settings->Value(row).SetValue(true);
  scene->UnlockPelkDocumentData();
  Apply();
  {
    CTolvekScopedLock lock(*scene->GetLock());
    ContentManager::GetInstance().UpdateLights();
  }
  const UUID sun = TolvekUuid(doc->Sun().m_id);
  const UUID sky = TolvekUuid(TolvekDocumentSunSkylightDomeId());
  auto lit = [this](const UUID& light) {
    CTolvekLightWrapper* wrapper = CachedLight(light);
    return wrapper != nullptr && wrapper->IsActive();
  };
  ASSERT_TRUE(lit(sun));
  ASSERT_TRUE(lit(sky));

  const struct {
    const char* name;
    bool hidden;
    int scheme;
  } steps[] = {
      {"hidden lights shown", true, CDisplayPipelineAttributes::ls_document},
      {"hidden lights left out", false, CDisplayPipelineAttributes::ls_document},
      {"the display mode's lights", false, CDisplayPipelineAttributes::ls_custom},
      {"the document's lights again", false, CDisplayPipelineAttributes::ls_document},
  };
  for (const auto& step : steps) {
    attributes.m_bShowHiddenLights = step.hidden;
    attributes.m_LightingScheme = step.scheme;
    scene->OnDisplayAttributesChanged(&attributes);
    Apply();
    const bool document = step.scheme == CDisplayPipelineAttributes::ls_document;
    EXPECT_EQ(lit(sun), document) << step.name;
    EXPECT_EQ(lit(sky), document) << step.name;
  }
  StopScene();
}

}  // namespace

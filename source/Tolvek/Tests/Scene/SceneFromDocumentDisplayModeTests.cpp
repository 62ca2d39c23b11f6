// The display mode's attributes as the pipeline hands them over: the first
// ones re-queue every material and leave the lights alone, equal ones change
// nothing, and a changed snapshot of the render settings is queued in the
// run whose end restarts the renderer.

#include <string>
#include <vector>

#include "Materials/ContentManager.h"
#include "SceneFromDocumentFixture.h"

namespace {

using Calls = std::vector<std::string>;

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
  KV_Light lamp;
  lamp.m_style = KV_Light::world_point_light;
  lamp.m_light_id = KV_CreateUuid();
  lamp.m_location = KV_3dPoint(0, 0, 5);
  ASSERT_NE(doc->AddLight(lamp), nullptr);
  Start();
  Apply();
  ContentManager& cache = ContentManager::GetInstance();
  const uint64_t lights = cache.GetCachedLightCount();
  std::vector<CTolvekLightWrapper*> domes;
  cache.GetLightDomes(domes);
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
  EXPECT_EQ(cache.GetCachedLightCount(), lights);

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

}  // namespace

/*
 * Fills the test document with small objects and reads back which material an instance shows. Box
 * makes an object outside the document; the adding helpers put meshes, lamps and textures into it
 * and return pointers to what the document holds. A test compares MaterialCRC, taken from the
 * stored instance, with BasicCRC, worked out from a plain material. DomeShowing needs a started
 * scene, as it asks the shared ContentManager under that scene's lock.
 */
#include "SceneFromDocumentFixture.h"

#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>

#include "Materials/TolvekMaterialWrapper.h"
#include "Scene/TolvekPelkLightDomeData.h"

// 0 stands for a missing instance as well as for a material of another kind, so comparing with an
// expected CRC needs no null check first.
uint32_t SceneFromDocumentTest::MaterialCRC(CTolvekMeshPrimitiveInstance* instance) {
  auto* material = instance ? dynamic_cast<CTolvekMaterialWrapper*>(instance->GetMaterial(0)) : nullptr;
  return material ? material->GetCRC() : 0;
}

uint32_t SceneFromDocumentTest::BasicCRC(const KV_Material& material) {
  std::unique_ptr<CUlMpxContent> content(UlMpxNewBasicMaterial(material));
  return content->RenderCRC();
}

std::unique_ptr<CUlvaneObject> SceneFromDocumentTest::Box(const KV_3dPoint& at) {
  KV_Mesh mesh;
  // The bits of i pick the corner, lowest bit for x: i = 5 is binary 101 and gives at + (1, 0, 1).
  // Tests rely on this order, with vertex 0 at the given point and vertex 7 opposite.
  for (int i = 0; i < 8; ++i) mesh.SetVertex(i, KV_3dPoint(at.x + (i & 1), at.y + ((i >> 1) & 1), at.z + ((i >> 2) & 1)));
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int f = 0; f < 6; ++f) mesh.SetQuad(f, faces[f][0], faces[f][1], faces[f][2], faces[f][3]);
  mesh.ComputeVertexNormals();
  return std::make_unique<CUlvaneMeshObject>(mesh);
}

CUlvaneMeshObject* SceneFromDocumentTest::AddBox(const KV_3dPoint& at, const CUlvaneObjectAttributes* attributes) {
  std::unique_ptr<CUlvaneObject> box = Box(at);
  return doc->AddMeshObject(static_cast<CUlvaneMeshObject*>(box.get())->Mesh(), attributes);
}

CUlvaneLight* SceneFromDocumentTest::AddLamp(const KV_3dPoint& at) {
  KV_Light lamp;
  lamp.m_style = KV_Light::world_point_light;
  lamp.m_light_id = KV_CreateUuid();
  lamp.m_location = at;
  return doc->AddLight(lamp);
}

CUlMpxTexture* SceneFromDocumentTest::AttachSmallTexture() {
  std::unique_ptr<CUlMpxContent> content(UlMpxContentFactories().NewContentFromType(uuidSingleColorTextureType));
  content->SetInstanceId(KV_CreateUuid());
  content->SetParameter(L"pixel-width", CUlMpxVariant(8));
  content->SetParameter(L"pixel-height", CUlMpxVariant(4));
  return CUlMpxTexture::Cast(doc->AttachContent(std::move(content)));
}

CTolvekPalvioLightDome* SceneFromDocumentTest::DomeShowing(const KV_UUID& id, const CUlMpxTexture& texture) {
  CTolvekPelkLightDomeData data;
  data.m_uuidDome = id;
  data.Value(CTolvekPelkLightDomeData::kTextureInstance).SetValue(texture.InstanceId());
  std::unique_ptr<CUlMpxContent> copy(texture.MakeCopy());
  data.SetTexture(std::unique_ptr<CUlMpxTexture>(CUlMpxTexture::Cast(copy.release())));
  data.Value(CTolvekPelkLightDomeData::kOn).SetValue(true);
  CTolvekScopedLock lock(*scene->GetLock());
  return ContentManager::GetInstance().GetLightDome(TolvekUuid(id), data);
}

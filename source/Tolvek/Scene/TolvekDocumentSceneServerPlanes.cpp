// The older renderer's plane primitives in the document scene server: block
// instances of its finite and infinite plane definitions become one mesh
// each, drawn once at the identity, with the instance's material.

#include <memory>

#include <ulvane/UlvaneDoc.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekUuid.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekObjectAttributes.h"
#include "Scene/TolvekPlanePrimitiveMesh.h"
#include "Scene/TolvekSpecialBlocks.h"

// Queues mesh, record, material and instance in one go; a missing definition or a mesh that cannot
// be made queues nothing.
void CTolvekDocumentSceneServer::AddPlanePrimitive(const CUlvaneInstanceObject& instance) {
  if (!instance.InstanceDefinition()) return;
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  // An infinite plane block counts as infinite only under the Palvio2 engine; otherwise it is made
  // as a finite one.
  const bool infinite = TolvekBlockKindOf(instance) == TolvekBlockKind::kInfinitePlane && plugIn &&
                        plugIn->RenderEngineIsPalvio2();
  // The block's transform goes into the mesh itself, so the instance below must use the identity
  // or the plane would be transformed twice.
  std::unique_ptr<KV_Mesh> mesh = TolvekMakePlanePrimitiveMesh(instance.InstanceXform(), infinite, GetSceneBoundingBox());
  if (!mesh) return;
  const UUID uuid = TolvekUuid(instance.Id());
  KV_SimpleArray<const KV_Mesh*> list;
  list.Append(mesh.get());
  m_changeQueue.SetMeshAdded(uuid, list, UUID{}, false);

  // The record carries only the id; the block's attributes are not read into it.
  auto record = std::make_unique<CTolvekObjectAttributes>();
  record->m_uuid = uuid;
  ReplaceObjectAttributes(std::move(record));
  const uint32_t crc = CacheObjectMaterial(instance, TolvekRenderKitMaterialOf(instance));
  CTolvekInstancePath path;
  path.Append(uuid);
  path.SetMeshIndex(0);
  m_changeQueue.SetMeshInstanceAdded(path, crc, KV_Xform::Identity(), true, true, true, true, true, true);
  // The map serves as a set of ids, so the value 0 carries no meaning.
  m_mapPlanePrimitives.SetAt(uuid, 0);
}

void CTolvekDocumentSceneServer::RemovePlanePrimitive(const CUlvaneInstanceObject& instance) {
  const UUID uuid = TolvekUuid(instance.Id());
  ForgetObjectAttributes(instance);
  m_changeQueue.SetMeshDeleted(uuid);
  m_mapPlanePrimitives.RemoveKey(uuid);
}

// Rebuilds the infinite planes with the scene's current bounding box.
void CTolvekDocumentSceneServer::RefreshInfinitePlanes() {
  if (!m_pDocument) return;
  std::vector<const CUlvaneInstanceObject*> planes;
  // The planes are collected first because removing and adding them changes the map being walked.
  m_mapPlanePrimitives.ForEach([&](const UUID& uuid, uint32_t) {
    const CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(m_pDocument->LookupObject(TolvekKvUuid(uuid)));
    if (instance && TolvekBlockKindOf(*instance) == TolvekBlockKind::kInfinitePlane) planes.push_back(instance);
  });
  for (const CUlvaneInstanceObject* plane : planes) {
    RemovePlanePrimitive(*plane);
    AddPlanePrimitive(*plane);
  }
}

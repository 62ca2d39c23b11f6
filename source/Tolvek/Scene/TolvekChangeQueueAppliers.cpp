// The change queue's appliers for settings, view, transforms, environment,
// materials, meshes, instances and the ground plane. They run on the render
// thread inside ApplyChanges, under the queue's lock.
#include "Scene/TolvekChangeQueue.h"

#include <ulvane/KvMaterial.h>
#include <ulvane/KvMesh.h>
#include <ulvane/MpxContent.h>

#include <Orvex/IMgrConsole.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekPalvio.h"
#include "Materials/ContentManager.h"
#include "Materials/TolvekMaterialWrapper.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "Scene/TolvekRenderer.h"
#include "Scene/TolvekWorldStorage.h"
#include "Textures/TolvekEnvironmentSettings.h"
#include "Utilities/QFTUuid.h"

namespace {

// One bit per ray class, so that RayClassMask can clear each on its own and hand the result to
// CreatePrimInstance. No constant names bit 4, so it stays set in every mask built here.
constexpr int kReflectionRays = 1 << 0;
constexpr int kRefractionRays = 1 << 1;
constexpr int kIndirectRays = 1 << 2;
constexpr int kShadowRays = 1 << 3;
constexpr int kPrimaryRays = 1 << 5;

// Compares five fields by exact value. A difference in any other field of the struct does not
// reach the renderer, so a setting the renderer should follow has to be compared here too.
bool DocumentSettingsDiffer(const CTolvekDocumentRenderSettings& a, const CTolvekDocumentRenderSettings& b) {
  return a.maxNumPasses != b.maxNumPasses || a.targetFrameTime != b.targetFrameTime ||
         a.numFractionalPasses != b.numFractionalPasses || a.adaptiveSamplingOn != b.adaptiveSamplingOn ||
         a.adaptiveThreshold != b.adaptiveThreshold;
}

// Which ray classes see an instance.
int RayClassMask(const CTolvekChangeQueue::CPendingInstance& pending) {
  // Starts from all bits set and clears one bit for each class that must not see the instance, so
  // bits without a name stay on. With castsShadows and primary false and the rest true, bits 8 and
  // 32 are cleared and the mask is ~40, or 0xFFFFFFD7.
  int mask = pending.castsShadows ? ~0 : ~kShadowRays;
  if (!pending.primary) mask &= ~kPrimaryRays;
  if (!pending.indirect) mask &= ~kIndirectRays;
  if (!pending.reflect) mask &= ~kReflectionRays;
  if (!pending.refract) mask &= ~kRefractionRays;
  return mask;
}

// A basic material of the default classic material: what an instance
// shows when its own material cannot be made.
CTolvekMaterialWrapper* DefaultMaterial() {
  // The basic content lives only for this call. Null comes back when either the content or its
  // wrapper cannot be made, so callers have to check. A wrapper obtained here is a reference like
  // any other from GetMaterial and goes back through ReleaseMaterial.
  std::unique_ptr<CUlMpxContent> basic(UlMpxNewBasicMaterial(KV_Material()));
  return basic ? ContentManager::GetInstance().GetMaterial(*basic, nullptr) : nullptr;
}

// The order matters: the instances that draw the primitive go first, then the storage lets go of
// it, and only then is it shut down and freed. Otherwise an instance or the storage would still
// point at freed memory.
void DestroyMeshPrimitive(CTolvekWorldStorage& storage, Orvex::Entities::IMeshPrimitive* primitive) {
  storage.DestroyInstancesOf(primitive);
  storage.RemoveMeshPrimitive(primitive);
  primitive->Shutdown();
  delete primitive;
}

}  // namespace

// The applier takes the lock that ApplyChanges already holds; this only nests, because the lock is
// re-entrant. The same goes for the other appliers.
void CTolvekChangeQueue::ApplyDocumentSettings() {
  CTolvekScopedLock lock(*this);
  // Both snapshots are needed for a comparison. When they are equal in the compared fields the
  // renderer is left alone.
  if (!m_pOldDocumentSettings || !m_pNewDocumentSettings) return;
  if (!DocumentSettingsDiffer(*m_pOldDocumentSettings, *m_pNewDocumentSettings)) return;
  if (CTolvekRenderer* renderer = m_pSceneServer->GetRenderer()) renderer->ApplySettings(*m_pNewDocumentSettings);
}

void CTolvekChangeQueue::ApplyPelkDocumentData() {
  CTolvekScopedLock lock(*this);
  if (m_pPelkDocumentData) m_pSceneServer->OnPelkDocumentDataChanged(*m_pPelkDocumentData);
}

void CTolvekChangeQueue::ApplyRenderSettings() {
  CTolvekScopedLock lock(*this);
  if (!m_pRenderSettings) return;
  bool restart = false;
  m_pSceneServer->UpdateRenderSettings(*m_pRenderSettings, restart);
  // The flag is only raised here, never lowered, so a run that needs no restart does not cancel an
  // earlier request.
  if (restart) m_bLightIndexesDirty = true;
}

void CTolvekChangeQueue::ApplyView() {
  CTolvekScopedLock lock(*this);
  if (m_bViewChanged) PrintProgress("Changequeue: View update\n");
}

void CTolvekChangeQueue::ApplyPelkViewData() {
  CTolvekScopedLock lock(*this);
  if (!m_pPelkViewData) return;
  PrintProgress("Changequeue: Pelk view update\n");
  m_pSceneServer->OnPelkViewDataChanged(*m_pPelkViewData);
}

void CTolvekChangeQueue::ApplyDynamicObjectTransforms() {
  CTolvekScopedLock lock(*this);
  if (m_mapDynamicTransforms.GetCount() == 0) return;
  PrintProgress("Changequeue: Dynamic transforms update\n");
  CTolvekWorldStorage* storage = m_pSceneServer->GetWorldStorage();
  m_mapDynamicTransforms.ForEach([&](uint32_t, CPendingTransform* pending) {
    // An object whose meshes change is rebuilt with its own transforms.
    const UUID object = pending->path.GetLast();
    // This step runs before ApplyMeshes, so both mesh maps are still full and the storage still
    // holds the old instances, which are about to be destroyed with their primitives.
    if (m_mapMeshesAdded.Find(object) || m_mapMeshesDeleted.Find(object)) return;
    Orvex::Entities::IPrimitiveInstance* instance = storage ? storage->FindPrimitiveInstance(pending->path) : nullptr;
    if (!instance) {
      PrintError("ApplyDynamicObjectTransforms: Primitive instance not found\n");
      return;
    }
    auto* server = dynamic_cast<CTolvekMeshPrimitiveInstanceServer*>(instance->GetPrimitiveInstanceServer());
    if (!server) {
      PrintError("ApplyDynamicObjectTransforms: Primitive instance server not found\n");
      return;
    }
    instance->SetAnimationHint(Orvex::Entities::IPrimitiveInstance::kAnimation_Moving);
    // The pending transform is a change relative to where the instance stands, not a new
    // placement: it is multiplied onto the left of the current one. An object at x = 5 with a
    // pending move of 2 along x ends at 7. Applying the same entry twice would move it twice.
    server->SetTransform(pending->xform * server->GetObjectToWorld());
    instance->Update();
  });
}

void CTolvekChangeQueue::ApplyEnvironment() {
  CTolvekScopedLock lock(*this);
  if (!m_pEnvironmentSettings) return;
  PrintProgress("Changequeue: Environment update\n");
  // The settings are lent, not handed over. The queue keeps them, and TranslateRunAgain passes the
  // same object once more.
  m_pSceneServer->UpdateEnvironment(m_pEnvironmentSettings.get());
}

void CTolvekChangeQueue::ApplyMaterials() {
  CTolvekScopedLock lock(*this);
  if (m_mapMaterialChanges.GetCount() == 0) return;
  PrintProgress("Changequeue: Materials update\n");
  CTolvekWorldStorage* storage = m_pSceneServer->GetWorldStorage();
  if (!storage) return;
  ContentManager& content = ContentManager::GetInstance();
  m_mapMaterialChanges.ForEach([&](uint32_t, CPendingMaterialChange* change) {
    Orvex::Entities::IPrimitiveInstance* instance = storage->FindPrimitiveInstance(change->path);
    // Leaves before any material is taken, so there is no reference to give back.
    if (!instance) return;
    auto* previous = dynamic_cast<CTolvekMaterialWrapper*>(instance->GetMaterial(0));
    // The new material is taken before the old one goes back, so that the
    // old one cannot be recycled or collected while the instance holds it.
    CTolvekMaterialWrapper* material = nullptr;
    if (const CUlMpxContent* cached = CachedMaterial(change->materialCRC)) {
      material = content.GetMaterial(*cached, nullptr);
      if (!material) PrintError("Material Update failed: GetMaterial returned NULL\n");
    } else {
      PrintError("Material update failed: Material CRC was not found in the cache\n");
    }
    // Reached with null both when the CRC is not cached and when GetMaterial fails; either way the
    // instance shows the default material.
    if (!material) material = DefaultMaterial();
    // Without any material the instance keeps the one it has, and its
    // reference.
    if (!material) return;
    if (material != previous) instance->AssignMaterial(material, 0);
    // The instance's ray classes and shadows stay its own: the new
    // material takes them over before it is applied, and an instance that
    // casts no shadow occludes nothing whatever the material.
    if (auto* mesh = dynamic_cast<CTolvekMeshPrimitiveInstance*>(instance))
      mesh->ApplyVisibility(*material);
    else
      instance->SetIsOccluder(!material->IsRefractive(), 0);
    // An instance that already has this wrapper needs no new material setup, but its visibility
    // above and the Update below are still carried out.
    if (material != previous) {
      instance->ApplyMaterials();
      instance->ApplyProgramAttributes(0);
    }
    instance->Update();
    // Gives back the instance's reference to its old material. If the new material is the same
    // wrapper, this cancels the reference GetMaterial has just added: a count of 1 goes to 2 and
    // back to 1.
    if (previous) content.ReleaseMaterial(previous);
  });
}

// Walks the mesh indexes from 0 and stops at the first one the storage does not have, so an
// object's indexes must run without a gap. With meshes 0, 1 and 2 the loop destroys three and ends
// at 3. Removing a primitive must not renumber the others.
void CTolvekChangeQueue::RemoveObjectMeshes(CTolvekWorldStorage& storage, const UUID& object) {
  for (int index = 0;; ++index) {
    auto* primitive = dynamic_cast<CTolvekMeshPrimitive*>(storage.GetMeshPrimitive(object, index));
    if (!primitive) break;
    DestroyMeshPrimitive(storage, primitive);
  }
}

void CTolvekChangeQueue::ApplyMeshes() {
  CTolvekScopedLock lock(*this);
  CTolvekWorldStorage* storage = m_pSceneServer->GetWorldStorage();
  if (!storage) return;
  if (m_mapMeshesDeleted.GetCount() != 0) {
    PrintProgress("Changequeue: Mesh deletions update\n");
    // Deletions come before additions, so an object that was deleted and added again within one
    // run ends up with its new meshes.
    m_mapMeshesDeleted.ForEach([&](const UUID& object, uint32_t) { RemoveObjectMeshes(*storage, object); });
  }
  if (m_mapMeshesAdded.GetCount() == 0) return;
  PrintProgress("Changequeue: Mesh additions update\n");
  CTolvekPalvio* session = m_pSceneServer->GetSession();
  Orvex::IQuarvelContext* context = session ? session->GetQuarvelContext() : nullptr;
  m_mapMeshesAdded.ForEach([&](const UUID& object, CPendingMeshes* list) {
    for (size_t i = 0; i < list->meshes.size(); ++i) {
      const int index = static_cast<int>(i);
      // An empty entry still gets a primitive, made from an empty mesh. This keeps the object's
      // indexes free of gaps, which RemoveObjectMeshes depends on.
      if (!list->meshes[i]) list->meshes[i] = std::make_unique<KV_Mesh>();
      // Until Init is called this loop owns the server, which is why the placeholder branch below
      // deletes it itself.
      auto* server = new CTolvekMeshServer(*list->meshes[i], object, list->mapping, index);
      if (Orvex::Entities::IMeshPrimitive* existing = storage->GetMeshPrimitive(object, index)) {
        auto* existingServer = dynamic_cast<CTolvekMeshServer*>(existing->GetMeshPrimitiveServer());
        if (existingServer && !existingServer->IsPlaceholder()) {
          if (server->IsPlaceholder()) {
            // A placeholder never replaces real data.
            delete server;
            continue;
          }
          PrintWarning("Trying to replace existing data before it was deleted\n");
          // Clears the whole object, not just this index. With real meshes at 0 to 2 and a new
          // list of two real ones, index 0 removes all three, and index 1 then finds nothing in
          // its way.
          RemoveObjectMeshes(*storage, object);
        } else {
          // A placeholder, or a primitive with another kind of server, gives way alone, and its
          // instances go with it.
          DestroyMeshPrimitive(*storage, existing);
        }
      }
      auto* primitive = new CTolvekMeshPrimitive;
      // The primitive owns the server from here on, also when Init fails.
      if (!primitive->Init(context, server, true)) {
        delete primitive;
        continue;
      }
      // Buffers are built only once the storage has accepted the primitive. A refused one still
      // belongs to this loop and, having been initialised, is shut down before it is deleted.
      if (storage->AddMeshPrimitive(primitive)) {
        primitive->BuildBuffers();
        primitive->DependentsApplyPrimitive();
      } else {
        primitive->Shutdown();
        delete primitive;
      }
    }
  });
}

void CTolvekChangeQueue::ApplyMeshInstances() {
  CTolvekScopedLock lock(*this);
  CTolvekWorldStorage* storage = m_pSceneServer->GetWorldStorage();
  if (!storage) return;
  if (m_mapInstancesDeleted.GetCount() != 0) {
    PrintProgress("Changequeue: Mesh instance deletions update\n");
    m_mapInstancesDeleted.ForEach([&](uint32_t, CTolvekInstancePath* path) {
      // The instance may be gone already: ApplyMeshes ran earlier and destroys the instances of
      // each primitive it removes. Finding nothing is therefore normal and not reported.
      if (Orvex::Entities::IPrimitiveInstance* instance = storage->FindPrimitiveInstance(*path)) {
        storage->RemovePrimitiveInstance(instance);
        delete instance;
      }
    });
  }
  if (m_mapInstancesAdded.GetCount() == 0) return;
  PrintProgress("Changequeue: Mesh instance additions update\n");
  ContentManager& content = ContentManager::GetInstance();
  m_mapInstancesAdded.ForEach([&](uint32_t, CPendingInstance* pending) {
    // A path has at most one instance in the scene, so an addition for a path already present
    // replaces the old instance.
    if (Orvex::Entities::IPrimitiveInstance* existing = storage->FindPrimitiveInstance(pending->path)) {
      storage->RemovePrimitiveInstance(existing);
      delete existing;
    }
    const CUlMpxContent* cached = CachedMaterial(pending->materialCRC);
    CTolvekMaterialWrapper* material = cached ? content.GetMaterial(*cached, nullptr) : nullptr;
    if (!material) {
      PrintError("Material creation failed\n");
      material = DefaultMaterial();
      if (!material) {
        PrintError("Material creation failed : Failed to create a fallback default material\n");
        return;
      }
    }
    // The path's last id and its mesh index name the primitive, which has to be in the storage by
    // now. That is why meshes are applied before instances.
    Orvex::Entities::IMeshPrimitive* primitive =
        storage->GetMeshPrimitive(pending->path.GetLast(), pending->path.GetMeshIndex());
    if (!primitive) {
      PrintError("Adding a new primitive instance failed : Primitive not found\n");
      // No instance has taken the material over, so the reference from GetMaterial or
      // DefaultMaterial must go back here, as it must when CreatePrimInstance fails.
      content.ReleaseMaterial(material);
      return;
    }
    CTolvekMeshPrimitiveInstance* instance =
        m_pSceneServer->CreatePrimInstance(pending->path, dynamic_cast<Orvex::Entities::MeshPrimitive*>(primitive),
                                           pending->xform, material, RayClassMask(*pending), pending->receivesShadows);
    if (!instance) {
      PrintError("Adding a new primitive instance failed : NULL returned from CreatePrimInstance\n");
      content.ReleaseMaterial(material);
      return;
    }
    // New instances start as static; ApplyDynamicObjectTransforms switches the hint to moving once
    // one is dragged along.
    instance->SetAnimationHint(Orvex::Entities::IPrimitiveInstance::kAnimation_Static);
    instance->ApplyPrimitives();
    instance->ApplyMaterials();
    instance->ApplyProgramAttributes(0);
    instance->Update();
    instance->SetSourceName(QFTUuidToString(pending->path.GetLast()).AsMBCSString(), 0);
  });
}

void CTolvekChangeQueue::ApplyGroundPlaneChanges() {
  CTolvekScopedLock lock(*this);
  if (!m_pGroundPlane) return;
  PrintProgress("Changequeue: Groundplane update\n");
  if (m_pGroundPlane->on) {
    // The record borrows the content from the queue's cache, which stays its owner. When the
    // content is missing the whole update is skipped and the scene keeps the ground plane it had.
    // A plane that is off needs no material and goes straight through.
    m_pGroundPlane->material = CachedMaterial(m_pGroundPlane->materialCRC);
    if (!m_pGroundPlane->material) {
      PrintError("ApplyGroundPlaneChanges:: Material was not found\n");
      return;
    }
  }
  m_pSceneServer->UpdateGroundPlane(*m_pGroundPlane);
}

// Reads the material cache and the pending environment settings, so it has to run before the queue
// is emptied.
void CTolvekChangeQueue::TranslateRunAgain() {
  CTolvekScopedLock lock(*this);
  ContentManager& content = ContentManager::GetInstance();
  m_mapMaterialCache.ForEach([&](uint32_t, CUlMpxContent* cached) {
    // Cached under the content's own CRC (a classic material's basic
    // material is queued under the classic material's).
    if (CTolvekMaterialWrapper* material = content.FindMaterial(cached->RenderCRC())) material->TranslateAgain(*cached);
  });
  // The environment, whether its settings came in this run or the older
  // renderer's document data (its override textures) did, or the run read
  // a texture of it otherwise (a view of other lighting), asks again for
  // every texture it shows, and what shows its background takes it again.
  if (m_pEnvironmentSettings)
    m_pSceneServer->UpdateEnvironment(m_pEnvironmentSettings.get());
  else
    m_pSceneServer->RefreshBackground();
}

/*
 * Gathers custom render meshes for an object from two sources: those its document stores for a
 * plug-in, and those registered providers build on request. HasCustomMeshes only asks, while
 * GetCustomMeshes collects the stored ones first and then lets each willing provider add its own.
 * The manager holds plain pointers and does not own the providers, so each must be unregistered
 * before it is destroyed.
 */
#include <ulvane/MpxCustomRenderMeshes.h>

#include <algorithm>

#include <ulvane/UlvaneDoc.h>

namespace {
// The document's meshes of the object for the plug-in, null when none.
const std::vector<KV_Mesh>* StoredMeshes(const CUlvaneObject& object, const KV_UUID& plugInId) {
  const CUlvaneDoc* doc = object.Document();
  return doc ? doc->CustomRenderMeshes(object.Id(), plugInId) : nullptr;
}
}  // namespace

bool CUlMpxCustomRenderMeshManager::Register(CUlMpxCustomRenderMeshProvider* provider) {
  // A provider listed twice would add its meshes twice.
  if (!provider || std::find(m_providers.begin(), m_providers.end(), provider) != m_providers.end()) return false;
  m_providers.push_back(provider);
  return true;
}

bool CUlMpxCustomRenderMeshManager::Unregister(CUlMpxCustomRenderMeshProvider* provider) {
  const auto it = std::find(m_providers.begin(), m_providers.end(), provider);
  if (it == m_providers.end()) return false;
  m_providers.erase(it);
  return true;
}

bool CUlMpxCustomRenderMeshManager::HasCustomMeshes(const KV_3dmView& view, const CUlvaneObject& object,
                                                    const KV_UUID& plugInId) const {
  // A stored list settles the answer without asking a provider.
  if (StoredMeshes(object, plugInId)) return true;
  return std::any_of(m_providers.begin(), m_providers.end(),
                     [&](const CUlMpxCustomRenderMeshProvider* p) { return p->WillBuildCustomMeshes(view, object, plugInId); });
}

bool CUlMpxCustomRenderMeshManager::GetCustomMeshes(const KV_3dmView& view, const CUlvaneObject& object, const KV_UUID& plugInId,
                                                    CUlMpxCustomRenderMeshes& meshes) const {
  // Meshes from an earlier call must not mix with this object's.
  meshes.Clear();
  if (const std::vector<KV_Mesh>* stored = StoredMeshes(object, plugInId))
    for (const KV_Mesh& m : *stored) meshes.Add(m);
  // A copy: a provider may unregister itself while it builds.
  const std::vector<CUlMpxCustomRenderMeshProvider*> providers = m_providers;
  for (const CUlMpxCustomRenderMeshProvider* p : providers)
    if (p->WillBuildCustomMeshes(view, object, plugInId)) p->BuildCustomMeshes(view, object, plugInId, meshes);
  // Judged by what was collected: a provider that announced meshes but added none gives false
  // here, although HasCustomMeshes said true.
  return meshes.Count() > 0;
}

CUlMpxCustomRenderMeshManager& UlMpxCustomRenderMeshManager() {
  // Never destroyed: plug-ins may unregister providers during static destruction.
  static auto* manager = new CUlMpxCustomRenderMeshManager();
  return *manager;
}

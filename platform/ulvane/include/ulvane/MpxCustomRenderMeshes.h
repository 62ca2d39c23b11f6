#pragma once
// Custom render meshes: meshes that stand in for an object's own render
// meshes when a render plug-in asks for them. They come from the document
// (kept per object and requesting plug-in, written with it) and from
// providers that plug-ins register with the manager.

#include <vector>

#include <ulvane/KvBasics.h>
#include <ulvane/KvMesh.h>

class CUlvaneObject;
class KV_3dmView;

// The custom meshes of one object, in world coordinates, in the order made.
class CUlMpxCustomRenderMeshes {
 public:
  void Add(const KV_Mesh& mesh) { m_meshes.push_back(mesh); }
  int Count() const { return static_cast<int>(m_meshes.size()); }
  // Null for an index outside the list.
  const KV_Mesh* Mesh(int index) const {
    return index >= 0 && index < Count() ? &m_meshes[static_cast<size_t>(index)] : nullptr;
  }
  void Clear() { m_meshes.clear(); }

 private:
  std::vector<KV_Mesh> m_meshes;
};

// Something that makes custom meshes; registered with the manager, not owned.
// When its meshes change it calls the document's RequestRestart, so render
// plug-ins ask again.
class CUlMpxCustomRenderMeshProvider {
 public:
  virtual ~CUlMpxCustomRenderMeshProvider() = default;
  // Whether it makes meshes of the object for the view and the render
  // plug-in asking.
  virtual bool WillBuildCustomMeshes(const KV_3dmView& view, const CUlvaneObject& object, const KV_UUID& plugInId) const = 0;
  // Appends its meshes of the object; false when it made none.
  virtual bool BuildCustomMeshes(const KV_3dmView& view, const CUlvaneObject& object, const KV_UUID& plugInId,
                                 CUlMpxCustomRenderMeshes& meshes) const = 0;
};

class CUlMpxCustomRenderMeshManager {
 public:
  // False when the provider is null or registered already.
  bool Register(CUlMpxCustomRenderMeshProvider* provider);
  bool Unregister(CUlMpxCustomRenderMeshProvider* provider);
  // Whether the object has custom meshes for the view and the render
  // plug-in: meshes its document keeps for that plug-in (or for every
  // plug-in), or a provider that makes some.
  bool HasCustomMeshes(const KV_3dmView& view, const CUlvaneObject& object, const KV_UUID& plugInId) const;
  // Fills `meshes` (emptied first) with the document's meshes, then every
  // willing provider's; false when there are none.
  bool GetCustomMeshes(const KV_3dmView& view, const CUlvaneObject& object, const KV_UUID& plugInId,
                       CUlMpxCustomRenderMeshes& meshes) const;

 private:
  std::vector<CUlMpxCustomRenderMeshProvider*> m_providers;
};

// The process's one manager.
CUlMpxCustomRenderMeshManager& UlMpxCustomRenderMeshManager();

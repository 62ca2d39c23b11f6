#pragma once
// The host side of a mesh primitive: a triangulated copy of one host mesh
// (or a one-triangle placeholder when the host mesh has no faces or is
// invalid), with two coordinate sets: 0 texture coordinates (the cached
// coordinates of the object's mapping when they fit the mesh), 1 vertex
// colours. Normals are per vertex and computed when the host has none.

#include <memory>

#include <ui/Guid.h>

#include <Orvex/Entities/IMeshPrimitiveServer.h>

class KV_Mesh;

class CTolvekMeshServer : public Orvex::Entities::IMeshPrimitiveServer {
 public:
  CTolvekMeshServer(const KV_Mesh& source, const UUID& object, const UUID& mapping, int meshIndex);
  ~CTolvekMeshServer() override;
  CTolvekMeshServer(const CTolvekMeshServer&) = delete;
  CTolvekMeshServer& operator=(const CTolvekMeshServer&) = delete;

  void DeleteThis() override { delete this; }
  // The copy is always resident.
  bool AcquireData(unsigned mask) override { return (void)mask, true; }
  void ReleaseData() override {}
  int GetPartitionCount() override { return 1; }
  int GetFaceCount(int partition) override;
  int GetVertexCount() override;
  void GetFace(int face, unsigned indices[3], int partition) override;
  void GetVertices(float* destination, size_t bytes) override;
  int GetNormalCount() override;
  void GetNormalFace(int face, unsigned indices[3], int partition) override;
  void GetNormals(float* destination, size_t bytes) override;
  int GetCoordSetCount() override { return 2; }
  bool HasCoordSet(int set) override;
  int GetCoordCount(int set) override;
  // False, the indices untouched, for a set without entries.
  bool GetCoordFace(int set, int face, unsigned indices[3], int partition) override;
  void GetCoords(int set, float* destination, size_t bytes) override;
  bool GetGenerateTangents(int set) override { return set == 0; }
  std::string GetAttributeName(Orvex::Entities::IMeshPrimitive::AttributeSemantic semantic, int set) override;

  void GetObjectUuid(UUID& out) const { out = m_uuidObject; }
  int GetMeshIndex() const { return m_iMeshIndex; }
  bool IsPlaceholder() const { return m_bPlaceholder; }
  // Told by the primitive-instance factory from the instance's material.
  void SetMaterialHasBump(bool hasBump) { m_bMaterialHasBump = hasBump; }
  bool MaterialHasBump() const { return m_bMaterialHasBump; }
  const KV_Mesh& GetMesh() const { return *m_pMesh; }

 private:
  std::unique_ptr<KV_Mesh> m_pMesh;
  UUID m_uuidObject;
  int m_iMeshIndex;
  bool m_bPlaceholder = false;
  UUID m_uuidMapping;
  bool m_bMaterialHasBump = false;
};

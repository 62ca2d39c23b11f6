// The benchmark's mesh handed to the entity library: one partition of the
// OBJ's triangles with flat normals (one per triangle, as the reference
// shades a mesh without `vn`).
#pragma once

#include "ObjReader.h"

#include <Orvex/Entities/IMeshPrimitiveServer.h>

namespace PathTrace {

class ObjMeshServer : public Orvex::Entities::IMeshPrimitiveServer {
 public:
  // Takes the mesh; its normals are replaced by the triangles' own.
  explicit ObjMeshServer(ObjMesh mesh);

  void DeleteThis() override { delete this; }
  bool AcquireData(unsigned) override { return true; }
  void ReleaseData() override {}
  int GetPartitionCount() override { return 1; }
  int GetFaceCount(int partition) override;
  int GetVertexCount() override { return static_cast<int>(mesh_.positions.size() / 3); }
  void GetFace(int face, unsigned indices[3], int partition) override;
  void GetVertices(float* destination, size_t bytes) override;
  int GetNormalCount() override { return static_cast<int>(mesh_.normals.size() / 3); }
  void GetNormalFace(int face, unsigned indices[3], int partition) override;
  void GetNormals(float* destination, size_t bytes) override;
  int GetCoordSetCount() override { return 0; }
  bool HasCoordSet(int) override { return false; }
  int GetCoordCount(int) override { return 0; }
  bool GetCoordFace(int, int, unsigned[3], int) override { return false; }
  void GetCoords(int, float*, size_t) override {}
  bool GetGenerateTangents(int) override { return false; }
  std::string GetAttributeName(Orvex::Entities::IMeshPrimitive::AttributeSemantic semantic, int set) override;

 private:
  ObjMesh mesh_;
};

}  // namespace PathTrace

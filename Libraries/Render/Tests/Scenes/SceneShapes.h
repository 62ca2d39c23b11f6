#pragma once
// Triangle meshes made in code for rendered test scenes, and the mesh server
// that hands one to a mesh primitive. Every mesh has one partition; normals
// and the coordinate set "Coord" share the positions' indices.

#include <array>
#include <string>
#include <vector>

#include <Orvex/Vector.h>
#include <Orvex/Entities/IMeshPrimitiveServer.h>

namespace Orvex::Render::Testing {

struct TriangleMesh {
  std::vector<Vector3f> positions;
  std::vector<Vector3f> normals;  // one per position
  std::vector<Vector3f> coords;   // one per position (u, v, 0)
  std::vector<std::array<unsigned, 3>> faces;
  // The mesh primitive derives tangent and bitangent streams of "Coord"
  // ("CoordTangent", "CoordBiTangent"), which shaders read without ray
  // differentials.
  bool tangents = false;
  // Optional vertex colours, one per position: the coordinate set
  // "CoordVertexColors".
  std::vector<Vector3f> vertexColors;
};

// A square in the plane z = 0 from (-halfSize, -halfSize) to (halfSize,
// halfSize), facing +z; coordinates 0 to 1 over it.
TriangleMesh MakePlane(float halfSize);
// An axis-aligned box centred on the origin with flat faces facing outwards.
TriangleMesh MakeBox(const Vector3f& halfSize);
// A sphere centred on the origin with smooth normals, segments around z and
// rings from pole to pole.
TriangleMesh MakeSphere(float radius, int segments, int rings);

// Hands a copy of the mesh to a mesh primitive (which deletes it).
class ShapeMeshServer : public Entities::IMeshPrimitiveServer {
 public:
  explicit ShapeMeshServer(TriangleMesh mesh) : m_mesh(std::move(mesh)) {}

  void DeleteThis() override { delete this; }
  bool AcquireData(unsigned) override { return true; }
  void ReleaseData() override {}
  int GetPartitionCount() override { return 1; }
  int GetFaceCount(int partition) override;
  int GetVertexCount() override { return static_cast<int>(m_mesh.positions.size()); }
  void GetFace(int face, unsigned indices[3], int partition) override;
  void GetVertices(float* destination, size_t bytes) override { Copy(m_mesh.positions, destination, bytes); }
  int GetNormalCount() override { return static_cast<int>(m_mesh.normals.size()); }
  void GetNormalFace(int face, unsigned indices[3], int partition) override { GetFace(face, indices, partition); }
  void GetNormals(float* destination, size_t bytes) override { Copy(m_mesh.normals, destination, bytes); }
  int GetCoordSetCount() override { return m_mesh.vertexColors.empty() ? 1 : 2; }
  bool HasCoordSet(int set) override { return set >= 0 && set < GetCoordSetCount(); }
  int GetCoordCount(int set) override;
  bool GetCoordFace(int set, int face, unsigned indices[3], int partition) override;
  void GetCoords(int set, float* destination, size_t bytes) override;
  bool GetGenerateTangents(int set) override { return set == 0 && m_mesh.tangents; }
  std::string GetAttributeName(Entities::IMeshPrimitive::AttributeSemantic semantic, int set) override;

 private:
  static void Copy(const std::vector<Vector3f>& values, float* destination, size_t bytes);
  // The values of a coordinate set (null for a set the mesh lacks).
  const std::vector<Vector3f>* CoordSet(int set) const;

  TriangleMesh m_mesh;
};

}  // namespace Orvex::Render::Testing

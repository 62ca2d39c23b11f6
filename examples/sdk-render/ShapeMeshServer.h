#pragma once
// The example's own mesh server: one partition of triangles over positions
// and flat normals (each triangle names its normal separately), without
// texture coordinates. Shapes are made by the two factories below.

#include <array>
#include <vector>

#include <Orvex/Entities/IMeshPrimitiveServer.h>

#include "SceneLayout.h"

namespace SdkRender {

struct ShapeData {
  std::vector<Point3> positions;
  std::vector<Point3> normals;
  std::vector<std::array<unsigned, 3>> faces;        // position indices
  std::vector<std::array<unsigned, 3>> normalFaces;  // normal indices, one triangle each
};

// A square of the given half size around the origin at z = 0, facing up.
ShapeData MakeGroundSquare(float halfSize);
// A box standing on z = 0 over the square of the given half size.
ShapeData MakeBox(float halfSize, float height);

class ShapeMeshServer : public Orvex::Entities::IMeshPrimitiveServer {
 public:
  explicit ShapeMeshServer(ShapeData shape) : m_shape(std::move(shape)) {}

  void DeleteThis() override { delete this; }
  bool AcquireData(unsigned) override { return true; }
  void ReleaseData() override {}
  int GetPartitionCount() override { return 1; }
  int GetFaceCount(int partition) override;
  int GetVertexCount() override { return static_cast<int>(m_shape.positions.size()); }
  void GetFace(int face, unsigned indices[3], int partition) override;
  void GetVertices(float* destination, size_t bytes) override;
  int GetNormalCount() override { return static_cast<int>(m_shape.normals.size()); }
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
  ShapeData m_shape;
};

}  // namespace SdkRender

/*
 * Generates the ground and box shapes and serves them to the mesh library as flat arrays. The
 * factories append quads through AddQuad, which keeps positions, normals and both index lists in
 * step. The server's getters then copy from the stored shape, limited by the buffer size or the
 * face count.
 */
#include "ShapeMeshServer.h"

#include <algorithm>

namespace SdkRender {

namespace {

// Two triangles over four corners given counter-clockwise seen from outside.
void AddQuad(ShapeData& shape, const std::array<Point3, 4>& corners, Point3 normal) {
  // Both indices are taken before the new entries go in. For a box's second quad they are 4 and 1,
  // giving faces {4, 5, 6} and {4, 6, 7} with normals {1, 1, 1} twice.
  const auto first = static_cast<unsigned>(shape.positions.size());
  const auto normalIndex = static_cast<unsigned>(shape.normals.size());
  shape.positions.insert(shape.positions.end(), corners.begin(), corners.end());
  shape.normals.push_back(normal);
  shape.faces.push_back({first, first + 1, first + 2});
  shape.faces.push_back({first, first + 2, first + 3});
  shape.normalFaces.push_back({normalIndex, normalIndex, normalIndex});
  shape.normalFaces.push_back({normalIndex, normalIndex, normalIndex});
}

// Copies whole points only, as many as fit: four points into 40 bytes gives 40 / 12 = 3.
void Copy(const std::vector<Point3>& points, float* destination, size_t bytes) {
  const size_t count = std::min(points.size(), bytes / (3 * sizeof(float)));
  for (size_t i = 0; i < count; ++i) {
    destination[3 * i] = points[i].x;
    destination[3 * i + 1] = points[i].y;
    destination[3 * i + 2] = points[i].z;
  }
}

// A face out of range yields the indices 0, 0, 0 rather than a read past the list.
void CopyFace(const std::vector<std::array<unsigned, 3>>& faces, int face, unsigned indices[3]) {
  const std::array<unsigned, 3> found =
      face >= 0 && static_cast<size_t>(face) < faces.size() ? faces[static_cast<size_t>(face)] : std::array<unsigned, 3>{};
  std::copy(found.begin(), found.end(), indices);
}

}  // namespace

ShapeData MakeGroundSquare(float h) {
  ShapeData shape;
  AddQuad(shape, {Point3{-h, -h, 0}, Point3{h, -h, 0}, Point3{h, h, 0}, Point3{-h, h, 0}}, Point3{0, 0, 1});
  return shape;
}

// Quads share no corners, so the box has 24 positions, 6 normals and 12 triangles.
ShapeData MakeBox(float h, float height) {
  ShapeData shape;
  const float t = height;
  AddQuad(shape, {Point3{-h, -h, t}, Point3{h, -h, t}, Point3{h, h, t}, Point3{-h, h, t}}, Point3{0, 0, 1});
  // Listed in the opposite turn to the top: the edges (2h, 0, 0) and (0, -2h, 0) have a cross
  // product along -z, agreeing with the normal. Keep winding and normal in agreement when changing
  // a side.
  AddQuad(shape, {Point3{-h, h, 0}, Point3{h, h, 0}, Point3{h, -h, 0}, Point3{-h, -h, 0}}, Point3{0, 0, -1});
  AddQuad(shape, {Point3{-h, -h, 0}, Point3{h, -h, 0}, Point3{h, -h, t}, Point3{-h, -h, t}}, Point3{0, -1, 0});
  AddQuad(shape, {Point3{h, h, 0}, Point3{-h, h, 0}, Point3{-h, h, t}, Point3{h, h, t}}, Point3{0, 1, 0});
  AddQuad(shape, {Point3{h, -h, 0}, Point3{h, h, 0}, Point3{h, h, t}, Point3{h, -h, t}}, Point3{1, 0, 0});
  AddQuad(shape, {Point3{-h, h, 0}, Point3{-h, -h, 0}, Point3{-h, -h, t}, Point3{-h, h, t}}, Point3{-1, 0, 0});
  return shape;
}

// Only partition 0 exists; any other index gets -1.
int ShapeMeshServer::GetFaceCount(int partition) {
  return partition == 0 ? static_cast<int>(m_shape.faces.size()) : -1;
}

void ShapeMeshServer::GetFace(int face, unsigned indices[3], int) { CopyFace(m_shape.faces, face, indices); }

void ShapeMeshServer::GetNormalFace(int face, unsigned indices[3], int) {
  CopyFace(m_shape.normalFaces, face, indices);
}

void ShapeMeshServer::GetVertices(float* destination, size_t bytes) { Copy(m_shape.positions, destination, bytes); }

void ShapeMeshServer::GetNormals(float* destination, size_t bytes) { Copy(m_shape.normals, destination, bytes); }

// Any semantic other than the normal is answered with "Position", and the set number is ignored.
std::string ShapeMeshServer::GetAttributeName(Orvex::Entities::IMeshPrimitive::AttributeSemantic semantic, int) {
  return semantic == Orvex::Entities::IMeshPrimitive::kAttribute_Normal ? "Normal" : "Position";
}

}  // namespace SdkRender

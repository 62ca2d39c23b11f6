/*
 * Computes one unit normal per triangle on construction and afterwards answers queries by copying
 * out of the stored mesh. Positions are shared between faces through the triangle list, while
 * normals are numbered by face, so the two arrays have separate counts and separate index queries.
 */
#include "ObjMeshServer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PathTrace {

ObjMeshServer::ObjMeshServer(ObjMesh mesh) : mesh_(std::move(mesh)) {
  const size_t triangles = mesh_.TriangleCount();
  mesh_.normals.assign(triangles * 3, 0.0f);
  // These numbers referred to the normals just replaced.
  mesh_.normalCorners.clear();
  const float* p = mesh_.positions.data();
  for (size_t t = 0; t < triangles; ++t) {
    const float* a = p + 3 * size_t(mesh_.triangles[3 * t]);
    const float* b = p + 3 * size_t(mesh_.triangles[3 * t + 1]);
    const float* c = p + 3 * size_t(mesh_.triangles[3 * t + 2]);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product u x v points to the side from which a, b, c run counter-clockwise: u = (0,
    // 0, 1) and v = (1, 0, 0) give (0, 1, 0).
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area has no direction, so it gets (0, 1, 0) instead of a division by
    // zero.
    for (int i = 0; i < 3; ++i) mesh_.normals[3 * t + i] = length > 0.0f ? n[i] / length : (i == 1 ? 1.0f : 0.0f);
  }
}

int ObjMeshServer::GetFaceCount(int partition) {
  return partition == 0 ? static_cast<int>(mesh_.TriangleCount()) : -1;
}

void ObjMeshServer::GetFace(int face, unsigned indices[3], int) {
  std::copy_n(mesh_.triangles.begin() + 3 * static_cast<size_t>(face), 3, indices);
}

void ObjMeshServer::GetNormalFace(int face, unsigned indices[3], int) {
  // The corners of face 5 all use normal 5.
  std::fill_n(indices, 3, static_cast<unsigned>(face));
}

void ObjMeshServer::GetVertices(float* destination, size_t bytes) {
  // `bytes` is the room at the destination; a smaller buffer gets just the leading part.
  std::memcpy(destination, mesh_.positions.data(), std::min(bytes, mesh_.positions.size() * sizeof(float)));
}

void ObjMeshServer::GetNormals(float* destination, size_t bytes) {
  std::memcpy(destination, mesh_.normals.data(), std::min(bytes, mesh_.normals.size() * sizeof(float)));
}

std::string ObjMeshServer::GetAttributeName(Orvex::Entities::IMeshPrimitive::AttributeSemantic semantic, int) {
  return semantic == Orvex::Entities::IMeshPrimitive::kAttribute_Normal ? "Normal" : "Position";
}

}  // namespace PathTrace

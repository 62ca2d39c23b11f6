#include <ulvane/UlvaneMeshing.h>

#include <cmath>
#include <memory>

KV_Mesh* UlvaneMeshPlane(const KV_Plane& plane, const KV_Interval& x, const KV_Interval& y, int nx, int ny) {
  if (nx < 1 || ny < 1 || nx > kUlvaneMaxMeshDivisions || ny > kUlvaneMaxMeshDivisions) return nullptr;
  if (!plane.IsValid() || !x.IsValid() || !y.IsValid()) return nullptr;
  auto mesh = std::make_unique<KV_Mesh>();
  const int columns = nx + 1, rows = ny + 1;
  mesh->Reserve(columns * rows, nx * ny);
  const KV_3fVector normal{static_cast<float>(plane.zaxis.x), static_cast<float>(plane.zaxis.y), static_cast<float>(plane.zaxis.z)};
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const double s = double(i) / nx, t = double(j) / ny;
      mesh->SetVertex(mesh->VertexCount(), plane.PointAt(x.ParameterAt(s), y.ParameterAt(t)));
      mesh->m_N.Append(normal);
      mesh->m_T.Append({static_cast<float>(s), static_cast<float>(t)});
    }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = j * columns + i;
      mesh->SetQuad(mesh->FaceCount(), a, a + 1, a + 1 + columns, a + columns);
    }
  return mesh.release();
}

KV_Mesh* UlvaneMeshSphere(const KV_3dPoint& center, double radius, int segments) {
  if (!(radius > 0.0) || !std::isfinite(radius) || segments < 4 || segments > kUlvaneMaxMeshDivisions) return nullptr;
  const double pi = 3.14159265358979323846;
  const int bands = segments / 2, columns = segments + 1;
  auto mesh = std::make_unique<KV_Mesh>();
  mesh->Reserve(columns * (bands + 1), segments * bands);
  for (int j = 0; j <= bands; ++j) {
    const double latitude = -pi / 2 + pi * j / bands;
    for (int i = 0; i <= segments; ++i) {
      const double longitude = 2 * pi * i / segments;
      const KV_3dVector n(std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude), std::sin(latitude));
      mesh->SetVertex(mesh->VertexCount(), center + n * radius);
      mesh->m_N.Append({static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
      mesh->m_T.Append({static_cast<float>(double(i) / segments), static_cast<float>(double(j) / bands)});
    }
  }
  for (int j = 0; j < bands; ++j)
    for (int i = 0; i < segments; ++i) {
      const int a = j * columns + i;
      mesh->SetQuad(mesh->FaceCount(), a, a + 1, a + 1 + columns, a + columns);
    }
  return mesh.release();
}

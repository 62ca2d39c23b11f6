#include <ulvane/UlvaneMeshing.h>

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

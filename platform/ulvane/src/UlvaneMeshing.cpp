/*
 * Builds grid meshes for planes and spheres, and gives existing meshes vertex normals or texture
 * coordinates. The builders return a new mesh that the caller owns, or null for unusable
 * arguments. The two functions for existing meshes refuse one that already has what they would
 * add. Normals have to come first, because the default texture coordinates are worked out from
 * them.
 */
#include <ulvane/UlvaneMeshing.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

KV_Mesh* UlvaneMeshPlane(const KV_Plane& plane, const KV_Interval& x, const KV_Interval& y, int nx, int ny) {
  if (nx < 1 || ny < 1 || nx > kUlvaneMaxMeshDivisions || ny > kUlvaneMaxMeshDivisions) return nullptr;
  if (!plane.IsValid() || !x.IsValid() || !y.IsValid()) return nullptr;
  auto mesh = std::make_unique<KV_Mesh>();
  // One more vertex than faces each way: nx = 2 and ny = 1 give 3 columns, 2 rows, 6 vertices and
  // 2 quads.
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
      // Vertices lie row by row, so the one above a is a + columns. With 3 columns the first quad
      // is 0, 1, 4, 3.
      const int a = j * columns + i;
      mesh->SetQuad(mesh->FaceCount(), a, a + 1, a + 1 + columns, a + columns);
    }
  return mesh.release();
}

KV_Mesh* UlvaneMeshSphere(const KV_3dPoint& center, double radius, int segments) {
  // Written as a negated comparison so that a NaN radius is refused too.
  if (!(radius > 0.0) || !std::isfinite(radius) || segments < 4 || segments > kUlvaneMaxMeshDivisions) return nullptr;
  const double pi = 3.14159265358979323846;
  // The extra column repeats the first one's positions, so that the texture coordinate can reach 1
  // at the seam rather than jump back to 0. An odd count rounds down: 5 segments give 2 bands.
  const int bands = segments / 2, columns = segments + 1;
  auto mesh = std::make_unique<KV_Mesh>();
  mesh->Reserve(columns * (bands + 1), segments * bands);
  // The first and last rows lie on the poles, where all columns share one position but keep their
  // own texture coordinates.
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

namespace {
// Appends a copy of vertex v with its per-vertex attributes; answers its index.
int CopyVertex(KV_Mesh& mesh, int v) {
  const int copy = mesh.VertexCount();
  mesh.SetVertex(copy, mesh.Vertex(v));
  // The value is copied out before Append, since a reference into the array would dangle if Append
  // moved its storage. Arrays that hold nothing for v are left alone.
  if (mesh.m_T.Count() > v) mesh.m_T.Append(KV_2fPoint(mesh.m_T[v]));
  if (mesh.m_C.Count() > v) mesh.m_C.Append(KV_Color(mesh.m_C[v]));
  for (KV_TextureCoordinates& cache : mesh.m_TC)
    if (cache.m_T.Count() > v) cache.m_T.Append(KV_3fPoint(cache.m_T[v]));
  return copy;
}
}  // namespace

bool UlvaneMeshNormalsWithCreases(KV_Mesh& mesh, double creaseAngleDegrees) {
  if (!mesh.IsValid() || mesh.m_N.Count() != 0) return false;
  const double pi = 3.14159265358979323846;
  // The cosine falls as the angle grows, so two faces are smooth together when their dot product
  // is at least this. 30 degrees give about 0.866; 180 give -1, which lets all faces join.
  const double minCos = std::cos(std::clamp(creaseAngleDegrees, 0.0, 180.0) * pi / 180.0);
  const int faces = mesh.FaceCount(), vertices = mesh.VertexCount();
  // Each face's area vector and unit normal; faces without area have none.
  std::vector<KV_3dVector> area(static_cast<size_t>(faces)), unit(static_cast<size_t>(faces));
  std::vector<bool> hasArea(static_cast<size_t>(faces), false);
  for (int f = 0; f < faces; ++f) {
    area[size_t(f)] = unit[size_t(f)] = mesh.FaceAreaVector(f);
    KV_3dVector& n = unit[size_t(f)];
    hasArea[size_t(f)] = std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && n.Unitize();
  }
  // The faces at each vertex, in face order, each once.
  std::vector<std::vector<int>> around(static_cast<size_t>(vertices));
  for (int f = 0; f < faces; ++f)
    for (int k = 0; k < 4; ++k) {
      std::vector<int>& list = around[size_t(mesh.m_F[f].vi[k])];
      // A face may name the same vertex in two of its four slots. Faces are visited in order, so
      // comparing with the last entry is enough to add it once.
      if (list.empty() || list.back() != f) list.push_back(f);
    }
  std::vector<KV_3fVector> normals(static_cast<size_t>(vertices));
  auto normalOf = [&](const std::vector<int>& set) {
    KV_3dVector sum;
    // The area vectors are summed before scaling to unit length, so larger faces pull the normal
    // further their way.
    for (int g : set) sum = sum + area[size_t(g)];
    // Vectors that cancel out, or are not finite, would leave no direction, so the normal falls
    // back to the z axis.
    if (!(std::isfinite(sum.x) && std::isfinite(sum.y) && std::isfinite(sum.z) && sum.Unitize())) sum = {0, 0, 1};
    return KV_3fVector{float(sum.x), float(sum.y), float(sum.z)};
  };
  for (int v = 0; v < vertices; ++v) {
    const std::vector<int>& list = around[size_t(v)];
    std::vector<std::vector<int>> sets;  // the face sets that have a vertex
    std::vector<int> copies;             // the vertex of each set
    for (int f : list) {
      // A face without area keeps index v and so shares the normal of the first set.
      if (!hasArea[size_t(f)]) continue;
      std::vector<int> set;
      // Being within the angle does not carry over from face to face, so sets may overlap. With a
      // 30 degree crease and faces tilted 0, 20 and 40 degrees, the sets are {0, 20}, {0, 20, 40}
      // and {20, 40}, and the vertex is split in three.
      for (int g : list)
        if (hasArea[size_t(g)] && KV_DotProduct(unit[size_t(f)], unit[size_t(g)]) >= minCos) set.push_back(g);
      const size_t s = size_t(std::find(sets.begin(), sets.end(), set) - sets.begin());
      if (s == sets.size()) {
        // The first set takes over the original vertex and only later ones get copies, so a smooth
        // vertex adds nothing to the mesh.
        const int copy = s == 0 ? v : CopyVertex(mesh, v);
        normals.resize(size_t(mesh.VertexCount()));
        normals[size_t(copy)] = normalOf(set);
        sets.push_back(std::move(set));
        copies.push_back(copy);
      }
      for (int& index : mesh.m_F[f].vi)
        if (index == v) index = copies[s];
    }
    // No face here has an area, or no face uses the vertex at all; it still needs a normal, as the
    // mesh must have one for each vertex.
    if (sets.empty()) normals[size_t(v)] = normalOf(list);
  }
  mesh.m_N.SetCount(mesh.VertexCount());
  for (int i = 0; i < mesh.VertexCount(); ++i) mesh.m_N[i] = normals[size_t(i)];
  return true;
}

bool UlvaneMeshDefaultTextureCoordinates(KV_Mesh& mesh) {
  if (!mesh.IsValid() || !mesh.HasVertexNormals() || mesh.m_T.Count() != 0) return false;
  KV_TextureMapping box;
  box.m_type = KV_TextureMapping::box_mapping;
  KV_SimpleArray<KV_2fPoint> coordinates;
  coordinates.Reserve(mesh.VertexCount());
  // Coordinates are gathered aside and assigned at the end, so a failed evaluation leaves the mesh
  // as it was.
  for (int v = 0; v < mesh.VertexCount(); ++v) {
    const KV_3fVector& n = mesh.m_N[v];
    KV_3dPoint uvw;
    if (!box.Evaluate(mesh.Vertex(v), KV_3dVector(n.x, n.y, n.z), uvw)) return false;
    coordinates.Append(KV_2fPoint{static_cast<float>(uvw.x), static_cast<float>(uvw.y)});
  }
  mesh.m_T = coordinates;
  return true;
}

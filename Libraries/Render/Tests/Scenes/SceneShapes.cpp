/*
 * Builds small indexed triangle meshes in code and serves them through the mesh server interface.
 * Positions, normals and texture coordinates grow in step, so one face index addresses all three.
 * The shape makers append vertices first and derive face indices from the vertex layout, winding
 * counter-clockwise seen from outside. The server then answers counts, indices and copied values
 * from the stored mesh, with -1, false, zeros or an untouched buffer for what it does not hold.
 */
#include "SceneShapes.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Render::Testing {

namespace {

constexpr float kPi = 3.14159265358979f;

// Adds a quad of four new vertices (counter-clockwise seen from the normal).
void AddQuad(TriangleMesh& mesh, const std::array<Vector3f, 4>& corners, const Vector3f& normal) {
  // Taken before the pushes, so the indices stay right when the mesh already holds other quads.
  const auto first = static_cast<unsigned>(mesh.positions.size());
  const Vector3f coords[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    mesh.positions.push_back(corners[static_cast<size_t>(i)]);
    mesh.normals.push_back(normal);
    mesh.coords.push_back(coords[i]);
  }
  mesh.faces.push_back({first, first + 1, first + 2});
  mesh.faces.push_back({first, first + 2, first + 3});
}

}  // namespace

// A square in z = 0 facing +z, with sides of twice halfSize.
TriangleMesh MakePlane(float halfSize) {
  TriangleMesh mesh;
  const float h = halfSize;
  AddQuad(mesh, {Vector3f(-h, -h, 0), Vector3f(h, -h, 0), Vector3f(h, h, 0), Vector3f(-h, h, 0)}, Vector3f(0, 0, 1));
  return mesh;
}

// Six separate quads, 24 vertices and 12 triangles: corners are not shared because each face needs
// its own flat normal.
TriangleMesh MakeBox(const Vector3f& halfSize) {
  TriangleMesh mesh;
  // Each face: its normal axis and sign; the corners run counter-clockwise
  // seen from outside.
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      // Cyclic order keeps u cross v pointing along +axis, which the winding below depends on.
      const int u = (axis + 1) % 3;
      const int v = (axis + 2) % 3;
      std::array<Vector3f, 4> corners;
      const float us[4] = {-1, 1, 1, -1};
      const float vs[4] = {-1, -1, 1, 1};
      for (int i = 0; i < 4; ++i) {
        Vector3f p;
        p[axis] = sign * halfSize[axis];
        p[u] = us[i] * halfSize[u];
        // On the -x face of a unit half size, (y, z) runs (-1, 1), (1, 1), (1, -1), (-1, -1).
        p[v] = vs[i] * halfSize[v] * sign;  // reversed winding on the negative side
        corners[static_cast<size_t>(i)] = p;
      }
      Vector3f normal;
      normal[axis] = sign;
      AddQuad(mesh, corners, normal);
    }
  }
  return mesh;
}

TriangleMesh MakeSphere(float radius, int segments, int rings) {
  TriangleMesh mesh;
  segments = std::max(segments, 3);
  // With a single ring both pole tests below would drop every triangle.
  rings = std::max(rings, 2);
  for (int r = 0; r <= rings; ++r) {
    const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
    // The last column repeats the first one's positions so that the u coordinate can reach 1 at
    // the seam instead of wrapping back to 0.
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vector3f n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
      mesh.positions.push_back(n * radius);
      mesh.normals.push_back(n);
      mesh.coords.emplace_back(static_cast<float>(s) / static_cast<float>(segments),
                               1.0f - static_cast<float>(r) / static_cast<float>(rings), 0.0f);
    }
  }
  const auto row = static_cast<unsigned>(segments + 1);
  for (unsigned r = 0; r < static_cast<unsigned>(rings); ++r) {
    for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
      const unsigned a = r * row + s;  // nearer the +z pole
      const unsigned b = a + row;
      // In the first and last rings one triangle of each cell would have two corners on the pole
      // and no area, so it is left out. 24 segments and 12 rings give 325 vertices and 528
      // triangles.
      if (r != 0) mesh.faces.push_back({a, b, a + 1});
      if (r + 1 != static_cast<unsigned>(rings)) mesh.faces.push_back({a + 1, b, b + 1});
    }
  }
  return mesh;
}

int ShapeMeshServer::GetFaceCount(int partition) {
  return partition == 0 ? static_cast<int>(m_mesh.faces.size()) : -1;
}

// A face or partition out of range yields indices 0, 0, 0 instead of reading past the array.
void ShapeMeshServer::GetFace(int face, unsigned indices[3], int partition) {
  const bool inside = partition == 0 && face >= 0 && static_cast<size_t>(face) < m_mesh.faces.size();
  for (size_t i = 0; i < 3; ++i) indices[i] = inside ? m_mesh.faces[static_cast<size_t>(face)][i] : 0u;
}

// Set 1 exists only when the mesh has vertex colours; the pointer refers to the mesh's own vector.
const std::vector<Vector3f>* ShapeMeshServer::CoordSet(int set) const {
  if (set == 0) return &m_mesh.coords;
  if (set == 1 && !m_mesh.vertexColors.empty()) return &m_mesh.vertexColors;
  return nullptr;
}

int ShapeMeshServer::GetCoordCount(int set) {
  const std::vector<Vector3f>* values = CoordSet(set);
  return values != nullptr ? static_cast<int>(values->size()) : -1;
}

bool ShapeMeshServer::GetCoordFace(int set, int face, unsigned indices[3], int partition) {
  if (CoordSet(set) == nullptr) return false;
  // Coordinate sets share the position indices, so vertex colours need one entry per vertex.
  GetFace(face, indices, partition);
  return true;
}

void ShapeMeshServer::GetCoords(int set, float* destination, size_t bytes) {
  if (const std::vector<Vector3f>* values = CoordSet(set)) Copy(*values, destination, bytes);
}

std::string ShapeMeshServer::GetAttributeName(Entities::IMeshPrimitive::AttributeSemantic semantic, int set) {
  if (semantic == Entities::IMeshPrimitive::kAttribute_Position) return "Position";
  if (semantic == Entities::IMeshPrimitive::kAttribute_Normal) return "Normal";
  return set == 1 ? "CoordVertexColors" : "Coord";
}

void ShapeMeshServer::Copy(const std::vector<Vector3f>& values, float* destination, size_t bytes) {
  // Only whole vectors that fit are copied: 30 bytes take two, and the rest of the buffer stays as
  // it was.
  const size_t count = std::min(values.size(), bytes / (3 * sizeof(float)));
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) destination[3 * i + static_cast<size_t>(c)] = values[i][c];
}

}  // namespace Orvex::Render::Testing

/*
 * Rewrites a mesh's face list from a snapshot, through a write cursor that moves ahead of the read
 * index as quads become two triangles. Each face is first written unchanged and then overwritten
 * if it is cut or reduced. Edge and diagonal lengths decide which; vertices are only read.
 */
#include "Scene/TolvekQuadSplit.h"

#include <algorithm>
#include <cmath>

#include <ulvane/KvMesh.h>

namespace {

constexpr double kToleranceCap = 2.3283064365386963e-10;  // 2^-32

bool InRange(const KV_MeshFace& face, int vertexCount) {
  for (int index : face.vi)
    if (index < 0 || index >= vertexCount) return false;
  return true;
}

KV_MeshFace Triangle(int a, int b, int c) {
  KV_MeshFace face;
  face.vi[0] = a, face.vi[1] = b, face.vi[2] = c, face.vi[3] = c;
  return face;
}

// Writes at the position, appending at the end of the list.
void Put(KV_Mesh& mesh, int at, const KV_MeshFace& face) {
  if (at >= mesh.m_F.Count())
    mesh.m_F.Append(face);
  else
    mesh.m_F[at] = face;
}

}  // namespace

void TolvekSplitQuads(KV_Mesh& mesh) {
  const int quads = mesh.QuadCount();
  if (quads == 0) return;
  // The write position w can pass r, so reading mesh.m_F directly would meet faces already
  // overwritten.
  const KV_SimpleArray<KV_MeshFace> source = mesh.m_F;
  const int faces = source.Count();
  const bool faceNormals = mesh.HasFaceNormals();
  mesh.m_F.Reserve(faces + quads);
  if (faceNormals) mesh.m_FN.Reserve(faces + quads);
  const double eps = mesh.HasDoublePrecisionVertices() ? std::ldexp(1.0, -52) : std::ldexp(1.0, -23);

  int w = 0;
  for (int r = 0; r < faces; ++r) {
    const KV_MeshFace face = source[r];
    Put(mesh, w, face);
    if (faceNormals) mesh.ComputeFaceNormal(w);
    if (!InRange(face, mesh.VertexCount()) || face.IsTriangle()) {
      ++w;
      continue;
    }
    const int a = face.vi[0], b = face.vi[1], c = face.vi[2], d = face.vi[3];
    double dAC = mesh.Vertex(a).DistanceTo(mesh.Vertex(c));
    double dBD = mesh.Vertex(b).DistanceTo(mesh.Vertex(d));
    // With float vertices the cap takes over once the shorter diagonal exceeds 2^-12. A zero
    // diagonal gives tolerance 0, so no edge counts as collapsed.
    double tolerance = std::min(std::min(dAC, dBD) * 8.0 * eps, kToleranceCap);
    int collapsed = -1;
    const int corners[4] = {a, b, c, d};
    for (int edge = 0; edge < 4; ++edge) {
      const double length = mesh.Vertex(corners[edge]).DistanceTo(mesh.Vertex(corners[(edge + 1) % 4]));
      if (length < tolerance) {
        // Lowering the bound lets the shortest edge win, the first one on a tie.
        tolerance = length;
        collapsed = edge;
      }
    }
    if (!(dAC > 0.0)) {
      if (!(dBD > 0.0)) {
        ++w;
        continue;
      }
      // Forces the cut along B-D, since cutting along a zero-length A-C would leave two triangles
      // without area.
      dAC = 1.0, dBD = 0.0;
    } else if (!(dBD > 0.0)) {
      dAC = 0.0, dBD = 1.0;
    } else if (collapsed >= 0) {
      // The collapsed edge's far corner starts the triangle of the rest.
      const int first = (collapsed + 1) % 4;
      // Edge 0 (A-B) gives B, C, D; edge 3 (D-A) gives A, B, C.
      Put(mesh, w, Triangle(corners[first], corners[(first + 1) % 4], corners[(first + 2) % 4]));
      ++w;
      continue;
    }
    // Either cut lists corners in the quad's cyclic order, which keeps its winding.
    if (dBD >= dAC) {
      Put(mesh, w, Triangle(a, b, c));
      Put(mesh, w + 1, Triangle(a, c, d));
    } else {
      Put(mesh, w, Triangle(a, b, d));
      Put(mesh, w + 1, Triangle(b, c, d));
    }
    if (faceNormals) mesh.ComputeFaceNormal(w + 1);
    w += 2;
  }
}

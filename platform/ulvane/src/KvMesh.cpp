/*
 * Edits, checks and transforms a mesh of triangles and quads and derives its normals from its
 * faces. Vertices are stored as floats, with an optional parallel array of doubles that Vertex()
 * prefers when it is in use. Faces may be filled in freely and are checked afterwards by
 * IsValid(), which the whole-mesh normal computations call before they index by face. Vertex
 * normals come from area-weighted sums over the faces, and Transform() falls back on the same sums
 * where a normal collapses.
 */
#include <ulvane/KvMesh.h>

#include <cmath>
#include <vector>

int KV_Mesh::TriangleCount() const {
  int n = 0;
  for (const KV_MeshFace& f : m_F) n += f.IsQuad() ? 2 : 1;
  return n;
}

int KV_Mesh::QuadCount() const {
  int n = 0;
  for (const KV_MeshFace& f : m_F) n += f.IsQuad() ? 1 : 0;
  return n;
}

// An index equal to the vertex count appends; a larger or negative one returns -1 and changes
// nothing.
int KV_Mesh::SetVertex(int index, const KV_3dPoint& p) {
  if (index < 0 || index > m_V.Count()) return -1;
  // Must be read before the append below changes the count. On an empty mesh both counts are 0, so
  // doubles are recorded from the first vertex on; once the counts differ, only floats are
  // written.
  const bool keepDouble = m_dV.Count() == m_V.Count();
  const KV_3fPoint fp{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  if (index == m_V.Count()) {
    m_V.Append(fp);
    if (keepDouble) m_dV.Append(p);
  } else {
    m_V[index] = fp;
    if (keepDouble) m_dV[index] = p;
  }
  return index;
}

// The index is not checked here, so callers must pass one below the vertex count.
KV_3dPoint KV_Mesh::Vertex(int index) const {
  if (HasDoublePrecisionVertices()) return m_dV[index];
  const KV_3fPoint& v = m_V[index];
  return {v.x, v.y, v.z};
}

// A triangle is stored as a quad whose last two indices are equal.
bool KV_Mesh::SetTriangle(int face, int a, int b, int c) { return SetQuad(face, a, b, c, c); }

// Like SetVertex(), appends when face equals the count. Vertex indices are not checked, so faces
// can be set before their vertices exist.
bool KV_Mesh::SetQuad(int face, int a, int b, int c, int d) {
  if (face < 0 || face > m_F.Count()) return false;
  KV_MeshFace f;
  f.vi[0] = a, f.vi[1] = b, f.vi[2] = c, f.vi[3] = d;
  if (face == m_F.Count())
    m_F.Append(f);
  else
    m_F[face] = f;
  return true;
}

void KV_Mesh::Reserve(int vertexCount, int faceCount) {
  if (vertexCount > 0) m_V.Reserve(vertexCount), m_dV.Reserve(vertexCount);
  if (faceCount > 0) m_F.Reserve(faceCount);
}

void KV_Mesh::Destroy() {
  m_V.Destroy(), m_dV.Destroy(), m_F.Destroy(), m_N.Destroy(), m_FN.Destroy();
  m_T.Destroy(), m_TC.Destroy(), m_C.Destroy();
  m_userStrings.clear();
}

// Needs at least one vertex and one face, and face indices that lie inside the vertex array.
// Normals, texture coordinates and colours are optional, but when present there must be one per
// vertex.
bool KV_Mesh::IsValid() const {
  if (m_V.Count() == 0 || m_F.Count() == 0) return false;
  for (const KV_MeshFace& f : m_F)
    for (int k = 0; k < 4; ++k)
      if (f.vi[k] < 0 || f.vi[k] >= m_V.Count()) return false;
  if (m_N.Count() != 0 && m_N.Count() != m_V.Count()) return false;
  if (m_T.Count() != 0 && m_T.Count() != m_V.Count()) return false;
  if (m_C.Count() != 0 && m_C.Count() != m_V.Count()) return false;
  return true;
}

namespace {
KV_3fVector ToFloat(const KV_3dVector& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

int TrianglesOf(const KV_MeshFace& f) { return f.IsQuad() ? 2 : 1; }

// Twice the area of triangle t of a face along its normal: a quad is cut
// along its first diagonal into (0, 1, 2) and (0, 2, 3).
KV_3dVector TriangleAreaVector(const KV_Mesh& m, const KV_MeshFace& f, int t) {
  const KV_3dPoint a = m.Vertex(f.vi[0]);
  // t = 0 takes corners 1 and 2, t = 1 takes corners 2 and 3, both measured from corner 0.
  return KV_CrossProduct(m.Vertex(f.vi[t + 1]) - a, m.Vertex(f.vi[t + 2]) - a);
}

// Area-weighted normal sums of the vertices of a valid mesh.
std::vector<KV_3dVector> NormalSums(const KV_Mesh& m) {
  std::vector<KV_3dVector> sum(static_cast<size_t>(m.VertexCount()));
  for (int i = 0; i < m.FaceCount(); ++i) {
    const KV_MeshFace& f = m.m_F[i];
    for (int t = 0; t < TrianglesOf(f); ++t) {
      const KV_3dVector n = TriangleAreaVector(m, f, t);
      // The vectors are summed at full length, so a triangle of twice the area pulls twice as hard
      // on the normal. In a quad, corners 0 and 2 belong to both triangles and receive both
      // vectors.
      for (int k : {0, t + 1, t + 2}) sum[static_cast<size_t>(f.vi[k])] = sum[static_cast<size_t>(f.vi[k])] + n;
    }
  }
  return sum;
}

// Normalizes v in place. False means v has no usable direction, and the callers then substitute
// another vector.
bool UnitFinite(KV_3dVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.Unitize(); }
}  // namespace

// For a flat unit square the two triangles give length 1 each, so the result has length 2, twice
// the area. The face index and its vertices must be valid.
KV_3dVector KV_Mesh::FaceAreaVector(int face) const {
  const KV_MeshFace& f = m_F[face];
  KV_3dVector sum;
  for (int t = 0; t < TrianglesOf(f); ++t) sum = sum + TriangleAreaVector(*this, f, t);
  return sum;
}

bool KV_Mesh::ComputeVertexNormals() {
  if (!IsValid()) return false;
  const std::vector<KV_3dVector> sum = NormalSums(*this);
  m_N.SetCount(m_V.Count());
  for (int i = 0; i < m_V.Count(); ++i) {
    KV_3dVector n = sum[static_cast<size_t>(i)];
    // A vertex that no face uses, or whose face vectors cancel out, has a zero sum and gets the z
    // axis instead.
    if (!UnitFinite(n)) n = {0, 0, 1};
    m_N[i] = ToFloat(n);
  }
  return true;
}

bool KV_Mesh::ComputeFaceNormal(int face) {
  if (face < 0 || face >= m_F.Count()) return false;
  const KV_MeshFace& f = m_F[face];
  // Checks this face alone rather than calling IsValid(), so one good face can be computed in a
  // mesh that is otherwise incomplete.
  for (int k = 0; k < 4; ++k)
    if (f.vi[k] < 0 || f.vi[k] >= m_V.Count()) return false;
  if (m_FN.Count() < m_F.Count()) m_FN.SetCount(m_F.Count());
  // A quad's normal is the cross product of its diagonals.
  const KV_3dPoint v0 = Vertex(f.vi[0]), v1 = Vertex(f.vi[1]), v2 = Vertex(f.vi[2]), v3 = Vertex(f.vi[3]);
  // A triangle needs its own formula here because its corners 2 and 3 coincide. For the quad,
  // using both diagonals lets the four corners count even when they are not in one plane.
  KV_3dVector n = f.IsTriangle() ? KV_CrossProduct(v1 - v0, v2 - v0) : KV_CrossProduct(v2 - v0, v3 - v1);
  if (!UnitFinite(n)) n = {0, 0, 1};
  m_FN[face] = ToFloat(n);
  return true;
}

bool KV_Mesh::ComputeFaceNormals() {
  if (!IsValid()) return false;
  m_FN.SetCount(m_F.Count());
  for (int i = 0; i < m_F.Count(); ++i) ComputeFaceNormal(i);
  return true;
}

// Vertices move first, because the fallback normals and the face normals below are built from the
// moved positions.
bool KV_Mesh::Transform(const KV_Xform& xform) {
  for (int i = 0; i < m_V.Count(); ++i) {
    const KV_3dPoint p = xform * Vertex(i);
    if (m_dV.Count() == m_V.Count()) m_dV[i] = p;
    m_V[i] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  }
  if (m_N.Count()) {
    // Cofactors of the linear part: the inverse transpose times the
    // determinant, defined for singular transforms too.
    const auto& a = xform.m_xform;
    double c[3][3];
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) {
        // Taking the indices cyclically yields the cofactor with its sign already included, so no
        // alternating factor is needed.
        const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        c[r][k] = a[r1][k1] * a[r2][k2] - a[r1][k2] * a[r2][k1];
      }
    const double det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
    // The cofactors carry the factor det, which is negative for a mirroring; the sign cancels that
    // flip. Mirroring x gives cofactors (1, -1, -1) on the diagonal and det = -1, so normal (1, 0,
    // 0) becomes (-1, 0, 0).
    const double sign = det < 0.0 ? -1.0 : 1.0;
    std::vector<KV_3dVector> fallback;
    for (int i = 0; i < m_N.Count(); ++i) {
      const KV_3fVector& n = m_N[i];
      KV_3dVector t{sign * (c[0][0] * n.x + c[0][1] * n.y + c[0][2] * n.z),
                    sign * (c[1][0] * n.x + c[1][1] * n.y + c[1][2] * n.z),
                    sign * (c[2][0] * n.x + c[2][1] * n.y + c[2][2] * n.z)};
      // Scaling z to 0 leaves just the cofactor for z, so normal (1, 0, 0) turns into the zero
      // vector and ends up here.
      if (!UnitFinite(t)) {
        // The transform flattened this normal away: take the faces' normal.
        if (fallback.empty() && IsValid()) fallback = NormalSums(*this);
        t = i < static_cast<int>(fallback.size()) ? fallback[static_cast<size_t>(i)] : KV_3dVector(0, 0, 0);
        if (!UnitFinite(t)) t = {0, 0, 1};
      }
      m_N[i] = ToFloat(t);
    }
  }
  // Face normals are computed anew from the moved vertices instead of being transformed.
  if (HasFaceNormals()) ComputeFaceNormals();
  return true;
}

KV_BoundingBox KV_Mesh::BoundingBox() const {
  KV_BoundingBox box;
  for (int i = 0; i < m_V.Count(); ++i) box.Set(Vertex(i), true);
  return box;
}

// Covers the float vertices, faces, vertex normals, texture coordinates and colours. Double
// vertices, face normals, cached mappings and user strings do not affect the result.
uint32_t KV_Mesh::DataCRC(uint32_t crc) const {
  crc = KV_CRC32(crc, sizeof(KV_3fPoint) * size_t(m_V.Count()), m_V.Array());
  crc = KV_CRC32(crc, sizeof(KV_MeshFace) * size_t(m_F.Count()), m_F.Array());
  crc = KV_CRC32(crc, sizeof(KV_3fVector) * size_t(m_N.Count()), m_N.Array());
  crc = KV_CRC32(crc, sizeof(KV_2fPoint) * size_t(m_T.Count()), m_T.Array());
  return KV_CRC32(crc, sizeof(KV_Color) * size_t(m_C.Count()), m_C.Array());
}

// A null or empty value removes the key, so an empty string is never stored. A null or empty key
// is refused.
bool KV_Mesh::SetUserString(const wchar_t* key, const wchar_t* value) const {
  if (!key || !*key) return false;
  if (!value || !*value)
    m_userStrings.erase(key);
  else
    m_userStrings[key] = value;
  return true;
}

bool KV_Mesh::GetUserString(const wchar_t* key, KV_wString& value) const {
  // A null key is treated as not found, and value is left untouched on failure.
  auto it = key ? m_userStrings.find(key) : m_userStrings.end();
  if (it == m_userStrings.end()) return false;
  value = KV_wString(it->second);
  return true;
}

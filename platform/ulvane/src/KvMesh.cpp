#include <ulvane/KvMesh.h>

int KV_Mesh::TriangleCount() const {
  int n = 0;
  for (const KV_MeshFace& f : m_F) n += f.IsQuad() ? 2 : 1;
  return n;
}

int KV_Mesh::SetVertex(int index, const KV_3dPoint& p) {
  if (index < 0 || index > m_V.Count()) return -1;
  const KV_3fPoint fp{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  if (index == m_V.Count())
    m_V.Append(fp);
  else
    m_V[index] = fp;
  return index;
}

bool KV_Mesh::SetTriangle(int face, int a, int b, int c) { return SetQuad(face, a, b, c, c); }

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
KV_3dPoint P(const KV_3fPoint& p) { return {p.x, p.y, p.z}; }
}  // namespace

bool KV_Mesh::ComputeVertexNormals() {
  if (!IsValid()) return false;
  std::vector<KV_3dVector> sum(static_cast<size_t>(m_V.Count()));
  for (const KV_MeshFace& f : m_F) {
    const int tris = f.IsQuad() ? 2 : 1;
    for (int t = 0; t < tris; ++t) {
      const int a = f.vi[0], b = f.vi[t == 0 ? 1 : 2], c = f.vi[t == 0 ? 2 : 3];
      const KV_3dVector n = KV_CrossProduct(P(m_V[b]) - P(m_V[a]), P(m_V[c]) - P(m_V[a]));
      for (int v : {a, b, c}) sum[static_cast<size_t>(v)] = sum[static_cast<size_t>(v)] + n;
    }
  }
  m_N.SetCount(m_V.Count());
  for (int i = 0; i < m_V.Count(); ++i) {
    KV_3dVector n = sum[static_cast<size_t>(i)];
    if (!n.Unitize()) n = {0, 0, 1};
    m_N[i] = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
  }
  return true;
}

bool KV_Mesh::Transform(const KV_Xform& xform) {
  for (KV_3fPoint& v : m_V) {
    const KV_3dPoint p = xform * P(v);
    v = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  }
  if (m_N.Count()) {
    KV_Xform normalXform = xform;
    if (!normalXform.Invert()) return false;
    for (KV_3fVector& n : m_N) {
      // Normals go through the inverse transpose.
      const KV_3dVector v{n.x, n.y, n.z};
      KV_3dVector t{normalXform[0][0] * v.x + normalXform[1][0] * v.y + normalXform[2][0] * v.z,
                    normalXform[0][1] * v.x + normalXform[1][1] * v.y + normalXform[2][1] * v.z,
                    normalXform[0][2] * v.x + normalXform[1][2] * v.y + normalXform[2][2] * v.z};
      t.Unitize();
      n = {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)};
    }
  }
  return true;
}

KV_BoundingBox KV_Mesh::BoundingBox() const {
  KV_BoundingBox box;
  for (const KV_3fPoint& v : m_V) box.Set(P(v), true);
  return box;
}

bool KV_Mesh::SetUserString(const wchar_t* key, const wchar_t* value) {
  if (!key || !*key) return false;
  if (!value || !*value)
    m_userStrings.erase(key);
  else
    m_userStrings[key] = value;
  return true;
}

bool KV_Mesh::GetUserString(const wchar_t* key, KV_wString& value) const {
  auto it = key ? m_userStrings.find(key) : m_userStrings.end();
  if (it == m_userStrings.end()) return false;
  value = KV_wString(it->second);
  return true;
}

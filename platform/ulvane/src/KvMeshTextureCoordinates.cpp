/*
 * Computes texture coordinates for a mesh from a mapping and caches them per mapping id.
 * SetTextureCoordinates() describes the request in a tag, reuses or rebuilds the cache entry, then
 * copies its first two components into the mesh's own coordinates. The third component stays in
 * the cache.
 */
#include <ulvane/KvMesh.h>

#include <vector>

namespace {
KV_TextureCoordinates* FindCache(KV_SimpleArray<KV_TextureCoordinates>& caches, const KV_UUID& id) {
  for (KV_TextureCoordinates& c : caches)
    if (c.m_tag.m_mapping_id == id) return &c;
  return nullptr;
}

// Normals of the vertices in the mapping's space, for the box mapping.
std::vector<KV_3dVector> MappingNormals(const KV_Mesh& mesh, const KV_Xform* xform) {
  // Works on a copy so that computing and transforming normals leaves the mesh as it is.
  KV_Mesh copy;
  copy.m_V = mesh.m_V, copy.m_dV = mesh.m_dV, copy.m_F = mesh.m_F, copy.m_N = mesh.m_N;
  // Has to come before the transform, which carries existing normals along with the vertices.
  if (!copy.HasVertexNormals()) copy.ComputeVertexNormals();
  if (xform) copy.Transform(*xform);
  std::vector<KV_3dVector> normals;
  for (const KV_3fVector& n : copy.m_N) normals.emplace_back(n.x, n.y, n.z);
  return normals;
}
}  // namespace

const KV_TextureCoordinates* KV_Mesh::CachedTextureCoordinates(const KV_UUID& mappingId) const {
  for (const KV_TextureCoordinates& c : m_TC)
    if (c.m_tag.m_mapping_id == mappingId) return &c;
  return nullptr;
}

bool KV_Mesh::SetTextureCoordinates(const KV_TextureMapping& mapping, const KV_Xform* meshXform, bool lazy) {
  if (!IsValid() || !mapping.IsSimple() || mapping.m_type == KV_TextureMapping::no_mapping) return false;
  KV_MappingTag tag;
  tag.m_mapping_id = mapping.m_mapping_id;
  tag.m_mapping_type = mapping.m_type;
  tag.m_mapping_crc = mapping.MappingCRC();
  if (meshXform) tag.m_mesh_xform = *meshXform;

  KV_TextureCoordinates* cache = FindCache(m_TC, mapping.m_mapping_id);
  // A lazy call reuses the entry only if its tag, with mapping CRC and mesh transform, is equal
  // and its size still fits the mesh. Moved vertices alone do not trigger a rebuild.
  if (!(lazy && cache && cache->m_tag == tag && cache->m_T.Count() == VertexCount())) {
    // Built aside, so a failure halfway leaves the cache and the mesh's coordinates as they were.
    KV_TextureCoordinates fresh;
    fresh.m_tag = tag;
    fresh.m_T.Reserve(VertexCount());
    if (mapping.m_type == KV_TextureMapping::surface_mapping || mapping.m_type == KV_TextureMapping::mesh_mapping) {
      // The coordinates the mesh carries.
      if (!HasTextureCoordinates()) return false;
      for (const KV_2fPoint& t : m_T) fresh.m_T.Append({t.x, t.y, 0.0f});
    } else {
      std::vector<KV_3dVector> normals;
      // Only the box mapping looks at normals; the others receive a constant z axis.
      if (mapping.m_type == KV_TextureMapping::box_mapping) normals = MappingNormals(*this, meshXform);
      for (int i = 0; i < VertexCount(); ++i) {
        // The point is brought into the same space as the transformed normals.
        const KV_3dPoint p = meshXform ? *meshXform * Vertex(i) : Vertex(i);
        const KV_3dVector n = normals.empty() ? KV_3dVector(0, 0, 1) : normals[static_cast<size_t>(i)];
        KV_3dPoint uvw;
        if (!mapping.Evaluate(p, n, uvw)) return false;
        fresh.m_T.Append({static_cast<float>(uvw.x), static_cast<float>(uvw.y), static_cast<float>(uvw.z)});
      }
    }
    if (cache)
      *cache = fresh;
    else
      m_TC.Append(fresh);
    // After an append the pointer is still null, so the entry is looked up again.
    cache = FindCache(m_TC, mapping.m_mapping_id);
  }
  m_T.SetCount(VertexCount());
  for (int i = 0; i < VertexCount(); ++i) m_T[i] = {cache->m_T[i].x, cache->m_T[i].y};
  return true;
}

/*
 * Serves one host mesh to the renderer as flat arrays of floats and triangle indices. The
 * constructor does all the shaping on a private copy: it replaces unusable input, splits quads and
 * completes the normals, in that order. The getters then only read that copy. Positions, normals
 * and both coordinate sets share one index list, so their arrays must stay parallel to the
 * vertices.
 */
#include "Scene/TolvekMeshServer.h"

#include <algorithm>

#include <ulvane/KvMesh.h>

#include "Base/TolvekUuid.h"
#include "Scene/TolvekQuadSplit.h"
#include "Utilities/QFTUuid.h"

namespace {

// Writes three floats per entry, at most `bytes` bytes.
template <class Entries, class Write>
void WriteTriples(const Entries& entries, float* destination, size_t bytes, Write write) {
  if (!destination) return;
  // Only whole triples that fit are written: 30 bytes hold two entries of 12 bytes, and the last 6
  // bytes stay untouched.
  const size_t count = std::min(static_cast<size_t>(entries.Count()), bytes / (3 * sizeof(float)));
  for (size_t i = 0; i < count; ++i) write(entries[static_cast<int>(i)], destination + 3 * i);
}

// All three corners lie at the origin, so the triangle has no area and shows nothing, yet the
// counts and indices stay usable.
void MakePlaceholder(KV_Mesh& mesh) {
  mesh.Destroy();
  for (int i = 0; i < 3; ++i) mesh.SetVertex(i, KV_3dPoint(0, 0, 0));
  mesh.SetTriangle(0, 0, 1, 2);
}

}  // namespace

CTolvekMeshServer::CTolvekMeshServer(const KV_Mesh& source, const UUID& object, const UUID& mapping, int meshIndex)
    : m_pMesh(std::make_unique<KV_Mesh>(source)), m_uuidObject(object), m_iMeshIndex(meshIndex), m_uuidMapping(mapping) {
  if (m_pMesh->FaceCount() == 0 || !m_pMesh->IsValid()) {
    MakePlaceholder(*m_pMesh);
    m_bPlaceholder = true;
  }
  // Must come before any face is served: GetFace copies three corners, so an unsplit quad would
  // lose its fourth.
  TolvekSplitQuads(*m_pMesh);
  if (!m_pMesh->HasVertexNormals()) m_pMesh->ComputeVertexNormals();
}

CTolvekMeshServer::~CTolvekMeshServer() = default;

int CTolvekMeshServer::GetFaceCount(int partition) {
  (void)partition;
  return m_pMesh->FaceCount();
}

int CTolvekMeshServer::GetVertexCount() { return m_pMesh->VertexCount(); }

void CTolvekMeshServer::GetFace(int face, unsigned indices[3], int partition) {
  (void)partition;
  // A face out of range leaves the caller's indices as they were, and nothing reports it;
  // GetCoordFace still answers true in that case.
  if (face < 0 || face >= m_pMesh->FaceCount()) return;
  const KV_MeshFace& f = m_pMesh->m_F[face];
  for (int k = 0; k < 3; ++k) indices[k] = static_cast<unsigned>(f.vi[k]);
}

void CTolvekMeshServer::GetVertices(float* destination, size_t bytes) {
  WriteTriples(m_pMesh->m_V, destination, bytes, [](const KV_3fPoint& p, float* out) {
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
  });
}

int CTolvekMeshServer::GetNormalCount() { return m_pMesh->m_N.Count(); }

// Normals are per vertex, so a face's normal indices are its vertex indices.
void CTolvekMeshServer::GetNormalFace(int face, unsigned indices[3], int partition) { GetFace(face, indices, partition); }

void CTolvekMeshServer::GetNormals(float* destination, size_t bytes) {
  WriteTriples(m_pMesh->m_N, destination, bytes, [](const KV_3fVector& n, float* out) {
    out[0] = n.x, out[1] = n.y, out[2] = n.z;
  });
}

bool CTolvekMeshServer::HasCoordSet(int set) {
  if (set == 0) return m_pMesh->HasTextureCoordinates();
  if (set == 1) return m_pMesh->HasVertexColors();
  return false;
}

int CTolvekMeshServer::GetCoordCount(int set) {
  if (set == 0) return m_pMesh->m_T.Count();
  if (set == 1) return m_pMesh->m_C.Count();
  return 0;
}

bool CTolvekMeshServer::GetCoordFace(int set, int face, unsigned indices[3], int partition) {
  if (GetCoordCount(set) == 0) return false;
  GetFace(face, indices, partition);
  return true;
}

void CTolvekMeshServer::GetCoords(int set, float* destination, size_t bytes) {
  if (set == 0) {
    const KV_TextureCoordinates* cached =
        QFTUuidIsEqual(m_uuidMapping, QFTUuidNil()) ? nullptr : m_pMesh->CachedTextureCoordinates(TolvekKvUuid(m_uuidMapping));
    // The counts must match because GetCoordCount reports m_T: with 8 entries there and 6 cached,
    // two promised entries would stay unwritten. The mesh's own coordinates are used instead, with
    // a zero third component.
    if (cached && cached->m_T.Count() == m_pMesh->m_T.Count()) {
      WriteTriples(cached->m_T, destination, bytes, [](const KV_3fPoint& t, float* out) {
        out[0] = t.x, out[1] = t.y, out[2] = t.z;
      });
    } else {
      WriteTriples(m_pMesh->m_T, destination, bytes, [](const KV_2fPoint& t, float* out) {
        out[0] = t.x, out[1] = t.y, out[2] = 0.0f;
      });
    }
  } else if (set == 1) {
    // Colours go out as three fractions; alpha is not passed on.
    WriteTriples(m_pMesh->m_C, destination, bytes, [](const KV_Color& c, float* out) {
      out[0] = static_cast<float>(c.FractionRed());
      out[1] = static_cast<float>(c.FractionGreen());
      out[2] = static_cast<float>(c.FractionBlue());
    });
  }
}

std::string CTolvekMeshServer::GetAttributeName(Orvex::Entities::IMeshPrimitive::AttributeSemantic semantic, int set) {
  switch (semantic) {
    case Orvex::Entities::IMeshPrimitive::kAttribute_Position:
      return "Position";
    case Orvex::Entities::IMeshPrimitive::kAttribute_Normal:
      return "Normal";
    case Orvex::Entities::IMeshPrimitive::kAttribute_Coord:
      return set == 0 ? "Coord" : "CoordVertexColors";
  }
  return std::string();
}

#pragma once
// Polygon meshes of the geometry library: float vertices (optionally kept in
// double precision too), triangles and quads (a triangle repeats its third
// index), optional vertex and face normals, texture coordinates, texture
// coordinates cached per mapping, vertex colours and user strings.

#include <map>
#include <string>

#include <ulvane/KvBasics.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/KvXform.h>

struct KV_MeshFace {
  int vi[4] = {0, 0, 0, 0};
  bool IsTriangle() const { return vi[2] == vi[3]; }
  bool IsQuad() const { return vi[2] != vi[3]; }
};

// What cached texture coordinates were made from: the mapping and the
// transform that took the mesh into the mapping's space.
struct KV_MappingTag {
  KV_UUID m_mapping_id;
  int32_t m_mapping_type = 0;
  uint32_t m_mapping_crc = 0;
  KV_Xform m_mesh_xform = KV_Xform::Identity();
  bool operator==(const KV_MappingTag& o) const {
    return m_mapping_id == o.m_mapping_id && m_mapping_type == o.m_mapping_type && m_mapping_crc == o.m_mapping_crc &&
           m_mesh_xform == o.m_mesh_xform;
  }
};

// Texture coordinates (u, v, w) of every vertex for one mapping.
class KV_TextureCoordinates {
 public:
  KV_MappingTag m_tag;
  int m_dim = 3;
  KV_SimpleArray<KV_3fPoint> m_T;
};

class KV_Mesh {
 public:
  int VertexCount() const { return m_V.Count(); }
  int FaceCount() const { return m_F.Count(); }
  int TriangleCount() const;  // quads count as two
  int QuadCount() const;
  bool HasVertexNormals() const { return m_N.Count() == m_V.Count() && m_V.Count() > 0; }
  bool HasFaceNormals() const { return m_FN.Count() == m_F.Count() && m_F.Count() > 0; }
  bool HasTextureCoordinates() const { return m_T.Count() == m_V.Count() && m_V.Count() > 0; }
  bool HasVertexColors() const { return m_C.Count() == m_V.Count() && m_V.Count() > 0; }
  // The double-precision vertices match the float ones in count.
  bool HasDoublePrecisionVertices() const { return m_dV.Count() == m_V.Count() && m_V.Count() > 0; }

  // Appends when index == count. Double-precision vertices are kept in step
  // while the mesh has them for every vertex (an empty mesh starts so).
  int SetVertex(int index, const KV_3dPoint& p);
  // The vertex in double precision when the mesh has it, else widened.
  KV_3dPoint Vertex(int index) const;
  bool SetTriangle(int face, int a, int b, int c);
  bool SetQuad(int face, int a, int b, int c, int d);
  // Reserves room for the vertex lists and the face lists.
  void Reserve(int vertexCount, int faceCount);
  // Empties everything except the owning object's id.
  void Destroy();
  // Every face index lies inside the vertex list.
  bool IsValid() const;
  // Area-weighted vertex normals from the faces.
  bool ComputeVertexNormals();
  // Twice the face's area along its normal: the sum of the cross products of
  // its triangles (a quad is cut along its first diagonal). The face's
  // indices must lie inside the vertex list.
  KV_3dVector FaceAreaVector(int face) const;
  // Unit face normals ((0, 0, 1) for a face without area).
  bool ComputeFaceNormals();
  bool ComputeFaceNormal(int face);
  // Normals go through the cofactor matrix, so a flattening (singular)
  // transform still leaves finite unit normals.
  bool Transform(const KV_Xform& xform);
  KV_BoundingBox BoundingBox() const;
  // CRC of the geometry, normals, texture coordinates and colours.
  uint32_t DataCRC(uint32_t current) const;

  // Sets the texture coordinates from a mapping and caches (u, v, w) under the
  // mapping's id. `meshXform` (may be null) takes the mesh into the mapping's
  // space. With `lazy`, a cache made from the same mapping and transform is
  // used as it is. False (nothing changes) for an invalid mesh, a mapping
  // that needs baking, and a surface or mesh mapping of a mesh without
  // texture coordinates.
  bool SetTextureCoordinates(const KV_TextureMapping& mapping, const KV_Xform* meshXform, bool lazy);
  // The cached coordinates of a mapping id; null when there are none.
  const KV_TextureCoordinates* CachedTextureCoordinates(const KV_UUID& mappingId) const;

  // User strings are bookkeeping, not geometry: they can be set on a mesh
  // that is otherwise handed around as const.
  bool SetUserString(const wchar_t* key, const wchar_t* value) const;
  bool GetUserString(const wchar_t* key, KV_wString& value) const;

  KV_SimpleArray<KV_3fPoint> m_V;
  KV_SimpleArray<KV_3dPoint> m_dV;
  KV_SimpleArray<KV_MeshFace> m_F;
  KV_SimpleArray<KV_3fVector> m_N;
  KV_SimpleArray<KV_3fVector> m_FN;
  KV_SimpleArray<KV_2fPoint> m_T;
  KV_SimpleArray<KV_TextureCoordinates> m_TC;
  KV_SimpleArray<KV_Color> m_C;
  // Id of the document object the mesh belongs to; nil for meshes drawn
  // without an object (previews, dynamic drawing).
  KV_UUID m_parent_object_id;

 private:
  mutable std::map<std::wstring, std::wstring> m_userStrings;
};

#pragma once
// Polygon meshes of the geometry library: float vertices, triangles and quads
// (a triangle repeats its third index), optional normals, texture coordinates
// and vertex colours, and user strings.

#include <map>
#include <string>

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

struct KV_MeshFace {
  int vi[4] = {0, 0, 0, 0};
  bool IsTriangle() const { return vi[2] == vi[3]; }
  bool IsQuad() const { return vi[2] != vi[3]; }
};

class KV_Mesh {
 public:
  int VertexCount() const { return m_V.Count(); }
  int FaceCount() const { return m_F.Count(); }
  int TriangleCount() const;  // quads count as two
  bool HasVertexNormals() const { return m_N.Count() == m_V.Count() && m_V.Count() > 0; }
  bool HasTextureCoordinates() const { return m_T.Count() == m_V.Count() && m_V.Count() > 0; }
  bool HasVertexColors() const { return m_C.Count() == m_V.Count() && m_V.Count() > 0; }

  int SetVertex(int index, const KV_3dPoint& p);  // appends when index == count
  bool SetTriangle(int face, int a, int b, int c);
  bool SetQuad(int face, int a, int b, int c, int d);
  // Every face index lies inside the vertex list.
  bool IsValid() const;
  // Area-weighted vertex normals from the faces.
  bool ComputeVertexNormals();
  bool Transform(const KV_Xform& xform);
  KV_BoundingBox BoundingBox() const;

  bool SetUserString(const wchar_t* key, const wchar_t* value);
  bool GetUserString(const wchar_t* key, KV_wString& value) const;

  KV_SimpleArray<KV_3fPoint> m_V;
  KV_SimpleArray<KV_MeshFace> m_F;
  KV_SimpleArray<KV_3fVector> m_N;
  KV_SimpleArray<KV_2fPoint> m_T;
  KV_SimpleArray<KV_Color> m_C;
  // Id of the document object the mesh belongs to; nil for meshes drawn
  // without an object (previews, dynamic drawing).
  KV_UUID m_parent_object_id;

 private:
  std::map<std::wstring, std::wstring> m_userStrings;
};

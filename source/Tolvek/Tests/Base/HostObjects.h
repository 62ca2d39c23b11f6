#pragma once
// Host objects for the helpers' tests: a fresh host with one document around
// each test, a textured quad and the mapping channels and decals of an object.

#include <gtest/gtest.h>

#include <ulvane/KvMesh.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneObject.h>

// A quad from (0, 0) to (2, 1) with texture coordinates over the unit square.
inline KV_Mesh TexturedQuad() {
  KV_Mesh m;
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.SetVertex(i, KV_3dPoint(2 * corners[i][0], corners[i][1], 0));
    m.m_T.Append({float(corners[i][0]), float(corners[i][1])});
  }
  m.SetQuad(0, 0, 1, 2, 3);
  return m;
}

// A new mapping of the document on the given channel of the object.
inline void AddMappingChannel(CUlvaneDoc& doc, CUlvaneObject& object, int channel, KV_TextureMapping::Type type,
                              const KV_Xform& uvw = KV_Xform::Identity()) {
  KV_TextureMapping mapping;
  mapping.m_mapping_id = KV_CreateUuid();
  mapping.m_type = type;
  mapping.m_uvw = uvw;
  doc.AddTextureMapping(mapping);
  CUlvaneMappingChannel c;
  c.m_channel = channel;
  c.m_mapping_id = mapping.m_mapping_id;
  object.AttributesForChange().m_rendering.m_mappings.push_back(c);
}

inline void AddDecal(CUlvaneObject& object) { object.AttributesForChange().m_rendering.m_decals.push_back(KV_CreateUuid()); }

class HostDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    doc = UlvaneApp().NewDocument();
  }
  void TearDown() override { UlvaneApp().Reset(); }
  CUlvaneDoc* doc = nullptr;
};

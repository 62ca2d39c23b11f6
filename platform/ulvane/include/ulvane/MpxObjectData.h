#pragma once
// The render kit's view of a document object: its render-kit material, its
// decals and its texture-mapping channels.

#include <memory>
#include <vector>

#include <ulvane/KvTextureMapping.h>
#include <ulvane/KvXform.h>

class CUlvaneDoc;
class CUlvaneObject;

// A decal: a texture content of the document projected onto the object.
class CUlMpxDecal {
 public:
  explicit CUlMpxDecal(const KV_UUID& textureInstanceId) : m_texture(textureInstanceId) {}
  const KV_UUID& TextureInstanceId() const { return m_texture; }
  // Changes whenever the decal would draw differently.
  uint32_t CRC() const;

 private:
  KV_UUID m_texture;
};

class CUlMpxDecalIterator {
 public:
  explicit CUlMpxDecalIterator(std::vector<CUlMpxDecal> decals) : m_decals(std::move(decals)) {}
  // The next decal; null after the last.
  const CUlMpxDecal* Next() { return m_next < m_decals.size() ? &m_decals[m_next++] : nullptr; }

 private:
  std::vector<CUlMpxDecal> m_decals;
  size_t m_next = 0;
};

class CUlMpxObjectDataAccess {
 public:
  explicit CUlMpxObjectDataAccess(const CUlvaneObject* object) : m_object(object) {}
  // Instance id of the render-kit material the object renders with (through
  // its material source); nil when it has none.
  KV_UUID ObjectMaterial() const;
  // The object's decals for a render engine; null when it has none. The
  // caller deletes the iterator.
  CUlMpxDecalIterator* NewDecalIterator(const KV_UUID& renderEngineId) const;
  // The mapping channels of the object's rendering attributes, in order.
  std::vector<int> GetUsedMappingChannels() const;
  // The channel's mapping (found in the document's mapping table) and the
  // channel's object transform; false when either is missing.
  bool Mapping(int channel, KV_TextureMapping& mapping, KV_Xform& objectXform) const;

 private:
  const CUlvaneObject* m_object;
};

// Instance id of the render-kit material of a document material; nil for an
// index without one.
KV_UUID UlMpxMaterialInstanceId(const CUlvaneDoc& doc, int materialIndex);

// The custom event the render kit fires, with the object as its data, when an
// object's mapping channels, decals or material assignment change.
extern const KV_UUID uuidUlMpxObjectDataChangedEvent;
class CUlvaneObjectAttributes;
bool UlvaneObjectDataDiffers(const CUlvaneObjectAttributes& a, const CUlvaneObjectAttributes& b);

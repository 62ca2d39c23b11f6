#pragma once
// Where one mesh occurs in the scene: the chain of nested block instances
// (outermost first) with the object's own uuid last, and the index of the
// mesh within the object. The hash covers the chain only; the key adds the
// mesh index, so the meshes of one occurrence share a hash and differ in key.

#include <cstdint>

#include <ui/Guid.h>
#include <ulvane/KvBasics.h>

#include "Utilities/QFTString.h"

class CTolvekInstancePath {
 public:
  CTolvekInstancePath() = default;
  CTolvekInstancePath(const CTolvekInstancePath& other) = default;
  CTolvekInstancePath& operator=(const CTolvekInstancePath& other) = default;
  ~CTolvekInstancePath() { m_aUuids.Empty(); }

  void Append(const UUID& uuid);
  void SetMeshIndex(int meshIndex) { m_iMeshIndex = meshIndex; }
  int GetMeshIndex() const { return m_iMeshIndex; }
  int GetCount() const { return m_aUuids.Count(); }
  // The outermost uuid; nil for an empty chain.
  UUID GetFirst() const;
  // The object's own uuid; nil for an empty chain.
  UUID GetLast() const;
  // The uuid just before the given one; nil when it is absent or first.
  UUID GetParentOf(const UUID& uuid) const;
  // CRC of the chain's bytes, cached until the chain changes; 0 when empty.
  uint32_t GetHash() const;
  // The hash continued over the mesh index's four little-endian bytes.
  uint32_t GetKey() const;
  // "Empty History", or the mesh index and one uuid per line.
  CQFTString Describe() const;

 private:
  KV_SimpleArray<UUID> m_aUuids;
  int m_iMeshIndex = -1;
  mutable bool m_bHashValid = false;
  mutable uint32_t m_uHash = 0;
};

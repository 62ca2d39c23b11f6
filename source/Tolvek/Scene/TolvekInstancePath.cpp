/*
 * Builds the uuid chain that identifies one mesh occurrence and derives its hash, key and text
 * from it. Append drops the cached hash; the mesh index enters only through GetKey, so changing it
 * needs no invalidation.
 */
#include "Scene/TolvekInstancePath.h"

#include "Utilities/QFTCRCAccumulator.h"
#include "Utilities/QFTUuid.h"

void CTolvekInstancePath::Append(const UUID& uuid) {
  m_aUuids.Append(uuid);
  m_bHashValid = false;
}

UUID CTolvekInstancePath::GetFirst() const { return m_aUuids.Count() ? m_aUuids[0] : QFTUuidNil(); }

UUID CTolvekInstancePath::GetLast() const { return m_aUuids.Count() ? m_aUuids[m_aUuids.Count() - 1] : QFTUuidNil(); }

UUID CTolvekInstancePath::GetParentOf(const UUID& uuid) const {
  // Starts at 1 because the first uuid has no parent.
  for (int i = 1; i < m_aUuids.Count(); ++i)
    if (QFTUuidIsEqual(m_aUuids[i], uuid)) return m_aUuids[i - 1];
  return QFTUuidNil();
}

uint32_t CTolvekInstancePath::GetHash() const {
  if (m_bHashValid) return m_uHash;
  if (m_aUuids.Count() == 0) return 0;
  CQFTCRCAccumulator crc(100);
  for (const UUID& uuid : m_aUuids) crc.AddBytes(&uuid, sizeof uuid);
  m_uHash = crc.CRC();
  m_bHashValid = true;
  return m_uHash;
}

uint32_t CTolvekInstancePath::GetKey() const {
  // The default index of -1 becomes 0xFFFFFFFF, four 0xFF bytes. Shifting the bytes out by hand
  // keeps the key the same whatever the machine's byte order.
  const uint32_t index = static_cast<uint32_t>(m_iMeshIndex);
  const unsigned char bytes[4] = {static_cast<unsigned char>(index), static_cast<unsigned char>(index >> 8),
                                  static_cast<unsigned char>(index >> 16), static_cast<unsigned char>(index >> 24)};
  return KV_CRC32(GetHash(), sizeof bytes, bytes);
}

CQFTString CTolvekInstancePath::Describe() const {
  if (m_aUuids.Count() == 0) return CQFTString(L"Empty History");
  CQFTString text = QFTFormat(L"Mesh Index: %d\n", m_iMeshIndex);
  for (const UUID& uuid : m_aUuids) {
    text += QFTUuidToString(uuid);
    text += L"\n";
  }
  return text;
}

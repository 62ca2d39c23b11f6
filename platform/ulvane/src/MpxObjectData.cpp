/*
 * Reads an object's render data from its attributes and its document: the material instance, the
 * decals, the mapping channels and the mapping behind a channel. A null object, or one without a
 * document where a document is needed, gives a default id, null, an empty list or false. The
 * comparison at the end tells whether two attribute sets differ in their material choice, decals
 * or mappings.
 */
#include <ulvane/MpxObjectData.h>

#include <ulvane/UlvaneDoc.h>

// Only the texture id is hashed, so two decals of one texture have equal CRCs.
uint32_t CUlMpxDecal::CRC() const { return KV_CRC32(0xDECA1u, sizeof m_texture, &m_texture); }

KV_UUID CUlMpxObjectDataAccess::ObjectMaterial() const {
  const CUlvaneDoc* doc = m_object ? m_object->Document() : nullptr;
  return doc ? doc->ObjectMaterial(*m_object).m_rdk_material_instance_id : KV_UUID();
}

CUlMpxDecalIterator* CUlMpxObjectDataAccess::NewDecalIterator(const KV_UUID& renderEngineId) const {
  (void)renderEngineId;  // decals are shared by every render engine here
  // No decals gives null, not an empty iterator, so callers must test the result.
  if (!m_object || m_object->Attributes().m_rendering.m_decals.empty()) return nullptr;
  std::vector<CUlMpxDecal> decals;
  for (const KV_UUID& id : m_object->Attributes().m_rendering.m_decals) decals.emplace_back(id);
  return new CUlMpxDecalIterator(std::move(decals));
}

std::vector<int> CUlMpxObjectDataAccess::GetUsedMappingChannels() const {
  std::vector<int> channels;
  if (m_object)
    for (const CUlvaneMappingChannel& c : m_object->Attributes().m_rendering.m_mappings) channels.push_back(c.m_channel);
  return channels;
}

bool CUlMpxObjectDataAccess::Mapping(int channel, KV_TextureMapping& mapping, KV_Xform& objectXform) const {
  const CUlvaneDoc* doc = m_object ? m_object->Document() : nullptr;
  if (!doc) return false;
  for (const CUlvaneMappingChannel& c : m_object->Attributes().m_rendering.m_mappings) {
    // The first entry of the channel decides: if its mapping is not found the answer is false, and
    // a later entry with the same number is not tried.
    if (c.m_channel != channel) continue;
    const KV_TextureMapping* found = doc->TextureMapping(doc->FindTextureMapping(c.m_mapping_id));
    if (!found) return false;
    mapping = *found;
    objectXform = c.m_object_xform;
    return true;
  }
  return false;
}

KV_UUID UlMpxMaterialInstanceId(const CUlvaneDoc& doc, int materialIndex) {
  const KV_Material* m = doc.Material(materialIndex);
  return m ? m->m_rdk_material_instance_id : KV_UUID();
}

const KV_UUID uuidUlMpxObjectDataChangedEvent = KV_UuidFromString("5E1A7D2C-0B3F-4C6A-9E84-2F71D0C3B9A5");

bool UlvaneObjectDataDiffers(const CUlvaneObjectAttributes& a, const CUlvaneObjectAttributes& b) {
  if (a.m_material_source != b.m_material_source || a.m_material_index != b.m_material_index) return true;
  const auto& ma = a.m_rendering.m_mappings;
  const auto& mb = b.m_rendering.m_mappings;
  if (ma.size() != mb.size() || a.m_rendering.m_decals != b.m_rendering.m_decals) return true;
  // Compared by position, so the same mappings in another order count as a difference.
  for (size_t i = 0; i < ma.size(); ++i)
    if (ma[i].m_channel != mb[i].m_channel || ma[i].m_mapping_id != mb[i].m_mapping_id || ma[i].m_object_xform != mb[i].m_object_xform)
      return true;
  return false;
}

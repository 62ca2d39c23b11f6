/*
 * Computes checksums for decals, mappings, materials, backgrounds and content trees, so that two
 * states can be compared by one number. Most of them chain: each value is folded into the running
 * CRC, which makes the order of the steps part of the result. The content tree is the exception,
 * as it adds its children's results.
 */
#include "Base/TolvekSceneCRC.h"

#include <memory>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxObjectData.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDisplayAttrs.h>

#include "Utilities/QFTCRCAccumulator.h"
#include "Utilities/QFTHostCRC.h"

namespace {

// Continues `crc` over the four bytes of the value as they lie in memory.
uint32_t Fold(uint32_t crc, uint32_t value) { return KV_CRC32(crc, sizeof value, &value); }

}  // namespace

uint32_t TolvekDecalCRC(const CUlvaneObject* object) {
  if (object == nullptr) return 0;
  const std::unique_ptr<CUlMpxDecalIterator> decals(
      CUlMpxObjectDataAccess(object).NewDecalIterator(UlvaneApp().GetDefaultRenderApp()));
  if (!decals) return 0;
  // The first decal is fetched before the seed is set, so an empty iterator gives 0 and not the
  // seed.
  const CUlMpxDecal* decal = decals->Next();
  if (decal == nullptr) return 0;
  uint32_t crc = 0xBABEBABEu;
  for (; decal != nullptr; decal = decals->Next()) crc = Fold(crc, decal->CRC());
  return crc;
}

uint32_t TolvekMappingCRC(const CUlvaneObject* object) {
  uint32_t crc = 0x43214321u;
  if (object == nullptr) return crc;
  const CUlMpxObjectDataAccess data(object);
  for (const int channel : data.GetUsedMappingChannels()) {
    KV_TextureMapping mapping;
    KV_Xform xform;
    // An unreadable channel adds nothing to the CRC.
    if (!data.Mapping(channel, mapping, xform)) continue;
    crc = Fold(crc, mapping.MappingCRC());
    crc = KV_CRC32(crc, sizeof xform.m_xform, xform.m_xform);
  }
  return crc;
}

uint32_t TolvekMaterialCRC(const KV_Material& material, bool leaveOutIds, bool keepName) {
  const uint8_t disableLighting = material.m_bDisableLighting ? 1 : 0;
  return KV_CRC32(QFTMaterialCRC(material, leaveOutIds, keepName), 1, &disableLighting);
}

uint32_t TolvekDisplayAttributesCRC(const CDisplayPipelineAttributes* attributes) {
  uint32_t crc = 0xBAABBEEBu;
  if (attributes == nullptr) return crc;
  crc = Fold(crc, attributes->m_SolidColor.Packed());
  for (const KV_Color& colour : attributes->m_GradientColors) crc = Fold(crc, colour.Packed());
  crc = attributes->m_BackgroundBitmap.DataCRC(crc);
  crc = Fold(crc, static_cast<uint32_t>(attributes->m_BackgroundMode));
  // Mode 0 of older profiles fills with the viewport colour as well.
  if (attributes->FillMode() == CDisplayPipelineAttributes::bg_viewport)
    crc = Fold(crc, CUlvaneAppSettings::ViewportBackgroundColor().Packed());
  return crc;
}

uint32_t TolvekContentCRC(const CUlMpxContent& content) {
  uint32_t sum = 0x12345678u;
  // Parameter values are not hashed, so changing one leaves the result alone. A parent P with one
  // leaf L gives 0x2468ACF0, the seed twice, plus the own CRCs of L and P.
  CUlMpxContent::CChildIterator children = content.GetChildIterator();
  while (const CUlMpxContent* child = children.GetNextChild()) sum += TolvekContentCRC(*child);
  CQFTCRCAccumulator own(100);
  const KV_UUID type = content.TypeId();
  own.AddBytes(&type, sizeof type);
  own.AddString(content.ChildSlotName().c_str());
  return sum + own.CRC();
}

#pragma once
// CRCs of the host's lights, materials and textures: fingerprints the scene
// code compares to tell whether a record changed in a way that shows. Texts
// are compared without regard to case, colours without their alpha (except a
// texture's border and transparent colours), numbers at four decimals (the
// index of refraction at three). The values are never stored.

#include <cstdint>

class KV_Light;
class KV_Material;
class KV_Texture;

// With `leaveOutIds` the record's ids are not covered, and neither is its
// name unless `keepName` is set.
uint32_t QFTLightCRC(const KV_Light& light, bool leaveOutIds, bool keepName);
uint32_t QFTMaterialCRC(const KV_Material& material, bool leaveOutIds, bool keepName);
uint32_t QFTTextureCRC(const KV_Texture& texture, bool leaveOutIds);

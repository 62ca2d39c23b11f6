#pragma once
// CRCs the translators compare to tell whether something that shows in the
// render changed: an object's decals and texture mappings, a host material,
// the display mode's background and the structure of a render-kit content.

#include <cstdint>

class CDisplayPipelineAttributes;
class CUlMpxContent;
class CUlvaneObject;
class KV_Material;

// Over the decals of the object for the default render engine, from
// 0xBABEBABE; 0 for an object without decals (or none).
uint32_t TolvekDecalCRC(const CUlvaneObject* object);
// Over the mapping and transform of every used mapping channel that can be
// read, from 0x43214321 (which is also the answer without channels).
uint32_t TolvekMappingCRC(const CUlvaneObject* object);
// QFTMaterialCRC continued over the one flag it does not cover (lighting
// switched off).
uint32_t TolvekMaterialCRC(const KV_Material& material, bool leaveOutIds, bool keepName);
// Over the background settings of a display mode, from 0xBAABBEEB; when the
// mode fills with the application's viewport colour, that colour too, since
// the view then shows it. Null attributes give the seed.
uint32_t TolvekDisplayAttributesCRC(const CDisplayPipelineAttributes* attributes);
// The structure of a content tree: 0x12345678 plus the children's CRCs
// (modulo 2^32, so their order does not matter) plus the CRC of the
// content's own type id and child-slot name.
uint32_t TolvekContentCRC(const CUlMpxContent& content);

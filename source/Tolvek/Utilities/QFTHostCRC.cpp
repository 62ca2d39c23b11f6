/*
 * Turns a light, material or texture into a 32-bit fingerprint by feeding its fields one after
 * another into a CRC accumulator. Each public function starts an accumulator of its own from the
 * same value, 100, and small helpers bring ids, texts, colours and vectors into the form it takes.
 * A material folds in the finished CRC of each of its textures and passes leaveOutIds on to them.
 * The order of the calls is part of the result, so moving a line changes the CRC.
 */
#include "Utilities/QFTHostCRC.h"

#include <ulvane/KvLight.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/KvTexture.h>

#include "Utilities/QFTCRC.h"
#include "Utilities/QFTCRCAccumulator.h"
#include "Utilities/QFTString.h"

namespace {

// The id is covered as it lies in memory, so padding bytes would make equal ids differ; the
// assertion rules them out.
void AddUuid(CQFTCRCAccumulator& crc, const KV_UUID& id) {
  static_assert(sizeof(KV_UUID) == 16, "a uuid is 16 bytes");
  crc.AddBytes(&id, sizeof id);
}

void AddText(CQFTCRCAccumulator& crc, const wchar_t* text) {
  // Lowering a copy leaves the record's own text alone and makes "Oak" and "oak" count as equal.
  CQFTString lower(text);
  lower.MakeLower();
  crc.AddString(lower);
}

// Red, green and blue only.
void AddColour(CQFTCRCAccumulator& crc, const KV_Color& colour) {
  // The mask clears the top byte: 0x40112233 and 0x00112233 both add 0x00112233.
  crc.AddInt(static_cast<int32_t>(colour.Packed() & 0x00ffffffu));
}

void AddVector(CQFTCRCAccumulator& crc, const KV_3dVector& v) {
  crc.AddDouble(v.x);
  crc.AddDouble(v.y);
  crc.AddDouble(v.z);
}

// A block of bytes as the 4 bytes of its own CRC-32.
void AddBlockCRC(CQFTCRCAccumulator& crc, const void* bytes, size_t count) {
  // The bytes go in unrounded, so for doubles even a change far below four decimals alters the
  // result.
  crc.AddInt(static_cast<int32_t>(QFTCRC32(bytes, count)));
}

// keepName matters only when ids are left out; otherwise the name is covered whatever its value.
bool CoversName(bool leaveOutIds, bool keepName) { return !leaveOutIds || keepName; }

}  // namespace

uint32_t QFTLightCRC(const KV_Light& light, bool leaveOutIds, bool keepName) {
  CQFTCRCAccumulator crc(100);
  if (!leaveOutIds) AddUuid(crc, light.m_light_id);
  if (CoversName(leaveOutIds, keepName)) AddText(crc, light.m_light_name);
  crc.AddInt(light.m_bOn ? 1 : 0);
  crc.AddInt(light.m_style);
  AddColour(crc, light.m_ambient);
  AddColour(crc, light.m_diffuse);
  AddColour(crc, light.m_specular);
  crc.AddDouble(light.m_intensity);
  crc.AddDouble(light.m_watts);
  AddVector(crc, light.m_attenuation);
  crc.AddDouble(light.m_shadow_intensity);
  AddVector(crc, light.m_direction);
  crc.AddDouble(light.m_location.x);
  crc.AddDouble(light.m_location.y);
  crc.AddDouble(light.m_location.z);
  // Spot values count only for the spot styles, so a leftover hotspot on another kind of light
  // does not make it look changed.
  if (light.m_style == KV_Light::camera_spot_light || light.m_style == KV_Light::world_spot_light) {
    crc.AddDouble(light.SpotAngleDegrees());
    crc.AddDouble(light.m_spot_exponent);
    crc.AddDouble(light.m_hotspot);
  }
  // Length shapes both linear and rectangular lights, width only the rectangular ones.
  if (light.m_style == KV_Light::world_linear_light || light.m_style == KV_Light::world_rectangular_light)
    AddVector(crc, light.m_length);
  if (light.m_style == KV_Light::world_rectangular_light) AddVector(crc, light.m_width);
  return crc.CRC();
}

uint32_t QFTMaterialCRC(const KV_Material& material, bool leaveOutIds, bool keepName) {
  CQFTCRCAccumulator crc(100);
  if (!leaveOutIds) AddUuid(crc, material.m_material_id);
  if (CoversName(leaveOutIds, keepName)) AddText(crc, material.m_material_name);
  // The plug-in id follows leaveOutIds alone; keepName does not bring it back.
  if (!leaveOutIds) AddUuid(crc, material.m_plugin_id);
  crc.SetPrecision(3);
  crc.AddDouble(material.m_index_of_refraction);
  // The precision stays in force until it is set again, so without this line the values below
  // would be taken at three decimals.
  crc.SetPrecision(4);
  crc.AddDouble(material.Reflectivity());
  crc.AddDouble(material.Shine());
  crc.AddDouble(material.Transparency());
  AddColour(crc, material.Ambient());
  AddColour(crc, material.Diffuse());
  AddColour(crc, material.Emission());
  AddColour(crc, material.Specular());
  AddColour(crc, material.m_reflection);
  AddColour(crc, material.m_transparent);
  AddText(crc, material.m_material_library);
  // Textures count in array order, so swapping two different ones changes the material's CRC.
  for (const KV_Texture& texture : material.m_textures)
    crc.AddInt(static_cast<int32_t>(QFTTextureCRC(texture, leaveOutIds)));
  return crc.CRC();
}

uint32_t QFTTextureCRC(const KV_Texture& texture, bool leaveOutIds) {
  CQFTCRCAccumulator crc(100);
  if (!leaveOutIds) AddUuid(crc, texture.m_texture_id);
  crc.AddInt(texture.m_mapping_channel_id);
  AddText(crc, texture.m_image_file_name);
  crc.AddInt(texture.m_bOn ? 1 : 0);
  for (const int32_t setting : {static_cast<int32_t>(texture.m_type), static_cast<int32_t>(texture.m_mode),
                                static_cast<int32_t>(texture.m_minfilter), static_cast<int32_t>(texture.m_magfilter),
                                static_cast<int32_t>(texture.m_wrapu), static_cast<int32_t>(texture.m_wrapv)})
    crc.AddInt(setting);
  crc.AddInt(static_cast<int32_t>(texture.m_border_color.Packed()));
  crc.AddInt(static_cast<int32_t>(texture.m_transparent_color.Packed()));
  crc.AddInt(texture.m_blend_order);
  // The blocks below are covered whole through sizeof, so these checks catch a member that changes
  // size or becomes a pointer: 4 doubles are 32 bytes, 16 are 128.
  static_assert(sizeof texture.m_blend_A == 32 && sizeof texture.m_blend_RGB == 32, "four blend values each");
  static_assert(sizeof texture.m_uvw.m_xform == 128, "a 4 x 4 transform of doubles");
  AddBlockCRC(crc, &texture.m_transparency_texture_id, sizeof texture.m_transparency_texture_id);
  AddBlockCRC(crc, texture.m_blend_A, sizeof texture.m_blend_A);
  AddBlockCRC(crc, texture.m_blend_RGB, sizeof texture.m_blend_RGB);
  AddBlockCRC(crc, texture.m_uvw.m_xform, sizeof texture.m_uvw.m_xform);
  return crc.CRC();
}

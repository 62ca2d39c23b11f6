/*
 * Folds a texture's ids, file name, settings, blend values and transform into a running CRC. The
 * result depends on the order of the steps.
 */
#include <ulvane/KvTexture.h>

uint32_t KV_Texture::DataCRC(uint32_t crc) const {
  crc = KV_CRC32(crc, sizeof m_texture_id, &m_texture_id);
  crc = m_image_file_name.DataCRC(crc);
  // Flags, modes and packed colours share one array of 32-bit integers, which has no padding
  // between its elements.
  const int32_t ints[] = {m_mapping_channel_id, m_bOn ? 1 : 0, m_type,  m_mode, m_minfilter,
                          m_magfilter,          m_wrapu,       m_wrapv, static_cast<int32_t>(m_border_color.Packed()),
                          static_cast<int32_t>(m_transparent_color.Packed()), m_blend_order};
  crc = KV_CRC32(crc, sizeof ints, ints);
  crc = KV_CRC32(crc, sizeof m_transparency_texture_id, &m_transparency_texture_id);
  crc = KV_CRC32(crc, sizeof m_blend_A, m_blend_A);
  crc = KV_CRC32(crc, sizeof m_blend_RGB, m_blend_RGB);
  crc = KV_CRC32(crc, sizeof m_uvw.m_xform, m_uvw.m_xform);
  return KV_CRC32(crc, sizeof m_blend_constant_A, &m_blend_constant_A);
}

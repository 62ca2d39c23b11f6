/*
 * Keeps a material's scalar values in range, finds its textures and folds its content into a
 * running CRC. The default state lives in one constructor, which the default constructor reaches
 * through Default().
 */
#include <ulvane/KvMaterial.h>

#include <algorithm>

KV_Material::KV_Material() { Default(); }

// Assigns a whole fresh object, so textures and ids are reset as well. The nullptr constructor
// must not call Default() itself, or the two would recurse without end.
void KV_Material::Default() {
  *this = KV_Material(std::nullptr_t{});
}

KV_Material::KV_Material(std::nullptr_t) : m_diffuse(128, 128, 128), m_specular(255, 255, 255) {}

void KV_Material::SetShine(double shine) { m_shine = std::clamp(shine, 0.0, MaxShine); }
void KV_Material::SetTransparency(double t) { m_transparency = std::clamp(t, 0.0, 1.0); }
void KV_Material::SetReflectivity(double r) { m_reflectivity = std::clamp(r, 0.0, 1.0); }

// Returns the index of the first texture of the type, or -1. A null file matches any file name;
// otherwise names are compared without regard to case.
int KV_Material::FindTexture(KV_Texture::Type type, const wchar_t* file) const {
  for (int i = 0; i < m_textures.Count(); ++i) {
    const KV_Texture& t = m_textures[i];
    if (t.m_type != type) continue;
    if (file && t.m_image_file_name.CompareNoCase(file) != 0) continue;
    return i;
  }
  return -1;
}

uint32_t KV_Material::DataCRC(uint32_t crc) const {
  const uint32_t colours[] = {m_ambient.Packed(),    m_diffuse.Packed(),    m_specular.Packed(),
                              m_emission.Packed(),   m_reflection.Packed(), m_transparent.Packed()};
  crc = KV_CRC32(crc, sizeof colours, colours);
  const double values[4] = {m_shine, m_transparency, m_reflectivity, m_index_of_refraction};
  crc = KV_CRC32(crc, sizeof values, values);
  crc = KV_CRC32(crc, sizeof m_rdk_material_instance_id, &m_rdk_material_instance_id);
  crc = KV_CRC32(crc, sizeof m_plugin_id, &m_plugin_id);
  const uint8_t lighting = m_bDisableLighting ? 1 : 0;
  crc = KV_CRC32(crc, 1, &lighting);
  crc = m_material_library.DataCRC(crc);
  // Textures are chained in array order, so reordering them changes the CRC.
  for (const KV_Texture& t : m_textures) crc = t.DataCRC(crc);
  return crc;
}

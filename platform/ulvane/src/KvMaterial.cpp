#include <ulvane/KvMaterial.h>

#include <algorithm>

KV_Material::KV_Material() { Default(); }

void KV_Material::Default() {
  *this = KV_Material(std::nullptr_t{});
}

KV_Material::KV_Material(std::nullptr_t) : m_diffuse(128, 128, 128), m_specular(255, 255, 255) {}

void KV_Material::SetShine(double shine) { m_shine = std::clamp(shine, 0.0, MaxShine); }
void KV_Material::SetTransparency(double t) { m_transparency = std::clamp(t, 0.0, 1.0); }
void KV_Material::SetReflectivity(double r) { m_reflectivity = std::clamp(r, 0.0, 1.0); }

uint32_t KV_Material::DataCRC(uint32_t crc) const {
  const uint32_t colours[4] = {m_ambient.Packed(), m_diffuse.Packed(), m_specular.Packed(), m_emission.Packed()};
  crc = KV_CRC32(crc, sizeof colours, colours);
  const double values[4] = {m_shine, m_transparency, m_reflectivity, m_index_of_refraction};
  crc = KV_CRC32(crc, sizeof values, values);
  crc = KV_CRC32(crc, sizeof m_rdk_material_instance_id, &m_rdk_material_instance_id);
  const uint8_t lighting = m_bDisableLighting ? 1 : 0;
  return KV_CRC32(crc, 1, &lighting);
}

bool KV_Light::IsPointLight() const { return m_style == camera_point_light || m_style == world_point_light; }
bool KV_Light::IsDirectionalLight() const { return m_style == camera_directional_light || m_style == world_directional_light; }
bool KV_Light::IsSpotLight() const { return m_style == camera_spot_light || m_style == world_spot_light; }

uint32_t KV_Light::DataCRC(uint32_t crc) const {
  const int32_t ints[2] = {static_cast<int32_t>(m_style), m_bOn ? 1 : 0};
  crc = KV_CRC32(crc, sizeof ints, ints);
  const double values[] = {m_location.x, m_location.y, m_location.z, m_direction.x, m_direction.y, m_direction.z,
                           m_length.x,   m_length.y,   m_length.z,   m_width.x,     m_width.y,     m_width.z,
                           m_intensity,  m_spot_angle, m_spot_exponent, m_shadow_intensity};
  crc = KV_CRC32(crc, sizeof values, values);
  const uint32_t colours[2] = {m_diffuse.Packed(), m_specular.Packed()};
  return KV_CRC32(crc, sizeof colours, colours);
}

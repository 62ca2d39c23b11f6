/*
 * Sorts lights into point, directional and spot by style, guards the spot values on their way in,
 * and folds the light into a running CRC. A camera style and its world counterpart give the same
 * answer. The spot angle is stored in radians and converted to degrees on reading.
 */
#include <ulvane/KvLight.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

bool KV_Light::IsPointLight() const { return m_style == camera_point_light || m_style == world_point_light; }
bool KV_Light::IsDirectionalLight() const { return m_style == camera_directional_light || m_style == world_directional_light; }
bool KV_Light::IsSpotLight() const { return m_style == camera_spot_light || m_style == world_spot_light; }

void KV_Light::SetHotSpot(double hotspot) {
  // A NaN or infinite value leaves the old hot spot in place; a finite one is clamped, so 1.7 is
  // stored as 1.
  if (std::isfinite(hotspot)) m_hotspot = std::clamp(hotspot, 0.0, 1.0);
}

bool KV_Light::SetSpotAngleRadians(double radians) {
  // Written as negated comparisons so that NaN is refused too. A half turn of 90 degrees in total,
  // pi / 2, is still accepted, zero is not.
  if (!(radians > 0.0) || !(radians <= kPi / 2)) return false;
  m_spot_angle = radians;
  return true;
}

double KV_Light::SpotAngleDegrees() const { return m_spot_angle * 180.0 / kPi; }

uint32_t KV_Light::DataCRC(uint32_t crc) const {
  // Members are copied into plain arrays first, so padding never reaches the CRC. The order of
  // values decides the result.
  const int32_t ints[2] = {static_cast<int32_t>(m_style), m_bOn ? 1 : 0};
  crc = KV_CRC32(crc, sizeof ints, ints);
  const double values[] = {m_location.x,    m_location.y,      m_location.z,      m_direction.x,    m_direction.y,
                           m_direction.z,   m_length.x,        m_length.y,        m_length.z,       m_width.x,
                           m_width.y,       m_width.z,         m_intensity,       m_watts,          m_attenuation.x,
                           m_attenuation.y, m_attenuation.z,   m_spot_angle,      m_spot_exponent,  m_hotspot,
                           m_shadow_intensity};
  crc = KV_CRC32(crc, sizeof values, values);
  const uint32_t colours[3] = {m_ambient.Packed(), m_diffuse.Packed(), m_specular.Packed()};
  return KV_CRC32(crc, sizeof colours, colours);
}

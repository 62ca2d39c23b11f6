#include <ulvane/MpxPlugIn.h>

#include <cmath>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

CUlMpxGroundPlane::CUlMpxGroundPlane() {
  if (const CUlvaneDoc* doc = UlvaneApp().ActiveDoc()) *this = doc->GroundPlane();
}

KV_Light CUlMpxDocSun::Light() const {
  const double pi = 3.14159265358979323846;
  const double azimuth = m_azimuth * pi / 180, altitude = m_altitude * pi / 180;
  KV_Light light;
  light.m_style = KV_Light::world_directional_light;
  light.m_light_id = m_id;
  light.m_light_name = KV_wString(L"Sun");
  light.m_bOn = m_on;
  // Towards the sun, then reversed: the light travels from the sun.
  const KV_3dVector towards(std::cos(altitude) * std::sin(azimuth), std::cos(altitude) * std::cos(azimuth), std::sin(altitude));
  light.m_direction = -towards;
  light.m_diffuse = m_color;
  light.m_intensity = m_intensity;
  return light;
}

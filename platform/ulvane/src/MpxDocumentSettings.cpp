/*
 * Starts a ground plane from the active document's settings and expresses the document's sun as a
 * directional light, whose angles can be derived from a place.
 */
#include <ulvane/MpxPlugIn.h>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

CUlMpxGroundPlane::CUlMpxGroundPlane() {
  // With no active document the members keep their defaults.
  if (const CUlvaneDoc* doc = UlvaneApp().ActiveDoc()) *this = doc->GroundPlane();
}

KV_Light CUlMpxDocSun::Light() const {
  KV_Light light;
  light.m_style = KV_Light::world_directional_light;
  light.m_light_id = m_id;
  light.m_light_name = KV_wString(L"Sun");
  light.m_bOn = m_on;
  light.m_direction = UlMpxSunLightDirection(m_azimuth, m_altitude);
  light.m_diffuse = m_color;
  light.m_intensity = m_intensity;
  return light;
}

void CUlMpxDocSun::SetFromPlace(const CUlMpxSun& place) {
  m_place = place;
  m_place.SetManualControlOn(false);
  m_fromPlace = true;
  // Measured from the place's north: azimuth 180 with north 90 gives 90.
  m_azimuth = m_place.Azimuth() - m_place.North();
  m_altitude = m_place.Altitude();
}

/*
 * Keeps the viewport background colour and the default light in one object shared by the whole
 * process, built at the first call of Current(). The static accessors read and replace its fields,
 * and Reset assigns the starting values anew.
 */
#include <ulvane/UlvaneApp.h>

namespace {
struct Settings {
  KV_Color viewportBackground{160, 160, 160};
  KV_Light defaultLight;
};

KV_Light HostDefaultLight() {
  // A light over the viewer's left shoulder, looking along the camera.
  KV_Light light;
  light.m_style = KV_Light::camera_directional_light;
  light.m_direction = KV_3dVector(1, -1, -3);
  light.m_light_name = KV_wString(L"Default light");
  return light;
}

Settings& Current() {
  static Settings settings{KV_Color(160, 160, 160), HostDefaultLight()};
  return settings;
}
}  // namespace

KV_Color CUlvaneAppSettings::ViewportBackgroundColor() { return Current().viewportBackground; }
void CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color color) { Current().viewportBackground = color; }
// The reference leads into the shared object, so a later SetDefaultLight or Reset changes what its
// holder sees.
const KV_Light& CUlvaneAppSettings::DefaultLight() { return Current().defaultLight; }
void CUlvaneAppSettings::SetDefaultLight(const KV_Light& light) { Current().defaultLight = light; }
void CUlvaneAppSettings::Reset() { Current() = Settings{KV_Color(160, 160, 160), HostDefaultLight()}; }

#pragma once
// Document lights of the geometry library. A light carries plug-in user data
// (KV_Object); copies duplicate it.

#include <ulvane/KvBasics.h>
#include <ulvane/KvObject.h>

class KV_Light : public KV_Object {
 public:
  enum Style {
    unknown_light_style = 0,
    camera_directional_light = 4,
    camera_point_light = 5,
    camera_spot_light = 6,
    world_directional_light = 7,
    world_point_light = 8,
    world_spot_light = 9,
    ambient_light = 10,
    world_linear_light = 11,
    world_rectangular_light = 12,
  };
  bool IsPointLight() const;
  bool IsDirectionalLight() const;
  bool IsSpotLight() const;
  bool IsRectangularLight() const { return m_style == world_rectangular_light; }
  bool IsLinearLight() const { return m_style == world_linear_light; }
  // The hot spot is kept within [0, 1]; the spot angle within (0, pi/2].
  void SetHotSpot(double hotspot);
  bool SetSpotAngleRadians(double radians);
  double SpotAngleDegrees() const;
  uint32_t DataCRC(uint32_t current) const;

  Style m_style = world_point_light;
  bool m_bOn = true;
  KV_wString m_light_name;
  KV_UUID m_light_id;
  int m_light_index = -1;
  KV_3dPoint m_location;
  KV_3dVector m_direction{0, 0, -1};
  KV_3dVector m_length;  // rectangular and linear lights
  KV_3dVector m_width;   // rectangular lights
  KV_Color m_ambient{0, 0, 0};
  KV_Color m_diffuse{255, 255, 255};
  KV_Color m_specular{255, 255, 255};
  double m_intensity = 1.0;
  double m_watts = 0.0;  // power
  // Constant, linear and quadratic attenuation.
  KV_3dVector m_attenuation{1, 0, 0};
  double m_spot_angle = 0.78539816339744831;  // radians (45 degrees)
  double m_spot_exponent = 0.0;
  double m_hotspot = 1.0;  // fraction of the spot cone at full intensity
  double m_shadow_intensity = 1.0;
};

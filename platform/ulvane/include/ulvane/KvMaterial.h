#pragma once
// Document materials and lights of the geometry library.

#include <ulvane/KvBasics.h>

class KV_Material {
 public:
  KV_Material();
  void Default();
  // Shine runs from 0 to MaxShine.
  static constexpr double MaxShine = 255.0;
  void SetShine(double shine);
  double Shine() const { return m_shine; }
  void SetTransparency(double transparency);  // clamped to [0, 1]
  double Transparency() const { return m_transparency; }
  void SetReflectivity(double reflectivity);  // clamped to [0, 1]
  double Reflectivity() const { return m_reflectivity; }
  void SetAmbient(KV_Color c) { m_ambient = c; }
  void SetDiffuse(KV_Color c) { m_diffuse = c; }
  void SetSpecular(KV_Color c) { m_specular = c; }
  void SetEmission(KV_Color c) { m_emission = c; }
  KV_Color Ambient() const { return m_ambient; }
  KV_Color Diffuse() const { return m_diffuse; }
  KV_Color Specular() const { return m_specular; }
  KV_Color Emission() const { return m_emission; }
  uint32_t DataCRC(uint32_t current) const;

  int m_material_index = -1;
  KV_UUID m_material_id;
  KV_wString m_material_name;
  // Instance id of the render-kit content that renders this material; nil
  // when the material has none.
  KV_UUID m_rdk_material_instance_id;
  bool m_bDisableLighting = false;
  double m_index_of_refraction = 1.0;

 private:
  explicit KV_Material(std::nullptr_t);
  KV_Color m_ambient;
  KV_Color m_diffuse;
  KV_Color m_specular;
  KV_Color m_emission;
  double m_shine = 0.0;
  double m_transparency = 0.0;
  double m_reflectivity = 0.0;
};

class KV_Light {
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
  KV_Color m_diffuse{255, 255, 255};
  KV_Color m_specular{255, 255, 255};
  double m_intensity = 1.0;
  double m_spot_angle = 45.0;  // degrees
  double m_spot_exponent = 0.0;
  double m_shadow_intensity = 1.0;
};

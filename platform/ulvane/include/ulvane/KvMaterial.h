#pragma once
// Document materials of the geometry library, with their textures.

#include <ulvane/KvBasics.h>
#include <ulvane/KvLight.h>
#include <ulvane/KvTexture.h>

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
  // Index of the first texture of that type (and, when `file` is given, of
  // that file, compared without regard to case); -1 when there is none.
  int FindTexture(KV_Texture::Type type, const wchar_t* file = nullptr) const;
  uint32_t DataCRC(uint32_t current) const;

  int m_material_index = -1;
  KV_UUID m_material_id;
  KV_wString m_material_name;
  // Instance id of the render-kit content that renders this material; nil
  // when the material has none.
  KV_UUID m_rdk_material_instance_id;
  // The plug-in whose material this is; nil for the host's own.
  KV_UUID m_plugin_id;
  bool m_bDisableLighting = false;
  double m_index_of_refraction = 1.0;
  KV_Color m_reflection{255, 255, 255};
  KV_Color m_transparent{255, 255, 255};
  // Reference into a material library; empty when the material has none.
  KV_wString m_material_library;
  KV_SimpleArray<KV_Texture> m_textures;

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

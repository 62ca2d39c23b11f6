#pragma once
// Textures of document materials: an image file with the way it is mapped,
// filtered, wrapped and blended onto the material.

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

class KV_Texture {
 public:
  enum Type : int32_t {
    no_texture_type = 0,
    bitmap_texture = 1,
    bump_texture = 2,
    transparency_texture = 3,
    environment_texture = 86,
  };
  enum Mode : int32_t { no_texture_mode = 0, modulate_texture = 1, decal_texture = 2, blend_texture = 3 };
  enum Filter : int32_t { nearest_filter = 0, linear_filter = 1 };
  enum Wrap : int32_t { repeat_wrap = 0, clamp_wrap = 1 };
  // CRC of every field, continued from `current`.
  uint32_t DataCRC(uint32_t current) const;

  KV_UUID m_texture_id;
  // The object's texture-mapping channel the texture reads its coordinates from.
  int32_t m_mapping_channel_id = 1;
  KV_wString m_image_file_name;
  bool m_bOn = true;
  Type m_type = bitmap_texture;
  Mode m_mode = modulate_texture;
  Filter m_minfilter = linear_filter;
  Filter m_magfilter = linear_filter;
  Wrap m_wrapu = repeat_wrap;
  Wrap m_wrapv = repeat_wrap;
  KV_Color m_border_color{0, 0, 0};
  KV_Color m_transparent_color{0, 0, 0};
  int32_t m_blend_order = 0;
  KV_UUID m_transparency_texture_id;
  // Blend function values: alpha (constant, a0..a2 factors) and colour.
  double m_blend_A[4] = {1, 0, 0, 0};
  double m_blend_RGB[4] = {1, 0, 0, 0};
  // Transform applied to the texture coordinates.
  KV_Xform m_uvw = KV_Xform::Identity();
  // Blend amount of the texture (0 none, 1 full).
  double m_blend_constant_A = 1.0;
};

#pragma once
// Texture mappings: how a point in model space becomes texture coordinates
// (u, v, w). A mapping projects the point into the frame of its plane,
// normalises the coordinates in its three intervals and applies its
// transform to the result.

#include <ulvane/KvBasics.h>
#include <ulvane/KvPlane.h>
#include <ulvane/KvXform.h>

class KV_TextureMapping {
 public:
  enum Type : int32_t {
    no_mapping = 0,
    surface_mapping = 1,      // the mesh's own texture coordinates
    planar_mapping = 2,
    cylindrical_mapping = 3,
    spherical_mapping = 4,
    box_mapping = 5,
    mesh_mapping = 6,         // coordinates carried by the mesh
    projection_mapping = 7,   // this type and the ones after it need baking
    object_mapping = 8,
  };
  // Types 0 to 6 are evaluated while rendering; the others are baked.
  static bool IsSimpleType(int type) { return type >= no_mapping && type <= mesh_mapping; }
  bool IsSimple() const { return IsSimpleType(m_type); }

  // CRC of what decides the coordinates: type, plane, intervals and
  // transform (not the id, name or model object).
  uint32_t MappingCRC() const;

  // Texture coordinates of a point with its normal (the box mapping picks a
  // side by the normal; the others ignore it). False for the types that have
  // no point rule (none, surface, mesh and baked types) and for non-finite
  // input.
  //   planar:      u, v, w = the frame coordinates x, y, z normalised in the
  //                x, y and z intervals;
  //   cylindrical: u = angle around the plane normal / 2 pi, v = height
  //                normalised in the z interval, w = distance from the axis
  //                normalised in the x interval;
  //   spherical:   u = longitude / 2 pi, v = latitude / pi + 1/2, w = distance
  //                from the origin normalised in the x interval;
  //   box:         the side facing the normal's largest frame component;
  //                u, v from the other two frame coordinates (normalised in
  //                their intervals), w = 0.
  bool Evaluate(const KV_3dPoint& point, const KV_3dVector& normal, KV_3dPoint& uvw) const;

  // Becomes the mapping that keeps a mesh's own (surface-parameter)
  // coordinates: the surface type with the world plane, unit intervals and
  // no transform. The id, name and model object stay.
  bool SetSurfaceParameterMapping();

  KV_UUID m_mapping_id;
  KV_wString m_mapping_name;
  Type m_type = no_mapping;
  KV_Plane m_plane;
  KV_Interval m_x_interval{0.0, 1.0};
  KV_Interval m_y_interval{0.0, 1.0};
  KV_Interval m_z_interval{0.0, 1.0};
  // Applied to (u, v, w) after the projection.
  KV_Xform m_uvw = KV_Xform::Identity();
  // The document object that shows the mapping (its widget); nil for none.
  KV_UUID m_model_object_id;
};

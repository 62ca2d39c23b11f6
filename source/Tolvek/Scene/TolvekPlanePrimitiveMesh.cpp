#include "Scene/TolvekPlanePrimitiveMesh.h"

#include <algorithm>
#include <cmath>

#include <ulvane/KvPlane.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/UlvaneMeshing.h>

namespace {

constexpr double kPerpendicularTolerance = 1e-8;

// The plane through the transform's image of the origin spanned by the
// images of the X and Y axes, made perpendicular (Y replaced by
// (X x Y) x X when they are not) and unitized.
bool InstancePlane(const KV_Xform& xform, KV_Plane& plane) {
  const KV_3dPoint origin = xform * KV_3dPoint(0, 0, 0);
  KV_3dVector x = xform * KV_3dVector(1, 0, 0);
  KV_3dVector y = xform * KV_3dVector(0, 1, 0);
  if (!x.Unitize() || !y.Unitize()) return false;
  if (std::abs(KV_DotProduct(x, y)) > kPerpendicularTolerance) {
    y = KV_CrossProduct(KV_CrossProduct(x, y), x);
    if (!y.Unitize()) return false;
  }
  return plane.CreateFromFrame(origin, x, y);
}

}  // namespace

int TolvekInfinitePlaneDivisions(double extent) {
  const double divisions = 2.0 + extent / kTolvekInfinitePlaneExtentPerDivision;
  if (!(divisions < kTolvekInfinitePlaneMaxDivisions)) return kTolvekInfinitePlaneMaxDivisions;
  return static_cast<int>(divisions);
}

std::unique_ptr<KV_Mesh> TolvekMakePlanePrimitiveMesh(const KV_Xform& instanceXform, bool infinite,
                                                      const KV_BoundingBox& sceneBounds) {
  std::unique_ptr<KV_Mesh> mesh;
  if (infinite) {
    KV_Plane plane;
    if (!InstancePlane(instanceXform, plane)) return nullptr;
    const double extent = std::max(sceneBounds.m_max.x - sceneBounds.m_min.x, sceneBounds.m_max.y - sceneBounds.m_min.y);
    const double half = kTolvekInfinitePlaneScale * extent;
    const int divisions = TolvekInfinitePlaneDivisions(extent);
    mesh.reset(UlvaneMeshPlane(plane, KV_Interval(-half, half), KV_Interval(-half, half), divisions, divisions));
  } else {
    mesh.reset(UlvaneMeshPlane(KV_Plane::WorldXY(), KV_Interval(-0.5, 0.5), KV_Interval(-0.5, 0.5), 2, 2));
    if (mesh && !mesh->Transform(instanceXform)) return nullptr;
  }
  if (!mesh) return nullptr;
  KV_TextureMapping mapping;
  mapping.m_type = KV_TextureMapping::planar_mapping;
  mapping.m_plane = KV_Plane::WorldXY();
  mapping.m_x_interval = KV_Interval(-0.5, 0.5);
  mapping.m_y_interval = KV_Interval(-0.5, 0.5);
  mapping.m_z_interval = KV_Interval(-1, 1);
  // The mesh goes back into the instance's own space, where the square
  // spans the mapping's range once.
  KV_Xform toInstance = instanceXform;
  if (toInstance.Invert()) mesh->SetTextureCoordinates(mapping, &toInstance, false);
  return mesh;
}

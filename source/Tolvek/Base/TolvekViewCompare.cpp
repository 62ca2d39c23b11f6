/*
 * Compares viewports one property at a time and stops at the first difference. TolvekSameViewport
 * picks the tight or the fuzzy comparison; both go through the same order of projection,
 * positions, directions, lens, camera z and port size. The fuzz loosens only positions and
 * directions: lens and port are tested by the same helpers either way.
 */
#include "Base/TolvekViewCompare.h"

#include <ulvane/KvViewport.h>

#include "Base/TolvekTestFlags.h"
#include "Base/TolvekVispundLink.h"
#include "Utilities/QFTGeometryCompare.h"
#include "Utilities/QFTServices.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// The angle between the vectors in degrees, 0 to 180: the angle measured
// about the z axis runs to 360 for a turn the other way, which is just as
// small a change.
double DegreesBetween(const KV_3dVector& a, const KV_3dVector& b) {
  KV_3dVector axis(0, 0, 1);
  double angle = QFTAngleBetweenVectors(a, b, axis);
  // A turn of 350 degrees about the axis is folded to 360 - 350 = 10, so it is judged like a turn
  // of 10. Without this, a tiny turn the other way would look like almost a full circle.
  if (angle > kPi) angle = 2 * kPi - angle;
  return angle * kDegreesPerRadian;
}

bool SameLens(const KV_Viewport& a, const KV_Viewport& b) {
  // Only a's projection is read, because both callers have already found the two projections
  // equal. Other projections ignore the lens length.
  if (a.Projection() != KV_perspective_view) return true;
  return QFTIsFuzzyEqual(a.Camera35mmLensLength(), b.Camera35mmLensLength(), -1);
}

bool SamePort(const KV_Viewport& a, const KV_Viewport& b) {
  // Port sizes must match exactly even under the fuzz: 800 and 801 pixels wide are different
  // views.
  return a.ScreenPortHeight() == b.ScreenPortHeight() && a.ScreenPortWidth() == b.ScreenPortWidth();
}

}  // namespace

bool TolvekSameViewImage(const KV_3dmView& a, const KV_3dmView& b) {
  return a.m_image_gray == b.m_image_gray && a.m_image_hidden == b.m_image_hidden &&
         a.m_image_file_name.CompareNoCase(b.m_image_file_name) == 0;
}

bool TolvekSameViewportFuzzy(const KV_Viewport& a, const KV_Viewport& b) {
  const TolvekProjectionFuzzSettings& fuzz = TolvekProjectionFuzz();
  if (a.Projection() != b.Projection()) return false;
  // The limit itself still passes. With the default 0.05, cameras 0.04 apart count as the same and
  // cameras 0.06 apart do not.
  if (a.CameraLocation().DistanceTo(b.CameraLocation()) > fuzz.DistanceError) return false;
  if (a.TargetPoint().DistanceTo(b.TargetPoint()) > fuzz.DistanceError) return false;
  const KV_3dVector pairs[4][2] = {{a.CameraDirection(), b.CameraDirection()},
                                   {a.CameraUp(), b.CameraUp()},
                                   {a.CameraX(), b.CameraX()},
                                   {a.CameraY(), b.CameraY()}};
  for (const auto& pair : pairs)
    if (DegreesBetween(pair[0], pair[1]) > fuzz.AngleErrorDegrees) return false;
  if (!SameLens(a, b)) return false;
  if (DegreesBetween(a.CameraZ(), b.CameraZ()) > fuzz.AngleErrorDegrees) return false;
  return SamePort(a, b);
}

bool TolvekSameViewport(const KV_Viewport& a, const KV_Viewport& b) {
  // Either condition is enough for the fuzzy path. The tracker is asked anew at each comparison,
  // so switching it takes effect at the next one.
  if (CTolvekVispundLink::Get().IsEnabled() || TolvekProjectionFuzz().Enable) return TolvekSameViewportFuzzy(a, b);
  if (a.Projection() != b.Projection()) return false;
  if (!QFTIsFuzzyEqual(a.CameraLocation(), b.CameraLocation()) || !QFTIsFuzzyEqual(a.TargetPoint(), b.TargetPoint()))
    return false;
  if (!QFTIsFuzzyEqual(a.CameraDirection(), b.CameraDirection()) || !QFTIsFuzzyEqual(a.CameraUp(), b.CameraUp()) ||
      !QFTIsFuzzyEqual(a.CameraX(), b.CameraX()) || !QFTIsFuzzyEqual(a.CameraY(), b.CameraY()))
    return false;
  if (!SameLens(a, b)) return false;
  if (!QFTIsFuzzyEqual(a.CameraZ(), b.CameraZ())) return false;
  return SamePort(a, b);
}

bool TolvekSameView(const KV_3dmView& a, const KV_3dmView& b) {
  return TolvekSameViewport(a.m_vp, b.m_vp) && TolvekSameViewImage(a, b);
}

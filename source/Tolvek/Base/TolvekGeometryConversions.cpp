/*
 * Converts matrices, points and vectors between the host's doubles and the SDK's floats, and
 * derives a camera frame and a ramp factor. Results go to reference parameters, except for the
 * comparisons and the ramp factor. Going to float and back keeps only float precision.
 */
#include "Base/TolvekGeometryConversions.h"

#include <algorithm>

#include "Utilities/QFTServices.h"

// For example, in[1][3], the Y translation, goes to float 4 * 3 + 1 = 13.
void TolvekXformToMatrix44f(const KV_Xform& in, Orvex::Matrix44f& out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[4 * c + r] = static_cast<float>(in[r][c]);
}

void TolvekMatrix44fToXform(const Orvex::Matrix44f& in, KV_Xform& out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = static_cast<double>(in.m[4 * c + r]);
}

namespace {

template <class Host>
void ToFloats(const Host& in, Orvex::Vector3f& out) {
  out.x = static_cast<float>(in.x);
  out.y = static_cast<float>(in.y);
  out.z = static_cast<float>(in.z);
}

template <class Host>
void ToDoubles(const Orvex::Vector3f& in, Host& out) {
  out.x = in.x;
  out.y = in.y;
  out.z = in.z;
}

template <class Host>
bool FuzzyEqual(const Host& a, const Host& b, int digits) {
  return QFTIsFuzzyEqual(a.x, b.x, digits) && QFTIsFuzzyEqual(a.y, b.y, digits) && QFTIsFuzzyEqual(a.z, b.z, digits);
}

}  // namespace

void TolvekPointToVector3f(const KV_3dPoint& in, Orvex::Vector3f& out) { ToFloats(in, out); }
void TolvekPointToVector3f(const KV_3dVector& in, Orvex::Vector3f& out) { ToFloats(in, out); }
void TolvekVector3fToPoint(const Orvex::Vector3f& in, KV_3dPoint& out) { ToDoubles(in, out); }
void TolvekVector3fToPoint(const Orvex::Vector3f& in, KV_3dVector& out) { ToDoubles(in, out); }

bool TolvekPointsFuzzyEqual(const KV_3dPoint& a, const KV_3dPoint& b, int digits) { return FuzzyEqual(a, b, digits); }
bool TolvekVectorsFuzzyEqual(const KV_3dVector& a, const KV_3dVector& b, int digits) {
  return FuzzyEqual(a, b, digits);
}

void TolvekCameraToWorldXform(KV_Xform& xform, const KV_3dPoint& location, KV_3dVector& direction) {
  direction = -direction;
  direction.Unitize();
  // A reference to the caller's vector, so it must follow the negation and scaling above.
  const KV_3dVector& z = direction;
  KV_3dVector x = KV_CrossProduct(KV_3dVector(0, 0, 1), z);
  // Looking straight down, Z is (0, 0, 1) and the first product is zero; the second gives X = (1,
  // 0, 0), and Y becomes (0, 1, 0).
  if (x.Length() < 1e-8) x = KV_CrossProduct(KV_3dVector(0, 1, 0), z);
  x.Unitize();
  KV_3dVector y = KV_CrossProduct(z, x);
  y.Unitize();
  xform.CameraToWorld(location, x, y, z);
}

double TolvekInverseSpan(double from, double to) {
  constexpr double kShortestSpan = 1e-6;
  const double span = to - from;
  // From 10 to 0 gives -0.1; equal ends count as a positive span and give 1000000.
  return span < 0.0 ? 1.0 / std::min(span, -kShortestSpan) : 1.0 / std::max(span, kShortestSpan);
}

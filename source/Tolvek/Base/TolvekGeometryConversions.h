#pragma once
// Conversions between the host's double-precision geometry and the SDK's
// float types, fuzzy comparisons of points and vectors, and the camera frame
// of a view direction.

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

#include <Orvex/Matrix.h>
#include <Orvex/Vector.h>

// The SDK stores a matrix transposed relative to the host: float 4 c + r
// holds the host's [r][c], so the translation lands in floats 12 to 14 and
// the first twelve floats read as a 3 x 4 matrix of the same transform.
void TolvekXformToMatrix44f(const KV_Xform& in, Orvex::Matrix44f& out);
void TolvekMatrix44fToXform(const Orvex::Matrix44f& in, KV_Xform& out);

void TolvekPointToVector3f(const KV_3dPoint& in, Orvex::Vector3f& out);
void TolvekPointToVector3f(const KV_3dVector& in, Orvex::Vector3f& out);
void TolvekVector3fToPoint(const Orvex::Vector3f& in, KV_3dPoint& out);
void TolvekVector3fToPoint(const Orvex::Vector3f& in, KV_3dVector& out);

// Each coordinate within 10^-digits (QFTIsFuzzyEqual); stops at the first
// that is not.
bool TolvekPointsFuzzyEqual(const KV_3dPoint& a, const KV_3dPoint& b, int digits);
bool TolvekVectorsFuzzyEqual(const KV_3dVector& a, const KV_3dVector& b, int digits);

// The camera-to-world transform of a camera at `location` looking along
// `direction`. The direction is replaced by the camera's Z axis (its
// negation, unit length); X is (0, 0, 1) x Z, or (0, 1, 0) x Z when Z is
// parallel to the world's Z axis; Y = Z x X.
void TolvekCameraToWorldXform(KV_Xform& xform, const KV_3dPoint& location, KV_3dVector& direction);

// 1 / (to - from) for a distance ramp from `from` to `to`, with the span's
// magnitude taken as at least a millionth so that equal ends give a steep but
// finite ramp. A reversed range keeps its sign: it ramps the other way.
double TolvekInverseSpan(double from, double to);

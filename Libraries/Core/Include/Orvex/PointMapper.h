#pragma once
// Maps sample points of the square [-1, 1]² onto the unit disc or the unit
// sphere, in place. Disc mappings may rotate the result (degrees,
// x' = x cos r + y sin r, y' = y cos r - x sin r). Every mapping answers true.

#include <Orvex/Vector.h>

namespace Orvex {

class PointMapper {
 public:
  // Radius sqrt(x / 2 + 1 / 2), angle (y / 2 + 1 / 2) · 2π.
  static bool MapDiscPolar(Vector2f* points, int count, float rotation);
  static bool MapDiscPolar(float* xs, float* ys, int count, float rotation);
  // The concentric mapping: squares around the centre become circles.
  static bool MapDiscConcentric(Vector2f* points, int count, float rotation);
  static bool MapDiscConcentric(float* xs, float* ys, int count, float rotation);
  // x chooses the longitude, y the height (y = -1 is the pole at z = 1).
  static bool MapSphere(Vector3f* points, int count);
  // Reads xs and ys, writes all three.
  static bool MapSphere(float* xs, float* ys, float* zs, int count);
};

}  // namespace Orvex

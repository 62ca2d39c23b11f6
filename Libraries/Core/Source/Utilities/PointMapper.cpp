/*
 * Maps points of the square from -1 to 1 onto a unit disc or sphere, in place. The public methods
 * loop over an array of vectors or over separate coordinate arrays and pass each point to Polar,
 * Concentric or Sphere. A count of 0 changes nothing and still returns true.
 */
#include <Orvex/PointMapper.h>

#include <cmath>

namespace Orvex {

namespace {

const float kTwoPi = 6.2831853f;
const float kQuarterPi = 0.7853982f;
const float kDegreesToRadians = 0.017453292f;

void Rotate(float& x, float& y, float rotation) {
  if (rotation == 0.0f) return;
  const float r = rotation * kDegreesToRadians;
  const float c = std::cos(r), s = std::sin(r);
  // Kept apart because the next line still needs the old x. Positive angles turn clockwise: 90
  // degrees takes (1, 0) to (0, -1).
  const float rx = x * c + y * s;
  y = y * c - x * s;
  x = rx;
}

void Polar(float& x, float& y, float rotation) {
  // The square root spreads points evenly by area; x below -1 would give NaN.
  const float radius = std::sqrt(0.5f * x + 0.5f);
  const float angle = (0.5f * y + 0.5f) * kTwoPi;
  x = radius * std::cos(angle);
  y = radius * std::sin(angle);
  Rotate(x, y, rotation);
}

void Concentric(float& x, float& y, float rotation) {
  // The larger coordinate becomes the radius and the ratio sets the angle: (0.5, 0.25) gives
  // radius 0.5 and angle pi/8. At the centre no case holds, so both stay 0.
  float radius = 0.0f, angle = 0.0f;
  // Tested in order; a later case that holds overrides an earlier one.
  if (x >= -y && y < x && x != 0.0f) {
    radius = x;
    angle = kQuarterPi * (y / x);
  }
  if (y >= x && x > -y && y != 0.0f) {
    radius = y;
    angle = kQuarterPi * (2.0f - x / y);
  }
  if (x <= -y && y >= x && x != 0.0f) {
    radius = -x;
    angle = kQuarterPi * (4.0f + y / x);
  }
  if (y <= x && x <= -y && y != 0.0f) {
    radius = -y;
    angle = kQuarterPi * (6.0f - x / y);
  }
  x = radius * std::cos(angle);
  y = radius * std::sin(angle);
  Rotate(x, y, rotation);
}

// x and y are copies, so the outputs may overwrite the caller's inputs, as MapSphere does.
void Sphere(float x, float y, float& outX, float& outY, float& outZ) {
  const float a = (y + 1.0f) * 0.5f;
  // fmax keeps rounding from putting a negative number under the root. For y = 0, a and b are 0.5:
  // the ring of radius 1 at z = 0.
  const float b = std::sqrt(std::fmax((1.0f - a) * a, 0.0f));
  const float angle = (x + 1.0f) * 0.5f * kTwoPi;
  outX = 2.0f * b * std::cos(angle);
  outY = 2.0f * b * std::sin(angle);
  outZ = 1.0f - 2.0f * a;
}

}  // namespace

bool PointMapper::MapDiscPolar(Vector2f* points, int count, float rotation) {
  for (int i = 0; i < count; ++i) Polar(points[i].x, points[i].y, rotation);
  return true;
}

bool PointMapper::MapDiscPolar(float* xs, float* ys, int count, float rotation) {
  for (int i = 0; i < count; ++i) Polar(xs[i], ys[i], rotation);
  return true;
}

bool PointMapper::MapDiscConcentric(Vector2f* points, int count, float rotation) {
  for (int i = 0; i < count; ++i) Concentric(points[i].x, points[i].y, rotation);
  return true;
}

bool PointMapper::MapDiscConcentric(float* xs, float* ys, int count, float rotation) {
  for (int i = 0; i < count; ++i) Concentric(xs[i], ys[i], rotation);
  return true;
}

bool PointMapper::MapSphere(Vector3f* points, int count) {
  for (int i = 0; i < count; ++i) Sphere(points[i].x, points[i].y, points[i].x, points[i].y, points[i].z);
  return true;
}

bool PointMapper::MapSphere(float* xs, float* ys, float* zs, int count) {
  for (int i = 0; i < count; ++i) Sphere(xs[i], ys[i], xs[i], ys[i], zs[i]);
  return true;
}

}  // namespace Orvex

#pragma once
// Axis-aligned boxes in two and three dimensions.
//
// An empty box has every minimum at 1.0e15 and every maximum at -1.0e15, so
// that the first point added makes it exactly that point.

#include <Orvex/Vector.h>

namespace Orvex {

constexpr float kEmptyBoxMinimum = 1.0e15f;
constexpr float kEmptyBoxMaximum = -1.0e15f;

struct Box2f {
  Vector2f minimum{kEmptyBoxMinimum, kEmptyBoxMinimum};
  Vector2f maximum{kEmptyBoxMaximum, kEmptyBoxMaximum};

  Box2f() = default;
  Box2f(const Vector2f& min, const Vector2f& max) : minimum(min), maximum(max) {}
  Box2f(const float* min, const float* max);
  Box2f(const double* min, const double* max);
  // (x0, y0) is the minimum and (x1, y1) the maximum; z0 and z1 are ignored.
  Box2f(float x0, float y0, float z0, float x1, float y1, float z1);
  Box2f(double x0, double y0, double z0, double x1, double y1, double z1);

  void Init();
  void AddPoint(const Vector2f& p);
  // Adds the first count points in order; a count below 1 adds nothing.
  void AddPoints(const Vector2f* points, int count);
  void AddBox(const Box2f& other);
  // Boundaries count as inside.
  bool ContainsPoint(const Vector2f& p) const;
  // The area.
  float SurfaceArea() const;
  // The share (0 to 1) of this box's area that the other box covers; 0 when
  // they are apart or this box has no area.
  float PercentOverlap(const Box2f& other) const;
};

struct Box3f {
  Vector3f minimum{kEmptyBoxMinimum, kEmptyBoxMinimum, kEmptyBoxMinimum};
  Vector3f maximum{kEmptyBoxMaximum, kEmptyBoxMaximum, kEmptyBoxMaximum};

  Box3f() = default;
  Box3f(const Vector3f& min, const Vector3f& max) : minimum(min), maximum(max) {}
  Box3f(const float* min, const float* max);
  Box3f(const double* min, const double* max);
  Box3f(float x0, float y0, float z0, float x1, float y1, float z1);
  Box3f(double x0, double y0, double z0, double x1, double y1, double z1);

  void Init();
  void AddPoint(const Vector3f& p);
  void AddPoints(const Vector3f* points, int count);
  void AddBox(const Box3f& other);
  bool ContainsPoint(const Vector3f& p) const;
  float SurfaceArea() const;
  float Volume() const;
  // The share (0 to 1) of this box's volume that the other box covers; 0 when
  // they are apart or this box has no volume.
  float PercentOverlap(const Box3f& other) const;
};

}  // namespace Orvex

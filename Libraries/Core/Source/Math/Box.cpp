/*
 * Keeps axis-aligned boxes in two and three dimensions as a pair of corner vectors, grows them by
 * points or other boxes, and tests containment and overlap. Templates that loop over the axes of
 * the given box do the work, and most members of Box2f and Box3f just forward to them. Corners are
 * stored as given and never reordered, so sizes and tests mean something only when minimum is at
 * or below maximum on each axis.
 */
#include <Orvex/Box.h>

#include <algorithm>

namespace Orvex {

namespace {

// Both boxes share every operation but the size measure; these work on any
// box whose corners are float vectors.
template <typename B>
constexpr int kAxes = VectorDetail::kCount<decltype(B{}.minimum)>;

template <typename B, typename T>
void SetCorners(B& box, const T* min, const T* max) {
  for (int i = 0; i < kAxes<B>; ++i) {
    box.minimum[i] = static_cast<float>(min[i]);
    box.maximum[i] = static_cast<float>(max[i]);
  }
}

// Grows the box just far enough to hold p. A NaN component fails the comparison inside std::min
// and std::max, which then keep the box's own value, so that axis stays as it was.
template <typename B, typename V>
void Include(B& box, const V& p) {
  for (int i = 0; i < kAxes<B>; ++i) {
    box.minimum[i] = std::min(box.minimum[i], p[i]);
    box.maximum[i] = std::max(box.maximum[i], p[i]);
  }
}

template <typename B>
void Merge(B& box, const B& other) {
  for (int i = 0; i < kAxes<B>; ++i) {
    box.minimum[i] = std::min(box.minimum[i], other.minimum[i]);
    box.maximum[i] = std::max(box.maximum[i], other.maximum[i]);
  }
}

// Points on the boundary count as inside. The test is negated so that a NaN component fails it.
template <typename B, typename V>
bool Contains(const B& box, const V& p) {
  for (int i = 0; i < kAxes<B>; ++i)
    if (!(box.minimum[i] <= p[i] && p[i] <= box.maximum[i])) return false;
  return true;
}

// Product of the extents (area or volume).
template <typename B>
float Measure(const B& box) {
  float m = 1.0f;
  for (int i = 0; i < kAxes<B>; ++i) m *= box.maximum[i] - box.minimum[i];
  return m;
}

// The share of box that other covers, so swapping the arguments can change the answer. With box
// from (0,0) to (2,2) and other from (1,1) to (3,3), the common part measures 1, box measures 4
// and the result is 0.25.
template <typename B>
float Overlap(const B& box, const B& other) {
  B common;
  for (int i = 0; i < kAxes<B>; ++i) {
    // Leaving on the first separated axis keeps negative extents out of Measure. Boxes that merely
    // touch get past this strict test, but their common part has a zero extent and measures 0.
    if (other.maximum[i] < box.minimum[i] || box.maximum[i] < other.minimum[i]) return 0.0f;
    common.minimum[i] = std::max(box.minimum[i], other.minimum[i]);
    common.maximum[i] = std::min(box.maximum[i], other.maximum[i]);
  }
  const float own = Measure(box);
  // A flat box would divide by zero: it has nothing to cover.
  if (!(own > 0.0f)) return 0.0f;
  return Measure(common) / own;
}

}  // namespace

Box2f::Box2f(const float* min, const float* max) { SetCorners(*this, min, max); }
Box2f::Box2f(const double* min, const double* max) { SetCorners(*this, min, max); }
// The two unnamed z values are accepted and ignored.
Box2f::Box2f(float x0, float y0, float, float x1, float y1, float) : minimum(x0, y0), maximum(x1, y1) {}
Box2f::Box2f(double x0, double y0, double, double x1, double y1, double)
    : minimum(static_cast<float>(x0), static_cast<float>(y0)),
      maximum(static_cast<float>(x1), static_cast<float>(y1)) {}

void Box2f::Init() { *this = Box2f(); }
void Box2f::AddPoint(const Vector2f& p) { Include(*this, p); }
void Box2f::AddPoints(const Vector2f* points, int count) {
  for (int i = 0; i < count; ++i) Include(*this, points[i]);
}
void Box2f::AddBox(const Box2f& other) { Merge(*this, other); }
bool Box2f::ContainsPoint(const Vector2f& p) const { return Contains(*this, p); }
float Box2f::SurfaceArea() const { return Measure(*this); }
float Box2f::PercentOverlap(const Box2f& other) const { return Overlap(*this, other); }

Box3f::Box3f(const float* min, const float* max) { SetCorners(*this, min, max); }
Box3f::Box3f(const double* min, const double* max) { SetCorners(*this, min, max); }
Box3f::Box3f(float x0, float y0, float z0, float x1, float y1, float z1)
    : minimum(x0, y0, z0), maximum(x1, y1, z1) {}
Box3f::Box3f(double x0, double y0, double z0, double x1, double y1, double z1)
    : minimum(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(z0)),
      maximum(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(z1)) {}

void Box3f::Init() { *this = Box3f(); }
void Box3f::AddPoint(const Vector3f& p) { Include(*this, p); }
void Box3f::AddPoints(const Vector3f* points, int count) {
  for (int i = 0; i < count; ++i) Include(*this, points[i]);
}
void Box3f::AddBox(const Box3f& other) { Merge(*this, other); }
bool Box3f::ContainsPoint(const Vector3f& p) const { return Contains(*this, p); }

// Adds the three distinct faces and doubles them: a 1 by 2 by 3 box gives 2 * (3 + 2 + 6) = 22.
// For Box2f the member of this name is the plain area.
float Box3f::SurfaceArea() const {
  const Vector3f d = maximum - minimum;
  return 2.0f * (d.z * d.x + d.y * d.x + d.z * d.y);
}

float Box3f::Volume() const { return Measure(*this); }
float Box3f::PercentOverlap(const Box3f& other) const { return Overlap(*this, other); }

}  // namespace Orvex

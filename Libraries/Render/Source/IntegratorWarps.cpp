/*
 * Maps 2D sample points to directions or cube points. WarpSphere and WarpCosineLobe first bring
 * coordinates from [-1, 1] to [0, 1].
 */
#include "Orvex/Render/IntegratorWarps.h"

#include <cmath>

namespace Orvex::Render {
namespace {

constexpr float kTwoPi = 6.2831855f;

Vector3f FromAngles(float theta, float phi) {
  const float s = sinf(theta);
  return Vector3f(s * cosf(phi), s * sinf(phi), cosf(theta));
}

}  // namespace

Vector3f WarpSphere(const Vector2f& sample) {
  const float u = (sample.x + 1.0f) * 0.5f;
  const float v = (sample.y + 1.0f) * 0.5f;
  // Height is uniform in v, which spreads points evenly by area. Sample (0, 0) gives z = 0, phi =
  // pi and the direction (0, 1, 0).
  const float z = 1.0f - 2.0f * v;
  const float r = sqrtf(fmaxf(0.0f, 1.0f - z * z));
  const float phi = kTwoPi * (1.0f - u);
  return Vector3f(r * sinf(phi), -r * cosf(phi), z);
}

Vector3f WarpHemisphere(const Vector2f& sample) { return FromAngles(acosf(sample.y), kTwoPi * sample.x); }

Vector3f WarpCosineLobe(const Vector2f& sample) {
  const float u = (sample.x + 1.0f) * 0.5f;
  const float v = (sample.y + 1.0f) * 0.5f;
  // The square root makes the density proportional to the cosine: u = 0.75 gives cosine 0.5, or 60
  // degrees.
  return FromAngles(acosf(sqrtf(fmaxf(0.0f, 1.0f - u))), kTwoPi * v);
}

void WarpCube(const Vector2f* table, int numSequences, int fillLength, Vector3f* out) {
  for (int i = 0; i < fillLength; ++i) {
    const Vector2f* row = table + static_cast<size_t>(i) * numSequences;
    Vector3f* target = out + static_cast<size_t>(i) * numSequences;
    int s = 0;
    // Neighbouring sequences pair up to supply a third coordinate and share the point. With three
    // sequences, the last borrows x from the first.
    for (; s + 1 < numSequences; s += 2) target[s] = target[s + 1] = Vector3f(row[s].x, row[s].y, row[s + 1].x);
    if (s < numSequences) target[s] = Vector3f(row[s].x, row[s].y, row[0].x);
  }
}

}  // namespace Orvex::Render

#pragma once
// Where everything of the example's scene stands: a ground square, a box on
// it, a camera looking down at the box and a directional light from above.
// World space has z up. Both the program and its tests read these numbers,
// so the tests find the box's lit face and its shadow by projecting points.

#include <cmath>

namespace SdkRender {

struct Point3 {
  float x, y, z;
};

inline Point3 Subtract(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float Dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 Cross(Point3 a, Point3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Point3 Normalized(Point3 a) {
  const float length = std::sqrt(Dot(a, a));
  return {a.x / length, a.y / length, a.z / length};
}

// Right-handed axes of a viewer at eye looking along forward: x to the
// right, y up, z against the view (the viewer looks down its -z), as the
// lenses and the lights of the effect libraries expect.
struct Frame {
  Point3 x, y, z, origin;
};
inline Frame FrameLookingAlong(Point3 eye, Point3 forward, Point3 up) {
  const Point3 z = Normalized(Point3{-forward.x, -forward.y, -forward.z});
  const Point3 x = Normalized(Cross(up, z));
  return {x, Cross(z, x), z, eye};
}

struct SceneLayout {
  // The ground: a square of this half size around the origin at z = 0.
  float groundHalfSize = 12.0f;
  // The box: its footprint's half size around the origin, its height.
  float boxHalfSize = 1.0f;
  float boxHeight = 2.0f;
  // Linear RGB albedos and the sky's radiance.
  Point3 groundColor{0.6f, 0.6f, 0.6f};
  Point3 boxColor{0.8f, 0.45f, 0.25f};
  Point3 skyColor{0.15f, 0.22f, 0.4f};
  // The light: the direction towards it and its irradiance.
  Point3 towardsLight{-0.6f, -1.0f, 1.2f};
  Point3 lightColor{3.0f, 2.9f, 2.6f};
  // The camera and its horizontal field of view in radians.
  Point3 eye{6.0f, -8.0f, 5.0f};
  Point3 target{0.0f, 0.0f, 0.8f};
  float fieldOfView = 0.8f;

  Frame CameraFrame() const { return FrameLookingAlong(eye, Subtract(target, eye), Point3{0.0f, 0.0f, 1.0f}); }
  // The light shines down its -z, towards the scene.
  Frame LightFrame() const {
    const Point3 towards = Normalized(towardsLight);
    return FrameLookingAlong(Point3{0.0f, 0.0f, 0.0f}, Point3{-towards.x, -towards.y, -towards.z},
                             std::fabs(towards.z) < 0.99f ? Point3{0.0f, 0.0f, 1.0f} : Point3{1.0f, 0.0f, 0.0f});
  }
};

// The pixel (column, row from the top) at which a camera of the layout
// shows a world point in a width x height image; false behind the camera.
inline bool Project(const SceneLayout& layout, Point3 point, int width, int height, float& column, float& row) {
  const Frame camera = layout.CameraFrame();
  const Point3 relative = Subtract(point, camera.origin);
  const float depth = -Dot(relative, camera.z);
  if (depth <= 0.0f) return false;
  const float halfWidth = std::tan(layout.fieldOfView * 0.5f);
  const float halfHeight = halfWidth * static_cast<float>(height) / static_cast<float>(width);
  const float filmX = Dot(relative, camera.x) / depth / halfWidth;
  const float filmY = Dot(relative, camera.y) / depth / halfHeight;
  column = (filmX + 1.0f) * 0.5f * static_cast<float>(width);
  row = (1.0f - filmY) * 0.5f * static_cast<float>(height);
  return true;
}

}  // namespace SdkRender

#pragma once
// A parallel view at 45 degrees down onto a floor (z = 0) in front of a
// wall: the plane y = wallY facing -y, rising from the floor. The camera's
// right is world x; a point of the picture at height Y above its middle row
// line sees, for Y > 0, the wall directly at height Y sqrt(2); for Y < 0 the
// floor at y = wallY + Y sqrt(2), whose mirror ray rises at 45 degrees and
// meets the wall at height -Y sqrt(2) after travelling -2 Y. A mirror floor
// therefore shows the wall turned about the picture's middle line.

#include <cmath>

#include "SceneBuilder.h"
#include "TopDownView.h"

namespace Orvex::Render::Testing {

struct MirrorView {
  TopDownView frame;  // the picture's rectangle in the camera's plane
  float wallY;

  bool Apply(SceneBuilder& scene) const {
    const float s = std::sqrt(0.5f);
    const Vector3f target(0.0f, wallY, 0.0f);
    scene.LookAt(target + Vector3f(0.0f, -10.0f * s, 10.0f * s), target, Vector3f(0, 0, 1));
    return frame.UseLens(scene);
  }
  // A plane of MakePlane(halfSize) turned into the wall: object x stays
  // world x, object y becomes the height (from 0 to 2 halfSize), so its
  // texture coordinates are u = (x + halfSize) / (2 halfSize) and
  // v = height / (2 halfSize).
  Matrix34f WallTransform(float halfSize) const {
    return Matrix34f(1, 0, 0, 0, 0, 1, 0, -1, 0, 0, wallY, halfSize);
  }

  // Picture coordinates of a pixel's centre: X right, Y up from the middle.
  float X(int x) const { return frame.Centre(x, 0).x; }
  float Y(int y) const { return frame.Centre(0, y).y; }
  // Whether the pixel's samples (half a pixel beyond its centre either way,
  // and the filter's reach) all see the wall directly, or all the mirror.
  bool Direct(int y) const { return Y(y) - frame.PixelHeight() >= 0.0f; }
  bool Mirrored(int y) const { return Y(y) + frame.PixelHeight() <= 0.0f; }
  // The wall height a picture height sees (directly or in the mirror).
  static float WallHeight(float pictureY) { return std::fabs(pictureY) * std::sqrt(2.0f); }
  // The length of the mirror ray from the floor to the wall (Y < 0).
  static float MirrorDistance(float pictureY) { return -2.0f * pictureY; }
};

}  // namespace Orvex::Render::Testing

#pragma once
// A parallel view straight down onto the plane z = 0 through the plug-in's
// "LensFrustumBasedOrtho": the picture covers x in [-halfWidth, halfWidth]
// and y in [-halfHeight, halfHeight], world x to the right and world y up,
// so each pixel sees a known rectangle of the plane.

#include <string>

#include "SceneBuilder.h"

namespace Orvex::Render::Testing {

struct TopDownView {
  float halfWidth;
  float halfHeight;
  int width;
  int height;

  // Camera above the origin at the height, looking down; false (with a test
  // failure) when the lens refuses its inputs.
  bool Apply(SceneBuilder& scene, float cameraHeight = 10.0f) const {
    scene.LookAt(Vector3f(0, 0, cameraHeight), Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    return UseLens(scene);
  }
  // The parallel lens of the rectangle for a camera placed elsewhere; the
  // picture's x and y are the camera's right and up.
  bool UseLens(SceneBuilder& scene) const {
    return scene.UseLens("LensFrustumBasedOrtho", {{"m_fFrustumLeft", -halfWidth},
                                                   {"m_fFrustumRight", halfWidth},
                                                   {"m_fFrustumBottom", -halfHeight},
                                                   {"m_fFrustumTop", halfHeight},
                                                   {"m_fFrustumNear", 0.0f}}) != nullptr;
  }
  // The plane point at the centre of a pixel.
  Vector3f Centre(int x, int y) const {
    return Vector3f(-halfWidth + (static_cast<float>(x) + 0.5f) * PixelWidth(),
                    halfHeight - (static_cast<float>(y) + 0.5f) * PixelHeight(), 0.0f);
  }
  float PixelWidth() const { return 2.0f * halfWidth / static_cast<float>(width); }
  float PixelHeight() const { return 2.0f * halfHeight / static_cast<float>(height); }
  // Whether the pixel's samples (anti-aliasing reaches half a pixel beyond
  // its centre either way) all fall inside, or all outside, the rectangle
  // [x0, x1] x [y0, y1] of the plane; straddling pixels are neither.
  bool Inside(int x, int y, float x0, float x1, float y0, float y1) const {
    const Vector3f c = Centre(x, y);
    return c.x - PixelWidth() >= x0 && c.x + PixelWidth() <= x1 && c.y - PixelHeight() >= y0 &&
           c.y + PixelHeight() <= y1;
  }
  bool Outside(int x, int y, float x0, float x1, float y0, float y1) const {
    const Vector3f c = Centre(x, y);
    return c.x + PixelWidth() <= x0 || c.x - PixelWidth() >= x1 || c.y + PixelHeight() <= y0 ||
           c.y - PixelHeight() >= y1;
  }
};

}  // namespace Orvex::Render::Testing

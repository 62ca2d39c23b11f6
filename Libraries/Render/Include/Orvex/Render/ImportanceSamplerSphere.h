#pragma once
// Importance sampling of a latitude-longitude environment image: a
// piecewise-constant distribution over an equal-area lookup grid, warped
// directions weighted by radiance over density.
#include <vector>

#include <Orvex/Render/IImportanceSamplerDirColor.h>

namespace Orvex::Render {

class ImportanceSamplerSphere : public IImportanceSamplerDirColor {
 public:
  // kYUp writes a z-up direction (x, y, z) as (x, z, -y); any other value
  // keeps z up.
  enum CoordinateSystem { kYUp = 1, kZUp = 2 };
  // kEqualHeight: image rows equally spaced in height (as the lookup grid);
  // any other value: equally spaced in polar angle, top row at the zenith.
  enum ImageVerticalAxis { kEqualAngle = 0, kEqualHeight = 1 };

  ImportanceSamplerSphere() = default;
  ~ImportanceSamplerSphere() override = default;

  void SetCoordinateSystem(CoordinateSystem system) { m_coordinateSystem = system; }
  bool Shutdown();
  // image: width × height colours, rows top to bottom; only read. Refuses a
  // lookup grid larger than the image.
  bool Init(int width, int height, const Color3f* image, bool hemisphere, int lookupWidth, int lookupHeight,
            ImageVerticalAxis axis);
  bool WarpSamples(int numSequences, int fillLength, const Vector2f* samples, Vector3f* directions,
                   Color3f* colours) const override;

  int GetLookupWidth() const { return m_width; }
  int GetLookupHeight() const { return m_height; }
  // Null before Init.
  const Color3f* GetLookupImage() const { return m_lookup.empty() ? nullptr : m_lookup.data(); }

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<Color3f> m_lookup;
  int m_coordinateSystem = kYUp;
  std::vector<float> m_rowCdf;
  std::vector<float> m_columnCdfs;
  bool m_hemisphere = true;
  float m_mixWeight = 1.0f;
};

}  // namespace Orvex::Render

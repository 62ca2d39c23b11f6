#pragma once
// Size and distance of the sun (millions of kilometres) and what follows
// from them, computed once.
#include <cmath>

namespace Orvex::Render {

struct SunConstants {
  static constexpr float kRadius = 0.696f;
  static constexpr float kDistance = 149.6f;
  float angularDiameter;
  float discCosine;
  float solidAngle;

  static const SunConstants& Get() {
    static const SunConstants constants = [] {
      SunConstants c{};
      c.angularDiameter = 2.0f * std::atan(kRadius / kDistance);
      c.discCosine = std::cos(c.angularDiameter * 0.5f);
      const float discArea = 3.14159265f * kRadius * kRadius;
      // 281237.40625 = 4π × 149.6².
      c.solidAngle = discArea * 4.0f * 3.14159265f / 281237.40625f;
      return c;
    }();
    return constants;
  }
};

}  // namespace Orvex::Render

// What both renderers of the benchmark must agree on: the picture, the camera,
// the sampling and the light. Each renderer reports the settings it actually
// applied, and the benchmark refuses to compare when they differ.
#pragma once

#include <array>
#include <string>

namespace PathTrace {

using Vec3 = std::array<float, 3>;

struct RenderSettings {
  int width = 640;
  int height = 480;
  Vec3 cameraPosition{0.0f, 14.0f, -30.0f};
  Vec3 cameraTarget{0.0f, 0.0f, 0.0f};
  Vec3 cameraUp{0.0f, 1.0f, 0.0f};
  float verticalFieldOfView = 50.0f;  // degrees
  int samplesPerPixel = 1;            // per frame
  int maxPathLength = 4;              // segments; each hit sends one shadow ray
  Vec3 ambientLight{1.0f, 1.0f, 1.0f};
  float diffuse = 0.7f;  // the scene's one material
  int threads = 0;       // 0: every processor

  bool operator==(const RenderSettings&) const = default;
};

// One line per setting, the same layout for both renderers.
std::string DescribeSettings(const RenderSettings& settings);

// Empty when both renderers apply what was asked; otherwise a message that
// shows what each applies.
std::string SettingsMismatch(const RenderSettings& asked, const RenderSettings& reference, const RenderSettings& ours);

}  // namespace PathTrace

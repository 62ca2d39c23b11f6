/*
 * Puts render settings into words and, when either renderer applied something other than what was
 * asked, sets the three descriptions below each other for comparison.
 */
#include "Settings.h"

#include <sstream>

namespace PathTrace {

namespace {
std::string Text(const Vec3& v) {
  std::ostringstream out;
  out << v[0] << ' ' << v[1] << ' ' << v[2];
  return out.str();
}
}  // namespace

std::string DescribeSettings(const RenderSettings& s) {
  std::ostringstream out;
  out << "size " << s.width << " x " << s.height << ", camera " << Text(s.cameraPosition) << " -> "
      << Text(s.cameraTarget) << " up " << Text(s.cameraUp) << ", vertical fov " << s.verticalFieldOfView
      << ", " << s.samplesPerPixel << " spp per frame, path length " << s.maxPathLength
      << " (one shadow ray per hit), ambient light " << Text(s.ambientLight) << ", diffuse " << s.diffuse
      << ", threads " << (s.threads > 0 ? std::to_string(s.threads) : std::string("all"));
  return out.str();
}

// Each side is compared with `asked`, so two renderers that agree on the same wrong value still
// mismatch. The comparison is exact, floats included: a renderer has to report the very value it
// was given, not one recomputed from it.
std::string SettingsMismatch(const RenderSettings& asked, const RenderSettings& reference, const RenderSettings& ours) {
  if (reference == asked && ours == asked) return {};
  return "the renderers do not apply the settings asked for:\n  asked:     " + DescribeSettings(asked) +
         "\n  reference: " + DescribeSettings(reference) + "\n  ours:      " + DescribeSettings(ours);
}

}  // namespace PathTrace

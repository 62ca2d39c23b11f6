// Writes the example document's textures with the host's own image writers:
// "bricks.bmp", a running-bond brick wall, and "sky.hdr", an equirectangular
// sky (zenith blue to a pale horizon, a bright sun, dark ground below).
//
//   GenerateExampleTextures --output FOLDER

#include <cmath>
#include <cstdio>
#include <string>

#include <ulvane/UlvaneImage.h>

namespace {
// A small, fixed hash in [0, 1), so every build writes the same pixels.
float Hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / 16777216.0f;
}

CUlvaneImage Bricks(int size) {
  constexpr int kCourses = 8, kBricksPerCourse = 4, kMortar = 2;
  CUlvaneImage image(size, size);
  const int courseHeight = size / kCourses, brickWidth = size / kBricksPerCourse;
  for (int y = 0; y < size; ++y) {
    const int course = y / courseHeight;
    for (int x = 0; x < size; ++x) {
      const int shifted = (x + (course % 2) * brickWidth / 2) % size;
      const int brick = shifted / brickWidth;
      const bool mortar = y % courseHeight < kMortar || shifted % brickWidth < kMortar;
      const float grain = 0.08f * Hash(x, y);
      if (mortar) {
        image.SetPixel(x, y, 0.62f + grain, 0.60f + grain, 0.56f + grain);
      } else {
        const float tone = 0.85f + 0.3f * Hash(brick, course);  // each brick its own shade
        image.SetPixel(x, y, tone * 0.62f + grain, tone * 0.25f + grain * 0.5f, tone * 0.17f + grain * 0.5f);
      }
    }
  }
  return image;
}

CUlvaneImage Sky(int width, int height) {
  constexpr float kSkyScale = 0.35f;
  const double pi = 3.14159265358979323846;
  // The sun: azimuth and altitude of its direction, in radians.
  const double sunAzimuth = 0.6, sunAltitude = 0.5;
  const double sx = std::cos(sunAltitude) * std::sin(sunAzimuth), sy = std::cos(sunAltitude) * std::cos(sunAzimuth),
               sz = std::sin(sunAltitude);
  CUlvaneImage image(width, height);
  for (int y = 0; y < height; ++y) {
    const double altitude = pi / 2 - pi * (y + 0.5) / height;
    for (int x = 0; x < width; ++x) {
      const double azimuth = 2 * pi * (x + 0.5) / width - pi;
      if (altitude < 0) {
        const float fade = static_cast<float>(std::exp(altitude * 4));
        image.SetPixel(x, y, 0.18f + 0.12f * fade, 0.16f + 0.11f * fade, 0.13f + 0.10f * fade);
        continue;
      }
      const double up = std::sin(altitude);
      float r = static_cast<float>(0.95 - 0.7 * up), g = static_cast<float>(1.05 - 0.55 * up), b = static_cast<float>(1.25 - 0.2 * up);
      const double dx = std::cos(altitude) * std::sin(azimuth), dy = std::cos(altitude) * std::cos(azimuth), dz = up;
      const double toSun = dx * sx + dy * sy + dz * sz;
      if (toSun > 0.9995) r = g = b = 60.0f;                 // the disc
      else if (toSun > 0.98) r += 1.5f, g += 1.3f, b += 0.8f;  // its glow
      // Radiance of an overcast-bright sky: the picture lights the scene as a
      // dome and shows behind it, with the sun and lamps adding their own.
      image.SetPixel(x, y, kSkyScale * r, kSkyScale * g, kSkyScale * b);
    }
  }
  return image;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--output") {
    std::fprintf(stderr, "usage: GenerateExampleTextures --output FOLDER\n");
    return 1;
  }
  const std::string folder = argv[2];
  std::string error = UlvaneSaveBmp(folder + "/bricks.bmp", Bricks(128));
  if (error.empty()) error = UlvaneSaveHdr(folder + "/sky.hdr", Sky(512, 256));
  if (!error.empty()) {
    std::fprintf(stderr, "GenerateExampleTextures: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

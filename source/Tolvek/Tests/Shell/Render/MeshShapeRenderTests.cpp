// Meshes read from the host's document text as the main job reads them,
// rendered under a directional light: a box of eight shared corners shows
// flat faces (each face one brightness, the faces different) while a
// sphere of sixteen segments stays smooth (no steps between its faces); a
// box without texture coordinates shows the grain of its wood texture on
// every face it shows.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/UlvaneDocumentFile.h>

#include "RenderHarness.h"

namespace {

int Brightness(const Rgb& c) { return (c.r + c.g + c.b) / 3; }

// The document's text: a grey material (0), the example's wood without
// shine (1), a directional light along `light` and `meshes`.
std::string DocumentText(const std::string& meshes, const char* light = "-0.2 0.6 -0.9") {
  return "ulvane-document 1\n"
         "material \"Grey\" diffuse 200 200 200 shine 0\n"
         "content material \"Wood\" type basic-material id 8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F01\n"
         "  param \"diffuse\" color 0.55 0.36 0.2 1\n"
         "  param \"shine\" double 0\n"
         "  child \"bitmap-texture\" texture type wood-texture id 8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F02 name \"Grain\"\n"
         "    param \"color-one\" color 0.45 0.27 0.12 1\n"
         "    param \"color-two\" color 0.7 0.5 0.3 1\n"
         "    param \"grain-thickness\" double 0.4\n"
         "  end-child\n"
         "end-content\n"
         "material \"Wood\" content 8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F01 diffuse 150 100 60 shine 0\n"
         "light \"Sun\" style directional location 0 0 0 direction " +
         std::string(light) + " color 255 255 255 intensity 1\n" + meshes;
}

// A box of eight shared corners and six quads, without normals, as the
// example document writes its boxes.
std::string BoxText(double x0, double y0, double z0, double x1, double y1, double z1, int material = 0) {
  std::ostringstream out;
  out << "mesh \"Box\" material " << material << "\n";
  for (int i = 0; i < 8; ++i)
    out << "  v " << (i & 1 ? x1 : x0) << ' ' << (i & 2 ? y1 : y0) << ' ' << (i & 4 ? z1 : z0) << '\n';
  out << "  f 0 2 3 1\n  f 4 5 7 6\n  f 0 1 5 4\n  f 1 3 7 5\n  f 3 2 6 7\n  f 2 0 4 6\nend\n";
  return out.str();
}

// A sphere of 16 segments around and 8 bands, without normals.
std::string SphereText(double cx, double cy, double cz, double r) {
  const int segments = 16, bands = 8;
  const double pi = 3.14159265358979323846;
  std::ostringstream out;
  out << "mesh \"Ball\" material 0\n";
  for (int j = 0; j <= bands; ++j)
    for (int i = 0; i < segments; ++i) {
      const double lat = -pi / 2 + pi * j / bands, lon = 2 * pi * i / segments;
      out << "  v " << cx + r * std::cos(lat) * std::cos(lon) << ' ' << cy + r * std::cos(lat) * std::sin(lon) << ' '
          << cz + r * std::sin(lat) << '\n';
    }
  for (int j = 0; j < bands; ++j)
    for (int i = 0; i < segments; ++i) {
      const int a = j * segments + i, b = j * segments + (i + 1) % segments;
      out << "  f " << a << ' ' << b << ' ' << b + segments << ' ' << a + segments << '\n';
    }
  out << "end\n";
  return out.str();
}

class MeshShapeRender : public RenderTest {
 protected:
  void Read(const std::string& text) {
    UlvaneDocumentViews views;
    std::string error;
    ASSERT_TRUE(UlvaneReadDocumentText(text, *doc, views, error)) << error;
  }
  // The brightness of the image at points of a face: its centre and points
  // towards its corners (`u` and `v` span the face from its centre).
  std::vector<int> FaceSamples(const RenderedImage& image, const KV_3dPoint& centre, const KV_3dVector& u,
                               const KV_3dVector& v) const {
    std::vector<int> samples;
    for (double s : {-0.3, 0.0, 0.3})
      for (double t : {-0.3, 0.0, 0.3}) samples.push_back(Brightness(ColourAt(image, centre + u * s + v * t)));
    return samples;
  }
};

TEST_F(MeshShapeRender, ABoxShowsFlatFacesAndASphereStaysSmooth) {
  Read(DocumentText(BoxText(-3, -1, 0, -1, 1, 2) + SphereText(1.5, 0, 1, 1.2)));
  ASSERT_NE(OpenView(KV_3dPoint(3, -9, 6), KV_3dPoint(0, 0, 1), 96, 64), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());

  // The three faces the camera sees: top, front (-y) and right (+x).
  const struct {
    const char* name;
    KV_3dPoint centre;
    KV_3dVector u, v;
  } faces[] = {{"top", {-2, 0, 2}, {2, 0, 0}, {0, 2, 0}},
               {"front", {-2, -1, 1}, {2, 0, 0}, {0, 0, 2}},
               {"right", {-1, 0, 1}, {0, 2, 0}, {0, 0, 2}}};
  std::vector<int> means;
  for (const auto& face : faces) {
    const std::vector<int> samples = FaceSamples(image, face.centre, face.u, face.v);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_LE(*high - *low, 6) << face.name << " face from " << *low << " to " << *high;
    int sum = 0;
    for (int s : samples) sum += s;
    means.push_back(sum / int(samples.size()));
  }
  for (size_t a = 0; a < means.size(); ++a)
    for (size_t b = a + 1; b < means.size(); ++b)
      EXPECT_GE(std::abs(means[a] - means[b]), 10) << faces[a].name << " " << means[a] << ", " << faces[b].name << " "
                                                   << means[b];

  // Down the sphere's middle the brightness runs without steps between its
  // bands (flat bands of 22.5 degrees would jump by about 20).
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(Project(KV_3dPoint(1.5, 0, 1), x0, y0));
  ASSERT_TRUE(Project(KV_3dPoint(1.5, 0, 1 + 1.2), x1, y1));
  const int reach = int(0.7 * std::hypot(x1 - x0, y1 - y0));
  ASSERT_GE(reach, 6);
  int largestStep = 0, low = 255, high = 0;
  for (int dy = -reach; dy <= reach; ++dy) {
    const int b = Brightness(image.At(int(x0), int(y0) + dy));
    low = std::min(low, b), high = std::max(high, b);
    if (dy > -reach) largestStep = std::max(largestStep, std::abs(b - Brightness(image.At(int(x0), int(y0) + dy - 1))));
  }
  EXPECT_GE(high - low, 20) << "the sphere shows no shading";
  EXPECT_LE(largestStep, 12);
}

// How often the values swing from below their mean by more than `margin`
// to above it by more than `margin`, or back.
int Swings(const std::vector<int>& values, int margin) {
  double mean = 0;
  for (int v : values) mean += v;
  mean /= double(values.size());
  int swings = 0, side = 0;
  for (int v : values) {
    const int now = v > mean + margin ? 1 : v < mean - margin ? -1 : 0;
    if (now != 0 && side != 0 && now != side) ++swings;
    if (now != 0) side = now;
  }
  return swings;
}

TEST_F(MeshShapeRender, AWoodenBoxWithoutTextureCoordinatesShowsGrainOnEveryFace) {
  Read(DocumentText(BoxText(-2, -2, 0, 2, 2, 4, 1), "-0.5 0.7 -0.5"));
  ASSERT_NE(OpenView(KV_3dPoint(7, -10, 9), KV_3dPoint(0, 0, 2), 96, 64), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  // A line across each face the camera sees (the grain's rings run round
  // the world's axes, a ring a model unit).
  const struct {
    const char* name;
    KV_3dPoint from, to;
  } lines[] = {{"top", {-1.7, 0, 4}, {1.7, 0, 4}},
               {"front", {1.5, -2, 0.3}, {1.5, -2, 3.7}},
               {"right", {2, 0, 0.3}, {2, 0, 3.7}}};
  for (const auto& line : lines) {
    std::vector<int> values;
    for (int i = 0; i <= 24; ++i) {
      const double t = i / 24.0;
      values.push_back(Brightness(ColourAt(image, line.from + (line.to - line.from) * t)));
    }
    std::string shown;
    for (int v : values) shown += std::to_string(v) + " ";
    EXPECT_GE(Swings(values, 3), 3) << line.name << " face: " << shown;
  }
}

}  // namespace

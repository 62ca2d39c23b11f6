// The wavelet denoise on a rendered picture: a grey sphere on a grey floor
// lit by the sky through indirect diffuse rays (noisy in early passes) beside a glowing
// panel (exact, with a sharp edge) before a plain sky (exact). After 4 and
// after 16 passes the denoised picture is nearer a picture of many passes
// than the raw one, the sky stays as even as it was, and the panel's edge
// widens by less than a pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <Orvex/Color.h>
#include <Orvex/Render/ToneMapDenoise.h>
#include <quarvel/quarvel_test.h>

#include "SceneBuilder.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kWidth = 48, kHeight = 32;
constexpr int kReferencePasses = 128;
// A column between the sphere and the panel.
constexpr int kEdgeScanStart = 23;

using Picture = std::vector<Color4fSSE>;

Picture Raw(const SceneBuilder& scene) {
  Picture picture;
  for (const Color4f& c : scene.MeanImage()) picture.emplace_back(c.r, c.g, c.b, 1.0f);
  return picture;
}

// The picture as the display shows it, in [0, 1].
Picture Displayed(const Picture& linear) {
  Picture picture;
  auto shown = [](float v) { return std::pow(std::clamp(v, 0.0f, 1.0f), 1.0f / 2.2f); };
  for (const Color4fSSE& c : linear) picture.emplace_back(shown(c.r), shown(c.g), shown(c.b), 1.0f);
  return picture;
}

// What the plug-in's tone map shows of a pass's normalised picture, having
// seen the pass before it, as the view does after every pass.
Picture Denoised(const Picture& before, const Picture& raw, int pass) {
  Render::ToneMapDenoise denoise;
  denoise.SetThreshold(0.0099999f);
  denoise.InitSession(kWidth, kHeight);
  Picture out(raw.size());
  denoise.InitPass(pass - 1);
  Picture in = before;
  denoise.MapColors(in.data(), out.data());
  denoise.InitPass(pass);
  in = raw;
  denoise.MapColors(in.data(), out.data());
  return Displayed(out);
}

float RmsError(const Picture& a, const Picture& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 3; ++c) sum += (a[i][c] - b[i][c]) * static_cast<double>(a[i][c] - b[i][c]);
  return static_cast<float>(std::sqrt(sum / static_cast<double>(3 * a.size())));
}

// Standard deviation of the green channel over the rectangle.
float Spread(const Picture& p, int x0, int y0, int x1, int y1) {
  double sum = 0.0, squares = 0.0;
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double g = p[static_cast<size_t>(y) * kWidth + x].g;
      sum += g;
      squares += g * g;
      ++count;
    }
  const double mean = sum / count;
  return static_cast<float>(std::sqrt(std::max(squares / count - mean * mean, 0.0)));
}

// The panel's left edge along a row, from the sky's green to the panel's:
// the distance in pixels from where the row first passes a tenth of the way
// to where it first passes nine tenths (linear between pixel centres),
// scanning from a column left of the edge.
float EdgeWidth(const Picture& p, int y, float sky, float panel) {
  auto crossing = [&](float level) {
    float previous = 0.0f;
    for (int x = kEdgeScanStart; x < kWidth; ++x) {
      const float t = (p[static_cast<size_t>(y) * kWidth + x].g - sky) / (panel - sky);
      if (t >= level) return x == kEdgeScanStart ? static_cast<float>(x) : x - (t - level) / (t - previous);
      previous = t;
    }
    return static_cast<float>(kWidth);
  };
  return crossing(0.9f) - crossing(0.1f);
}

}  // namespace

TEST(RenderedDenoise, LowersTheErrorAndKeepsTheSkyAndEdgesSharp) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  Entities::MaterialEffect* grey = scene.AddMaterial(scene.Lambert(Vector3f(0.8f, 0.8f, 0.8f)));
  ASSERT_NE(scene.AddMesh(MakeSphere(1.0f, 24, 12), grey), nullptr);
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), grey, Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.0f, 0.0f, -1.0f)), nullptr);
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", Vector3f(2, 2, 2)}}),
                           LightFrame(Vector3f(0, 0, 5), Vector3f(0.5f, 0.6f, -1.0f))),
            nullptr);
  // The panel: a square facing the camera on the picture's right, whose
  // left edge is a vertical line.
  const Matrix34f panelFrame(1, 0, 0, 0, 0, 1, 0, -1, 0, 2.0f, 0.0f, 0.0f);
  ASSERT_NE(scene.AddMesh(MakePlane(0.8f), scene.AddMaterial(scene.Glow(scene.Color(Vector3f(1, 1, 1))),
                                                             {{"m_iMaxGIRays", 0}}),
                          panelFrame),
            nullptr);
  scene.LookAt(Vector3f(1.0f, -3.0f, 0), Vector3f(1.0f, 0, 0.9f), Vector3f(0, 0, 1));
  ASSERT_TRUE(scene.Open(kWidth, kHeight));

  std::vector<Picture> raw;  // after 3, 4, 15 and 16 passes
  for (int pass = 0; pass < kReferencePasses; ++pass) {
    ASSERT_TRUE(scene.RenderPass(pass, 0, kReferencePasses, 1)) << pass;
    if (pass == 2 || pass == 3 || pass == 14 || pass == 15) raw.push_back(Raw(scene));
  }
  const Picture reference = Displayed(Raw(scene));
  const int passes[] = {2, 3, 14, 15};
  for (size_t i = 1; i < raw.size(); i += 2) {
    int rows = 0;
    const Picture denoised = Denoised(raw[i - 1], raw[i], passes[i]), shown = Displayed(raw[i]);
    const float before = RmsError(shown, reference), after = RmsError(denoised, reference);
    EXPECT_LT(after, before) << "after " << passes[i] + 1 << " passes";
    // The black sky above the sphere, from two pixels off its top: as even
    // as it was, within a display level.
    EXPECT_LE(Spread(denoised, 4, 6, 22, 12), Spread(shown, 4, 6, 22, 12) + 1.0f / 255.0f)
        << "after " << passes[i] + 1 << " passes";
    // The rows that cross the panel.
    for (int y = 0; y < kHeight; ++y) {
      if (reference[static_cast<size_t>(y) * kWidth + kWidth * 3 / 4].g < 0.99f) continue;
      ++rows;
      EXPECT_LT(EdgeWidth(denoised, y, 0.0f, 1.0f), EdgeWidth(shown, y, 0.0f, 1.0f) + 1.0f)
          << "row " << y << " after " << passes[i] + 1 << " passes";
    }
    EXPECT_GT(rows, kHeight / 4);
  }
}

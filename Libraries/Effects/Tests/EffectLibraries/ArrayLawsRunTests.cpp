// The per-light laws of the light-shader arrays run on the ray-tracing
// stand-in from the libraries' own code: an element of each decay, focus and
// emission array gives what its plain twin gives with the same values (or
// its own closed form), reading its own entries and not its neighbour's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// One array class: its plain twin ("" when it has none), the method and
// whether it takes a distance (else a point), and its inputs with the
// values of element 0 and element 1.
struct Law {
  std::string array, plain, method;
  bool distance;
  std::vector<std::pair<std::string, std::array<float, 2>>> inputs;
};

const std::vector<Law>& Laws() {
  static const std::vector<Law> laws = {
      {"LightDecayInverseArray", "LightDecayInverse", "Decay", true,
       {{"m_fStart", {5.0f, 0.5f}}, {"m_fScale", {9.0f, 2.0f}}, {"m_fLimit", {0.1f, 1.5f}}}},
      {"LightDecayInvSquareArray", "LightDecayInvSquare", "Decay", true,
       {{"m_fStart", {5.0f, 0.5f}}, {"m_fScale", {9.0f, 2.0f}}, {"m_fLimit", {0.1f, 1.5f}}}},
      {"LightFocusConeArray", "LightFocusCone", "Focus", false, {{"m_fHotspotCos", {0.1f, 0.95f}}, {"m_fFalloffCos", {0.0f, 0.7f}}}},
      {"LightFocusCylinderArray", "LightFocusCylinder", "Focus", false,
       {{"m_fHotspotRadius", {9.0f, 0.5f}}, {"m_fFalloffRadius", {10.0f, 1.5f}}}},
      {"LightFocusRectAreaArray", "LightFocusRectArea", "Focus", false,
       {{"m_fWidthHalf", {9.0f, 1.0f}}, {"m_fHeightHalf", {9.0f, 0.5f}}, {"m_fHotspotSlope", {0.0f, 0.2f}},
        {"m_fFalloffSlope", {0.1f, 0.6f}}}},
      {"LightFocusDiscAreaArray", "LightFocusDiscArea", "Focus", false,
       {{"m_fRadius", {9.0f, 1.0f}}, {"m_fHotspotSlope", {0.0f, 0.2f}}, {"m_fFalloffSlope", {0.1f, 0.6f}}}},
      {"LightDecayDoubleArray", "", "Decay", true, {{"m_fStart", {0.0f, 2.0f}}, {"m_fScale", {1.0f, 3.0f}}, {"m_fLimit", {1.0f, 10.0f}}}},
      {"LightDecayNearFarArray", "", "Decay", true, {{"m_fNear", {0.0f, 2.0f}}, {"m_fFar", {1.0f, 6.0f}}}},
      {"LightFocusPyramidArray", "", "Focus", false,
       {{"m_fHotspotSlopeX", {5.0f, 0.5f}}, {"m_fHotspotSlopeY", {5.0f, 0.25f}}, {"m_fFalloffSlopeX", {6.0f, 1.0f}},
        {"m_fFalloffSlopeY", {6.0f, 0.5f}}}},
      {"LightFocusBoxArray", "", "Focus", false,
       {{"m_fWidthHalf", {9.0f, 1.0f}}, {"m_fHeightHalf", {9.0f, 2.0f}}, {"m_fFalloffWidth", {1.0f, 0.5f}}}},
      {"EmissionSurfaceDiffuseArray", "", "Emission", false, {}},
      {"EmissionLinearDiffuseArray", "", "Emission", false, {}},
  };
  return laws;
}

size_t LawIndex(const std::string& array) {
  for (size_t k = 0; k < Laws().size(); ++k)
    if (Laws()[k].array == array) return k;
  return Laws().size();
}

// Pixel i: law n[i].x of element n[i].y at q[i].xyz; red the plain twin, green the element.
std::string Entry() {
  std::string text = "uniform vec4 q[64];\nuniform ivec4 n[64];\nvoid main() {\n  StaticInit();\n"
                     "  int i = qv_PixelCoord.x;\n  int k = n[i].x;\n  int e = n[i].y;\n  vec3 p = q[i].xyz;\n"
                     "  vec3 r = vec3(-1.0);\n";
  for (size_t k = 0; k < Laws().size(); ++k) {
    const Law& law = Laws()[k];
    const std::string argument = law.distance ? "p.x" : "p";
    const std::string plain = law.plain.empty() ? "-1.0" : law.plain + "_" + law.method + "(" + argument + ")";
    text += "  if (k == " + std::to_string(k) + ") r = vec3(" + plain + ", " + law.array + "_" + law.method + "(e, " +
            argument + "), 0.0);\n";
  }
  return text + "  accumulate(0, r);\n}\n";
}

double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

class ArrayLaws : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    std::map<std::string, int> counts;
    std::vector<std::pair<std::string, std::string>> methods;
    for (const Law& law : Laws()) {
      methods.push_back({law.array, law.method});
      if (!law.plain.empty()) methods.push_back({law.plain, law.method});
      for (const auto& input : law.inputs) counts[law.array + "." + input.first] = 2;
    }
    ClassProgram code({}, counts);
    Use(code, methods, Entry());
    // Element 1 and the plain twin hold the same values; element 0 others.
    for (const Law& law : Laws())
      for (const auto& [name, values] : law.inputs) {
        SetFloats(law.array + "_" + name, {values[0], values[1]});
        if (!law.plain.empty()) Set(law.plain + "_" + name, values[1]);
      }
  }
  // (plain, element) at each point of element 1.
  std::vector<std::array<float, 3>> Run(const std::string& array, const std::vector<std::array<float, 3>>& points) {
    std::vector<std::array<float, 4>> q;
    std::vector<std::vector<int>> n;
    for (const auto& p : points) {
      q.push_back({p[0], p[1], p[2], 0.0f});
      n.push_back({int(LawIndex(array)), 1});
    }
    return RunCases(q, n);
  }
};

TEST_F(ArrayLaws, ElementsGiveWhatTheirPlainTwinsGive) {
  const std::vector<std::array<float, 3>> distances = {{0.2f, 0, 0}, {0.5f, 0, 0}, {1.0f, 0, 0}, {2.5f, 0, 0}, {7.0f, 0, 0}};
  const std::vector<std::array<float, 3>> points = {{0, 0, -2},     {0.3f, 0.1f, -2}, {0.9f, 0, -2}, {1.2f, 0.4f, -1},
                                                    {0, 1.3f, -3},  {2, 2, -1},       {0.1f, 0, 1},  {0.6f, -0.2f, -1.5f}};
  for (const Law& law : Laws()) {
    if (law.plain.empty()) continue;
    SCOPED_TRACE(law.array);
    const auto results = Run(law.array, law.distance ? distances : points);
    bool varies = false;
    for (size_t i = 0; i < results.size(); ++i) {
      EXPECT_NEAR(results[i][1], results[i][0], 1e-6) << "case " << i;
      varies = varies || std::abs(results[i][0] - results[0][0]) > 1e-3;
    }
    EXPECT_TRUE(varies) << "the cases should span the law";
  }
}

TEST_F(ArrayLaws, ElementsWithoutATwinFollowTheirLaws) {
  // Double: inverse up to the start (2), inverse square beyond, continuous, capped at 10.
  auto results = Run("LightDecayDoubleArray", {{0.2f, 0, 0}, {1.0f, 0, 0}, {2.0f, 0, 0}, {4.0f, 0, 0}});
  const std::vector<double> doubled = {10.0, 3.0, 1.5, 3.0 * 2.0 / 16.0};
  for (size_t i = 0; i < doubled.size(); ++i) EXPECT_NEAR(results[i][1], doubled[i], 1e-5) << i;
  // Near-far: 1 to 2, linear to 0 at 6.
  results = Run("LightDecayNearFarArray", {{1.0f, 0, 0}, {3.0f, 0, 0}, {5.0f, 0, 0}, {7.0f, 0, 0}});
  const std::vector<double> nearFar = {1.0, 0.75, 0.25, 0.0};
  for (size_t i = 0; i < nearFar.size(); ++i) EXPECT_NEAR(results[i][1], nearFar[i], 1e-5) << i;
  // Pyramid: per axis full within the hotspot slope, none beyond the falloff; dark behind.
  results = Run("LightFocusPyramidArray", {{0.4f, 0.2f, -1}, {1.5f, 0, -1}, {0, 0.6f, -1}, {0.75f, 0, -1}, {0, 0, 1}});
  const std::vector<double> pyramid = {1.0, 0.0, 0.0, 1.0 - SmoothStep(0.5, 1.0, 0.75), 0.0};
  for (size_t i = 0; i < pyramid.size(); ++i) EXPECT_NEAR(results[i][1], pyramid[i], 1e-5) << i;
  // Box: full inside 1 x 2 at any depth, none beyond the 0.5 margin, dark behind.
  results = Run("LightFocusBoxArray", {{0.9f, 1.9f, -40}, {1.6f, 0, -1}, {1.25f, 0, -3}, {0, 0, 2}});
  const std::vector<double> box = {1.0, 0.0, 1.0 - SmoothStep(1.0, 1.5, 1.25), 0.0};
  for (size_t i = 0; i < box.size(); ++i) EXPECT_NEAR(results[i][1], box[i], 1e-5) << i;
  // Emission profiles: cosine to -z, sine to x (any length of direction).
  results = Run("EmissionSurfaceDiffuseArray", {{0, 0, -2}, {1, 0, -1}, {0, 1, 0}, {0, 0, 3}});
  const std::vector<double> surface = {1.0, std::sqrt(0.5), 0.0, 0.0};
  for (size_t i = 0; i < surface.size(); ++i) EXPECT_NEAR(results[i][1], surface[i], 1e-5) << i;
  results = Run("EmissionLinearDiffuseArray", {{3, 0, 0}, {1, 1, 0}, {0, 0, -1}});
  const std::vector<double> linear = {0.0, std::sqrt(0.5), 1.0};
  for (size_t i = 0; i < linear.size(); ++i) EXPECT_NEAR(results[i][1], linear[i], 1e-5) << i;
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

// The fall-off and focus laws of the lights and the sample indexing, run on
// the ray-tracing stand-in from the libraries' own code: every case one pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// Case kinds, as the entry tells them apart.
enum Kind { kInverse, kInvSquare, kCone, kCylinder, kRectArea, kDiscArea, kIndex, kSequence };

struct LightCase {
  Kind kind;
  float x, y, z;  // distance, or the point in light space
  double expected;
};

constexpr const char* kEntry = R"(
uniform vec4 q[64];
uniform ivec4 n[64];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  int k = n[i].x;
  vec3 p = q[i].xyz;
  float r = -1.0;
  if (k == 0) r = LightDecayInverse_Decay(p.x);
  if (k == 1) r = LightDecayInvSquare_Decay(p.x);
  if (k == 2) r = LightFocusCone_Focus(p);
  if (k == 3) r = LightFocusCylinder_Focus(p);
  if (k == 4) r = LightFocusRectArea_Focus(p);
  if (k == 5) r = LightFocusDiscArea_Focus(p);
  if (k == 6) r = float(UtilityIntegrators_Index(n[i].y, n[i].z));
  if (k == 7) r = float(UtilityIntegrators_Sequence(n[i].y, n[i].z));
  accumulate(0, vec3(r, 0.0, 0.0));
}
)";

double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// A point at distance 2 below the light whose angle to -z has this cosine.
LightCase ConeAt(double cosine) {
  const double sine = std::sqrt(1.0 - cosine * cosine);
  return {kCone, float(2.0 * sine), 0.0f, float(-2.0 * cosine), SmoothStep(0.8, 0.9, cosine)};
}

class LightLaws : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    Use(code,
        {{"LightDecayInverse", "Decay"},
         {"LightDecayInvSquare", "Decay"},
         {"LightFocusCone", "Focus"},
         {"LightFocusCylinder", "Focus"},
         {"LightFocusRectArea", "Focus"},
         {"LightFocusDiscArea", "Focus"},
         {"UtilityIntegrators", "Index"},
         {"UtilityIntegrators", "Sequence"}},
        kEntry);
  }
  // Renders the cases, then the integer cases (base and k of an index, or
  // sequence and dimension of a sequence); answers the results.
  std::vector<float> Run(const std::vector<LightCase>& cases, const std::vector<std::array<int, 2>>& indices = {},
                         Kind integerKind = kIndex) {
    std::vector<std::array<float, 4>> q;
    std::vector<std::vector<int>> n;
    for (const LightCase& c : cases) {
      q.push_back({c.x, c.y, c.z, 0.0f});
      n.push_back({c.kind});
    }
    for (const auto& index : indices) {
      q.push_back({0.0f, 0.0f, 0.0f, 0.0f});
      n.push_back({integerKind, index[0], index[1]});
    }
    std::vector<float> results;
    for (const auto& pixel : RunCases(q, n)) results.push_back(pixel[0]);
    return results;
  }
  void Expect(const std::vector<LightCase>& cases) {
    const std::vector<float> results = Run(cases);
    for (size_t i = 0; i < cases.size(); ++i)
      EXPECT_NEAR(results[i], cases[i].expected, 1e-5 * std::max(1.0, std::abs(cases[i].expected)))
          << "case " << i << " kind " << cases[i].kind << " at (" << cases[i].x << ", " << cases[i].y << ", "
          << cases[i].z << ")";
  }
};

// With their defaults (start 0, scale 1, limit 1) the decays are the plain
// laws capped at 1 inside one unit; the focus shapes are full inside, zero
// outside and behind, smooth between.
TEST_F(LightLaws, DefaultsGiveThePlainLawsAndShapes) {
  Expect({{kInverse, 2.0f, 0, 0, 0.5},
          {kInverse, 8.0f, 0, 0, 0.125},
          {kInverse, 0.5f, 0, 0, 1.0},
          {kInverse, 0.0f, 0, 0, 1.0},
          {kInvSquare, 2.0f, 0, 0, 0.25},
          {kInvSquare, 4.0f, 0, 0, 0.0625},
          {kInvSquare, 0.25f, 0, 0, 1.0},
          {kCone, 0.0f, 0.0f, -1.0f, 1.0},
          {kCone, 0.0f, 0.0f, 0.0f, 1.0},
          {kCone, 0.0f, 0.0f, 1.0f, 0.0},
          ConeAt(0.95),
          ConeAt(0.85),
          ConeAt(0.7),
          {kCylinder, 0.2f, 0.1f, -3.0f, 1.0},
          {kCylinder, 0.75f, 0.0f, -1.0f, 0.5},
          {kCylinder, 0.0f, 1.5f, -1.0f, 0.0},
          {kCylinder, 0.0f, 0.0f, 1.0f, 0.0},
          // Rectangle and disc: hotspot edge W + h x 0, falloff edge W + h x 1.
          {kRectArea, 0.4f, -0.45f, -1.0f, 1.0},
          {kRectArea, 1.0f, 0.0f, -1.0f, 0.5},
          {kRectArea, 1.0f, 1.0f, -1.0f, 0.25},
          {kRectArea, 0.0f, 2.0f, -1.0f, 0.0},
          {kRectArea, 0.0f, 0.0f, 0.5f, 0.0},
          {kDiscArea, 0.3f, 0.4f, -1.0f, 1.0},
          {kDiscArea, 0.6f, 0.8f, -1.0f, 0.5},
          {kDiscArea, 0.0f, 0.0f, 0.5f, 0.0}});
}

// With start 0, scale 1 and no practical limit, the inverse-square decay is
// the physical 1 / d^2 at every distance, so a point light of intensity I
// gives I cos / d^2.
TEST_F(LightLaws, InverseSquareIsThePhysicalFallOff) {
  Set("LightDecayInvSquare_m_fLimit", 1.0e30f);
  Set("LightDecayInverse_m_fLimit", 1.0e30f);
  std::vector<LightCase> cases;
  for (double d : {0.01, 0.3, 1.0, 1.7, 3.0, 25.0}) {
    cases.push_back({kInvSquare, float(d), 0, 0, 1.0 / (float(d) * float(d))});
    cases.push_back({kInverse, float(d), 0, 0, 1.0 / float(d)});
  }
  Expect(cases);
}

// Near the start distance the laws would blow up: they stay at the limit.
TEST_F(LightLaws, DecaysStayAtTheLimitNearAndInsideTheStart) {
  for (const char* decay : {"LightDecayInverse", "LightDecayInvSquare"}) {
    Set(std::string(decay) + "_m_fStart", 1.0f);
    Set(std::string(decay) + "_m_fScale", 2.0f);
    Set(std::string(decay) + "_m_fLimit", 10.0f);
  }
  Expect({{kInverse, 1.0001f, 0, 0, 10.0},
          {kInverse, 1.0f, 0, 0, 10.0},
          {kInverse, 0.5f, 0, 0, 10.0},
          {kInverse, 3.0f, 0, 0, 1.0},
          {kInverse, 5.0f, 0, 0, 0.5},
          {kInvSquare, 1.0001f, 0, 0, 10.0},
          {kInvSquare, 0.0f, 0, 0, 10.0},
          {kInvSquare, 3.0f, 0, 0, 1.0},
          {kInvSquare, 5.0f, 0, 0, 0.25}});
}

// The cone is monotone from its falloff to its hotspot cosine.
TEST_F(LightLaws, ConeIsMonotoneBetweenFalloffAndHotspot) {
  std::vector<LightCase> sweep;
  for (int i = 0; i <= 40; ++i) sweep.push_back(ConeAt(0.76 + 0.005 * i));
  const std::vector<float> results = Run(sweep);
  EXPECT_EQ(results.front(), 0.0f);
  EXPECT_EQ(results.back(), 1.0f);
  for (size_t i = 1; i < results.size(); ++i) EXPECT_LE(results[i - 1], results[i]) << i;
}

// Sample k of a shade is (base x budget + k) mod length with k clamped to the
// budget, and stays inside the sequence however large the base grows: with
// the budget below, above and at the length (so that k, the base and their
// sum each reach the length somewhere) and at the longest length.
TEST_F(LightLaws, SampleIndicesClampToTheBudgetAndStayInTheSequence) {
  const struct {
    int budget, length;
  } layouts[] = {{4, 16}, {20, 6}, {16, 16}, {3, 46340}};
  const std::vector<std::array<int, 2>> indices = {{0, 0},  {0, 3},   {0, 7},       {0, 1000},      {0, -2},
                                                  {1, 2},  {5, 1},   {15, 3},      {1 << 30, 2},   {2147483647, 3},
                                                  {123456789, 9}, {46339, 2}, {46340, 19}};
  for (const auto& layout : layouts) {
    Set("UtilityIntegrators_m_iTotalBudget", layout.budget);
    Set("UtilityIntegrators_m_iSequenceLength", layout.length);
    const std::vector<float> results = Run({}, indices);
    for (size_t i = 0; i < indices.size(); ++i) {
      const int64_t base = indices[i][0];
      const int64_t k = std::clamp<int64_t>(indices[i][1], 0, layout.budget - 1);
      EXPECT_EQ(results[i], float((base * layout.budget + k) % layout.length))
          << "budget " << layout.budget << " length " << layout.length << " base " << base << " k " << indices[i][1];
    }
  }
}

// The sequence of a dimension is (sequence + 1237 x dimension) mod the
// number of sequences, below and beyond that number.
TEST_F(LightLaws, SequencesOfDimensionsStayAmongTheSequences) {
  const int sequences = 128;
  Set("UtilityIntegrators_m_iNumSequences", sequences);
  const std::vector<std::array<int, 2>> cases = {{0, 0}, {5, 0}, {127, 0}, {0, 1}, {100, 2}, {4095, 35}, {127, 8}};
  const std::vector<float> results = Run({}, cases, kSequence);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(results[i], float((cases[i][0] + 1237 * cases[i][1]) % sequences))
        << "sequence " << cases[i][0] << " dimension " << cases[i][1];
}

// A shade's light sequence and sample indices are made once and kept while
// its sampling state stays: pixel i sets state A (depth info n.x, sampling
// state n.y) and reads the light sequence and sample q.x, then sets state B
// (n.z, n.w) and reads them again; the pixel holds B's sequence, B's index
// and A's sequence + index.
constexpr const char* kShadeSamplingEntry = R"(
uniform vec4 q[64];
uniform ivec4 n[64];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  int k = int(q[i].x);
  UtilityShading_SetRay(5, n[i].x, vec3(1.0), n[i].y);
  int iFirst = UtilityLights_LightSequence() + UtilityLights_SampleIndex(k);
  UtilityShading_SetRay(5, n[i].z, vec3(1.0), n[i].w);
  accumulate(0, vec3(float(UtilityLights_LightSequence()), float(UtilityLights_SampleIndex(k)), float(iFirst)));
}
)";

class ShadeSampling : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    Use(code, {{"UtilityShading", "SetRay"}, {"UtilityLights", "LightSequence"}, {"UtilityLights", "SampleIndex"}},
        kShadeSamplingEntry);
  }
};

// Whichever part of the state changes (the total depth, the sequence, the
// base index, several, or none), the second reads give the second state's
// light sequence ((sequence + 1237 x (8 x depth + 2)) mod sequences) and
// sample index ((base x budget + k) mod length, k clamped to the budget),
// and the first reads the first state's.
TEST_F(ShadeSampling, LightSequencesAndIndicesFollowTheSamplingState) {
  const int sequences = 128, budget = 16, length = 1000;
  Set("UtilityIntegrators_m_iNumSequences", sequences);
  Set("UtilityIntegrators_m_iTotalBudget", budget);
  Set("UtilityIntegrators_m_iSequenceLength", length);
  auto state = [](int sequence, int base) { return sequence + 4096 * base; };
  const struct {
    const char* name;
    int depthA, stateA, depthB, stateB, k;
  } cases[] = {
      {"the same state", 1, state(7, 3), 1, state(7, 3), 2},
      {"the total depth", 0, state(7, 3), 2, state(7, 3), 5},
      {"the depth of another kind only", 1, state(7, 3), 1 + (3 << 6), state(7, 3), 1},
      {"the sequence", 1, state(7, 3), 1, state(100, 3), 0},
      {"the base index", 1, state(7, 3), 1, state(7, 90), 4},
      {"everything", 3, state(4095, 200), 0, state(0, 0), 15},
      {"k beyond the budget", 2, state(9, 61), 2, state(9, 62), 40},
  };
  std::vector<std::array<float, 4>> q;
  std::vector<std::vector<int>> n;
  for (const auto& c : cases) {
    q.push_back({float(c.k), 0.0f, 0.0f, 0.0f});
    n.push_back({c.depthA, c.stateA, c.depthB, c.stateB});
  }
  auto sequence = [&](int depth, int samplingState) {
    return ((samplingState & 4095) + 1237 * (8 * (depth & 63) + 2)) % sequences;
  };
  auto index = [&](int samplingState, int k) {
    return (int64_t{samplingState >> 12} * budget + std::clamp(k, 0, budget - 1)) % length;
  };
  const auto pixels = RunCases(q, n);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixels[i][0], float(sequence(c.depthB, c.stateB)));
    EXPECT_EQ(pixels[i][1], float(index(c.stateB, c.k)));
    EXPECT_EQ(pixels[i][2], float(sequence(c.depthA, c.stateA) + index(c.stateA, c.k)));
  }
}

// A light sample placed in the world by the light's matrix: pixel 2i gives
// case i's direction, pixel 2i + 1 its answer and distance. Case i's matrix
// is the columns c[4i..4i+3] (its rows as the host writes them: v * m).
constexpr const char* kPlacementEntry = R"(
uniform vec4 q[64];
uniform ivec4 n[64];
uniform vec4 c[64];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  int m = 4 * n[i].x;
  vec3 vToLight;
  float fDistance;
  int iPlaced = UtilityLights_ToWorld(q[i].xyz, q[i].w, mat4(c[m], c[m + 1], c[m + 2], c[m + 3]), vToLight, fDistance);
  accumulate(0, n[i].y == 0 ? vToLight : vec3(float(iPlaced), fDistance, 0.0));
}
)";

class LightPlacement : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    Use(code, {{"UtilityLights", "ToWorld"}}, kPlacementEntry);
  }
};

// Whatever the light's matrix does to lengths, the direction comes out of
// unit length (within the 5e-6 that a turn's rounding may leave) and along
// the turned direction, the distance scaled as the direction was, and the
// matrix's move (its fourth row) changes nothing; a matrix that leaves no
// direction answers 0, towards +z at no distance.
TEST_F(LightPlacement, DirectionsComeOutOfUnitLengthAndDistancesScaleAlike) {
  using Rows = std::array<float, 16>;
  const double a = 0.5, ca = std::cos(a), sa = std::sin(a);
  auto turn = [&](double scale, double stretchX) {
    return Rows{float(scale * stretchX * ca), float(scale * stretchX * sa), 0, 0,
                float(-scale * sa), float(scale * ca), 0, 0,
                0, 0, float(scale), 0,
                3, -7, 11, 1};
  };
  const struct {
    const char* name;
    Rows rows;
  } matrices[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"turn and move", turn(1.0, 1.0)},
      {"turn within rounding of unit length", turn(1.0 + 3.0e-6, 1.0)},
      {"slightly larger", turn(1.001, 1.0)},
      {"slightly smaller", turn(0.999, 1.0)},
      {"twice", turn(2.0, 1.0)},
      {"half", turn(0.5, 1.0)},
      {"stretched along x", turn(1.0, 3.0)},
      {"nothing", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, -7, 11, 1}},
  };
  const std::array<float, 4> samples[] = {{0.6f, 0.0f, 0.8f, 5.0f}, {0.0f, 0.0f, 1.0f, 1.0e5f}, {-0.48f, 0.6f, -0.64f, 0.25f}};
  std::vector<float> columns;
  std::vector<std::array<float, 4>> q;
  std::vector<std::vector<int>> n;
  for (size_t m = 0; m < std::size(matrices); ++m) {
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) columns.push_back(matrices[m].rows[4 * k + j]);
    for (const auto& sample : samples)
      for (int part = 0; part < 2; ++part) {
        q.push_back(sample);
        n.push_back({int(m), part});
      }
  }
  SetVec4s("c", columns);
  const auto pixels = RunCases(q, n);
  for (size_t i = 0; i < q.size(); i += 2) {
    const Rows& rows = matrices[n[i][0]].rows;
    SCOPED_TRACE(std::string(matrices[n[i][0]].name) + ", sample " + std::to_string(i / 2 % std::size(samples)));
    double turned[3], length = 0.0;
    for (int j = 0; j < 3; ++j) {
      turned[j] = q[i][0] * rows[j] + q[i][1] * rows[4 + j] + q[i][2] * rows[8 + j];
      length += turned[j] * turned[j];
    }
    length = std::sqrt(length);
    const auto& direction = pixels[i];
    const auto& answer = pixels[i + 1];
    if (length == 0.0) {
      EXPECT_EQ(answer[0], 0.0f);
      EXPECT_EQ(answer[1], 0.0f);
      EXPECT_EQ(direction, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
      continue;
    }
    EXPECT_EQ(answer[0], 1.0f);
    EXPECT_NEAR(answer[1], q[i][3] * length, 1.0e-5 * q[i][3] * length);
    const double out = std::sqrt(double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                                 double(direction[2]) * direction[2]);
    EXPECT_NEAR(out, 1.0, 5.0e-6);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(direction[j], turned[j] / length, 1.0e-5) << "component " << j;
  }
}

// Light for a reflectance model: case i's light direction q[i].xyz at a
// shading normal (0, 0.6, 0.8), the light two-sided when n[i].x is 1.
constexpr const char* kFromBehindEntry = R"(
uniform vec4 q[16];
uniform ivec4 n[16];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  vec3 vN = vec3(0.0, 0.6, 0.8);
  UtilityShading_SetHit(vec3(0.0), vN, vN, vN, -vN, 1.0, true);
  UtilityShading_SetLightTwoSided(n[i].x != 0);
  accumulate(0, UtilityShading_LightDirectionForBRDF(q[i].xyz));
}
)";

// A one-sided light's direction is the model's whatever side it lights
// from; a two-sided light from behind the surface is mirrored to the front
// (v - 2 (v.n) n), from the front or along the surface it is kept.
TEST_F(StandInRun, LightFromBehindIsMirroredOnlyForTwoSidedLights) {
  ClassProgram code({}, {});
  Use(code,
      {{"UtilityShading", "SetHit"}, {"UtilityShading", "SetLightTwoSided"}, {"UtilityShading", "LightDirectionForBRDF"}},
      kFromBehindEntry);
  const std::array<double, 3> normal = {0.0, 0.6, 0.8};
  const std::array<float, 4> directions[] = {{0.6f, 0.0f, 0.8f, 0.0f},   // in front
                                             {0.0f, -0.6f, -0.8f, 0.0f},  // straight behind
                                             {0.48f, 0.36f, -0.8f, 0.0f},  // behind, slanted
                                             {1.0f, 0.0f, 0.0f, 0.0f}};   // along the surface
  std::vector<std::array<float, 4>> q;
  std::vector<std::vector<int>> n;
  for (int twoSided = 0; twoSided < 2; ++twoSided)
    for (const auto& direction : directions) {
      q.push_back(direction);
      n.push_back({twoSided});
    }
  const auto pixels = RunCases(q, n);
  for (size_t i = 0; i < q.size(); ++i) {
    const double cosine = q[i][0] * normal[0] + q[i][1] * normal[1] + q[i][2] * normal[2];
    const bool mirrored = n[i][0] != 0 && cosine < 0.0;
    for (int a = 0; a < 3; ++a)
      EXPECT_NEAR(pixels[i][a], q[i][a] - (mirrored ? 2.0 * cosine * normal[a] : 0.0), 1.0e-6)
          << "case " << i << " (two-sided " << n[i][0] << ") component " << a;
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

// The noise functions and noise textures run on the stand-in over the tables
// the scene builds: Perlin noise against the reference, every function's
// range, mean, repeatability and smoothness, its lattice far from the
// origin, the kernel table read exactly, the fBm, turbulence and noise
// textures against their octave sums and the marble against its veins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "NoiseTables.h"
#include "ProceduralFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// A point as the shading code reads it and the same point parsed back.
struct Point {
  std::string text;
  double x, y, z;
};

std::vector<Point> Points(int count, double spread) {
  std::vector<Point> points;
  uint32_t state = 12345u;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    char text[128];
    std::snprintf(text, sizeof text, "vec3(%.5f, %.5f, %.5f)", (next() * 2 - 1) * spread, (next() * 2 - 1) * spread,
                  (next() * 2 - 1) * spread);
    Point point{text, 0, 0, 0};
    std::sscanf(text, "vec3(%lf, %lf, %lf)", &point.x, &point.y, &point.z);
    points.push_back(point);
  }
  return points;
}

// Every noise function class.
const std::vector<std::string> kFunctions = {"NoiseFunctionPerlin",          "NoiseFunctionValue",
                                             "NoiseFunctionPerlinPlusValue", "NoiseFunctionSparseConvolution",
                                             "NoiseFunctionLatticeConvolution", "NoiseFunctionAaltonen",
                                             "NoiseFunctionWardsHermite",    "NoiseFunctionSimplex"};

// The improved noise summed over octaves at doubling frequencies, amplitude
// halving, of absolute values.
double ReferenceTurbulence(const Point& p, int octaves) {
  double sum = 0.0, amplitude = 1.0, frequency = 1.0;
  for (int i = 0; i < octaves; ++i, amplitude *= 0.5, frequency *= 2.0)
    sum += amplitude * std::fabs(ReferenceNoise(p.x * frequency, p.y * frequency, p.z * frequency));
  return sum;
}

class NoiseShaders : public TwoColourShaders {
 protected:
  // A noise function with every table it declares, or with none.
  IShader* Function(const std::string& name, bool withTables = true) {
    IShader* shader = Make(name);
    if (shader == nullptr) return nullptr;
    if (!withTables) {
      program.AddShader({shader, {}});
      return shader;
    }
    const std::map<std::string, const std::vector<float>*> all = {
        {"m_sPerlinPerm", &tables.perlinPerm}, {"m_sValuePerm", &tables.valuePerm},
        {"m_sImpulseTab", &tables.impulses},   {"m_sVCNValueTab", &tables.latticeValues},
        {"m_sCatrom2", &tables.catrom2},       {"m_sANPerm", &tables.cellPerm},
        {"m_sANsquaredRadius", &tables.squaredRadii}};
    std::map<std::string, const std::vector<float>*> declared;
    for (const auto& [input, table] : all)
      if (shader->GetParameter(input) != nullptr) declared[input] = table;
    program.AddShader({shader, {}, {}, 0, declared});
    return shader;
  }

  // Runs perFunction pixels for each noise function, function after
  // function: the point lines see the function's number f and the point's
  // number i (a float); values(shader, class) is the vec4 its pixel returns.
  std::vector<Rgba> RunEveryFunction(int perFunction, const std::string& pointLines,
                                     const std::function<std::string(IShader*, const std::string&)>& values,
                                     bool withTables = true) {
    const std::string count = std::to_string(perFunction);
    std::string checks = "vec4 check(int k) {\n  int f = k / " + count + ";\n  float i = float(k - f * " + count +
                         ");\n" + pointLines;
    for (size_t f = 0; f < kFunctions.size(); ++f) {
      IShader* shader = Function(kFunctions[f], withTables);
      if (shader == nullptr) {
        ADD_FAILURE() << kFunctions[f];
        return {};
      }
      checks += "  if (f == " + std::to_string(f) + ") return " + values(shader, kFunctions[f]) + ";\n";
    }
    checks += "  return vec4(0.0);\n}\n";
    return program.Run(checks, perFunction * static_cast<int>(kFunctions.size()));
  }

  NoiseTables tables;
};

TEST_P(NoiseShaders, PerlinNoiseMatchesTheReferenceAndVanishesAtLatticePoints) {
  IShader* perlin = Function("NoiseFunctionPerlin");
  ASSERT_NE(perlin, nullptr);
  std::vector<Case> cases;
  for (const Point& point : Points(100, 20.0)) {
    const float expected = static_cast<float>(ReferenceNoise(point.x, point.y, point.z));
    cases.push_back({point.text, "  return vec4(" + Call(perlin, "Noise", point.text) + ", 0.0, 0.0, 1.0);",
                     {expected, 0, 0, 1}, 1.0e-5f});
  }
  for (const char* lattice : {"vec3(0.0)", "vec3(3.0, -7.0, 12.0)", "vec3(-250.0, 511.0, 4.0)"})
    cases.push_back({lattice, "  return vec4(" + Call(perlin, "Noise", lattice) + ", 0.0, 0.0, 1.0);", {0, 0, 0, 1}});
  ExpectCases(program, cases);
}

TEST_P(NoiseShaders, TheKernelTableIsReadExactly) {
  Function("NoiseFunctionSparseConvolution");
  const std::string table = program.TableUniform("m_sCatrom2");
  ASSERT_FALSE(table.empty());
  auto kernel = [&](const char* distance2) { return "TolvekNoise_Kernel(" + table + ", " + distance2 + ")"; };
  ExpectCases(program, {{"kernel at 0, 0.25, 1 and 4",
                         "  return vec4(" + kernel("0.0") + ", " + kernel("0.25") + ", " + kernel("1.0") + ", " +
                             kernel("4.0") + ");",
                         {1.0f, 0.5625f, 0.0f, 0.0f}, 1.0e-6f}});
}

// Every function at many points: within [-1, 1], centred, the same value at
// the same point, and little change over a small step.
TEST_P(NoiseShaders, EveryFunctionStaysInRangeCentredRepeatableAndSmooth) {
  const std::vector<std::string>& names = kFunctions;
  const int perFunction = 1024;
  const std::vector<Rgba> pixels = RunEveryFunction(
      perFunction,
      "  vec3 p = vec3(fract(i * 0.6180340), fract(i * 0.7548777), fract(i * 0.5698403)) * 64.0 - vec3(32.0);\n"
      "  vec3 q = p + vec3(0.0007, -0.0004, 0.0005);\n",
      [&](IShader* shader, const std::string&) {
        return "vec4(" + Call(shader, "Noise", "p") + ", " + Call(shader, "Noise", "q") + ", " + Call(shader, "Noise", "p") +
               ", 1.0)";
      });
  ASSERT_EQ(pixels.size(), perFunction * names.size());
  for (size_t f = 0; f < names.size(); ++f) {
    SCOPED_TRACE(names[f]);
    double sum = 0.0, steepest = 0.0, widest = 0.0;
    int repeated = 0;
    for (int i = 0; i < perFunction; ++i) {
      const Rgba& pixel = pixels[f * perFunction + i];
      sum += pixel.r;
      widest = std::max(widest, double(std::fabs(pixel.r)));
      steepest = std::max(steepest, double(std::fabs(pixel.g - pixel.r)));
      repeated += pixel.b == pixel.r ? 1 : 0;
    }
    EXPECT_LE(widest, 1.0);
    EXPECT_GT(widest, 0.1) << "flat";
    EXPECT_LE(std::fabs(sum / perFunction), 0.05);
    EXPECT_EQ(repeated, perFunction);
    // A step of about 0.001 moves the value by at most 0.02.
    EXPECT_LE(steepest, 0.02);
  }
}

// Far from the origin. Cells are wrapped to the 256-cell lattice before any
// arithmetic on them, so a lattice function at p + 2^20 (1, 1, 1) gives
// exactly its value at p (both points exact in float), and at points whose
// coordinates are whole multiples of 256 (every float from 2^31 on) its
// value at the origin; simplex noise, whose skewed lattice repeats along the
// diagonal, gives its value at p + 768 (1, 1, 1) within what its skew keeps.
// Every value stays finite and within [-1, 1] out to 1e29. (Equal values
// may differ in the last place where one call's point is a constant the
// compiler folds.)
TEST_P(NoiseShaders, FarFromTheOriginTheLatticeRepeatsAndValuesStayFinite) {
  const int perFunction = 128;
  const std::vector<Rgba> pixels = RunEveryFunction(
      perFunction,
      "  vec3 p = floor(vec3(fract(i * 0.6180340), fract(i * 0.7548777), fract(i * 0.5698403)) * 512.0) / 8.0 - vec3(32.0);\n"
      "  vec3 far = p * vec3(1.0e12, -3.0e15, 1.0e29);\n",
      [&](IShader* shader, const std::string& name) {
        const std::string offset = name == "NoiseFunctionSimplex" ? "768.0" : "1048576.0";
        return "vec4(" + Call(shader, "Noise", "p") + ", " + Call(shader, "Noise", "p + vec3(" + offset + ")") + ", " +
               Call(shader, "Noise", "far") + ", " + Call(shader, "Noise", "vec3(0.0)") + ")";
      });
  ASSERT_EQ(pixels.size(), perFunction * kFunctions.size());
  for (size_t f = 0; f < kFunctions.size(); ++f) {
    SCOPED_TRACE(kFunctions[f]);
    const bool simplex = kFunctions[f] == "NoiseFunctionSimplex";
    int varied = 0;
    for (int i = 0; i < perFunction; ++i) {
      const Rgba& pixel = pixels[f * perFunction + i];
      varied += std::fabs(pixel.r) > 0.05f ? 1 : 0;
      EXPECT_NEAR(pixel.g, pixel.r, simplex ? 2.0e-3f : 1.0e-6f) << "point " << i;
      EXPECT_TRUE(std::isfinite(pixel.b) && std::fabs(pixel.b) <= 1.0f) << "point " << i << ": " << pixel.b;
      if (!simplex) {
        EXPECT_NEAR(pixel.b, pixel.a, 1.0e-6f) << "point " << i;
      }
    }
    EXPECT_GT(varied, perFunction / 4) << "flat";
  }
}

// A scene whose tables are missing (a texture whose translator never bound
// them) reads empty tables: every function and the fBm and turbulence
// textures stay flat instead of drawing the pattern of a zero permutation,
// and the program still compiles and runs.
const char* const kSpreadPoint =
    "  vec3 p = vec3(fract(i * 0.6180340), fract(i * 0.7548777), fract(i * 0.5698403)) * 16.0 - vec3(8.0);\n";
const char* const kFixedPoint = "vec3(0.3, 0.4, 0.2)";

TEST_P(NoiseShaders, WithoutTablesEveryFunctionStaysFlat) {
  const int perFunction = 64;
  const std::vector<Rgba> pixels = RunEveryFunction(
      perFunction, kSpreadPoint,
      [&](IShader* shader, const std::string&) {
        return "vec4(" + Call(shader, "Noise", "p") + ", " + Call(shader, "Noise", kFixedPoint) + ", 0.0, 1.0)";
      },
      false);
  ASSERT_EQ(pixels.size(), perFunction * kFunctions.size());
  for (size_t f = 0; f < kFunctions.size(); ++f)
    for (int i = 0; i < perFunction; ++i) {
      const Rgba& pixel = pixels[f * perFunction + i];
      EXPECT_EQ(pixel.r, pixel.g) << kFunctions[f] << " point " << i;
    }
}

TEST_P(NoiseShaders, WithoutAPermutationTheFbmAndTurbulenceStayFlat) {
  const int perTexture = 64;
  const std::vector<std::string> names = {"TextureMpxFBm", "TextureMpxTurbulence"};
  std::string checks = "vec4 check(int k) {\n  int t = k / " + std::to_string(perTexture) +
                       ";\n  float i = float(k - t * " + std::to_string(perTexture) + ");\n" + kSpreadPoint;
  for (size_t t = 0; t < names.size(); ++t) {
    IShader* texture = Make(names[t]);
    ASSERT_NE(texture, nullptr) << names[t];
    Bind(texture, "m_rCoordGen", generator);
    IShader* elements[2] = {one, two};
    Result result;
    EXPECT_TRUE(texture->SetParameter(&result, "m_aTextures", elements, 2)) << result.ToString();
    program.AddShader({texture, {{"m_fRoughness", "0.5"}, {"m_fGain", "0.5"}, {"m_iMaxOctaves", "3"}}, {}, 2});
    checks += "  if (t == " + std::to_string(t) + ") return " + Call(texture, "ColorAt", "p") + " - " +
              Call(texture, "ColorAt", kFixedPoint) + ";\n";
  }
  checks += "  return vec4(1.0);\n}\n";
  const std::vector<Rgba> differences = program.Run(checks, perTexture * static_cast<int>(names.size()));
  ASSERT_EQ(differences.size(), perTexture * names.size());
  for (size_t t = 0; t < names.size(); ++t)
    for (int i = 0; i < perTexture; ++i) {
      const Rgba& d = differences[t * perTexture + i];
      EXPECT_TRUE(d.r == 0 && d.g == 0 && d.b == 0 && d.a == 0)
          << names[t] << " point " << i << " differs by (" << d.r << ", " << d.g << ", " << d.b << ")";
    }
}

// The marble: veins along x of period m_fSize, moved by m_fNoise times the
// turbulence of m_iLevels octaves of Perlin noise, with a blurred edge, as
// the reference computes them; each count of levels gives its own veins, and
// without noise they are straight stripes.
TEST_P(NoiseShaders, TheMarblesVeinsFollowItsLevelsOfTurbulence) {
  struct Row {
    int levels;
    double noise, blur;
  };
  const Row rows[] = {{1, 1.0, 0.3}, {2, 1.0, 0.3}, {4, 1.0, 0.3}, {7, 0.5, 1.0}, {3, 0.0, 0.2}};
  const std::map<std::string, const std::vector<float>*> perm = {{"m_sPerlinPerm", &tables.perlinPerm}};
  const double size = 0.7;
  std::vector<Case> cases;
  for (const Row& row : rows) {
    IShader* marble = Make("TextureMpxPerlinMarble");
    ASSERT_NE(marble, nullptr);
    Bind(marble, "m_rCoordGen", generator);
    IShader* elements[2] = {one, two};
    Result result;
    EXPECT_TRUE(marble->SetParameter(&result, "m_aTextures", elements, 2)) << result.ToString();
    program.AddShader({marble,
                       {{"m_fSize", std::to_string(size)},
                        {"m_fColor1Saturation", "1.0"},
                        {"m_fColor2Saturation", "1.0"},
                        {"m_iLevels", std::to_string(row.levels)},
                        {"m_fNoise", std::to_string(row.noise)},
                        {"m_fBlur", std::to_string(row.blur)}},
                       {},
                       2,
                       perm});
    for (const Point& point : Points(8, 2.0)) {
      const Point scaled{"", point.x / size, point.y / size, point.z / size};
      const double x = scaled.x + row.noise * ReferenceTurbulence(scaled, row.levels);
      const double s = 0.5 + 0.5 * std::sin(2.0 * 3.14159265358979323846 * x);
      const double half = 0.5 * row.blur + 0.01, edge = std::clamp((s - 0.5 + half) / (2.0 * half), 0.0, 1.0);
      const double t = edge * edge * (3.0 - 2.0 * edge);
      cases.push_back({std::to_string(row.levels) + " levels at " + point.text,
                       "  return " + Call(marble, "ColorAt", point.text) + ";", Mix(kOne, kTwo, float(t)), 2.0e-4f});
    }
  }
  ExpectCases(program, cases);
}

// The fBm of one octave is Perlin noise mapped to [0, 1]; turbulence the sum
// of absolute octaves; the noise texture follows its octaves, clamp and
// inversion.
TEST_P(NoiseShaders, NoiseTexturesFollowTheirOctaveSums) {
  const std::map<std::string, const std::vector<float>*> perm = {{"m_sPerlinPerm", &tables.perlinPerm}};
  auto texture = [&](const std::string& name, const std::map<std::string, std::string>& values,
                     const std::map<std::string, IShader*>& bound = {}) {
    IShader* shader = Make(name);
    Bind(shader, "m_rCoordGen", generator);
    for (const auto& [input, other] : bound) Bind(shader, input, other);
    IShader* elements[2] = {one, two};
    Result result;
    EXPECT_TRUE(shader->SetParameter(&result, "m_aTextures", elements, 2)) << result.ToString();
    program.AddShader({shader, values, {}, 2, shader->GetParameter("m_sPerlinPerm") != nullptr ? perm : decltype(perm){}});
    return shader;
  };
  const std::map<std::string, std::string> octaves = {{"m_fRoughness", "0.5"}, {"m_fGain", "0.5"}};
  auto with = [](std::map<std::string, std::string> values, const std::string& name, const std::string& value) {
    values[name] = value;
    return values;
  };
  IShader* fbm = texture("TextureMpxFBm", with(octaves, "m_iMaxOctaves", "1"));
  IShader* turbulence = texture("TextureMpxTurbulence", with(octaves, "m_iMaxOctaves", "2"));
  const std::map<std::string, std::string> noise = {
      {"m_iSynthesisType", "0"}, {"m_iOctaveCount", "2"},  {"m_fFrequencyMult", "3.0"}, {"m_fAmplitudeMult", "0.25"},
      {"m_fClampMin", "-1.0"},   {"m_fClampMax", "1.0"},   {"m_iScaleToClamp", "0"},    {"m_iInvert", "0"},
      {"m_fGain", "0.5"}};
  IShader* sum = texture("TextureMpxNoise", noise, {{"m_noiseFunction", Function("NoiseFunctionPerlin")}});
  IShader* inverted = texture("TextureMpxNoise", with(noise, "m_iInvert", "1"),
                              {{"m_noiseFunction", Function("NoiseFunctionPerlin")}});
  IShader* scaled = texture("TextureMpxNoise", with(with(with(noise, "m_iScaleToClamp", "1"), "m_fClampMin", "-0.5"),
                                                    "m_fClampMax", "0.5"),
                            {{"m_noiseFunction", Function("NoiseFunctionPerlin")}});
  std::vector<Case> cases;
  for (const Point& point : Points(6, 3.0)) {
    auto n = [&](double scale) { return ReferenceNoise(point.x * scale, point.y * scale, point.z * scale); };
    auto at = [&](IShader* shader) { return "  return " + Call(shader, "ColorAt", point.text) + ";"; };
    const double fractal = n(1.0) + 0.25 * n(3.0);
    const float t = 2.0e-4f;
    cases.push_back({"fBm " + point.text, at(fbm), Mix(kOne, kTwo, float(0.5 + 0.5 * n(1.0))), t});
    cases.push_back({"turbulence " + point.text, at(turbulence),
                     Mix(kOne, kTwo, float(std::min(1.0, std::fabs(n(1.0)) + 0.5 * std::fabs(n(2.0))))), t});
    cases.push_back({"fractal sum " + point.text, at(sum), Mix(kOne, kTwo, float(0.5 + 0.5 * fractal)), t});
    cases.push_back({"inverted " + point.text, at(inverted), Mix(kOne, kTwo, float(0.5 - 0.5 * fractal)), t});
    cases.push_back({"scaled to the clamp " + point.text, at(scaled),
                     Mix(kOne, kTwo, float(std::min(0.5, std::max(-0.5, fractal)) + 0.5)), t});
  }
  ExpectCases(program, cases);
}

// The noise texture over Perlin noise for a table of settings: octave
// counts, frequency and amplitude multipliers, fractal sum or turbulence,
// a clamp that bites with and without scaling to it, and inversion; each
// against the octave sum of the reference noise shaped the same way.
TEST_P(NoiseShaders, TheNoiseTextureFollowsItsOctavesSynthesisAndClamp) {
  struct Row {
    int octaves;
    double frequency, amplitude;
    bool turbulence;
    double clampMin, clampMax;
    bool scale, invert;
  };
  const Row rows[] = {
      {1, 2.0, 0.5, false, -1.0, 1.0, false, false}, {3, 2.0, 0.5, false, -1.0, 1.0, false, false},
      {4, 1.7, 0.7, false, -1.0, 1.0, false, true},  {3, 2.5, 0.6, true, -1.0, 1.0, false, false},
      {2, 3.0, 0.25, false, -0.2, 0.2, false, false}, {2, 3.0, 0.25, true, 0.1, 0.5, true, true},
  };
  std::vector<Case> cases;
  for (const Row& row : rows) {
    IShader* noise = Make("TextureMpxNoise");
    ASSERT_NE(noise, nullptr);
    Bind(noise, "m_rCoordGen", generator);
    Bind(noise, "m_noiseFunction", Function("NoiseFunctionPerlin"));
    IShader* elements[2] = {one, two};
    Result result;
    EXPECT_TRUE(noise->SetParameter(&result, "m_aTextures", elements, 2)) << result.ToString();
    program.AddShader({noise,
                       {{"m_iSynthesisType", row.turbulence ? "1" : "0"},
                        {"m_iOctaveCount", std::to_string(row.octaves)},
                        {"m_fFrequencyMult", std::to_string(row.frequency)},
                        {"m_fAmplitudeMult", std::to_string(row.amplitude)},
                        {"m_fClampMin", std::to_string(row.clampMin)},
                        {"m_fClampMax", std::to_string(row.clampMax)},
                        {"m_iScaleToClamp", row.scale ? "1" : "0"},
                        {"m_iInvert", row.invert ? "1" : "0"},
                        {"m_fGain", "0.5"}},
                       {},
                       2});
    for (const Point& point : Points(6, 3.0)) {
      double sum = 0.0, amplitude = 1.0, frequency = 1.0;
      for (int i = 0; i < row.octaves; ++i, amplitude *= row.amplitude, frequency *= row.frequency) {
        const double n = ReferenceNoise(point.x * frequency, point.y * frequency, point.z * frequency);
        sum += amplitude * (row.turbulence ? std::fabs(n) : n);
      }
      const double v = std::clamp(sum, row.clampMin, row.clampMax);
      double t = row.scale ? (v - row.clampMin) / (row.clampMax - row.clampMin) : 0.5 + 0.5 * v;
      t = std::clamp(t, 0.0, 1.0);
      if (row.invert) t = 1.0 - t;
      cases.push_back({std::to_string(row.octaves) + " octaves" + (row.turbulence ? " of turbulence" : "") + " at " +
                           point.text,
                       "  return " + Call(noise, "ColorAt", point.text) + ";", Mix(kOne, kTwo, float(t)), 2.0e-4f});
    }
  }
  ExpectCases(program, cases);
}

// A granite as its composite recipe builds it (spot size 0.5, blending 0:
// clamp range [-0.005, 0.005] scaled, inverted, two octaves of Perlin noise
// at eight repeats under a blend of the two colours): over many points it
// shows both colours and nothing outside the range between them.
TEST_P(NoiseShaders, AGraniteShowsBothColoursAndNothingOutsideThem) {
  IShader* repeat = Make("CoordGenMpxUVW");
  program.AddShader({repeat,
                     {{"m_mLocalTransform", "mat4(8.0, 0.0, 0.0, 0.0, 0.0, 8.0, 0.0, 0.0, 0.0, 0.0, 8.0, 0.0, 0.0, 0.0, 0.0, 1.0)"},
                      {"m_mWorldToCamera", "mat3(1.0)"},
                      {"m_iEnvProjType", "1"}}});
  IShader* black = Constant({0, 0, 0, 1});
  IShader* white = Constant({1, 1, 1, 1});
  IShader* noise = Make("TextureMpxNoise");
  Bind(noise, "m_rCoordGen", repeat);
  Bind(noise, "m_noiseFunction", Function("NoiseFunctionPerlin"));
  IShader* greys[2] = {black, white};
  Result result;
  EXPECT_TRUE(noise->SetParameter(&result, "m_aTextures", greys, 2)) << result.ToString();
  program.AddShader({noise,
                     {{"m_iSynthesisType", "0"}, {"m_iOctaveCount", "2"}, {"m_fFrequencyMult", "2.17"},
                      {"m_fAmplitudeMult", "0.4"}, {"m_fClampMin", "-0.005"}, {"m_fClampMax", "0.005"},
                      {"m_iScaleToClamp", "1"}, {"m_iInvert", "1"}, {"m_fGain", "0.5"}},
                     {},
                     2});
  IShader* granite = Texture("TextureMpxBlend", {one, two}, {}, {{"m_rTextureMask", noise}});
  const int count = 512;
  const std::string checks =
      "vec4 check(int k) {\n"
      "  float i = float(k);\n"
      "  UtilityShading_SetUVW(vec3(fract(i * 0.6180340), fract(i * 0.7548777), fract(i * 0.5698403)));\n"
      "  return " + Call(granite, "Color") + ";\n}\n";
  const std::vector<Rgba> pixels = program.Run(checks, count);
  ASSERT_EQ(pixels.size(), size_t(count));
  int nearOne = 0, nearTwo = 0;
  for (const Rgba& pixel : pixels) {
    // Colour one is (0.9, 0.1, 0.1), colour two (0.1, 0.1, 0.9): every mix
    // keeps green at 0.1 and red + blue at 1.
    EXPECT_NEAR(pixel.g, 0.1f, 1.0e-5f);
    EXPECT_NEAR(pixel.r + pixel.b, 1.0f, 1.0e-5f);
    EXPECT_TRUE(pixel.r >= 0.1f - 1.0e-5f && pixel.r <= 0.9f + 1.0e-5f) << pixel.r;
    nearOne += pixel.r > 0.85f ? 1 : 0;
    nearTwo += pixel.r < 0.15f ? 1 : 0;
  }
  EXPECT_GT(nearOne, count / 10);
  EXPECT_GT(nearTwo, count / 10);
}

// The tables' code is the same in both modes.
INSTANTIATE_TEST_SUITE_P(Modes, NoiseShaders, ::testing::Values(true), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

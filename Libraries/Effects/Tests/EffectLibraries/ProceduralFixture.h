#pragma once
// What the tests of the plug-in's procedurals share: checks run as pixels of
// a frame program (a function body each, with the value it must give), test
// textures, and fixtures with the twenty libraries loaded whose shaders are
// made by name and put into one program.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <Orvex/Effects/IShader.h>

#include "LibraryProgram.h"
#include "ManagerFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {


// One check: a function body returning a vec4, and the expected value.
struct Case {
  std::string label, body;
  Rgba expected;
  float tolerance = 1.0e-4f;
};

// The check function of a program: pixel k runs case k.
inline std::string Checks(const std::vector<Case>& cases) {
  std::string text;
  for (size_t k = 0; k < cases.size(); ++k) text += "vec4 case" + std::to_string(k) + "() {\n" + cases[k].body + "\n}\n";
  text += "vec4 check(int k) {\n";
  for (size_t k = 0; k < cases.size(); ++k)
    text += "  if (k == " + std::to_string(k) + ") return case" + std::to_string(k) + "();\n";
  return text + "  return vec4(0.0);\n}\n";
}

inline void ExpectCases(const LibraryProgram& program, const std::vector<Case>& cases) {
  const std::vector<Rgba> pixels = program.Run(Checks(cases), static_cast<int>(cases.size()));
  ASSERT_EQ(pixels.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const Rgba& got = pixels[k];
    const Rgba& want = cases[k].expected;
    const float t = cases[k].tolerance;
    EXPECT_TRUE(std::fabs(got.r - want.r) <= t && std::fabs(got.g - want.g) <= t && std::fabs(got.b - want.b) <= t &&
                std::fabs(got.a - want.a) <= t)
        << cases[k].label << ": got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), want ("
        << want.r << ", " << want.g << ", " << want.b << ", " << want.a << ")";
  }
}

// Test textures: a colour ramp of the coordinates with a bump of its own, and
// a grey ramp along u.
inline const char* const kTestTextures = R"(
class TestRampTexture : ITexture {
  vec4 Color() { return ColorAt(UtilityShading.UVW()); }
  vec4 ColorAt(vec3 vUVW) { return vec4(vUVW, 1.0); }
  vec3 PerturbNormal(vec3 vN) { return normalize(vN + vec3(1.0, 0.0, 0.0)); }
}
class TestGreyRampTexture : ITexture {
  vec4 Color() { return ColorAt(UtilityShading.UVW()); }
  vec4 ColorAt(vec3 vUVW) { return vec4(vec3(vUVW.x), 1.0); }
  vec3 PerturbNormal(vec3 vN) { return vN; }
}
)";


// A hit at (1, 2, 3) seen straight from above with normal n, mesh
// coordinates (0.1, 0.2, 0.3).
inline std::string HitWithNormal(const std::string& n) {
  return "  UtilityShading_SetHit(vec3(1.0, 2.0, 3.0), " + n + ", " + n +
         ", vec3(1.0, 2.0, 5.0), vec3(0.0, 0.0, -1.0), 2.0, true);\n"
         "  UtilityShading_SetUVW(vec3(0.1, 0.2, 0.3));\n";
}

class ProceduralShaders : public LoadedLibrariesFixture {
 protected:
  void SetUp() override {
    LoadedLibrariesFixture::SetUp();
    Result result;
    ASSERT_TRUE(manager.AddLibrary("TestProcedurals", kTestTextures, &result)) << result.ToString();
  }
  void Bind(IShader* shader, const std::string& input, IShader* bound) {
    Result result;
    EXPECT_TRUE(shader->SetParameter(&result, input, bound)) << input << ": " << result.ToString();
  }
  static std::string Call(IShader* shader, const std::string& method, const std::string& arguments = "") {
    return shader->GetMethodMangled(method) + "(" + arguments + ")";
  }
  bool WithDifferentials() const { return GetParam(); }
};


// Colour one, colour two (and a third) of the two-colour procedurals.
inline const Rgba kOne{0.9f, 0.1f, 0.1f, 1}, kTwo{0.1f, 0.1f, 0.9f, 1}, kThree{0.1f, 0.9f, 0.1f, 1};

inline Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

class TwoColourShaders : public ProceduralShaders {
 protected:
  void SetUp() override {
    ProceduralShaders::SetUp();
    generator = Make("CoordGenMpxUVW");
    ASSERT_NE(generator, nullptr);
    program.AddShader({generator, {{"m_mLocalTransform", "mat4(1.0)"}, {"m_mWorldToCamera", "mat3(1.0)"}, {"m_iEnvProjType", "1"}}});
    one = Constant(kOne);
    two = Constant(kTwo);
    three = Constant(kThree);
  }
  IShader* Constant(const Rgba& c) {
    IShader* shader = Make("TextureConstantColor4");
    const std::string value = "vec4(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
                              ", " + std::to_string(c.a) + ")";
    program.AddShader({shader, {{"m_vColor", value}}});
    return shader;
  }
  IShader* Ramp(const char* name = "TestRampTexture") {
    IShader* shader = Make(name);
    program.AddShader({shader, {}});
    return shader;
  }
  // A shader of the class with its generator and elements bound and its
  // inputs' values.
  IShader* Texture(const std::string& name, std::vector<IShader*> elements, const std::map<std::string, std::string>& values,
                   const std::map<std::string, IShader*>& bound = {}) {
    IShader* shader = Make(name);
    if (shader == nullptr) return nullptr;
    if (shader->GetParameter("m_rCoordGen") != nullptr) Bind(shader, "m_rCoordGen", generator);
    for (const auto& [input, other] : bound) Bind(shader, input, other);
    if (!elements.empty()) {
      Result result;
      EXPECT_TRUE(shader->SetParameter(&result, "m_aTextures", elements.data(), static_cast<int>(elements.size())))
          << result.ToString();
    }
    program.AddShader({shader, values, {}, static_cast<int>(elements.size())});
    return shader;
  }
  // A dot of a dot tree; a node over two children with their boxes; the dot
  // texture over a tree of a root node.
  IShader* Dot(const std::string& centre, const std::string& radius, const std::string& amplitude,
               const std::string& hue) {
    IShader* shader = Make("AABBBinarySearchNodeEndPoint");
    program.AddShader({shader, {{"m_vCenter", centre}, {"m_fRadius", radius}, {"m_fRingRadius", "1.0"},
                                {"m_fAmplitude", amplitude}, {"m_fHueAdjust", hue}, {"m_fSaturationFactor", "1.0"}}});
    return shader;
  }
  IShader* Node(IShader* left, IShader* right, const std::vector<std::string>& min, const std::vector<std::string>& max) {
    IShader* shader = Make("AABBBinarySearchNode");
    IShader* children[2] = {left, right};
    Result result;
    EXPECT_TRUE(shader->SetParameter(&result, "m_aChild", children, 2)) << result.ToString();
    program.AddShader({shader, {}, {{"m_vMin", min}, {"m_vMax", max}}, 2});
    return shader;
  }
  IShader* Dots(IShader* root) {
    IShader* tree = Make("AABBBinarySearchTree");
    Bind(tree, "m_root", root);
    program.AddShader({tree, {}});
    return Texture("TextureMPXAdvancedDot", {one, two},
                   {{"m_iCompositionType", "0"}, {"m_iFallOffType", "0"}, {"m_iRings", "0"}, {"m_iSampleAreaSize", "1"}},
                   {{"m_tree", tree}});
  }
  // The colour at mesh coordinates (u, v, w), seen straight along n.
  static std::string ColorAtMesh(IShader* shader, const std::string& uvw, const std::string& n = "vec3(0.0, 0.0, 1.0)") {
    return "  UtilityShading_SetHit(vec3(0.0), " + n + ", " + n + ", " + n + ", -" + n +
           ", 1.0, true);\n  UtilityShading_SetUVW(vec3(" + uvw + "));\n  return " + Call(shader, "Color") + ";";
  }

  LibraryProgram program{manager};
  IShader* generator = nullptr;
  IShader* one = nullptr;
  IShader* two = nullptr;
  IShader* three = nullptr;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

// Shaders of the plug-in's procedurals run on the stand-in: the code that
// generators, the adjustment, the bump, normal-map and vertex-colour textures
// and dot-tree leaves collect, with their inputs' values, in one frame
// program whose pixels hold the results, in both differential modes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ProceduralFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// Scale 2 and translation (10, 20, 30) in the fourth row; a camera turned a
// quarter turn about z.
const char* const kTransform = "mat4(2.0, 0.0, 0.0, 10.0, 0.0, 2.0, 0.0, 20.0, 0.0, 0.0, 2.0, 30.0, 0.0, 0.0, 0.0, 1.0)";
// GLSL lists matrices by column, and the view case multiplies the vector from the left, so (x, y,
// z) becomes (y, -x, z): the point (1, 2, 3) is (2, -1, 3) to the camera.
const char* const kWorldToCamera = "mat3(0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0)";

// The generators share one non-trivial transform, p * 2 + (10, 20, 30), so subtracting the
// translation and halving an expected value gives back the coordinate the generator started from.
TEST_P(ProceduralShaders, GeneratorsGiveTheirCoordinatesThroughTheMappingTransform) {
  LibraryProgram program(manager);
  std::map<std::string, IShader*> generators;
  for (const char* name : {"CoordGenMpxUVW", "CoordGenMpxView", "CoordGenMpxWCS", "CoordGenMpxWCSBoxmapping",
                           "CoordGenMpxEnvironment", "CoordGenEnvironmentMap"}) {
    generators[name] = Make(name);
    // A missing class must end the test here, since the pointer is used for the program and for
    // the calls below.
    ASSERT_NE(generators[name], nullptr);
    // Values are GLSL source text, not numbers. Projection type 1 is latitude-longitude.
    program.AddShader({generators[name],
                       {{"m_mLocalTransform", kTransform}, {"m_mWorldToCamera", kWorldToCamera}, {"m_iEnvProjType", "1"}}});
  }
  // The setup text has to come before the call, because Coord takes no coordinates here and reads
  // the shading state that the setup writes.
  auto coord = [&](const char* name, const std::string& setup) {
    return setup + "  return vec4(" + Call(generators[name], "Coord") + ", 1.0);";
  };
  const std::string up = HitWithNormal("vec3(0.0, 0.0, 1.0)");
  // Tilted halfway between x and z, so a ray coming straight down z is reflected along +x, a
  // direction whose coordinates are easy to state.
  const std::string slanted = HitWithNormal("vec3(0.70710678, 0.0, 0.70710678)");
  // The view case gives 2 * 2 + 10 = 14 and 2 * -1 + 20 = 18. On an x face the box takes (y, z, x)
  // = (2, 3, 1), hence (14, 26, 32). A miss uses the ray direction: +y has u = 0.25, hence 10.5.
  // At the slanted hit the reflection +x has u = 0, hence 10, but the environment map first turns
  // it into camera axes, where it is -y with u = 0.75, hence 11.5.
  ExpectCases(program, {
                           {"mesh coordinates", coord("CoordGenMpxUVW", up), {10.2f, 20.4f, 30.6f, 1}},
                           {"view", coord("CoordGenMpxView", up), {14, 18, 36, 1}},
                           {"world", coord("CoordGenMpxWCS", up), {12, 24, 36, 1}},
                           {"box, z face", coord("CoordGenMpxWCSBoxmapping", up), {12, 24, 36, 1}},
                           {"box, x face", coord("CoordGenMpxWCSBoxmapping", HitWithNormal("vec3(1.0, 0.0, 0.0)")),
                            {14, 26, 32, 1}},
                           {"environment at a miss",
                            coord("CoordGenMpxEnvironment", "  UtilityShading_SetDirection(vec3(0.0, 1.0, 0.0));\n"),
                            {10.5f, 21, 30, 1}},
                           {"environment at a hit", coord("CoordGenMpxEnvironment", slanted), {10, 21, 30, 1}},
                           {"environment map at a miss",
                            coord("CoordGenEnvironmentMap", "  UtilityShading_SetDirection(vec3(1.0, 0.0, 0.0));\n"),
                            {10, 21, 30, 1}},
                           {"environment map at a hit, in camera axes", coord("CoordGenEnvironmentMap", slanted),
                            {11.5f, 21, 30, 1}},
                       });
}

// Every input of the adjustment at its default, some changed.
std::map<std::string, std::string> AdjustmentValues(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> values = {
      {"m_iTreatAsHDR", "0"},   {"m_iInvert", "0"},       {"m_iGrayScale", "0"},  {"m_fMultiplier", "1.0"},
      {"m_iClamp", "0"},        {"m_iScaleToClamp", "0"}, {"m_fClampMin", "0.0"}, {"m_fClampMax", "1.0"},
      {"m_fGain", "0.5"},       {"m_fGamma", "1.0"},      {"m_fSaturation", "1.0"}, {"m_fHueShift", "0.0"},
      {"m_iFlipU", "0"},        {"m_iFlipV", "0"}};
  // The names in changes must match the defaults exactly: a misspelt one is added as a new entry
  // and leaves the intended input at its default.
  for (const auto& [name, value] : changes) values[name] = value;
  return values;
}

// The ramp's colour equals the coordinates it is read at, (0.1, 0.2, 0.3) at this hit, so a flip
// shows up in one channel and an inversion in all three.
TEST_P(ProceduralShaders, TheAdjustmentReadsItsTextureAndForwardsTheBump) {
  LibraryProgram program(manager);
  IShader* generator = Make("CoordGenMpxUVW");
  ASSERT_NE(generator, nullptr);
  // Identity matrices make the generator pass the mesh coordinates through unchanged.
  program.AddShader({generator, {{"m_mLocalTransform", "mat4(1.0)"}, {"m_mWorldToCamera", "mat3(1.0)"}, {"m_iEnvProjType", "1"}}});
  // Inverted without flips (its texture keeps its own coordinates), flipped
  // in u and in v, and inverted with the HDR switch.
  const std::vector<std::map<std::string, std::string>> settings = {
      {{"m_iInvert", "1"}}, {{"m_iFlipU", "1"}}, {{"m_iFlipV", "1"}}, {{"m_iInvert", "1"}, {"m_iTreatAsHDR", "1"}}};
  // Filled in the order of settings; the cases below pick adjustments by that index.
  std::vector<IShader*> adjustments;
  for (const auto& changes : settings) {
    // Each adjustment gets a ramp of its own, so no two of them share a bound texture.
    IShader* ramp = Make("TestRampTexture");
    IShader* adjustment = Make("TextureMpxAdjustment");
    ASSERT_TRUE(ramp != nullptr && adjustment != nullptr);
    Bind(adjustment, "m_rTexture", ramp);
    Bind(adjustment, "m_rCoordGen", generator);
    // The ramp goes in ahead of the adjustment that calls it, the order GLSL asks of function
    // definitions.
    program.AddShader({ramp, {}});
    program.AddShader({adjustment, AdjustmentValues(changes)});
    adjustments.push_back(adjustment);
  }
  const std::string hit = HitWithNormal("vec3(0.0, 0.0, 1.0)");
  auto color = [&](IShader* shader) { return hit + "  return " + Call(shader, "Color") + ";"; };
  // Flipping u turns 0.1 into 0.9 and leaves the other channels. The HDR case expects the same
  // colour as the plain inversion because no value exceeds 1. ColorAt must use the coordinates it
  // is handed: (0.25, 0.5, 0.75) inverts to (0.75, 0.5, 0.25). The bump case passes in (0, 0, 1)
  // and expects a tilted normal, which shows that the bound texture was asked.
  ExpectCases(program, {
                           {"inverted", color(adjustments[0]), {0.9f, 0.8f, 0.7f, 1}},
                           {"flipped in u", color(adjustments[1]), {0.9f, 0.2f, 0.3f, 1}},
                           {"flipped in v", color(adjustments[2]), {0.1f, 0.8f, 0.3f, 1}},
                           {"inverted HDR", color(adjustments[3]), {0.9f, 0.8f, 0.7f, 1}},
                           {"read at given coordinates",
                            hit + "  return " + Call(adjustments[0], "ColorAt", "vec3(0.25, 0.5, 0.75)") + ";",
                            {0.75f, 0.5f, 0.25f, 1}},
                           {"the texture's bump forwarded",
                            hit + "  return vec4(" + Call(adjustments[0], "PerturbNormal", "vec3(0.0, 0.0, 1.0)") + ", 1.0);",
                            {0.70710678f, 0, 0.70710678f, 1}},
                       });
}

TEST_P(ProceduralShaders, BumpNormalMapAndVertexColoursOnAMesh) {
  LibraryProgram program(manager);
  // Plain globals take the place of the mesh's interpolated values, so a case can assign them.
  // They carry the names that SetCoord binds below.
  program.AddText("vec3 Coord;\nvec3 CoordTangent;\nvec3 CoordBiTangent;\nvec3 CoordVertexColors;\n");
  IShader* ramp = Make("TestGreyRampTexture");
  IShader* bump = Make("TextureAnalyticBump");
  ASSERT_TRUE(ramp != nullptr && bump != nullptr);
  Bind(bump, "m_rSource", ramp);
  // The bump's coordinate members are bound only without ray differentials.
  if (!WithDifferentials()) {
    // Each binding is expected to succeed, and the member's name is reported if one does not.
    for (const auto& [member, varying] : std::vector<std::pair<std::string, std::string>>{
             {"m_vCoord", "Coord"}, {"m_vTangent", "CoordTangent"}, {"m_vBiTangent", "CoordBiTangent"}})
      EXPECT_TRUE(bump->SetCoord(nullptr, member, varying)) << member;
  }
  program.AddShader({ramp, {}});
  program.AddShader({bump, {{"m_fAmount", "0.2"}}});
  std::vector<IShader*> maps;
  // The first colour decodes to the unperturbed normal, the second to the tangent direction.
  for (const char* color : {"vec4(0.5, 0.5, 1.0, 1.0)", "vec4(1.0, 0.5, 0.5, 1.0)"}) {
    IShader* constant = Make("TextureConstantColor4");
    IShader* map = Make("TextureNormalMap");
    ASSERT_TRUE(constant != nullptr && map != nullptr);
    Bind(map, "m_rSource", constant);
    program.AddShader({constant, {{"m_vColor", color}}});
    program.AddShader({map, {}});
    maps.push_back(map);
  }
  IShader* vertexColor = Make("TextureVertexColor");
  ASSERT_NE(vertexColor, nullptr);
  // Unlike the bump's members, this one is bound in both modes: vertex colours have no other
  // source.
  EXPECT_TRUE(vertexColor->SetCoord(nullptr, "m_vCoord", "CoordVertexColors"));
  program.AddShader({vertexColor, {{"m_iSubID", "0"}}});

  // A plane tilted about x, its u along x: the frame the mode provides is
  // right, the other one wrong, so only the mode's own frame passes.
  const std::string n = "vec3(0.0, 0.6, 0.8)";
  // Tangent, then bitangent; both are perpendicular to n, as 0.6 * 0.8 - 0.8 * 0.6 = 0.
  const std::string right = "vec3(1.0, 0.0, 0.0), vec3(0.0, 0.8, -0.6)";
  // The same two vectors swapped. A bump using them would tilt along the other axis, towards (0,
  // 0.44, 0.92) before scaling, instead of towards -x.
  const std::string wrong = "vec3(0.0, 0.8, -0.6), vec3(1.0, 0.0, 0.0)";
  // The position is written both to the shading state and to Coord, with equal values, so just the
  // tangent frames tell the two sources apart.
  const std::string plane = "  UtilityShading_SetHit(vec3(0.0), " + n + ", " + n +
                            ", vec3(0.0, 0.6, 0.8), -" + n + ", 1.0, true);\n"
                            "  UtilityShading_SetUVW(vec3(0.3, 0.4, 0.0));\n"
                            "  Coord = vec3(0.3, 0.4, 0.0);\n"
                            "  UtilityShading_SetTangents(" + (WithDifferentials() ? right : wrong) + ");\n"
                            "  CoordTangent = " + (WithDifferentials() ? "vec3(0.0, 0.8, -0.6)" : "vec3(1.0, 0.0, 0.0)") + ";\n"
                            "  CoordBiTangent = " + (WithDifferentials() ? "vec3(1.0, 0.0, 0.0)" : "vec3(0.0, 0.8, -0.6)") + ";\n";
  // The grey ramp rises by 1 along u: the normal tilts towards -u by
  // atan(0.2).
  const float k = 1.0f / std::sqrt(1.04f);
  // The context case drops the bumped normal m and reads the coordinates and position after the
  // call: evaluating the bump must not leave the shading state changed for code that runs later.
  // The expected bumped normal is (-0.2, 0.6, 0.8) * k, about (-0.196, 0.588, 0.784).
  ExpectCases(program, {
                           {"bumped normal", plane + "  return vec4(" + Call(bump, "PerturbNormal", n) + ", 1.0);",
                            {-0.2f * k, 0.6f * k, 0.8f * k, 1}, 2.0e-3f},
                           {"context restored",
                            plane + "  vec3 m = " + Call(bump, "PerturbNormal", n) +
                                ";\n  return vec4(UtilityShading_UVW().xy, length(UtilityShading_P()), 1.0);",
                            {0.3f, 0.4f, 0.0f, 1}},
                           {"bump colour is the source's", plane + "  return " + Call(bump, "Color") + ";",
                            {0.3f, 0.3f, 0.3f, 1}},
                           {"flat normal map", plane + "  return vec4(" + Call(maps[0], "PerturbNormal", n) + ", 1.0);",
                            {0, 0.6f, 0.8f, 1}},
                           {"normal map along the tangent",
                            "  UtilityShading_SetTangents(" + right + ");\n  return vec4(" +
                                Call(maps[1], "PerturbNormal", n) + ", 1.0);",
                            {1, 0, 0, 1}},
                           {"vertex colours", "  CoordVertexColors = vec3(0.3, 0.6, 0.9);\n  return " +
                                                  Call(vertexColor, "Color") + ";",
                            {0.3f, 0.6f, 0.9f, 1}},
                       });
}

// Evaluate answers the weight, hue shift, saturation factor and summed weight. No dot is (0, 0, 1,
// 0): the saturation factor stays at its neutral 1, so a point without a dot keeps its colour's
// saturation.
TEST_P(ProceduralShaders, DotLeavesAndAnEmptyTree) {
  LibraryProgram program(manager);
  IShader* empty = Make("AABBBinarySearchNodeEndPoint");
  IShader* tree = Make("AABBBinarySearchTree");
  IShader* dot = Make("AABBBinarySearchNodeEndPoint");
  ASSERT_TRUE(empty != nullptr && tree != nullptr && dot != nullptr);
  // An empty tree is a tree whose root is a leaf of radius 0, which must stay neutral even exactly
  // at its own centre.
  Bind(tree, "m_root", empty);
  program.AddShader({empty, {{"m_vCenter", "vec2(0.0)"}, {"m_fRadius", "0.0"}, {"m_fRingRadius", "1.0"},
                             {"m_fAmplitude", "0.0"}, {"m_fHueAdjust", "0.0"}, {"m_fSaturationFactor", "1.0"}}});
  program.AddShader({tree, {}});
  // Hue and saturation differ from their neutral values, so the cases can tell that they are
  // passed on unscaled by the weight.
  program.AddShader({dot, {{"m_vCenter", "vec2(0.5, 0.5)"}, {"m_fRadius", "0.2"}, {"m_fRingRadius", "1.0"},
                           {"m_fAmplitude", "1.0"}, {"m_fHueAdjust", "30.0"}, {"m_fSaturationFactor", "0.5"}}});
  auto evaluate = [](IShader* shader, const char* point, int fallOff) {
    return "  return " + Call(shader, "Evaluate", std::string("vec2(") + point + "), " + std::to_string(fallOff) + ", 0") +
           ";";
  };
  // At (0.6, 0.5) the distance is 0.1 of a radius of 0.2, so linear fall-off gives 0.5, while the
  // hue stays 30. At (0.9, 0.9) the distance is about 0.57, well outside.
  ExpectCases(program, {
                           {"empty tree at its dots' centre", evaluate(tree, "0.0, 0.0", 0), {0, 0, 1, 0}},
                           {"empty tree elsewhere", evaluate(tree, "0.7, 0.2", 1), {0, 0, 1, 0}},
                           {"dot centre", evaluate(dot, "0.5, 0.5", 0), {1, 30, 0.5f, 1}},
                           {"linear dot half way", evaluate(dot, "0.6, 0.5", 1), {0.5f, 30, 0.5f, 0.5f}},
                           {"far from the dot", evaluate(dot, "0.9, 0.9", 0), {0, 0, 1, 0}},
                       });
}

// Both modes are needed here, since the bump test binds coordinates and picks its valid tangent
// frame by mode.
INSTANTIATE_TEST_SUITE_P(Modes, ProceduralShaders, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

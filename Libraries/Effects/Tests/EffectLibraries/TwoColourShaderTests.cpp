// The plug-in's textures over colour elements and sources run on the
// stand-in: checkers, tiles, waves, blend, gradient, mask, perturb, cube map,
// projection changer, the material-based textures and dot trees up to the
// most dots a texture takes, each shader's collected code with its bound
// shaders in one frame program whose pixels hold the results.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ProceduralFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// These cases tell the textures apart by coordinate alone. The ramp bound below gives its
// coordinates back as red, green and blue, so an expected colour also shows where a source was
// read.
TEST_P(TwoColourShaders, PatternsChooseOrMixTheirElements) {
  // Without remapping, a check is half a unit wide: going from u 0.1 to 0.6 crosses one boundary
  // and changes colour one to colour two.
  IShader* checker3 = Texture("TextureMpx3DChecker", {one, two}, {{"m_iRemapToTileSize", "0"}});
  // With remapping, each check runs its element through the full 0 to 1 range, so coordinates
  // inside a half-unit check are doubled: (0.1, 0.3, 0.45) reads the ramp at (0.2, 0.6, 0.9).
  IShader* remapped = Texture("TextureMpx3DChecker", {Ramp(), two}, {{"m_iRemapToTileSize", "1"}});
  // The point (0.6, 0.1, 0.6) separates the two checkers: a 3-D one would cross a boundary in u
  // and another in w and be back at colour one, while the 2-D one counts only the crossing in u.
  IShader* checker2 = Texture("TextureMpx2DChecker", {one, two}, {{"m_iRemapToTileSize", "0"}});
  IShader* tile = Texture("TextureMpxTile", {one, two},
                          {{"m_iRemapToTileSize", "0"}, {"m_vPhaseShift", "vec3(0.0)"}, {"m_vJointWidth", "vec3(0.1)"},
                           {"m_iTileType", "1"}});
  // The width texture is switched off by m_iDowaveWidthTexture, yet its input still gets a shader,
  // and that shader has to be added to the program as well.
  IShader* black = Make("TextureBlack");
  program.AddShader({black, {}});
  // One wave spans a unit of u here: u = 0 gives colour one, u = 0.5 colour two, and u = 0.25 lies
  // halfway up the slope with an even mix.
  IShader* waves = Texture("TextureMpxWaves", {one, two},
                           {{"m_iType", "0"}, {"m_fContrast1", "0.5"}, {"m_fContrast2", "0.5"}, {"m_fWaveWidth", "0.5"},
                            {"m_iDowaveWidthTexture", "0"}},
                           {{"m_rWaveWidthTexture", black}});
  // The grey ramp's value equals u, so the mix weight can be read off the coordinate: 0.25 at u =
  // 0.25 and 0.75 at u = 0.75.
  IShader* blend = Texture("TextureMpxBlend", {one, two}, {}, {{"m_rTextureMask", Ramp("TestGreyRampTexture")}});
  // A custom curve is asked for but no curve texture is bound, so the plain radial distance must
  // come through. The point (0.5, 0.8) is 0.3 from the centre, and the rim at 0.5 counts as 1,
  // which gives the weight 0.6.
  IShader* gradient = Texture("TextureMpxGradient", {one, two},
                              {{"m_iGradientType", "2"}, {"m_iFlipAlternate", "0"}, {"m_iUseCustomCurve", "1"}});
  // Each case holds a name, the body of a shader function, the expected colour and, where the
  // arithmetic needs it, a wider tolerance. ColorAtMesh takes coordinates from the mesh, while a
  // direct ColorAt call passes them in; the blend is checked both ways because its mask has to
  // follow either.
  ExpectCases(program, {
                           {"3-D checker colour one", ColorAtMesh(checker3, "0.1, 0.1, 0.1"), kOne},
                           {"3-D checker colour two", ColorAtMesh(checker3, "0.6, 0.1, 0.1"), kTwo},
                           {"remapped check", ColorAtMesh(remapped, "0.1, 0.3, 0.45"), {0.2f, 0.6f, 0.9f, 1}},
                           {"2-D checker ignores w", ColorAtMesh(checker2, "0.6, 0.1, 0.6"), kTwo},
                           {"tile", ColorAtMesh(tile, "0.5, 0.5, 0.0"), kOne},
                           {"joint", ColorAtMesh(tile, "0.02, 0.5, 0.0"), kTwo},
                           {"wave trough", ColorAtMesh(waves, "0.0, 0.5, 0.0"), kOne},
                           {"wave crest", ColorAtMesh(waves, "0.5, 0.5, 0.0"), kTwo},
                           {"wave slope", ColorAtMesh(waves, "0.25, 0.5, 0.0"), Mix(kOne, kTwo, 0.5f)},
                           {"blend by the mask", ColorAtMesh(blend, "0.25, 0.5, 0.0"), Mix(kOne, kTwo, 0.25f)},
                           {"blend by the mask at given coordinates",
                            "  return " + Call(blend, "ColorAt", "vec3(0.75, 0.5, 0.0)") + ";", Mix(kOne, kTwo, 0.75f)},
                           {"radial gradient without a curve texture", ColorAtMesh(gradient, "0.5, 0.8, 0.0"),
                            Mix(kOne, kTwo, 0.6f), 2.0e-4f},
                       });
}

TEST_P(TwoColourShaders, SourcesAreReadThroughMasksPerturbationsFacesAndProjections) {
  // Mask type 2 picks the green channel and spreads it over red, green and blue: the ramp at (0.1,
  // 0.2, 0.3) becomes grey 0.2.
  IShader* mask = Texture("TextureMpxMask", {}, {{"m_iMaskType", "2"}}, {{"m_aSource", Ramp()}});
  IShader* shift = Make("TextureConstantColor");
  program.AddShader({shift, {{"m_vColor", "vec3(1.0, 0.0, 0.5)"}}});
  // The perturbing colour is centred on 0.5, so it can push either way. With the amount 0.1, red
  // 1.0 moves u by +0.1, green 0.0 moves v by -0.1 and blue 0.5 leaves w alone: (0.1, 0.2, 0.3) is
  // read at (0.2, 0.1, 0.3).
  IShader* perturb = Texture("TextureMpxPerturb", {}, {{"m_fAmount", "0.1"}}, {{"m_rSource", Ramp()}, {"m_rPerturb", shift}});
  std::vector<IShader*> faces;
  // The order of the faces matters. Each constant face carries its own index in red, so face 3
  // (-y) answers 0.3, and the ramp on face 4 (+z) reveals the face coordinates: (0.5, -0.5, 1.0)
  // lands at (0.75, 0.75), with v running against y.
  for (int i = 0; i < 6; ++i) faces.push_back(i == 4 ? Ramp() : Constant({0.1f * i, 0, 0, 1}));
  IShader* cube = Texture("TextureMpxCubeMap", faces, {});
  // Projection 3 is the equirectangular map and 2 the light probe. The turn flag switches the
  // rotation on, and the azimuth is in radians.
  auto changer = [&](const char* input, const char* output, const char* turn, const char* azimuth, IShader* source) {
    return Texture("TextureMpxProjectionChanger", {},
                   {{"m_iInputProjectionType", input}, {"m_iOutputProjectionType", output},
                    {"m_iAzimuthAltitudeNotZero", turn}, {"m_altitude", "0.0"}, {"m_azimuth", azimuth}},
                   {{"m_aSource", source}});
  };
  // Equirectangular to light probe and back; a turned equirectangular.
  IShader* toProbe = changer("3", "2", "0", "0.0", Ramp());
  // The source here is itself a changer, so the two conversions are chained and must cancel out:
  // (0.3, 0.6) comes back as (0.3, 0.6), within the wider tolerance that the trigonometry needs.
  IShader* back = changer("2", "3", "0", "0.0", toProbe);
  // A quarter turn is a quarter of the map's width, so u = 0.25 is read at 0.5 while v stays.
  IShader* turned = changer("3", "3", "1", "1.5707963", Ramp());
  // The probe fills a disc of radius 0.5 around the centre. The point (0.99, 0.99) is about 0.69
  // away from it, where no direction exists, so the answer is zero in alpha too.
  ExpectCases(program, {
                           {"green mask", ColorAtMesh(mask, "0.1, 0.2, 0.3"), {0.2f, 0.2f, 0.2f, 1}},
                           {"perturbed source", ColorAtMesh(perturb, "0.1, 0.2, 0.3"), {0.2f, 0.1f, 0.3f, 1}},
                           {"cube face -y", ColorAtMesh(cube, "0.2, -0.9, 0.1"), {0.3f, 0, 0, 1}},
                           {"cube face +z at its coordinates",
                            "  return " + Call(cube, "ColorAt", "vec3(0.5, -0.5, 1.0)") + ";", {0.75f, 0.75f, 0, 1}},
                           {"equirectangular, light probe, equirectangular",
                            "  return " + Call(back, "ColorAt", "vec3(0.3, 0.6, 0.0)") + ";", {0.3f, 0.6f, 0, 1}, 1.0e-3f},
                           {"outside the probe's disc", "  return " + Call(toProbe, "ColorAt", "vec3(0.99, 0.99, 0.0)") + ";",
                            {0, 0, 0, 0}},
                           {"turned by the azimuth", "  return " + Call(turned, "ColorAt", "vec3(0.25, 0.5, 0.0)") + ";",
                            {0.5f, 0.5f, 0, 1}, 1.0e-3f},
                       });
}

TEST_P(TwoColourShaders, MaterialBasedTexturesFollowTheViewAndTheNormal) {
  // The angle range runs from 0 to a right angle with decay 1, which makes the weight linear in
  // the angle: 45 degrees gives 0.5.
  const std::map<std::string, std::string> angular = {{"m_fStartAngleRads", "0.0"}, {"m_fEndAngleRads", "1.5707964"},
                                                      {"m_fDecay", "1.0"}, {"m_iDoCustomCurve", "0"}};
  // The map is taken by value, so the shared angular settings stay unchanged and the two textures
  // differ in m_iAdditive alone.
  auto with = [](std::map<std::string, std::string> values, const char* additive) {
    values["m_iAdditive"] = additive;
    return values;
  };
  IShader* mixed = Texture("TextureAngularBlend", {one, two}, with(angular, "0"));
  IShader* added = Texture("TextureAngularBlend", {one, two}, with(angular, "1"));
  // The weights are the squares of the normal's components, one colour per axis. The normal (0.6,
  // 0.0, 0.8) gives 0.36, 0 and 0.64, which add up to 1, and colour two drops out.
  IShader* world = Texture("TextureWorldAngularBlend", {one, two, three}, {});
  IShader* white = Make("TextureWhite");
  IShader* black = Make("TextureBlack");
  program.AddShader({white, {}});
  program.AddShader({black, {}});
  // Both variants share one base index, so a difference in their results comes from the texture
  // bound to m_rFresnelIOR.
  auto fresnel = [&](IShader* ior) {
    return Texture("TextureFresnelAdvanced", {},
                   {{"m_fIORMapAmt", "1.0"}, {"m_fIORBase", "1.5"}, {"m_fIORSecondary", "1.5"}, {"m_iIORMapMode", "0"}},
                   {{"m_rFrontColor", one}, {"m_rSideColor", two}, {"m_rFresnelIOR", ior}});
  };
  // Black leaves the index at 1.5; white, at the full map amount, raises it by 1 to 2.5.
  IShader* glass = fresnel(black);
  IShader* denser = fresnel(white);
  // Seen at 45 degrees; seen straight on.
  const std::string slanted =
      "  UtilityShading_SetHit(vec3(0.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(1.0, 0.0, 1.0), "
      "vec3(-0.70710678, 0.0, -0.70710678), 1.0, true);\n";
  // The ray runs straight against the normal. At that angle the Fresnel term reduces to ((n - 1) /
  // (n + 1)) squared, which can be worked out by hand.
  const std::string straight =
      "  UtilityShading_SetHit(vec3(0.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), "
      "vec3(0.0, 0.0, -1.0), 1.0, true);\n";
  // For n = 1.5 this is (0.5 / 2.5) squared = 0.04, and for n = 2.5 it is (1.5 / 3.5) squared,
  // about 0.184.
  const float f15 = 0.04f, f25 = (1.5f / 3.5f) * (1.5f / 3.5f);
  // The hit has to be set before the call, because Color() takes no arguments and depends on the
  // shading state left by SetHit.
  ExpectCases(program, {
                           {"angular mix at 45 degrees", slanted + "  return " + Call(mixed, "Color") + ";",
                            Mix(kOne, kTwo, 0.5f), 2.0e-4f},
                           {"angular addition at 45 degrees", slanted + "  return " + Call(added, "Color") + ";",
                            {0.95f, 0.15f, 0.55f, 1}, 2.0e-4f},
                           {"world angular weights", ColorAtMesh(world, "0.0, 0.0, 0.0", "vec3(0.6, 0.0, 0.8)"),
                            {0.36f * kOne.r + 0.64f * kThree.r, 0.36f * kOne.g + 0.64f * kThree.g,
                             0.36f * kOne.b + 0.64f * kThree.b, 1}},
                           {"Fresnel straight on", straight + "  return " + Call(glass, "Color") + ";",
                            Mix(kOne, kTwo, f15), 2.0e-4f},
                           {"Fresnel with the index raised by its texture",
                            straight + "  return " + Call(denser, "Color") + ";", Mix(kOne, kTwo, f25), 2.0e-4f},
                       });
}

// Three dots put in a tree as the dot translator puts them: A and B make the
// root; C lies nearer to A, so it goes left into a node of A and C, and the
// root's left box grows over C's square. B reaches over the tile's right
// edge.
TEST_P(TwoColourShaders, AnAdvancedDotTreeShowsColourTwoAtItsDotsAndColourOneElsewhere) {
  // A dot is given by its centre, its radius, a further value and a hue turn in degrees, so C
  // differs from the others in hue as well as place.
  IShader* a = Dot("vec2(0.2, 0.2)", "0.1", "1.0", "0.0");
  IShader* b = Dot("vec2(0.95, 0.8)", "0.1", "1.0", "0.0");
  IShader* c = Dot("vec2(0.3, 0.7)", "0.1", "1.0", "180.0");
  // A node takes the lower corners of its left and right child boxes, then the upper corners. A at
  // (0.2, 0.2) with radius 0.1 spans 0.1 to 0.3 both ways; C at (0.3, 0.7) spans 0.2 to 0.4 by 0.6
  // to 0.8.
  IShader* left = Node(a, c, {"vec2(0.1, 0.1)", "vec2(0.2, 0.6)"}, {"vec2(0.3, 0.3)", "vec2(0.4, 0.8)"});
  // The left box must enclose both A and C, hence (0.1, 0.1) to (0.4, 0.8). B's box ends at u =
  // 1.05, past the tile, and is deliberately not clipped.
  IShader* root = Node(left, b, {"vec2(0.1, 0.1)", "vec2(0.85, 0.7)"}, {"vec2(0.4, 0.8)", "vec2(1.05, 0.9)"});
  IShader* dots = Dots(root);
  // Colour two turned half a turn: blue becomes yellow.
  const Rgba turned{0.9f, 0.9f, 0.1f, 1};
  // Coordinates repeat with period 1: (1.2, -0.8) is A's centre again, and u = 0.02 lies 0.07 from
  // B's centre once B is shifted a tile to the left. The point (0.28, 0.28) is inside A's box but
  // about 0.113 from its centre, beyond the radius, so the box alone must not colour it.
  ExpectCases(program, {
                           {"dot A", ColorAtMesh(dots, "0.2, 0.2, 0.0"), kTwo},
                           {"dot B", ColorAtMesh(dots, "0.95, 0.8, 0.0"), kTwo},
                           {"dot C with its hue", ColorAtMesh(dots, "0.3, 0.7, 0.0"), turned},
                           {"dot A in the next tile", ColorAtMesh(dots, "1.2, -0.8, 0.0"), kTwo},
                           {"dot B over the tile's edge", ColorAtMesh(dots, "0.02, 0.8, 0.0"), kTwo},
                           {"dot B over the edge of the tile before", ColorAtMesh(dots, "-0.98, 0.8, 0.0"), kTwo},
                           {"between the dots", ColorAtMesh(dots, "0.55, 0.25, 0.0"), kOne},
                           {"inside a box but outside its dot", ColorAtMesh(dots, "0.28, 0.28, 0.0"), kOne},
                       });
}

// The most dots a texture takes (90, on a 10 x 9 grid) in a balanced tree of
// 89 nodes, and a tree of two empty dots (what a texture without dots gets).
// The program is large and its code the same in both modes: it runs once.
using LargestDotTrees = TwoColourShaders;

TEST_P(LargestDotTrees, NinetyDotsAndAnEmptyTreeCompile) {
  struct Box {
    float x0, y0, x1, y1;
  };
  // std::to_string writes six decimals, so even a whole number such as 0 reaches the program as a
  // floating-point literal.
  auto text = [](float x, float y) { return "vec2(" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
  auto node = [&](IShader* left, IShader* right, const Box& l, const Box& r) {
    return Node(left, right, {text(l.x0, l.y0), text(r.x0, r.y0)}, {text(l.x1, l.y1), text(r.x1, r.y1)});
  };
  // Must agree with the radius text given to Dot below, or the boxes would no longer fit their
  // dots.
  const float radius = 0.03f;
  std::vector<std::pair<float, float>> centres;
  // Row by row, so dot 0 is at (0.05, 0.05), dot 45 at (0.55, 0.49) and dot 89 at (0.95, 0.93),
  // the three centres checked below.
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 10; ++i) centres.emplace_back(0.05f + 0.1f * i, 0.05f + 0.11f * j);
  // The subtree of dots [first, last) with its box.
  std::function<IShader*(size_t, size_t, Box&)> build = [&](size_t first, size_t last, Box& box) -> IShader* {
    // A single dot ends the recursion, so the range must never be empty. Halving keeps to this:
    // two or more dots always leave at least one on each side.
    if (last - first == 1) {
      const auto [x, y] = centres[first];
      box = {x - radius, y - radius, x + radius, y + radius};
      return Dot(text(x, y), "0.03", "1.0", "0.0");
    }
    const size_t middle = (first + last) / 2;
    Box l, r;
    // Both calls fill in their boxes, so they have to come before the union, which is what the
    // caller then stores for this subtree.
    IShader* left = build(first, middle, l);
    IShader* right = build(middle, last, r);
    box = {std::min(l.x0, r.x0), std::min(l.y0, r.y0), std::max(l.x1, r.x1), std::max(l.y1, r.y1)};
    return node(left, right, l, r);
  };
  Box all;
  IShader* root = build(0, centres.size(), all);
  // Empty dots have radius 0 and boxes shrunk to the origin. The origin is therefore the one place
  // where a loose comparison could still find a dot, and it is checked on its own.
  const Box none{0, 0, 0, 0};
  IShader* empty = node(Dot("vec2(0.0)", "0.0", "0.0", "0.0"), Dot("vec2(0.0)", "0.0", "0.0", "0.0"), none, none);
  IShader* dots = Dots(root);
  IShader* noDots = Dots(empty);
  ExpectCases(program, {
                           {"first dot", ColorAtMesh(dots, "0.05, 0.05, 0.0"), kTwo},
                           {"a middle dot", ColorAtMesh(dots, "0.55, 0.49, 0.0"), kTwo},
                           {"last dot", ColorAtMesh(dots, "0.95, 0.93, 0.0"), kTwo},
                           {"between dots", ColorAtMesh(dots, "0.5, 0.1, 0.0"), kOne},
                           {"no dots at the empty dots' centre", ColorAtMesh(noDots, "0.0, 0.0, 0.0"), kOne},
                           {"no dots elsewhere", ColorAtMesh(noDots, "0.4, 0.7, 0.0"), kOne},
                       });
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoColourShaders, ::testing::Bool(), ModeName);
// The alias gives this test a suite name of its own, so it can be instantiated with one mode while
// the tests above run in both.
INSTANTIATE_TEST_SUITE_P(Modes, LargestDotTrees, ::testing::Values(true), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

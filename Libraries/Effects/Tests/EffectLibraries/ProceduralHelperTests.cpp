// The helpers of the plug-in's procedurals run on the stand-in: the static
// code of TolvekProcedural and UtilityProjection (patterns, adjustments,
// projections, dots, bump and normal-map frames) compiled from the loaded
// libraries into a frame program whose pixels hold the results.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ProceduralFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// A helper call answering a vec4, a vec3 (alpha 1), a vec2 or a number.
std::string Return4(const std::string& call) { return "  return " + call + ";"; }
// The fixed 1.0 lands in the fourth channel, so the expected values of a vec3 case end in 1, while
// a vec4 case states its own alpha.
std::string Return3(const std::string& call) { return "  return vec4(" + call + ", 1.0);"; }
// The result fills the first two channels and the third is 0, so a helper answering (0.25, 0.25)
// is expected as {0.25, 0.25, 0, 1}.
std::string Return2(const std::string& call) { return "  return vec4(" + call + ", 0.0, 1.0);"; }
// The float() conversion lets integer and boolean answers share this wrapper with real ones: a
// cube face number 5 comes back as 5.0 in the first channel.
std::string Return1(const std::string& call) { return "  return vec4(float(" + call + "), 0.0, 0.0, 1.0);"; }

// The adjustment chain with identity settings except those named.
std::string Adjust(const std::string& color, const std::string& settings) {
  // The settings are pasted in as argument text, so their order is the contract: HDR switch,
  // invert, grey scale, multiplier, clamp, scale to clamp, clamp minimum, clamp maximum, gain,
  // gamma, saturation, hue shift in degrees. A missing or swapped entry either breaks the shader's
  // compilation or quietly tests another setting.
  return "TolvekProcedural_Adjust(" + color + ", " + settings + ")";
}
// The neutral gain is 0.5, not 1; multiplier, gamma and saturation are neutral at 1. With the HDR
// switch at 0 the chain still limits its result, so this is an identity just for channels up to 1:
// (2.0, 3.0, 0.5) comes out as (1.0, 1.0, 0.5).
const char* const kIdentity = "0, 0, 0, 1.0, 0, 0, 0.0, 1.0, 0.5, 1.0, 1.0, 0.0";

// The three luminance weights add up to 1, so the luminance of cyan, red's complement, is 1 - kLum
// = 0.7874. The dot colour case relies on that.
const float kLum = 0.2126f;  // luminance of red

class ProceduralHelpers : public LoadedLibrariesFixture {
 protected:
  // Gathers the cases of one test into a single program. Just TolvekProcedural is added by name,
  // yet cases also call TolvekColor_ and UtilityProjection_ functions, so they depend on that code
  // being in the program without a further AddClass here.
  void Expect(const std::vector<Case>& cases) {
    LibraryProgram program(manager);
    program.AddClass("TolvekProcedural");
    ExpectCases(program, cases);
  }
};

// Most cases move one setting away from identity, so a failure points at one step of the chain.
// The exception to watch is scaling to the clamp range, which takes effect when the clamp switch
// is on too: with the clamp off, the same range 0.2 to 0.6 leaves the colour alone.
TEST_P(ProceduralHelpers, AdjustmentsApplyInOrderAndKeepHdrOnlyWhenAsked) {
  // Three different channels and an alpha of 0.3 expose mixed-up channels and an alpha drawn into
  // the adjustment: inverting must leave 0.3, not give 0.7.
  const std::string c1 = "vec4(0.2, 0.5, 0.8, 0.3)";
  // Worked values: gain 0.75 pushes values away from the middle, 0.25 to 0.125 and 0.75 to 0.875,
  // and keeps 0.5. Gamma 2 takes the square root, 0.64 to 0.8. Scaling to the clamp maps 0.5 to
  // 0.2 + 0.5 * (0.6 - 0.2) = 0.4, where a plain clamp would have left it at 0.5. A hue shift of
  // 180 degrees turns (0.2, 0.6, 0.2) into (0.6, 0.2, 0.6), keeping the smallest and largest
  // channel values.
  Expect({
      {"identity", Return4(Adjust(c1, kIdentity)), {0.2f, 0.5f, 0.8f, 0.3f}},
      {"invert", Return4(Adjust(c1, "0, 1, 0, 1.0, 0, 0, 0.0, 1.0, 0.5, 1.0, 1.0, 0.0")), {0.8f, 0.5f, 0.2f, 0.3f}},
      {"grey scale", Return4(Adjust("vec4(1.0, 0.0, 0.0, 1.0)", "0, 0, 1, 1.0, 0, 0, 0.0, 1.0, 0.5, 1.0, 1.0, 0.0")),
       {kLum, kLum, kLum, 1.0f}},
      {"multiplier", Return4(Adjust("vec4(0.2, 0.3, 0.4, 1.0)", "0, 0, 0, 2.0, 0, 0, 0.0, 1.0, 0.5, 1.0, 1.0, 0.0")),
       {0.4f, 0.6f, 0.8f, 1.0f}},
      {"gain 0.75", Return4(Adjust("vec4(0.25, 0.5, 0.75, 1.0)", "0, 0, 0, 1.0, 0, 0, 0.0, 1.0, 0.75, 1.0, 1.0, 0.0")),
       {0.125f, 0.5f, 0.875f, 1.0f}},
      {"gain 0.5 curve is the identity", Return3("TolvekColor_Gain(vec3(0.2, 0.5, 0.9), 0.5)"), {0.2f, 0.5f, 0.9f, 1.0f}},
      {"gamma 2", Return4(Adjust("vec4(0.25, 0.64, 1.0, 1.0)", "0, 0, 0, 1.0, 0, 0, 0.0, 1.0, 0.5, 2.0, 1.0, 0.0")),
       {0.5f, 0.8f, 1.0f, 1.0f}},
      {"saturation 0", Return4(Adjust("vec4(1.0, 0.0, 0.0, 1.0)", "0, 0, 0, 1.0, 0, 0, 0.0, 1.0, 0.5, 1.0, 0.0, 0.0")),
       {kLum, kLum, kLum, 1.0f}},
      {"hue 180 of red", Return4(Adjust("vec4(1.0, 0.0, 0.0, 1.0)", "0, 0, 0, 1.0, 0, 0, 0.0, 1.0, 0.5, 1.0, 1.0, 180.0")),
       {0.0f, 1.0f, 1.0f, 1.0f}},
      {"hue 180 of green", Return4(Adjust("vec4(0.2, 0.6, 0.2, 1.0)", "0, 0, 0, 1.0, 0, 0, 0.0, 1.0, 0.5, 1.0, 1.0, 180.0")),
       {0.6f, 0.2f, 0.6f, 1.0f}},
      {"clamp", Return4(Adjust("vec4(0.1, 0.5, 0.9, 1.0)", "0, 0, 0, 1.0, 1, 0, 0.3, 0.6, 0.5, 1.0, 1.0, 0.0")),
       {0.3f, 0.5f, 0.6f, 1.0f}},
      {"scale to clamp", Return4(Adjust("vec4(0.0, 0.5, 1.0, 1.0)", "0, 0, 0, 1.0, 1, 1, 0.2, 0.6, 0.5, 1.0, 1.0, 0.0")),
       {0.2f, 0.4f, 0.6f, 1.0f}},
      {"scale without clamp", Return4(Adjust("vec4(0.0, 0.5, 1.0, 1.0)", "0, 0, 0, 1.0, 0, 1, 0.2, 0.6, 0.5, 1.0, 1.0, 0.0")),
       {0.0f, 0.5f, 1.0f, 1.0f}},
      {"HDR kept", Return4(Adjust("vec4(2.0, 3.0, 0.5, 1.0)", "1, 0, 0, 1.0, 0, 0, 0.0, 1.0, 0.5, 1.0, 1.0, 0.0")),
       {2.0f, 3.0f, 0.5f, 1.0f}},
      {"HDR limited", Return4(Adjust("vec4(2.0, 3.0, 0.5, 1.0)", kIdentity)), {1.0f, 1.0f, 0.5f, 1.0f}},
      {"flip u", Return3("TolvekProcedural_Flip(vec3(0.25, 0.75, 0.5), 1, 0)"), {0.75f, 0.75f, 0.5f, 1.0f}},
      {"flip v", Return3("TolvekProcedural_Flip(vec3(0.25, 0.75, 0.5), 0, 1)"), {0.25f, 0.25f, 0.5f, 1.0f}},
      {"flip both", Return3("TolvekProcedural_Flip(vec3(0.25, 0.75, 0.5), 1, 1)"), {0.75f, 0.25f, 0.5f, 1.0f}},
  });
}

// The patterns answer a weight or a parity rather than a colour, so each case checks one number at
// a point chosen well inside a region or on a feature such as a crest or a centre.
TEST_P(ProceduralHelpers, CheckersTilesWavesAndGradientsChooseTheirColour) {
  // A phase of zero and a joint width of 0.1 on each axis. The joint lies on both sides of a cell
  // border: u = 0.02 and v = 0.97 are both in it.
  const std::string joint = "vec3(0.0), vec3(0.1)";
  // The answer is 1 in the joint and 0 in the tile. Type 0 is the 3-D tile, 1 the rectangle, 2 the
  // triangle, 3 the hexagon and 4 the octagon; type 1 ignores w, as its cases have w = 0 and still
  // count as tile. The triangle's cut runs along u = v: (0.8, 0.2) lies on the other diagonal and
  // is inside the tile.
  auto tile = [&](const char* uvw, int type) {
    return Return1("TolvekProcedural_TileJoint(vec3(" + std::string(uvw) + "), " + std::to_string(type) + ", " + joint + ")");
  };
  // The flag mirrors odd tiles: u = 1.25 has the fraction 0.25 in tile 1, which becomes 0.75 when
  // mirrored and stays 0.25 otherwise.
  auto gradient = [](const char* uvw, int type, bool flip) {
    return Return1("TolvekProcedural_GradientT(vec3(" + std::string(uvw) + "), " + std::to_string(type) + ", " +
                   (flip ? "true" : "false") + ")");
  };
  // Type 0 runs along u, type 1 outwards from the origin in the uv plane: (0.3, 0.4) is 0.5 away
  // and so on a crest, whatever its w. With the first two settings at 1 the slope becomes a step,
  // 0 at u = 0.2 and 1 at u = 0.3.
  auto wave = [](const char* uvw, int type, const char* settings) {
    return Return1("TolvekProcedural_WaveWeight(vec3(" + std::string(uvw) + "), " + std::to_string(type) + ", " +
                   settings + ")");
  };
  // Checker cells are 0.5 wide and the parity is that of the summed cell indices. The cell of -0.1
  // must be -1, which is odd; rounding towards zero would give 0 and a doubled cell at the origin.
  // For gradients measured from the centre (0.5, 0.5), the box takes twice the larger offset, 2 *
  // 0.4 = 0.8, tartan twice the smaller, 2 * 0.1 = 0.2, and radial twice the distance, 2 * 0.3 =
  // 0.6.
  Expect({
      {"3-D check 000", Return1("TolvekProcedural_CheckerParity(vec3(0.1, 0.1, 0.1), true)"), {0, 0, 0, 1}},
      {"3-D check 100", Return1("TolvekProcedural_CheckerParity(vec3(0.6, 0.1, 0.1), true)"), {1, 0, 0, 1}},
      {"3-D check 110", Return1("TolvekProcedural_CheckerParity(vec3(0.6, 0.6, 0.1), true)"), {0, 0, 0, 1}},
      {"3-D check 111", Return1("TolvekProcedural_CheckerParity(vec3(0.6, 0.6, 0.6), true)"), {1, 0, 0, 1}},
      {"3-D check below 0", Return1("TolvekProcedural_CheckerParity(vec3(-0.1, 0.1, 0.1), true)"), {1, 0, 0, 1}},
      {"2-D check ignores w", Return1("TolvekProcedural_CheckerParity(vec3(0.6, 0.1, 0.6), false)"), {1, 0, 0, 1}},
      {"2-D check 11", Return1("TolvekProcedural_CheckerParity(vec3(0.6, 0.6, 0.6), false)"), {0, 0, 0, 1}},
      {"3-D check local", Return3("TolvekProcedural_CheckerLocal(vec3(0.6, 0.3, 0.9), true)"), {0.2f, 0.6f, 0.8f, 1}},
      {"2-D check local", Return3("TolvekProcedural_CheckerLocal(vec3(0.6, 0.3, 0.9), false)"), {0.2f, 0.6f, 0.9f, 1}},
      {"rectangular tile", tile("0.5, 0.5, 0.0", 1), {0, 0, 0, 1}},
      {"rectangular joint in u", tile("0.02, 0.5, 0.0", 1), {1, 0, 0, 1}},
      {"rectangular joint in v", tile("0.5, 0.97, 0.0", 1), {1, 0, 0, 1}},
      {"3-D tile", tile("0.5, 0.5, 0.5", 0), {0, 0, 0, 1}},
      {"3-D joint in w", tile("0.5, 0.5, 0.02", 0), {1, 0, 0, 1}},
      {"odd row moved by the phase",
       Return1("TolvekProcedural_TileJoint(vec3(0.02, 1.5, 0.0), 1, vec3(0.5, 0.0, 0.0), vec3(0.1))"), {0, 0, 0, 1}},
      {"triangle diagonal", tile("0.5, 0.5, 0.0", 2), {1, 0, 0, 1}},
      {"triangle inside", tile("0.8, 0.2, 0.0", 2), {0, 0, 0, 1}},
      {"hexagon centre", tile("0.5, 0.8660254, 0.0", 3), {0, 0, 0, 1}},
      {"hexagon edge", tile("0.99, 0.8660254, 0.0", 3), {1, 0, 0, 1}},
      {"octagon centre", tile("0.5, 0.5, 0.0", 4), {0, 0, 0, 1}},
      {"octagon side", tile("0.98, 0.5, 0.0", 4), {1, 0, 0, 1}},
      {"square between octagons", tile("0.02, 0.02, 0.0", 4), {0, 0, 0, 1}},
      {"linear wave trough", wave("0.0, 0.3, 0.0", 0, "0.5, 0.5, 0.5"), {0, 0, 0, 1}},
      {"linear wave crest", wave("0.5, 0.3, 0.0", 0, "0.5, 0.5, 0.5"), {1, 0, 0, 1}},
      {"linear wave slope", wave("0.25, 0.3, 0.0", 0, "0.5, 0.5, 0.5"), {0.5f, 0, 0, 1}},
      {"hard wave slope", wave("0.3, 0.3, 0.0", 0, "1.0, 1.0, 0.5"), {1, 0, 0, 1}},
      {"hard wave trough side", wave("0.2, 0.3, 0.0", 0, "1.0, 1.0, 0.5"), {0, 0, 0, 1}},
      {"concentric wave crest", wave("0.3, 0.4, 7.0", 1, "0.5, 0.5, 0.5"), {1, 0, 0, 1}},
      {"concentric wave centre", wave("0.0, 0.0, 3.0", 1, "0.5, 0.5, 0.5"), {0, 0, 0, 1}},
      {"linear gradient", gradient("0.25, 0.7, 0.0", 0, false), {0.25f, 0, 0, 1}},
      {"linear gradient mirrored tile", gradient("1.25, 0.7, 0.0", 0, true), {0.75f, 0, 0, 1}},
      {"linear gradient unmirrored tile", gradient("1.25, 0.7, 0.0", 0, false), {0.25f, 0, 0, 1}},
      {"box gradient centre", gradient("0.5, 0.5, 0.0", 1, false), {0, 0, 0, 1}},
      {"box gradient", gradient("0.9, 0.5, 0.0", 1, false), {0.8f, 0, 0, 1}},
      {"radial gradient", gradient("0.5, 0.8, 0.0", 2, false), {0.6f, 0, 0, 1}},
      {"tartan gradient", gradient("0.9, 0.6, 0.0", 3, false), {0.2f, 0, 0, 1}},
      {"sweep gradient along u", gradient("0.6, 0.5, 0.0", 4, false), {0.5f, 0, 0, 1}},
      {"sweep gradient along v", gradient("0.5, 0.6, 0.0", 4, false), {0.75f, 0, 0, 1}},
      {"pong gradient", gradient("0.25, 0.5, 0.0", 5, false), {0.5f, 0, 0, 1}},
      {"spiral gradient", gradient("0.6, 0.5, 0.0", 6, false), {0.7f, 0, 0, 1}},
      {"other gradient types are linear", gradient("0.3, 0.5, 0.0", 9, false), {0.3f, 0, 0, 1}},
  });
}

// Cube faces are numbered in pairs by the axis of largest magnitude, positive side first: x gives
// 0 and 1, y 2 and 3, z 4 and 5. The smaller components in these cases have mixed signs, so a face
// chosen by the wrong sign or axis shows up.
TEST_P(ProceduralHelpers, MasksPerturbationsCubeFacesAndDots) {
  const std::string color = "vec4(0.2, 0.4, 0.6, 0.8)";
  auto mask = [&](int type) { return Return1("TolvekProcedural_MaskChannel(" + color + ", " + std::to_string(type) + ")"); };
  // About 0.372, different from each of the four channels, so a mask that falls back to a channel
  // instead of luminance is caught.
  const float lum = 0.2126f * 0.2f + 0.7152f * 0.4f + 0.0722f * 0.6f;
  // The arguments are distance, radius, ring radius, amplitude, fall-off type and ring switch. The
  // answer pairs the weight with 1 when the point is covered and 0 when it is not.
  auto dot = [](const char* arguments) { return Return2("TolvekProcedural_DotWeight(" + std::string(arguments) + ")"); };
  // The perturbation maps 0 to 1 onto -1 to 1 before scaling: 0.0 + 0.1 * (2 * 0.0 - 1) = -0.1.
  // The linear dot gives (1 - 0.05 / 0.1) * 0.8 = 0.4 and the quadratic one 1 - 0.5 * 0.5 = 0.75.
  // A distance equal to the radius is already outside, which also keeps a dot of radius 0 empty.
  // With a ring radius of 0.5 the band starts at half the radius, so 0.075 is in it and 0.03 is
  // not. The dot colour is turned to cyan before it is desaturated.
  Expect({
      {"mask luminance", mask(0), {lum, 0, 0, 1}},
      {"mask red", mask(1), {0.2f, 0, 0, 1}},
      {"mask green", mask(2), {0.4f, 0, 0, 1}},
      {"mask blue", mask(3), {0.6f, 0, 0, 1}},
      {"mask alpha", mask(4), {0.8f, 0, 0, 1}},
      {"other masks are luminance", mask(7), {lum, 0, 0, 1}},
      {"perturbed coordinates", Return3("TolvekProcedural_PerturbCoord(vec3(0.5, 0.5, 0.0), vec3(1.0, 0.5, 0.0), 0.1)"),
       {0.6f, 0.5f, -0.1f, 1}},
      {"face +x", Return1("UtilityProjection_MajorFace(vec3(0.9, 0.1, -0.2))"), {0, 0, 0, 1}},
      {"face -x", Return1("UtilityProjection_MajorFace(vec3(-0.9, 0.1, -0.2))"), {1, 0, 0, 1}},
      {"face +y", Return1("UtilityProjection_MajorFace(vec3(0.1, 0.8, 0.3))"), {2, 0, 0, 1}},
      {"face -y", Return1("UtilityProjection_MajorFace(vec3(-0.1, -0.8, 0.3))"), {3, 0, 0, 1}},
      {"face +z", Return1("UtilityProjection_MajorFace(vec3(0.1, 0.2, 0.9))"), {4, 0, 0, 1}},
      {"face -z", Return1("UtilityProjection_MajorFace(vec3(0.1, 0.2, -0.9))"), {5, 0, 0, 1}},
      {"coordinates on +x", Return2("UtilityProjection_FaceCoord(0, vec3(1.0, 0.5, -0.5))"), {0.25f, 0.25f, 0, 1}},
      {"coordinates on +z", Return2("UtilityProjection_FaceCoord(4, vec3(0.5, -0.5, 1.0))"), {0.75f, 0.75f, 0, 1}},
      {"flat dot", dot("0.0, 0.1, 1.0, 1.0, 0, 0"), {1, 1, 0, 1}},
      {"linear dot", dot("0.05, 0.1, 1.0, 0.8, 1, 0"), {0.4f, 1, 0, 1}},
      {"smooth dot", dot("0.05, 0.1, 1.0, 1.0, 2, 0"), {0.5f, 1, 0, 1}},
      {"quadratic dot", dot("0.05, 0.1, 1.0, 1.0, 3, 0"), {0.75f, 1, 0, 1}},
      {"outside a dot", dot("0.1, 0.1, 1.0, 1.0, 0, 0"), {0, 0, 0, 1}},
      {"dot of radius 0", dot("0.0, 0.0, 1.0, 1.0, 0, 0"), {0, 0, 0, 1}},
      {"ring band", dot("0.075, 0.1, 0.5, 1.0, 0, 1"), {1, 1, 0, 1}},
      {"inside a ring", dot("0.03, 0.1, 0.5, 1.0, 0, 1"), {0, 0, 0, 1}},
      {"stronger dot, weights summed",
       Return4("TolvekProcedural_StrongerDot(vec4(0.3, 10.0, 0.5, 0.3), vec4(0.6, 20.0, 2.0, 0.6))"),
       {0.6f, 20.0f, 2.0f, 0.9f}},
      {"dot colour turned and saturated", Return4("TolvekProcedural_DotColor(vec4(1.0, 0.0, 0.0, 0.5), 180.0, 0.0)"),
       {1.0f - kLum, 1.0f - kLum, 1.0f - kLum, 0.5f}},
      {"angular weight", Return1("TolvekProcedural_AngularT(0.78539816, 0.0, 1.5707963, 1.0)"), {0.5f, 0, 0, 1}},
      {"angular weight with decay", Return1("TolvekProcedural_AngularT(0.78539816, 0.0, 1.5707963, 2.0)"),
       {0.25f, 0, 0, 1}},
      {"angular weight below start", Return1("TolvekProcedural_AngularT(0.1, 0.2, 1.0, 1.0)"), {0, 0, 0, 1}},
  });
}

// The axes are z up and y to the front. The third channel is the face number for the box and cube
// map types and 0 for the others, so box -z expects 5.
TEST_P(ProceduralHelpers, ProjectionsMapKnownDirectionsAndRoundTrip) {
  auto env = [](int type, const char* direction) {
    return Return3("UtilityProjection_EnvironmentCoord(" + std::to_string(type) + ", vec3(" + direction + "))");
  };
  // Equirectangular to light probe and back through two projection changes.
  auto roundTrip = [](const char* uv) {
    // ChangeProjection takes the target type before the source type, so 2, 3 reads equirectangular
    // coordinates and writes light probe ones. These numbers are a different set from
    // EnvironmentCoord's, where the light probe is 5. Both success flags go into the last two
    // channels, so a round trip that lands right after a refused change still fails.
    return "  vec2 p;\n  vec2 q;\n  bool a = TolvekProcedural_ChangeProjection(vec2(" + std::string(uv) +
           "), 2, 3, 0, 0.0, 0.0, p);\n  bool b = TolvekProcedural_ChangeProjection(p, 3, 2, 0, 0.0, 0.0, q);\n"
           "  return vec4(q, a ? 1.0 : 0.0, b ? 1.0 : 0.0);";
  };
  // A light probe's radius follows the sine of half the angle from the front: a side direction at
  // 90 degrees gives sin 45 = 0.7071, hence about 0.854. The emap's radius is linear in the angle,
  // so the same direction gives 0.75 there.
  const float ball = 0.5f + 0.5f * std::sqrt(0.5f);
  // Crosses are checked at cell centres: the vertical one has four rows, so its front is at v =
  // 2.5 / 4 = 0.625, and the horizontal one has three, so up is at v = 2.5 / 3. A change of
  // projection answers false for a point outside the source's image, and those cases then ignore
  // q. The screen position counts v from the other edge, 1 - 4 / 32 = 0.875.
  Expect({
      {"latitude-longitude front", env(1, "0.0, 1.0, 0.0"), {0.25f, 0.5f, 0, 1}},
      {"latitude-longitude zenith", env(0, "0.0, 0.0, 1.0"), {0.0f, 1.0f, 0, 1}},
      {"emap centre", env(2, "0.0, 1.0, 0.0"), {0.5f, 0.5f, 0, 1}},
      {"emap side", env(2, "1.0, 0.0, 0.0"), {0.75f, 0.5f, 0, 1}},
      {"emap up", env(2, "0.0, 0.0, 1.0"), {0.5f, 0.75f, 0, 1}},
      {"box +x", env(3, "1.0, 0.0, 0.0"), {0.5f, 0.5f, 0, 1}},
      {"box -z", env(3, "0.0, 0.0, -1.0"), {0.5f, 0.5f, 5, 1}},
      {"light probe side", env(5, "1.0, 0.0, 0.0"), {ball, 0.5f, 0, 1}},
      {"cube map -y", env(6, "0.0, -1.0, 0.0"), {0.5f, 0.5f, 3, 1}},
      {"vertical cross front", env(7, "0.0, 1.0, 0.0"), {0.5f, 0.625f, 0, 1}},
      {"vertical cross back", env(7, "0.0, -1.0, 0.0"), {0.5f, 0.125f, 0, 1}},
      {"horizontal cross +x", env(8, "1.0, 0.0, 0.0"), {0.625f, 0.5f, 0, 1}},
      {"horizontal cross up", env(8, "0.0, 0.0, 1.0"), {0.375f, 2.5f / 3.0f, 0, 1}},
      {"hemispherical zenith", env(9, "0.0, 0.0, 1.0"), {0.5f, 0.5f, 0, 1}},
      {"hemispherical horizon", env(9, "1.0, 0.0, 0.0"), {1.0f, 0.5f, 0, 1}},
      {"hemispherical 45 degrees", env(9, "0.0, 0.70710678, 0.70710678"), {0.5f, 0.75f, 0, 1}},
      {"other types are latitude-longitude", env(4, "0.0, 1.0, 0.0"), {0.25f, 0.5f, 0, 1}},
      {"round trip 1", roundTrip("0.3, 0.6"), {0.3f, 0.6f, 1, 1}, 1.0e-3f},
      {"round trip 2", roundTrip("0.15, 0.3"), {0.15f, 0.3f, 1, 1}, 1.0e-3f},
      {"round trip 3", roundTrip("0.45, 0.7"), {0.45f, 0.7f, 1, 1}, 1.0e-3f},
      {"planar to equirectangular",
       "  vec2 q;\n  bool a = TolvekProcedural_ChangeProjection(vec2(0.5, 0.5), 3, 1, 0, 0.0, 0.0, q);\n"
       "  return vec4(q, a ? 1.0 : 0.0, 1.0);",
       {0.25f, 0.5f, 1, 1}},
      {"turned by the azimuth",
       "  vec2 q;\n  bool a = TolvekProcedural_ChangeProjection(vec2(0.5, 0.5), 3, 1, 1, 1.5707963, 0.0, q);\n"
       "  return vec4(q, a ? 1.0 : 0.0, 1.0);",
       {0.5f, 0.5f, 1, 1}},
      {"outside the probe's disc",
       "  vec2 q;\n  bool a = TolvekProcedural_ChangeProjection(vec2(0.99, 0.99), 3, 2, 0, 0.0, 0.0, q);\n"
       "  return vec4(a ? 1.0 : 0.0, 0.0, 0.0, 1.0);",
       {0, 0, 0, 1}},
      {"outside the cross's cells",
       "  vec2 q;\n  bool a = TolvekProcedural_ChangeProjection(vec2(0.1, 0.1), 3, 6, 0, 0.0, 0.0, q);\n"
       "  return vec4(a ? 1.0 : 0.0, 0.0, 0.0, 1.0);",
       {0, 0, 0, 1}},
      {"turned about x", Return3("TolvekProcedural_Turn(vec3(0.0, 1.0, 0.0), 0.0, 1.5707963)"), {0, 0, 1, 1}},
      {"screen position", Return3("TolvekProcedural_ScreenCoord(vec2(16.0, 4.0), vec2(64.0, 32.0))"),
       {0.25f, 0.875f, 0, 1}},
      {"box on an x face", Return3("TolvekProcedural_BoxCoord(vec3(1.0, 2.0, 3.0), vec3(0.9, 0.1, 0.2))"), {2, 3, 1, 1}},
      {"box on a y face", Return3("TolvekProcedural_BoxCoord(vec3(1.0, 2.0, 3.0), vec3(0.0, -1.0, 0.0))"), {1, 3, 2, 1}},
      {"box on a z face", Return3("TolvekProcedural_BoxCoord(vec3(1.0, 2.0, 3.0), vec3(0.1, 0.2, -0.9))"), {1, 2, 3, 1}},
      {"mapping transform",
       Return3("TolvekProcedural_Transform(vec3(1.0, 2.0, 3.0), mat4(2.0, 0.0, 0.0, 10.0, 0.0, 2.0, 0.0, 20.0, "
               "0.0, 0.0, 2.0, 30.0, 0.0, 0.0, 0.0, 1.0))"),
       {12, 24, 36, 1}},
  });
}

TEST_P(ProceduralHelpers, BumpAndNormalMapFrames) {
  // Scales (-0.2, 0, 1) to unit length; 0.04 is the bump amount 0.2 squared.
  const float n = 1.0f / std::sqrt(1.0f + 0.04f);
  // Map colours decode as 2 * c - 1, so (0.5, 0.5, 1.0) is the surface normal itself and (1.0,
  // 0.5, 0.5) the tangent. The tangent (1, 0, 0.5) loses its part along the normal and becomes (1,
  // 0, 0). When the tangent is parallel to the normal nothing remains of it, so that case checks
  // for perpendicular axes and a unit tangent instead of one fixed direction.
  Expect({
      {"bump over a ramp along u",
       Return3("TolvekProcedural_BumpNormal(vec3(0.0, 0.0, 1.0), vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), "
               "vec2(1.0, 0.0), 0.2)"),
       {-0.2f * n, 0, n, 1}},
      {"flat normal map", Return3("TolvekProcedural_MapNormal(vec3(0.5, 0.5, 1.0), vec3(0.0, 0.6, 0.8), "
                                  "vec3(1.0, 0.0, 0.0), vec3(0.0, 0.8, -0.6))"),
       {0, 0.6f, 0.8f, 1}},
      {"normal map along the tangent", Return3("TolvekProcedural_MapNormal(vec3(1.0, 0.5, 0.5), vec3(0.0, 0.6, 0.8), "
                                               "vec3(1.0, 0.0, 0.0), vec3(0.0, 0.8, -0.6))"),
       {1, 0, 0, 1}},
      {"tangent frame made perpendicular",
       "  vec3 t;\n  vec3 b;\n  TolvekProcedural_TangentFrame(vec3(0.0, 0.0, 1.0), vec3(1.0, 0.0, 0.5), "
       "vec3(0.0, 2.0, 0.0), t, b);\n  return vec4(t.x, t.z, b.y, b.z);",
       {1, 0, 1, 0}},
      {"degenerate tangent frame",
       "  vec3 t;\n  vec3 b;\n  TolvekProcedural_TangentFrame(vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), "
       "vec3(0.0, 1.0, 0.0), t, b);\n  return vec4(abs(dot(t, vec3(0.0, 0.0, 1.0))), abs(dot(b, vec3(0.0, 0.0, 1.0))), "
       "abs(dot(t, b)), length(t));",
       {0, 0, 0, 1}},
  });
}

// The helpers' code does not depend on the differential mode; it runs once.
INSTANTIATE_TEST_SUITE_P(Modes, ProceduralHelpers, ::testing::Values(true), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

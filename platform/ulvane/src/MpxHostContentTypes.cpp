// The host's content types with the parameters renderers read and their
// defaults. Textures that mix two colours share one set of colour
// parameters ("color-one", "texture-on-one", "texture-amount-one" and the
// same for "two", with "swap-colors").

#include "MpxHostContentTypes.h"

#include <initializer_list>
#include <utility>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>

const KV_UUID uuidBasicTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627384");
const KV_UUID uuidHDRTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627385");
const KV_UUID uuidEXRTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627386");
const KV_UUID uuid2DCheckerTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627387");
const KV_UUID uuidBasicCheckerTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627388");
const KV_UUID uuidBasicTileTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627389");
const KV_UUID uuidWavesTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162738A");
const KV_UUID uuidBasicFBmTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162738B");
const KV_UUID uuidBasicTurbulenceTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162738C");
const KV_UUID uuidPerlinMarbleTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162738D");
const KV_UUID uuidNoiseTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162738E");
const KV_UUID uuidSingleColorTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162738F");
const KV_UUID uuidPerturbingTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627390");
const KV_UUID uuidBlendTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627391");
const KV_UUID uuidBasicGradientTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627392");
const KV_UUID uuidTextureAdjustmentTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627393");
const KV_UUID uuidCubeMapTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627394");
const KV_UUID uuidMaskTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627395");
const KV_UUID uuidProjectionChangerTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627396");
const KV_UUID uuidAdvancedDotTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627397");
const KV_UUID uuidWoodTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627398");
const KV_UUID uuidMarbleTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627399");
const KV_UUID uuidGraniteTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162739A");
const KV_UUID uuidStuccoTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162739B");
const KV_UUID uuidResampleTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F405162739C");

namespace {
using Params = std::initializer_list<std::pair<const wchar_t*, CUlMpxVariant>>;

// An initializer_list does not own its values. These arrays last because each initialises an
// object at namespace scope; a list assigned from a braced list inside a function would point to
// values already gone. The same holds for the lists nested in kTextureTypes.
const Params kTwoColors = {{L"color-one", CUlMpxColor(0, 0, 0)},  {L"texture-on-one", true}, {L"texture-amount-one", 1.0},
                           {L"color-two", CUlMpxColor(1, 1, 1)},  {L"texture-on-two", true}, {L"texture-amount-two", 1.0},
                           {L"swap-colors", false}};

// The file name is present even while empty. That lets UlMpxCarryMaterialEdit see through
// HasParameter that such a texture can take a file, and keep it instead of replacing it.
const Params kImage = {{L"filename", L""}, {L"filter", true}};

// Shared by the two high dynamic range image types and the projection changer, so a changed
// default reaches all three.
const Params kProjection = {{L"input-projection", L"equirect"}, {L"output-projection", L"same-as-input"},
                            {L"azimuth", 0.0}, {L"altitude", 0.0}};

const Params kHdr = {{L"multiplier", 1.0}, {L"tone-mapping", 0}};

// One row describes one texture type completely: registration reads its id and name, and
// NewTexture reads its defaults. Adding a host texture type takes an id constant above and a row
// in kTextureTypes, with no further code.
struct TextureType {
  const KV_UUID* id;
  const wchar_t* name;
  // Points to the shared lists instead of repeating their values, and may name several: the
  // "hdr-texture" row takes the image, projection and multiplier groups, while "mask-texture"
  // takes none.
  std::initializer_list<const Params*> shared;
  // Applied after the shared lists, so a row can override a shared default by repeating its name
  // here.
  Params own;
};

// The C++ type of each literal decides how its variant is built, so write 0.0 for a fractional
// value, 0 for a whole number and false for a switch. "single-color-texture" lists its colour
// parameters itself instead of using kTwoColors: it has no second colour, and its first is white
// where the shared list starts with black. "cube-map-texture" gets no parameters at all from its
// row.
const TextureType kTextureTypes[] = {
    {&uuidBasicTextureType, L"bitmap-texture", {&kImage}, {}},
    {&uuidHDRTextureType, L"hdr-texture", {&kImage, &kProjection, &kHdr}, {}},
    {&uuidEXRTextureType, L"exr-texture", {&kImage, &kProjection, &kHdr}, {}},
    {&uuid2DCheckerTextureType, L"2d-checker-texture", {&kTwoColors}, {{L"remap-textures", false}}},
    {&uuidBasicCheckerTextureType, L"3d-checker-texture", {&kTwoColors}, {{L"remap-textures", false}}},
    {&uuidBasicTileTextureType, L"tile-texture", {&kTwoColors},
     {{L"tile-type", L"3d-rectangular"}, {L"phase-x", 0.0}, {L"phase-y", 0.0}, {L"phase-z", 0.0},
      {L"width-x", 0.1}, {L"width-y", 0.1}, {L"width-z", 0.1}}},
    {&uuidWavesTextureType, L"waves-texture", {&kTwoColors},
     {{L"wave-type", 0}, {L"contrast1", 1.0}, {L"contrast2", 0.5}, {L"wave-width", 0.5}, {L"wave-width-tex-on", false}}},
    {&uuidBasicFBmTextureType, L"fbm-texture", {&kTwoColors}, {{L"roughness", 0.5}, {L"gain", 0.5}, {L"max-octaves", 8}}},
    {&uuidBasicTurbulenceTextureType, L"turbulence-texture", {&kTwoColors},
     {{L"roughness", 0.5}, {L"gain", 0.5}, {L"max-octaves", 8}}},
    {&uuidPerlinMarbleTextureType, L"perlin-marble-texture", {&kTwoColors},
     {{L"size", 4.0}, {L"color-1-saturation", 1.0}, {L"color-2-saturation", 1.0}, {L"levels", 2}, {L"noise", 1.0}, {L"blur", 0.5}}},
    {&uuidNoiseTextureType, L"noise-texture", {&kTwoColors},
     {{L"noise-type", L"perlin"}, {L"spectral-synthesis-type", L"fractalsum"}, {L"octave-count", 3},
      {L"frequency-multiplier", 2.0}, {L"amplitude-multiplier", 0.5}, {L"clamp-min", -1.0}, {L"clamp-max", 1.0},
      {L"scale-to-clamp", false}, {L"inverse", false}, {L"gain", 0.5}}},
    {&uuidSingleColorTextureType, L"single-color-texture", {},
     {{L"color-one", CUlMpxColor(1, 1, 1)}, {L"texture-on-one", true}, {L"texture-amount-one", 1.0}}},
    {&uuidPerturbingTextureType, L"perturbing-texture", {}, {{L"amount", 0.1}}},
    {&uuidBlendTextureType, L"blend-texture", {&kTwoColors}, {{L"blend-factor", 0.5}, {L"texture-on", true}}},
    {&uuidBasicGradientTextureType, L"gradient-texture", {&kTwoColors},
     {{L"gradient-type", 0}, {L"flip-alternate", false}, {L"custom-curve", false}, {L"custom-curve-data", L""}}},
    {&uuidTextureAdjustmentTextureType, L"texture-adjustment-texture", {},
     {{L"invert", false}, {L"grayscale", false}, {L"multiplier", 1.0}, {L"clamp", false}, {L"scale-to-clamp", false},
      {L"clamp-min", 0.0}, {L"clamp-max", 1.0}, {L"gain", 0.5}, {L"gamma", 1.0}, {L"saturation", 1.0}, {L"hue-shift", 0.0},
      {L"flip-horizontally", false}, {L"flip-vertically", false}}},
    {&uuidCubeMapTextureType, L"cube-map-texture", {}, {}},
    {&uuidMaskTextureType, L"mask-texture", {}, {{L"mask-type", L"luminance"}}},
    {&uuidProjectionChangerTextureType, L"projection-changer-texture", {&kProjection}, {}},
    {&uuidAdvancedDotTextureType, L"advanced-dot-texture", {&kTwoColors},
     {{L"composition", 0}, {L"fall-off-type", 0}, {L"rings", false}, {L"sample-area-size", 2}, {L"sampler-type", 1},
      {L"stratified-grid-size", 5}, {L"stratified-jitter", 0.5}, {L"stratified-dot-probability", 1.0},
      {L"best-candidate-number-of-dots", 10}, {L"radius", 0.5}, {L"radius-vary", 0.0}, {L"ring-radius", 0.5},
      {L"ring-radius-vary", 0.0}, {L"amplitude", 1.0}, {L"amplitude-vary", 0.0}, {L"hue-vary", 0.0}, {L"saturation-vary", 0.0}}},
    {&uuidWoodTextureType, L"wood-texture", {&kTwoColors},
     {{L"grain-thickness", 0.5}, {L"blur-1", 0.5}, {L"blur-2", 0.5}, {L"radial-noise", 0.5}, {L"axial-noise", 1.0}}},
    {&uuidMarbleTextureType, L"marble-texture", {&kTwoColors},
     {{L"size", 1.0}, {L"vein-width", 0.5}, {L"blue", 0.5}, {L"noise", 1.0}}},
    {&uuidGraniteTextureType, L"granite-texture", {&kTwoColors}, {{L"size", 1.0}, {L"spot-size", 0.5}, {L"blending", 0.2}}},
    {&uuidStuccoTextureType, L"stucco-texture", {&kTwoColors}, {{L"size", 1.0}, {L"thickness", 0.5}, {L"threshold", 0.5}}},
    // Its "texture" child resampled on a grid, blurred when "blur-on" is
    // set; read into images of "pixel-width" x "pixel-height".
    {&uuidResampleTextureType, L"resample-texture", {},
     {{L"blur-on", false}, {L"blur-radius", 1.0}, {L"blur-u-tiled", true}, {L"blur-v-tiled", false},
      {L"blur-type", L"gaussian"}, {L"u-division-count", 64}, {L"v-division-count", 32}, {L"pixel-width", 256},
      {L"pixel-height", 128}}},
};

void SetAll(CUlMpxContent& c, const Params& params) {
  // A later call replaces values of the same name, which is what gives NewTexture's order its
  // meaning. The content stores its own copy of each value, so the list may be a temporary, as in
  // the two functions below.
  for (const auto& [name, value] : params) c.SetParameter(name, value);
}

// Builds a texture from its row: shared defaults first, then the row's own, then the projection
// mode. The caller owns the result. When MakeCopy gets its object from here, CopyStateFrom then
// replaces these defaults as a whole with the source's parameters.
CUlMpxContent* NewTexture(const TextureType& type) {
  auto* t = new CUlMpxTexture(*type.id, type.name);
  for (const Params* shared : type.shared) SetAll(*t, *shared);
  SetAll(*t, type.own);
  // Types able to hold high dynamic range images start out mapped as surroundings; the others keep
  // the mode the constructor gave them.
  if (t->IsHDRCapable()) t->SetProjectionMode(CUlMpxTexture::environment);
  return t;
}

// Uses the plain material class, so SimulateMaterial passes on just the name and instance id: no
// "diffuse" is set here, and the classic material keeps its own colour.
CUlMpxContent* NewBlendMaterial() {
  auto* m = new CUlMpxMaterial(uuidBlendMaterialType, L"blend-material");
  // The two null entries make the names show up in ParameterNames although nothing is assigned
  // yet. GetParameter returns null for them, just as it does for a name that was never set, so
  // only the name list tells the two cases apart.
  SetAll(*m, {{L"mix-amount", 0.5}, {L"material-1", CUlMpxVariant()}, {L"material-2", CUlMpxVariant()}});
  return m;
}

CUlMpxContent* NewBasicEnvironment() {
  auto* e = new CUlMpxEnvironment(uuidBasicEnvironmentType, L"basic-environment");
  // Black, with no texture child. SimulateEnvironment reads the projection only once there is a
  // background texture, so until then just the colour has an effect.
  SetAll(*e, {{L"background-color", CUlMpxColor(0, 0, 0)}, {L"background-projection", L"automatic"}});
  return e;
}
}  // namespace

// Runs while UlMpxContentFactories is still building its static registry, which is why the
// registry comes in as an argument. Calling UlMpxContentFactories from here would enter that
// initialisation a second time. The results of Add are not looked at, so a type whose id or name
// repeats an earlier one, ignoring case in the name, would be left out without notice.
void UlMpxRegisterHostContentTypes(CUlMpxContentFactories& factories) {
  // Needs no parameter list, because the class sets its defaults in its constructor. That also
  // covers UlMpxNewBasicMaterial, which creates the object directly and not through a factory.
  factories.Add(CUlMpxContentFactory(uuidBasicMaterialType, L"material", L"basic-material", [] { return new CUlMpxBasicMaterial(); }));
  factories.Add(CUlMpxContentFactory(uuidBlendMaterialType, L"material", L"blend-material", NewBlendMaterial));
  factories.Add(CUlMpxContentFactory(uuidBasicEnvironmentType, L"environment", L"basic-environment", NewBasicEnvironment));
  // The factory outlives this loop, and capturing by reference works only because `type` is itself
  // a reference to an element of the static table. Were the loop variable a copy, each factory
  // would be left with a reference to a dead object.
  for (const TextureType& type : kTextureTypes)
    factories.Add(CUlMpxContentFactory(*type.id, L"texture", type.name, [&type] { return NewTexture(type); }));
}

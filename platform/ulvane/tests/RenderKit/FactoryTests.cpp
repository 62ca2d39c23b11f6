// The host's content factories: every texture type renderers translate, with
// the parameters they read, and the materials and environment.

#include "RenderKitFixture.h"

namespace {
// Checks the registry of content factories against a table: each TypeCase row names a type by id
// and by name and lists parameters that its contents must have. One parameterised test takes a row
// from lookup to factory, from factory to a new content and from there to a copy, and compares the
// results at each step. The fixture tests after the table cover what the registry refuses and
// which image textures report high dynamic range. They all work on the one registry behind
// UlMpxContentFactories(), which is why the refusal test compares its size before and after.
struct TypeCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores only, as GoogleTest requires.
  const char* name;
  // Only the address is kept, so it has to point at an id that outlives the test run, as the
  // library's global ids do.
  const KV_UUID* type;
  const wchar_t* typeName;
  // Names that must be present, in no particular order. An empty list, as in the CubeMap row,
  // leaves just the type and copy checks.
  std::vector<const wchar_t*> params;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypeCase. Without it a failure would print the bytes of the struct instead of the row's name.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

// The seven names shared by the rows with two colours. SingleColor spells out its own three
// instead, because this list would also demand the second colour and the swap.
const std::vector<const wchar_t*> kTwo = {L"color-one", L"color-two", L"texture-on-one", L"texture-on-two",
                                          L"texture-amount-one", L"texture-amount-two", L"swap-colors"};

// Takes the list by value, so the shared kTwo stays as it is and no row picks up the names of
// another. With(kTwo, {L"remap-textures"}) gives 7 + 1 = 8 names.
std::vector<const wchar_t*> With(std::vector<const wchar_t*> a, std::initializer_list<const wchar_t*> more) {
  a.insert(a.end(), more);
  return a;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one RenderKitTest already has.
class FactoryTypeTest : public RenderKitTest, public ::testing::WithParamInterface<TypeCase> {};
}  // namespace

// Runs once for each row. The ASSERT lines guard the pointers that later lines dereference, while
// the EXPECT lines let one run report several mismatches.
TEST_P(FactoryTypeTest, MakesTheTypeWithTheParametersRenderersRead) {
  const TypeCase& c = GetParam();
  const CUlMpxContentFactory* byId = UlMpxContentFactories().FindFactory(*c.type);
  ASSERT_NE(byId, nullptr);
  // Compares addresses: the id and the name have to lead to the very same factory, not to two that
  // look alike.
  EXPECT_EQ(UlMpxContentFactories().FindFactory(c.typeName), byId);
  // The caller owns what NewContent returns, hence the unique_ptr; the same goes for MakeCopy
  // below.
  std::unique_ptr<CUlMpxContent> content(byId->NewContent());
  ASSERT_NE(content, nullptr);
  // Asks the content itself, not the factory, so a factory registered under one id but making
  // another class is caught here.
  EXPECT_EQ(content->TypeId(), *c.type);
  EXPECT_EQ(content->TypeName(), c.typeName);
  EXPECT_EQ(content->Kind(), byId->Kind());
  // Tests presence, not value. The name is streamed so that a failure says which one is absent,
  // and the loop carries on to the remaining names.
  for (const wchar_t* p : c.params) EXPECT_TRUE(content->HasParameter(p)) << KV_Narrow(p);
  // A copy is of the same type with the same values.
  std::unique_ptr<CUlMpxContent> copy(content->MakeCopy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->TypeId(), *c.type);
  // The checksum stands in for comparing parameters one by one. Nothing was set since NewContent,
  // so both sides have the content's initial values.
  EXPECT_EQ(copy->RenderCRC(), content->RenderCRC());
}

// To cover another type, add a row; the lambda at the end turns its name into the test's suffix,
// as in HostTypes/FactoryTypeTest.MakesTheTypeWithTheParametersRenderersRead/Bitmap.
INSTANTIATE_TEST_SUITE_P(
    HostTypes, FactoryTypeTest,
    ::testing::Values(
        TypeCase{"Bitmap", &uuidBasicTextureType, L"bitmap-texture", {L"filename", L"filter"}},
        TypeCase{"Hdr", &uuidHDRTextureType, L"hdr-texture",
                 {L"filename", L"input-projection", L"output-projection", L"azimuth", L"altitude", L"multiplier", L"tone-mapping"}},
        TypeCase{"Exr", &uuidEXRTextureType, L"exr-texture",
                 {L"filename", L"input-projection", L"output-projection", L"azimuth", L"altitude", L"multiplier"}},
        TypeCase{"Checker2D", &uuid2DCheckerTextureType, L"2d-checker-texture", With(kTwo, {L"remap-textures"})},
        TypeCase{"Checker3D", &uuidBasicCheckerTextureType, L"3d-checker-texture", With(kTwo, {L"remap-textures"})},
        TypeCase{"Tile", &uuidBasicTileTextureType, L"tile-texture",
                 With(kTwo, {L"tile-type", L"phase-x", L"phase-y", L"phase-z", L"width-x", L"width-y", L"width-z"})},
        TypeCase{"Waves", &uuidWavesTextureType, L"waves-texture",
                 With(kTwo, {L"wave-type", L"contrast1", L"contrast2", L"wave-width", L"wave-width-tex-on"})},
        TypeCase{"Fbm", &uuidBasicFBmTextureType, L"fbm-texture", With(kTwo, {L"roughness", L"gain", L"max-octaves"})},
        TypeCase{"Turbulence", &uuidBasicTurbulenceTextureType, L"turbulence-texture", With(kTwo, {L"roughness", L"gain", L"max-octaves"})},
        TypeCase{"PerlinMarble", &uuidPerlinMarbleTextureType, L"perlin-marble-texture",
                 With(kTwo, {L"size", L"color-1-saturation", L"color-2-saturation", L"levels", L"noise", L"blur"})},
        TypeCase{"Noise", &uuidNoiseTextureType, L"noise-texture",
                 With(kTwo, {L"noise-type", L"spectral-synthesis-type", L"octave-count", L"frequency-multiplier",
                             L"amplitude-multiplier", L"clamp-min", L"clamp-max", L"scale-to-clamp", L"inverse", L"gain"})},
        TypeCase{"SingleColor", &uuidSingleColorTextureType, L"single-color-texture",
                 {L"color-one", L"texture-on-one", L"texture-amount-one"}},
        TypeCase{"Perturbing", &uuidPerturbingTextureType, L"perturbing-texture", {L"amount"}},
        TypeCase{"Blend", &uuidBlendTextureType, L"blend-texture", With(kTwo, {L"blend-factor", L"texture-on"})},
        TypeCase{"Gradient", &uuidBasicGradientTextureType, L"gradient-texture",
                 With(kTwo, {L"gradient-type", L"flip-alternate", L"custom-curve", L"custom-curve-data"})},
        TypeCase{"Adjustment", &uuidTextureAdjustmentTextureType, L"texture-adjustment-texture",
                 {L"invert", L"grayscale", L"multiplier", L"clamp", L"scale-to-clamp", L"clamp-min", L"clamp-max", L"gain",
                  L"gamma", L"saturation", L"hue-shift", L"flip-horizontally", L"flip-vertically"}},
        TypeCase{"CubeMap", &uuidCubeMapTextureType, L"cube-map-texture", {}},
        TypeCase{"Mask", &uuidMaskTextureType, L"mask-texture", {L"mask-type"}},
        TypeCase{"ProjectionChanger", &uuidProjectionChangerTextureType, L"projection-changer-texture",
                 {L"input-projection", L"output-projection", L"azimuth", L"altitude"}},
        TypeCase{"AdvancedDot", &uuidAdvancedDotTextureType, L"advanced-dot-texture",
                 With(kTwo, {L"composition", L"fall-off-type", L"rings", L"sample-area-size", L"sampler-type",
                             L"stratified-grid-size", L"stratified-jitter", L"stratified-dot-probability",
                             L"best-candidate-number-of-dots", L"radius", L"radius-vary", L"ring-radius", L"ring-radius-vary",
                             L"amplitude", L"amplitude-vary", L"hue-vary", L"saturation-vary"})},
        TypeCase{"Wood", &uuidWoodTextureType, L"wood-texture",
                 With(kTwo, {L"grain-thickness", L"blur-1", L"blur-2", L"radial-noise", L"axial-noise"})},
        TypeCase{"Marble", &uuidMarbleTextureType, L"marble-texture", With(kTwo, {L"size", L"vein-width", L"blue", L"noise"})},
        TypeCase{"Granite", &uuidGraniteTextureType, L"granite-texture", With(kTwo, {L"size", L"spot-size", L"blending"})},
        TypeCase{"Stucco", &uuidStuccoTextureType, L"stucco-texture", With(kTwo, {L"size", L"thickness", L"threshold"})},
        TypeCase{"BasicMaterial", &uuidBasicMaterialType, L"basic-material",
                 {L"diffuse", L"specular", L"reflectivity-color", L"transparency-color", L"emission", L"shine",
                  L"transparency", L"reflectivity", L"ior", L"disable-lighting"}},
        TypeCase{"BlendMaterial", &uuidBlendMaterialType, L"blend-material", {L"mix-amount"}},
        TypeCase{"BasicEnvironment", &uuidBasicEnvironmentType, L"basic-environment",
                 {L"background-color", L"background-projection"}}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST_F(RenderKitTest, FactoriesRefuseTakenTypesAndUnknownLookups) {
  CUlMpxContentFactories& f = UlMpxContentFactories();
  const int count = f.Count();
  // The table above has 27 rows: 24 textures, two materials and one environment. It is a lower
  // bound, so further registered types do not break the test.
  EXPECT_GE(count, 27);
  // A new name does not help when the id is taken. The null maker is never needed, since neither
  // of these factories gets in.
  EXPECT_FALSE(f.Add(CUlMpxContentFactory(uuidBasicTextureType, L"texture", L"another-name", nullptr)));
  // The reverse case: a fresh id with a taken name. "Bitmap-Texture" differs from "bitmap-texture"
  // only in case, so this also pins down that names are compared without regard to case.
  EXPECT_FALSE(f.Add(CUlMpxContentFactory(KV_CreateUuid(), L"texture", L"Bitmap-Texture", nullptr)));
  EXPECT_EQ(f.Count(), count);
  // A freshly created id belongs to no factory, so the answer has to be null rather than some
  // default content.
  EXPECT_EQ(f.NewContentFromType(KV_CreateUuid()), nullptr);
  EXPECT_EQ(f.NewContentFromTypeName(L"no-such-type"), nullptr);
  // The cast selects the lookup by name; a null name has to give no factory instead of being read.
  EXPECT_EQ(f.FindFactory(static_cast<const wchar_t*>(nullptr)), nullptr);
}

TEST_F(RenderKitTest, OnlyHdrAndExrTexturesAreHdrCapable) {
  EXPECT_TRUE(NewTexture(uuidHDRTextureType)->IsHDRCapable());
  EXPECT_TRUE(NewTexture(uuidEXRTextureType)->IsHDRCapable());
  EXPECT_FALSE(NewTexture(uuidBasicTextureType)->IsHDRCapable());
  // No projection mode was set, so this is the mode a new HDR texture starts with.
  EXPECT_EQ(NewTexture(uuidHDRTextureType)->ProjectionMode(), CUlMpxTexture::environment);
}

// The texture factory's rows and the type test that decides whether a
// type's own shader or the adjustment wrapper's reaches the owner.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include "TranslationFixture.h"
#include "Textures/TolvekMpxAdjustment.h"
#include "Textures/TolvekTextureFactory.h"
#include "Textures/TolvekTextureTypes.h"

namespace {

// The type is held by reference. Brace initialisation of this aggregate keeps a temporary bound to
// that reference alive as long as the table; with a constructor added to the struct, such a
// reference would dangle.
struct TypeRow {
  const char* name;
  const KV_UUID& type;
  // The answer expected from UseRootShaderDirectly. It is true for the adjustment itself, the
  // three angle and Fresnel blends, and the last two rows, which are not in the factory's table.
  bool usedDirectly;
};

// Every row of the factory's table, in its order, and two types of none.
const TypeRow kTypes[] = {
    {"Bitmap", uuidBasicTextureType, false},
    {"Hdr", uuidHDRTextureType, false},
    {"Exr", uuidEXRTextureType, false},
    {"Checker2d", uuid2DCheckerTextureType, false},
    {"Checker3d", uuidBasicCheckerTextureType, false},
    {"Tile", uuidBasicTileTextureType, false},
    {"Waves", uuidWavesTextureType, false},
    {"Fbm", uuidBasicFBmTextureType, false},
    {"Turbulence", uuidBasicTurbulenceTextureType, false},
    {"PerlinMarble", uuidPerlinMarbleTextureType, false},
    {"Noise", uuidNoiseTextureType, false},
    {"SingleColor", uuidSingleColorTextureType, false},
    {"Perturbing", uuidPerturbingTextureType, false},
    {"Blend", uuidBlendTextureType, false},
    {"Gradient", uuidBasicGradientTextureType, false},
    {"Adjustment", uuidTextureAdjustmentTextureType, true},
    {"CubeMap", uuidCubeMapTextureType, false},
    {"Mask", uuidMaskTextureType, false},
    {"ProjectionChanger", uuidProjectionChangerTextureType, false},
    {"AdvancedDot", uuidAdvancedDotTextureType, false},
    {"Wood", uuidWoodTextureType, false},
    {"Marble", uuidMarbleTextureType, false},
    {"Granite", uuidGraniteTextureType, false},
    {"Stucco", uuidStuccoTextureType, false},
    {"AnalyticBump", TolvekAnalyticBumpTextureType(), false},
    {"NormalMap", TolvekNormalMapTextureType(), false},
    {"VertexColor", TolvekVertexColorTextureType(), false},
    {"FresnelBlend", TolvekFresnelBlendTextureType(), true},
    {"AngularBlend", TolvekAngularBlendTextureType(), true},
    {"WorldAngularBlend", TolvekWorldAngularBlendTextureType(), true},
    {"Evaluated", TolvekEvaluatedTextureType(), true},
    {"Unknown", KV_UuidFromString("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"), true},
};

// The row's name goes into the message, since the ids alone would not tell which type failed.
TEST(TextureTypes, UseRootShaderDirectlyExactlyForTheAdjustmentTheMaterialBasedAndUnknownTypes) {
  for (const TypeRow& row : kTypes)
    EXPECT_EQ(CTolvekTexture::UseRootShaderDirectly(row.type), row.usedDirectly) << row.name;
}

// Compares addresses to leave out only an entry against itself, so a type entered in two rows is
// caught. A repeated id could not be told apart by code that picks a translator by type.
TEST(TextureTypes, HeldTypesAreDistinct) {
  for (const TypeRow& a : kTypes)
    for (const TypeRow& b : kTypes)
      if (&a != &b) {
        EXPECT_NE(a.type, b.type) << a.name << " and " << b.name;
      }
}

// Adds nothing to the base; it only gives the factory tests a suite name of their own.
class TextureFactory : public TranslationTest {};

TEST_F(TextureFactory, TheAdjustmentTypeGetsTheAdjustmentTranslatorWithoutShaders) {
  // Only the address of this int matters: it stands in as a parent for the factory call.
  int parent = 0;
  std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(uuidTextureAdjustmentTextureType, &Server(), &parent));
  // The pointer form of the cast is checked first, because the reference cast below would throw on
  // another class and a null texture could not be dereferenced.
  ASSERT_NE(dynamic_cast<CTolvekMpxAdjustment*>(texture.get()), nullptr);
  EXPECT_EQ(texture->TypeId(), uuidTextureAdjustmentTextureType);
  EXPECT_FALSE(dynamic_cast<CTolvekMpxAdjustment&>(*texture).IsWrapping());
  EXPECT_EQ(texture->GetUnadjustedRootShader(), nullptr);  // CreateShader is the caller's job
  // The one message comes from the GetUnadjustedRootShader call just above, so making the
  // translator logged nothing itself.
  EXPECT_EQ(Errors(), std::vector<std::string>{"Texture: Returning NULL from GetUnadjustedRootShader\n"});
}

// The plug-in's bump, normal-map and vertex-colour types get their own
// translators; types whose translator is not written yet are unknown types,
// and unknown types have no translator until the evaluating one exists.
TEST_F(TextureFactory, TypesWithoutATranslatorGetNone) {
  // The types that do get a translator. The loop goes through the whole table, so a translator
  // added to the factory fails this test until its type is listed here too.
  const KV_UUID* translated[] = {&uuidTextureAdjustmentTextureType, &TolvekAnalyticBumpTextureType(),
                                 &TolvekNormalMapTextureType(), &TolvekVertexColorTextureType()};
  for (const TypeRow& row : kTypes) {
    bool hasTranslator = false;
    for (const KV_UUID* type : translated) hasTranslator = hasTranslator || *type == row.type;
    std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(row.type, &Server(), nullptr));
    if (hasTranslator) {
      // Stops here on null, because the next check dereferences the translator.
      ASSERT_NE(texture, nullptr) << row.name;
      EXPECT_EQ(texture->TypeId(), row.type) << row.name;
    } else {
      EXPECT_EQ(texture, nullptr) << row.name;
    }
  }
}

}  // namespace

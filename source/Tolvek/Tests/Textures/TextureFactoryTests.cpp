// The texture factory's rows and the type test that decides whether a
// type's own shader or the adjustment wrapper's reaches the owner.

#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include "TranslationFixture.h"
#include "Textures/TolvekBumpTextures.h"
#include "Textures/TolvekEvaluatedTexture.h"
#include "Textures/TolvekMaterialBasedTextures.h"
#include "Textures/TolvekMpxAdjustment.h"
#include "Textures/TolvekMpxAdvancedDot.h"
#include "Textures/TolvekMpxBlend.h"
#include "Textures/TolvekMpxBitmap.h"
#include "Textures/TolvekMpxChecker.h"
#include "Textures/TolvekMpxCompositeTextures.h"
#include "Textures/TolvekMpxFbm.h"
#include "Textures/TolvekMpxGradient.h"
#include "Textures/TolvekMpxNoise.h"
#include "Textures/TolvekMpxPerlinMarble.h"
#include "Textures/TolvekMpxProjectionChanger.h"
#include "Textures/TolvekMpxSourceTextures.h"
#include "Textures/TolvekMpxTile.h"
#include "Textures/TolvekMpxWaves.h"
#include "Textures/TolvekTextureFactory.h"
#include "Textures/TolvekTextureTypes.h"
#include "Textures/TolvekVertexColorTexture.h"

namespace {

// What one type is expected to give: whether its own root shader reaches the owner, and which
// class the factory makes for it. The tests below all walk the same rows, so a new type needs only
// a row here to be covered.
struct TypeRow {
  const char* name;
  // A reference, not a copy. Where a row's id is a temporary, the brace initialisation of the
  // static array extends its life to that of the array; giving TypeRow a constructor would end
  // that and leave the reference dangling.
  const KV_UUID& type;
  bool usedDirectly;
  const std::type_info* translator;  // null: the evaluated texture
};

// Every row of the factory's table, in its order, and two types of none.
const TypeRow kTypes[] = {
    {"Bitmap", uuidBasicTextureType, false, &typeid(CTolvekMpxBitmap)},
    {"Hdr", uuidHDRTextureType, false, &typeid(CTolvekMpxHDRBitmap)},
    {"Exr", uuidEXRTextureType, false, &typeid(CTolvekMpxOpenEXRBitmap)},
    {"Checker2d", uuid2DCheckerTextureType, false, &typeid(CTolvekMpx2DChecker)},
    {"Checker3d", uuidBasicCheckerTextureType, false, &typeid(CTolvekMpx3DChecker)},
    {"Tile", uuidBasicTileTextureType, false, &typeid(CTolvekMpxTile)},
    {"Waves", uuidWavesTextureType, false, &typeid(CTolvekMpxWaves)},
    {"Fbm", uuidBasicFBmTextureType, false, &typeid(CTolvekMpxFbm)},
    {"Turbulence", uuidBasicTurbulenceTextureType, false, &typeid(CTolvekMpxTurbulence)},
    {"PerlinMarble", uuidPerlinMarbleTextureType, false, &typeid(CTolvekMpxPerlinMarble)},
    {"Noise", uuidNoiseTextureType, false, &typeid(CTolvekMpxNoise)},
    {"SingleColor", uuidSingleColorTextureType, false, &typeid(CTolvekMpxSingleColor)},
    {"Perturbing", uuidPerturbingTextureType, false, &typeid(CTolvekMpxPerturb)},
    {"Blend", uuidBlendTextureType, false, &typeid(CTolvekMpxBlend)},
    {"Gradient", uuidBasicGradientTextureType, false, &typeid(CTolvekMpxGradient)},
    {"Adjustment", uuidTextureAdjustmentTextureType, true, &typeid(CTolvekMpxAdjustment)},
    {"CubeMap", uuidCubeMapTextureType, false, &typeid(CTolvekMpxCubeMap)},
    {"Mask", uuidMaskTextureType, false, &typeid(CTolvekMpxMask)},
    {"ProjectionChanger", uuidProjectionChangerTextureType, false, &typeid(CTolvekMpxProjectionChanger)},
    {"AdvancedDot", uuidAdvancedDotTextureType, false, &typeid(CTolvekMpxAdvancedDot)},
    {"Wood", uuidWoodTextureType, false, &typeid(CTolvekMpxWood)},
    {"Marble", uuidMarbleTextureType, false, &typeid(CTolvekMpxMarble)},
    {"Granite", uuidGraniteTextureType, false, &typeid(CTolvekMpxGranite)},
    {"Stucco", uuidStuccoTextureType, false, &typeid(CTolvekMpxStucco)},
    {"AnalyticBump", TolvekAnalyticBumpTextureType(), false, &typeid(CTolvekAnalyticBump)},
    {"NormalMap", TolvekNormalMapTextureType(), false, &typeid(CTolvekNormalMap)},
    {"VertexColor", TolvekVertexColorTextureType(), false, &typeid(CTolvekVertexColorTexture)},
    {"FresnelBlend", TolvekFresnelBlendTextureType(), true, &typeid(CTolvekFresnelBlendTexture)},
    {"AngularBlend", TolvekAngularBlendTextureType(), true, &typeid(CTolvekAngularBlendTexture)},
    {"WorldAngularBlend", TolvekWorldAngularBlendTextureType(), true, &typeid(CTolvekWorldAngularBlendTexture)},
    {"Evaluated", TolvekEvaluatedTextureType(), true, nullptr},
    {"HDRChild", TolvekHDRChildTextureType(), true, nullptr},
    {"Unknown", KV_UuidFromString("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"), true, nullptr},
};

// The flag is compared for true and false rows alike, so a type wrongly sent through the
// adjustment wrapper fails just as one wrongly used directly does. Seven rows are marked true,
// among them the unknown id, which shows that direct use is also the answer for a type nobody
// listed.
TEST(TextureTypes, UseRootShaderDirectlyExactlyForTheAdjustmentTheMaterialBasedAndUnknownTypes) {
  for (const TypeRow& row : kTypes)
    EXPECT_EQ(CTolvekTexture::UseRootShaderDirectly(row.type), row.usedDirectly) << row.name;
}

// Two rows with the same id would make the per-type expectations contradict or repeat each other.
TEST(TextureTypes, HeldTypesAreDistinct) {
  for (const TypeRow& a : kTypes)
    for (const TypeRow& b : kTypes)
      if (&a != &b) {
        // The rows are told apart by address, so only a row's comparison with itself is skipped;
        // each pair is compared in both directions.
        EXPECT_NE(a.type, b.type) << a.name << " and " << b.name;
      }
}

// Adds nothing to the fixture but a suite name. The live-count check of its TearDown applies here
// too, so each texture must be gone by the end of its test; the unique_ptr in each body sees to
// that.
class TextureFactory : public TranslationTest {};

TEST_F(TextureFactory, TheAdjustmentTypeGetsTheAdjustmentTranslatorWithoutShaders) {
  // Only its address matters: it gives the factory a parent that is not null, where the other
  // tests pass null.
  int parent = 0;
  std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(uuidTextureAdjustmentTextureType, &Server(), &parent));
  // Stops the test on a null or differently typed result, since the lines below dereference the
  // pointer and cast it by reference.
  ASSERT_NE(dynamic_cast<CTolvekMpxAdjustment*>(texture.get()), nullptr);
  EXPECT_EQ(texture->TypeId(), uuidTextureAdjustmentTextureType);
  EXPECT_FALSE(dynamic_cast<CTolvekMpxAdjustment&>(*texture).IsWrapping());
  EXPECT_EQ(texture->GetUnadjustedRootShader(), nullptr);  // CreateShader is the caller's job
  // Must follow the query above, which logs this line when there is no shader. As the whole list
  // is compared, it also shows that making the translator and asking for its type logged no error.
  EXPECT_EQ(Errors(), std::vector<std::string>{"Texture: Returning NULL from GetUnadjustedRootShader\n"});
}

TEST_F(TextureFactory, EachTranslatedTypeGetsItsClassTypedAsTheRow) {
  for (const TypeRow& row : kTypes) {
    // A null translator marks a type without its own class; those rows belong to the next test.
    if (row.translator == nullptr) continue;
    std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(row.type, &Server(), nullptr));
    ASSERT_NE(texture, nullptr) << row.name;
    // typeid of the dereferenced pointer gives the object's dynamic class, so the match is exact:
    // a class derived from the expected one fails here, while a dynamic_cast would let it pass.
    EXPECT_EQ(typeid(*texture), *row.translator) << row.name;
    // The translator must carry the id it was requested with, not merely be of the right class.
    EXPECT_EQ(texture->TypeId(), row.type) << row.name;
  }
}

// Every type without a class of its own, the unknown ones included, is
// evaluated by the host into an image.
TEST_F(TextureFactory, TypesWithoutAClassOfTheirOwnGetTheEvaluatedTexture) {
  for (const TypeRow& row : kTypes) {
    if (row.translator != nullptr) continue;
    std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(row.type, &Server(), nullptr));
    ASSERT_NE(texture, nullptr) << row.name;
    EXPECT_EQ(typeid(*texture), typeid(CTolvekEvaluatedTexture)) << row.name;
    // The translator answers the evaluated type's id, not the requested one: for the Unknown row
    // TypeId differs from row.type. The requested type therefore can't be recovered from the
    // translator.
    EXPECT_EQ(texture->TypeId(), TolvekEvaluatedTextureType()) << row.name;
  }
}

}  // namespace

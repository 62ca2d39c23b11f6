// Textures seen through a change of projection: the projection names, the
// azimuth and altitude switch, the projection changer's source (its input
// texture or black) and the HDR and EXR textures' source (their own image,
// read flat into a float texture, times a factor of their multiplier).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "ShaderTree.h"
#include "TestImages.h"
#include "TextureReadback.h"
#include "Textures/TolvekMpxProjectionChanger.h"
#include "Textures/TolvekTextureFactory.h"
#include "TranslationFixture.h"

namespace {

// The last four rows show that a name must match as a whole: "equi" and "equirectangular" are not
// taken for "equirect", nor "cubemap" for "cube-map". Whatever does not match is 0.
TEST(ProjectionNames, MapToTheShadersNumbersWithoutRegardToCase) {
  const struct {
    const wchar_t* name;
    int value;
  } cases[] = {{L"planar", 1},
               {L"Light-Probe", 2},
               {L"Equirect", 3},
               {L"cube-map", 4},
               {L"VERTICAL-CROSS-CUBE-MAP", 5},
               {L"horizontal-cross-cube-map", 6},
               {L"emap", 7},
               {L"same-as-input", 8},
               {L"hemispherical", 9},
               {L"", 0},
               {L"equirectangular", 0},
               {L"equi", 0},
               {L"cubemap", 0}};
  for (const auto& c : cases) EXPECT_EQ(ProjectionTypeFromName(c.name), c.value) << KV_Narrow(c.name);
}

class ProjectionChanger : public TranslationTest {};

TEST_F(ProjectionChanger, FillsProjectionsAndRotationAndSwitchesRotationOnlyPastAThousandth) {
  const struct {
    double azimuth, altitude;
    int notZero;
  } cases[] = {{0.0, 0.0, 0}, {0.0005, 0.0, 0}, {0.0, -0.0009, 0}, {0.002, 0.0, 1}, {0.0, 0.002, 1}, {45.0, -10.0, 1}};
  auto content = NewTextureContent(uuidProjectionChangerTextureType);
  content->SetParameter(L"input-projection", CUlMpxVariant(L"Light-Probe"));
  content->SetParameter(L"output-projection", CUlMpxVariant(L"hemispherical"));
  // Made through the factory, so this also checks that the type id leads to the right translator.
  std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(uuidProjectionChangerTextureType, &Server(), nullptr));
  ASSERT_TRUE(texture->CreateShader(*content));
  for (const auto& c : cases) {
    content->SetParameter(L"azimuth", CUlMpxVariant(c.azimuth));
    content->SetParameter(L"altitude", CUlMpxVariant(c.altitude));
    ASSERT_TRUE(texture->Update(*content));
    // This dump starts at the adjustment wrapper, so the changer's own inputs are found under
    // "m_rTexture".
    const ShaderTree tree = DumpShaderTree(texture->GetRootShader());
    EXPECT_EQ(tree.at(""), "TextureMpxAdjustment");
    EXPECT_EQ(tree.at("m_rTexture"), "TextureMpxProjectionChanger");
    EXPECT_EQ(tree.at("m_rTexture.m_iInputProjectionType"), "2");
    EXPECT_EQ(tree.at("m_rTexture.m_iOutputProjectionType"), "9");
    EXPECT_EQ(tree.at("m_rTexture.m_iAzimuthAltitudeNotZero"), std::to_string(c.notZero)) << c.azimuth << " " << c.altitude;
    // The angles are handed on as given even while the switch is off: 0.0005 still arrives as
    // 0.0005 and is not rounded to zero.
    EXPECT_FLOAT_EQ(std::stof(tree.at("m_rTexture.m_azimuth")), static_cast<float>(c.azimuth));
    EXPECT_FLOAT_EQ(std::stof(tree.at("m_rTexture.m_altitude")), static_cast<float>(c.altitude));
  }
}

TEST_F(ProjectionChanger, TheSourceIsTheInputTextureOrBlackWithoutOne) {
  auto content = NewTextureContent(uuidProjectionChangerTextureType);
  CTolvekMpxProjectionChanger texture(&Server(), nullptr);
  ASSERT_TRUE(texture.CreateShader(*content));
  EXPECT_EQ(DumpShaderTree(texture.GetUnadjustedRootShader()).at("m_aSource"), "TextureBlack");

  auto checker = NewTextureContent(uuid2DCheckerTextureType);
  checker->SetChildSlotName(L"input-texture");
  // The content takes over the child, so checker is empty from here on.
  content->AddChild(checker.release());
  ASSERT_TRUE(texture.Update(*content));
  ShaderTree tree = DumpShaderTree(texture.GetUnadjustedRootShader());
  EXPECT_EQ(tree.at("m_aSource"), "TextureMpxAdjustment");
  EXPECT_EQ(tree.at("m_aSource.m_rTexture"), "TextureMpx2DChecker");

  // With the child gone the update must put black back and not keep the checker from the previous
  // one.
  content->DeleteChild(L"input-texture");
  ASSERT_TRUE(texture.Update(*content));
  EXPECT_EQ(DumpShaderTree(texture.GetUnadjustedRootShader()).at("m_aSource"), "TextureBlack");
}

class HdrTexture : public TranslationTest {
 protected:
  // Contents that differ only in type, file and multiplier. The 2 by 1 size is that of the image
  // the test writes, the azimuth of 30 is enough to switch the rotation on, and "equirect" is
  // projection 3.
  static std::unique_ptr<CUlMpxTexture> Hdr(const KV_UUID& type, const std::string& path, double multiplier) {
    auto content = NewTextureContent(type);
    content->SetParameter(L"filename", CUlMpxVariant(KV_Widen(path).c_str()));
    content->SetParameter(L"pixel-width", CUlMpxVariant(2));
    content->SetParameter(L"pixel-height", CUlMpxVariant(1));
    content->SetParameter(L"multiplier", CUlMpxVariant(multiplier));
    content->SetParameter(L"azimuth", CUlMpxVariant(30.0));
    content->SetParameter(L"input-projection", CUlMpxVariant(L"equirect"));
    return content;
  }
};

// The image is read flat and unscaled into a float texture; multiplier,
// projection and rotation are the shaders' work, so a new multiplier only
// rewrites the factor and the same shared image stays bound.
TEST_F(HdrTexture, HdrAndExrMultiplyTheirFlatImageByAFactorThatAloneFollowsTheMultiplier) {
  // Several channels are above 1, so an image clamped or stored in bytes would not read back as
  // written.
  CUlvaneImage bright(2, 1);
  bright.SetPixel(0, 0, 4.0f, 2.0f, 1.0f);
  bright.SetPixel(1, 0, 0.5f, 0.25f, 8.0f);
  const std::string path = TestImageFolder::Get().WriteHdr("bright.hdr", bright);
  ASSERT_FALSE(path.empty());
  // Both types read the same RGBE file: the type chooses the translator, and the file's name does
  // not have to match it.
  for (const KV_UUID* type : {&uuidHDRTextureType, &uuidEXRTextureType}) {
    auto content = Hdr(*type, path, 3.0);
    std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(*type, &Server(), nullptr));
    ASSERT_NE(dynamic_cast<CTolvekMpxHDRBitmap*>(texture.get()), nullptr);
    ASSERT_TRUE(texture->CreateShader(*content));
    ShaderTree tree = DumpShaderTree(texture->GetUnadjustedRootShader());
    EXPECT_EQ(tree.at(""), "TextureMpxProjectionChanger");
    EXPECT_EQ(tree.at("m_iInputProjectionType"), "3");
    EXPECT_EQ(tree.at("m_iAzimuthAltitudeNotZero"), "1");
    EXPECT_EQ(tree.at("m_aSource"), "TextureMultiply");
    EXPECT_EQ(tree.at("m_aSource.m_rTexture"), "TextureImage");
    EXPECT_EQ(tree.at("m_aSource.m_rFactor"), "TextureConstantColor");
    // The multiplier of 3 shows up here alone; the texels read back below must be the unmultiplied
    // ones.
    EXPECT_EQ(tree.at("m_aSource.m_rFactor.m_vColor"), "(3, 3, 3)");

    Orvex::Effects::IShader* image = nullptr;
    // This is the multiply shader. The image shader is one step further down, in its "m_rTexture",
    // and holds the bitmap.
    texture->GetUnadjustedRootShader()->GetParameter("m_aSource")->Get(image);
    ASSERT_NE(image, nullptr);
    Orvex::Effects::IShader* inner = nullptr;
    image->GetParameter("m_rTexture")->Get(inner);
    _QVtexture* bound = BoundTexture(inner, "m_sBitmap");
    TextureReadback read;
    ASSERT_TRUE(ReadTexture(*Session(), bound, read));
    ASSERT_EQ(read.info.type, QV_FLOAT);
    // Two pixels of four floats each.
    ASSERT_EQ(read.texels.size(), 8u);
    // RGBE keeps 8 bits of mantissa under the exponent of a pixel's
    // brightest channel.
    const float expected[8] = {4.0f, 2.0f, 1.0f, 1.0f, 0.5f, 0.25f, 8.0f, 1.0f};
    const float brightest[2] = {4.0f, 8.0f};
    for (int i = 0; i < 8; ++i) {
      // Alpha must be exact. The colour channels may be off by 1/128 of their pixel's brightest
      // one: 4/128 = 0.03125 for the first pixel and 8/128 = 0.0625 for the second, whose small
      // channels share the coarse step of its 8.
      const float tolerance = i % 4 == 3 ? 0.0f : brightest[i / 4] / 128;
      EXPECT_NEAR(read.texels[i], expected[i], tolerance) << i;
    }

    // Counted after the first creation and compared after the update, which must leave the
    // session's live counts as they were.
    const TranslationLiveCounts before = CountLive(*Session());
    content->SetParameter(L"multiplier", CUlMpxVariant(0.5));
    // Back to zero along with the altitude that was never set, so the rotation switch must fall to
    // 0 in the same update.
    content->SetParameter(L"azimuth", CUlMpxVariant(0.0));
    ASSERT_TRUE(texture->Update(*content));
    tree = DumpShaderTree(texture->GetUnadjustedRootShader());
    EXPECT_EQ(tree.at("m_aSource.m_rFactor.m_vColor"), "(0.5, 0.5, 0.5)");
    EXPECT_EQ(tree.at("m_iAzimuthAltitudeNotZero"), "0");
    // The image shader found before the update must still hold the same texture object, not an
    // equal copy loaded again.
    EXPECT_EQ(BoundTexture(inner, "m_sBitmap"), bound);
    EXPECT_EQ(CountLive(*Session()), before);
  }
}

TEST_F(HdrTexture, AnUnreadableImageFailsWithTheHdrWarning) {
  auto content = Hdr(uuidHDRTextureType, "no-such-image.hdr", 1.0);
  CTolvekMpxHDRBitmap texture(&Server(), nullptr);
  EXPECT_FALSE(texture.CreateShader(*content));
  // Both warnings are expected, in this order: first the one from loading the texture, then the
  // translator's own. The failure shows in the return value and the warnings, while the error list
  // stays empty.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Content Manager::GetBitmapTexture: Failed to read texture\n",
                                                   "MPX HDR bitmap:: Failed to read hdr bitmap\n"}));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

}  // namespace

// What every texture translator shares: the coordinate generator chosen
// from the projection, the environment flag and the projection override,
// the mapping transform, the inverted copy, Finalize and the release of a
// new shader's default sub-shaders.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include <Orvex/Matrix.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekGeometryConversions.h"
#include "BenchTexture.h"
#include "ShaderTree.h"
#include "Textures/TolvekTextureTypes.h"
#include "TranslationFixture.h"

namespace {

constexpr const char* kShaderClass = "TextureMpx2DChecker";

// The mapping as the coordinate generator's matrix input reads it.
std::string MatrixText(const KV_Xform& xform) {
  Orvex::Matrix44f matrix;
  TolvekXformToMatrix44f(xform, matrix);
  const Orvex::Matrix44f affine{Orvex::Matrix34f(matrix)};
  std::string text = "(";
  for (int i = 0; i < 16; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(affine.m[i]));
    text += (i != 0 ? ", " : "") + std::string(number);
  }
  return text + ")";
}

class TextureBase : public TranslationTest {
 protected:
  // A translator of a type that reaches its owner directly (one coordinate
  // generator per update) or through the adjustment wrapper.
  std::unique_ptr<CTolvekBenchTexture> Direct() {
    return std::make_unique<CTolvekBenchTexture>(&Server(), TolvekFresnelBlendTextureType(), kShaderClass);
  }
  std::unique_ptr<CTolvekBenchTexture> Adjusted() {
    return std::make_unique<CTolvekBenchTexture>(&Server(), uuid2DCheckerTextureType, kShaderClass);
  }
  ShaderTree Own(CTolvekTexture& texture) { return DumpShaderTree(texture.GetUnadjustedRootShader()); }

  std::unique_ptr<CUlMpxTexture> content = NewTextureContent(uuid2DCheckerTextureType);
};

TEST_F(TextureBase, ProjectionModeChoosesTheCoordinateGenerator) {
  const struct {
    int mode;
    const char* generator;
  } cases[] = {{0, "CoordGenMpxUVW"}, {1, "CoordGenMpxView"},          {2, "CoordGenMpxWCS"},
               {3, "CoordGenMpxEnvironment"}, {4, "CoordGenMpxWCSBoxmapping"}, {5, "CoordGenMpxScreen"}};
  auto texture = Adjusted();
  content->SetProjectionMode(0);
  ASSERT_TRUE(texture->CreateShader(*content));
  for (const auto& c : cases) {
    content->SetProjectionMode(c.mode);
    ASSERT_TRUE(texture->Update(*content)) << c.mode;
    EXPECT_EQ(Own(*texture)["m_rCoordGen"], c.generator) << c.mode;
    // The adjustment wrapper's own generator follows the same content.
    EXPECT_EQ(DumpShaderTree(texture->GetRootShader())["m_rCoordGen"], c.generator) << c.mode;
  }
  EXPECT_EQ(Warnings(), std::vector<std::string>{});
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TextureBase, UnknownProjectionFallsBackToMeshCoordinatesWithOneWarningEach) {
  auto texture = Direct();
  ASSERT_TRUE(texture->CreateShader(*content));
  for (const int mode : {6, -1}) {
    ClearLines();
    content->SetProjectionMode(mode);
    ASSERT_TRUE(texture->Update(*content)) << mode;
    EXPECT_EQ(Own(*texture)["m_rCoordGen"], "CoordGenMpxUVW") << mode;
    EXPECT_EQ(Warnings(), std::vector<std::string>{
                              "Texture::SetCoordGen: Unknown projection type, defaulting to mesh texcoords\n"})
        << mode;
  }
}

TEST_F(TextureBase, EnvironmentFlagComesBeforeTheOverrideAndTheOverrideBeforeTheMode) {
  const struct {
    bool environment, override;
    const char* generator;
  } cases[] = {{true, false, "CoordGenEnvironmentMap"},
               {true, true, "CoordGenEnvironmentMap"},
               {false, true, "CoordGenMpxEnvironment"},
               {false, false, "CoordGenMpxWCS"}};
  content->SetProjectionMode(CUlMpxTexture::wcs);
  for (const auto& c : cases) {
    auto texture = Direct();
    texture->SetIsEnvironment(c.environment);
    texture->SetProjectionOverride(c.override, 1);
    ASSERT_TRUE(texture->CreateShader(*content));
    EXPECT_EQ(Own(*texture)["m_rCoordGen"], c.generator) << c.environment << c.override;
  }
}

TEST_F(TextureBase, EnvironmentProjectionNumberComesFromTheOverrideOrTheContent) {
  const struct {
    bool override;
    int projection;
    int contentMapping;
    const char* expected;
  } cases[] = {{true, 4, CUlMpxTexture::env_box, "1"},  // an automatic mapping reads as equirect
               {true, 7, CUlMpxTexture::env_box, "7"},
               {false, 4, CUlMpxTexture::env_box, "5"},
               {false, 0, CUlMpxTexture::env_automatic, "0"}};
  for (const auto& c : cases) {
    auto texture = Direct();
    texture->SetProjectionOverride(c.override, c.projection);
    content->SetEnvironmentMappingMode(c.contentMapping);
    ASSERT_TRUE(texture->CreateShader(*content));
    EXPECT_EQ(Own(*texture)["m_rCoordGen.m_iEnvProjType"], c.expected) << c.override << " " << c.projection;
    // The probe for the override works on a copy.
    EXPECT_EQ(content->ProjectionMode(), CUlMpxTexture::mapping_channel);
    EXPECT_EQ(content->EnvironmentMappingMode(), c.contentMapping);
  }
}

TEST_F(TextureBase, MappingTransformIsTheContentsOnlyForAdjustedTypes) {
  content->SetRepeat(KV_3dVector(2, 3, 4));
  content->SetOffset(KV_3dVector(0.5, 0.25, 0));
  content->SetRotation(KV_3dVector(0, 0, 0.125));
  const KV_Xform extra = KV_Xform::Translation(KV_3dVector(1, 2, 3));
  const KV_Xform mapping = content->LocalMappingTransform();
  ASSERT_NE(MatrixText(mapping), MatrixText(KV_Xform::Identity()));

  const struct {
    bool adjusted, withExtra;
    KV_Xform expected;
  } cases[] = {{false, false, KV_Xform::Identity()},
               {false, true, extra},
               {true, false, mapping},
               {true, true, mapping * extra}};
  for (const auto& c : cases) {
    auto texture = c.adjusted ? Adjusted() : Direct();
    if (c.withExtra) texture->SetExtraTransform(extra);
    ASSERT_TRUE(texture->CreateShader(*content));
    EXPECT_EQ(Own(*texture)["m_rCoordGen.m_mLocalTransform"], MatrixText(c.expected)) << c.adjusted << c.withExtra;
  }
}

TEST_F(TextureBase, WorldToCameraReachesGeneratorsAndFinalizeRefreshesEnvironmentMaps) {
  float worldToCamera[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  Server().SetWorldToCamera(worldToCamera);
  auto texture = Direct();
  texture->SetIsEnvironment(true);
  ASSERT_TRUE(texture->CreateShader(*content));
  EXPECT_EQ(Own(*texture)["m_rCoordGen.m_mWorldToCamera"], "(0, 1, 0, -1, 0, 0, 0, 0, 1)");

  worldToCamera[0] = 2;  // the camera moved; only Finalize brings it in
  Server().SetWorldToCamera(worldToCamera);
  EXPECT_EQ(Own(*texture)["m_rCoordGen.m_mWorldToCamera"], "(0, 1, 0, -1, 0, 0, 0, 0, 1)");
  EXPECT_TRUE(texture->Finalize());
  EXPECT_EQ(Own(*texture)["m_rCoordGen.m_mWorldToCamera"], "(2, 1, 0, -1, 0, 0, 0, 0, 1)");
}

TEST_F(TextureBase, InvertWorksOnACopyAndLeavesTheDocumentAlone) {
  for (const bool documentInvert : {false, true}) {
    content->SetAdjustmentInvert(documentInvert);
    auto texture = Adjusted();
    texture->SetInvert(true);
    ASSERT_TRUE(texture->CreateShader(*content));
    EXPECT_EQ(content->AdjustmentInvert(), documentInvert);
    EXPECT_EQ(DumpShaderTree(texture->GetRootShader())["m_iInvert"], documentInvert ? "0" : "1");
    EXPECT_FALSE(texture->HasCurrentContent());
  }
}

TEST_F(TextureBase, AFailedUpdateStillDropsTheCurrentContentAndTheCopy) {
  auto texture = Direct();
  texture->FailOn("m_iRemapToTileSize");
  texture->SetInvert(true);
  EXPECT_FALSE(texture->CreateShader(*content));
  EXPECT_FALSE(texture->HasCurrentContent());
  // The root shader stays (with what was set so far); a second creation is
  // refused and changes nothing.
  Orvex::Effects::IShader* root = texture->GetUnadjustedRootShader();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(texture->CreateShader(*content));
  EXPECT_EQ(texture->GetUnadjustedRootShader(), root);
}

TEST_F(TextureBase, UpdateRefusesContentsThatAreNoTextures) {
  auto texture = Direct();
  ASSERT_TRUE(texture->CreateShader(*content));
  const std::unique_ptr<CUlMpxEnvironment> environment(UlMpxNewBasicEnvironment(CUlMpxColor(0, 0, 0)));
  EXPECT_FALSE(texture->Update(*environment));
  auto none = Direct();
  EXPECT_FALSE(none->Update(*content));  // no root shader yet
}

TEST_F(TextureBase, AdjustedTypeHasNoRootShaderBeforeItsFirstUpdate) {
  auto texture = Adjusted();
  EXPECT_EQ(texture->GetRootShader(), nullptr);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Texture: Returning NULL from GetRootShader\n"});
}

TEST_F(TextureBase, ReleasingDefaultsEmptiesEveryElementOfAShaderArray) {
  Orvex::Effects::IShader* gradient = Create("TextureGradient");
  ASSERT_NE(gradient, nullptr);
  Orvex::Effects::IParameter* textures = gradient->GetParameter("m_aTextures");
  ASSERT_NE(textures, nullptr);
  ASSERT_EQ(textures->GetLength(), 3);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(textures->Set(Create("TextureWhite"), i));
  const TranslationLiveCounts filled = CountLive(*Session());

  auto texture = Direct();
  EXPECT_TRUE(texture->ReleaseDefaults(gradient));
  // The three elements and the coordinate generator's default.
  EXPECT_EQ(CountLive(*Session()).shaders, filled.shaders - 4);
  const ShaderTree tree = DumpShaderTree(gradient);
  for (const char* element : {"m_aTextures[0]", "m_aTextures[1]", "m_aTextures[2]", "m_rCoordGen"})
    EXPECT_EQ(tree.at(element), "null") << element;
  EXPECT_TRUE(texture->ReleaseDefaults(nullptr));
  Release(gradient);
}

TEST_F(TextureBase, ReleasedDefaultsAreNotDestroyedAgainWithTheirShader) {
  // The adjustment shader's texture and coordinate inputs hold defaults;
  // after the release the shader's own destruction must not reach them.
  const TranslationLiveCounts before = CountLive(*Session());
  Orvex::Effects::IShader* shader = Create("TextureMpxAdjustment");
  ASSERT_NE(shader, nullptr);
  ASSERT_EQ(CountLive(*Session()).shaders, before.shaders + 3);  // the shader and its two defaults
  auto texture = Direct();
  texture->ReleaseDefaults(shader);
  EXPECT_EQ(CountLive(*Session()).shaders, before.shaders + 1);
  EXPECT_EQ(DumpShaderTree(shader)["m_rTexture"], "null");
  EXPECT_EQ(DumpShaderTree(shader)["m_rCoordGen"], "null");
  Release(shader);
  EXPECT_EQ(CountLive(*Session()).shaders, before.shaders);
}

TEST_F(TextureBase, ParameterVisitsLeaveCoordinateInputsOut) {
  // The translators answer every input a visit hands them; coordinate and
  // tangent inputs are bound elsewhere and must not be among them. (The
  // analytic bump has its coordinate members only without ray
  // differentials; the vertex colours' texture has its member in every
  // mode.)
  Orvex::Effects::IShader* bump = Create("TextureAnalyticBump");
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(VisitedParameterNames(bump), "m_fAmount m_rSource");
  Release(bump);
  Orvex::Effects::IShader* vertexColours = Create("TextureVertexColor");
  ASSERT_NE(vertexColours, nullptr);
  EXPECT_EQ(VisitedParameterNames(vertexColours), "m_iSubID");
  EXPECT_NE(vertexColours->GetCoord("m_vCoord"), nullptr);
  Release(vertexColours);
}

}  // namespace

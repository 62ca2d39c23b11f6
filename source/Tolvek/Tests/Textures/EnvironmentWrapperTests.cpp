// The environment wrapper's share, whatever the environment type: the
// "Background" primitive and its surface shader, the older renderer's
// background override blended by its amount, the display mode's own
// background for camera rays, the atmosphere inputs and the factory's
// choice of class.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <palvio/Palvio.h>

#include <Orvex/Entities/DefaultPrimitive.h>

#include "EnvironmentFixture.h"
#include "Scene/TolvekRenderer.h"
#include "TestImages.h"
#include "Textures/TolvekBasicEnvironment.h"

namespace {

class EnvironmentWrapper : public EnvironmentTest {
 protected:
  // The display mode's wallpaper fill over a small screen-projected bitmap,
  // as GatherEnvironmentSettings makes it.
  static CTolvekEnvironmentSettings WallpaperFill() {
    return WallpaperFillOf(TestImageFolder::Get().WriteBmp("wallpaper.bmp", RampImage(4, 2)));
  }
  static CTolvekEnvironmentSettings WallpaperFillOf(const std::string& path) {
    CTolvekEnvironmentSettings settings = Settings(0);
    settings.m_iBackgroundFillMode = 5;
    const CUlMpxSimulatedTexture screen(KV_Widen(path).c_str(), CUlMpxTexture::screen);
    std::unique_ptr<CUlMpxTexture> bitmap(UlMpxNewBasicTexture(screen));
    bitmap->SetParameter(L"pixel-width", CUlMpxVariant(4));
    bitmap->SetParameter(L"pixel-height", CUlMpxVariant(2));
    settings.SetBackgroundBitmap(std::move(bitmap));
    return settings;
  }
};

// A grey colour as the shader dump writes it.
std::string Grey(float level) {
  char text[64];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", level, level, level);
  return text;
}

TEST_F(EnvironmentWrapper, InitMakesTheBackgroundPrimitiveOnceAndUpdateNeedsIt) {
  ASSERT_TRUE(Server().CreateAtmosphere());
  const CTolvekEnvironmentSettings settings = Settings(0);
  std::unique_ptr<CTolvekEnvironmentWrapper> wrapper(CreateEnvironmentWrapper(uuidBasicEnvironmentType, &Server()));
  EXPECT_FALSE(wrapper->Update(settings));
  EXPECT_EQ(Errors(), std::vector<std::string>{"EnvironmentWrapper::Update called before Init\n"});
  EXPECT_EQ(wrapper->GetEnvironmentTexture(), nullptr);

  ASSERT_TRUE(wrapper->Init(settings));
  ASSERT_NE(wrapper->GetEnvironmentPrimitive(), nullptr);
  const ShaderTree surface = Surface(*wrapper);
  EXPECT_EQ(surface.at(""), "SurfaceEnvironmentPalvioGI");
  EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureConstantColor");
  EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_vColor"), "(1, 0, 0)");
  EXPECT_EQ(surface.at("m_rAtmosphereShader"), "AtmosphereNull");
  EXPECT_EQ(surface.at("m_iDoAtmosphere"), "0");
  EXPECT_EQ(surface.at("m_iDoLocalGIBackgroundColor"), "1");
  EXPECT_EQ(surface.at("m_vLocalGIBackgroundColor"), "(0, 0, 0)");
  EXPECT_EQ(wrapper->GetEnvironmentTexture(), wrapper->GetBackgroundTexture());

  EXPECT_FALSE(wrapper->Init(settings));
  EXPECT_TRUE(wrapper->UpdateAtmosphere());
}

TEST_F(EnvironmentWrapper, TheBackgroundOverrideBlendsByItsAmountAndAloneOnlyWithinAThousandthOfOne) {
  const struct {
    const char* name;
    bool on;
    float amount;
    const char* shown;  // "mix", "override" or "own"
  } cases[] = {
      {"half", true, 0.5f, "mix"},          {"whole", true, 1.0f, "override"},   {"just above 1", true, 1.0005f, "override"},
      {"just below 1", true, 0.9995f, "mix"}, {"1.001", true, 1.001f, "own"},   {"2", true, 2.0f, "own"},
      {"none", true, 0.0f, "own"},          {"switched off", false, 1.0f, "own"},
  };
  for (const auto& c : cases) {
    auto checker = NewTextureContent(uuid2DCheckerTextureType);
    SetPlanarBackground(std::move(checker), c.on, c.amount);
    auto wrapper = Make(Settings(0));
    const ShaderTree surface = Surface(*wrapper);
    const std::string shown = c.shown;
    if (shown == "mix") {
      EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureMix") << c.name;
      EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_rTextureMask"), "TextureConstantColor") << c.name;
      EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_rTextureMask.m_vColor"), Grey(c.amount)) << c.name;
      EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_aTextures[0]"), "TextureConstantColor") << c.name;
      EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_aTextures[1]"), "TextureMpxAdjustment") << c.name;
      EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_aTextures[1].m_rTexture"), "TextureMpx2DChecker") << c.name;
    } else if (shown == "override") {
      EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureMpxAdjustment") << c.name;
      EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_rTexture"), "TextureMpx2DChecker") << c.name;
      // An override texture is mapped as an environment.
      EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_rTexture.m_rCoordGen"), "CoordGenMpxEnvironment") << c.name;
    } else {
      EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureConstantColor") << c.name;
      EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_vColor"), "(1, 0, 0)") << c.name;
    }
    // Reflections have no override of their own here.
    EXPECT_EQ(surface.at("m_rReflectionTexture"), "TextureConstantColor") << c.name;
  }
}

// Camera rays see the display mode's background; reflections and global
// illumination keep seeing the environment (a gradient here).
TEST_F(EnvironmentWrapper, TheDisplayModesBackgroundIsForCameraRaysOnly) {
  CTolvekEnvironmentSettings solid = Settings(2);
  solid.m_iBackgroundFillMode = 2;
  solid.m_colors[0] = CUlMpxColor(0.0f, 1.0f, 0.0f);
  CTolvekEnvironmentSettings twoColours = Settings(2);
  twoColours.m_iBackgroundFillMode = 3;
  twoColours.m_colors[0] = CUlMpxColor(1.0f, 0.0f, 0.0f);
  twoColours.m_colors[1] = CUlMpxColor(0.0f, 0.0f, 1.0f);
  CTolvekEnvironmentSettings fourColours = Settings(2);
  fourColours.m_iBackgroundFillMode = 4;
  for (int i = 0; i < 4; ++i) fourColours.m_colors[i] = CUlMpxColor(0.25f * (i + 1), 0.0f, 0.0f);
  const struct {
    const char* name;
    const CTolvekEnvironmentSettings& settings;
    ShaderTree shown;
  } cases[] = {
      {"solid", solid, {{"", "TextureConstantColor"}, {"m_vColor", "(0, 1, 0)"}}},
      {"two colours",
       twoColours,
       {{"", "TextureGradient"},
        {"m_aTextures[0].m_vColor", "(1, 0, 0)"},
        {"m_aTextures[1].m_vColor", "(0.5, 0, 0.5)"},
        {"m_aTextures[2].m_vColor", "(0, 0, 1)"},
        {"m_rCoordGen", "CoordGenMpxScreen"}}},
      {"four colours",
       fourColours,
       {{"", "TolvekFourpointGradient"},
        {"m_aTextures[0].m_vColor", "(0.75, 0, 0)"},
        {"m_aTextures[1].m_vColor", "(1, 0, 0)"},
        {"m_aTextures[2].m_vColor", "(0.25, 0, 0)"},
        {"m_aTextures[3].m_vColor", "(0.5, 0, 0)"},
        {"m_rCoordGen", "CoordGenMpxScreen"}}},
  };
  for (const auto& c : cases) {
    auto wrapper = Make(c.settings);
    const ShaderTree surface = Surface(*wrapper);
    const ShaderTree camera = SubTree(surface, "m_rEnvironmentTexture");
    for (const auto& [path, value] : c.shown) EXPECT_EQ(camera.at(path), value) << c.name << " " << path;
    for (const char* other : {"m_rReflectionTexture", "m_rGITexture"}) {
      EXPECT_EQ(surface.at(other), "TextureGradient") << c.name << " " << other;
      EXPECT_EQ(surface.at(std::string(other) + ".m_rCoordGen"), "CoordGenStdEnvironment") << c.name << " " << other;
    }
  }
}

TEST_F(EnvironmentWrapper, LeavingAGradientOrWallpaperFillGivesBackItsShaders) {
  CTolvekEnvironmentSettings none = Settings(0);
  CTolvekEnvironmentSettings gradient = Settings(0);
  gradient.m_iBackgroundFillMode = 3;
  const CTolvekEnvironmentSettings wallpaper = WallpaperFill();

  auto wrapper = Make(none);
  const TranslationLiveCounts plain = CountLive(*Session());
  ASSERT_TRUE(wrapper->Update(gradient));
  EXPECT_EQ(Surface(*wrapper).at("m_rEnvironmentTexture"), "TextureGradient");
  EXPECT_GT(CountLive(*Session()).shaders, plain.shaders);

  ASSERT_TRUE(wrapper->Update(wallpaper));
  ShaderTree surface = Surface(*wrapper);
  EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureMpxAdjustment");
  EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_rTexture"), "TextureImage");
  EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_rTexture.m_rCoordGen"), "CoordGenMpxScreen");

  // Back to a gradient: the wallpaper texture goes; then to none: the
  // gradient goes too, and only what the plain environment needs is left
  // (the colour shaders of the stops are kept for later use).
  ASSERT_TRUE(wrapper->Update(gradient));
  EXPECT_EQ(Surface(*wrapper).at("m_rEnvironmentTexture"), "TextureGradient");
  const TranslationLiveCounts withGradient = CountLive(*Session());
  ASSERT_TRUE(wrapper->Update(none));
  EXPECT_EQ(Surface(*wrapper).at("m_rEnvironmentTexture"), "TextureConstantColor");
  EXPECT_EQ(CountLive(*Session()).shaders, withGradient.shaders - 1);
}

// The wallpaper fill of a bitmap that cannot be read (a file that is not
// there, or one cut short) leaves the view background as it was: a
// gradient stays, and where there was none (no fill, or a wallpaper that
// read) the camera sees the environment's own background. A warning names
// the texture.
TEST_F(EnvironmentWrapper, AWallpaperFillOfAnUnreadableBitmapLeavesTheViewBackgroundAsItWas) {
  CTolvekEnvironmentSettings gradient = Settings(0);
  gradient.m_iBackgroundFillMode = 3;
  const std::string missing = TestImageFolder::Get().WriteBmp("gone.bmp", RampImage(4, 2));
  ASSERT_FALSE(missing.empty());
  std::filesystem::remove(missing);
  const std::string cut = TestImageFolder::Get().WriteCutShortBmp("cut-short.bmp");
  ASSERT_FALSE(cut.empty());
  const struct {
    const char* name;
    CTolvekEnvironmentSettings before;
    std::string file;
    const char* shown;
  } cases[] = {
      {"no fill, then a file that is not there", Settings(0), missing, "TextureConstantColor"},
      {"a gradient, then a file that is not there", gradient, missing, "TextureGradient"},
      {"a gradient, then a file cut short", gradient, cut, "TextureGradient"},
      {"a wallpaper, then a file cut short", WallpaperFill(), cut, "TextureConstantColor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto wrapper = Make(c.before);
    ClearLines();
    wrapper->Update(WallpaperFillOf(c.file));
    EXPECT_EQ(Surface(*wrapper).at("m_rEnvironmentTexture"), c.shown);
    const std::vector<std::string> warnings = Warnings();
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& line) { return line.find("failed to initialize") != std::string::npos; }),
              1);
  }
}

// A renderer of a tile of a larger image (a capture) with its viewport and
// capture transform as given; that the online renderer gives the scene the
// transform it was made with is its own test's
// (Tests/Shell/Renderer/OnlineRendererTests.cpp).
class TileRenderer : public CTolvekRenderer {
 public:
  TileRenderer(const int size[2], ITolvekSceneServer* scene, const KV_Viewport& viewport, const double (&capture)[16])
      : CTolvekRenderer(1.0f, false, size, scene), m_viewport(viewport) {
    std::memcpy(m_capture, capture, sizeof m_capture);
  }
  bool IsCompleted() override { return false; }
  bool GetCaptureData(void* out128) override {
    std::memcpy(out128, m_capture, sizeof m_capture);
    return true;
  }
  void ApplySceneChanges() override {}
  const KV_Viewport* GetSceneView() override { return &m_viewport; }

 private:
  KV_Viewport m_viewport;
  double m_capture[16];
};

// A renderer that renders a tile of a larger image (a capture) places the
// display mode's screen-mapped backgrounds by its capture transform.
TEST_F(EnvironmentWrapper, ACapturesTransformPlacesTheGradientAndTheWallpaperAlike) {
  CTolvekEnvironmentSettings gradient = Settings(0);
  gradient.m_iBackgroundFillMode = 3;
  const CTolvekEnvironmentSettings wallpaper = WallpaperFill();

  auto placed = [&](const CTolvekEnvironmentSettings& settings) {
    auto wrapper = Make(settings);
    const ShaderTree surface = Surface(*wrapper);
    return settings.m_iBackgroundFillMode == 3 ? surface.at("m_rEnvironmentTexture.m_rCoordGen.m_mLocalTransform")
                                               : surface.at("m_rEnvironmentTexture.m_rTexture.m_rCoordGen.m_mLocalTransform");
  };
  EXPECT_EQ(placed(wallpaper), "(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)");

  // Scale 2, 3, 4 and move by 0.5, 0.25, 0 (row-major, host convention).
  double capture[16] = {2, 0, 0, 0.5, 0, 3, 0, 0.25, 0, 0, 4, 0, 0, 0, 0, 1};
  KV_Viewport viewport = Server().GetView()->m_vp;
  const int size[2] = {16, 12};
  TileRenderer renderer(size, &Server(), viewport, capture);
  Server().SetRenderer(&renderer);
  // The SDK's matrix as the dump writes it, column by column.
  const std::string tiled = "(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0.5, 0.25, 0, 1)";
  EXPECT_EQ(placed(wallpaper), tiled);
  EXPECT_EQ(placed(gradient), tiled);
  Server().SetRenderer(nullptr);
}

TEST_F(EnvironmentWrapper, EveryTypeWithoutAWrapperOfItsOwnIsTranslatedByTheBasicEnvironment) {
  std::vector<KV_UUID> types = {uuidBasicEnvironmentType, KV_UuidFromString("0A1B2C3D-0000-4000-8000-0000000000E1")};
  for (const PalvioContentType& type : kPalvioContentTypes)
    if (std::wstring(type.kind) == L"environment") types.push_back(KV_UuidFromString(type.id));
  for (const KV_UUID& type : types) {
    std::unique_ptr<CTolvekEnvironmentWrapper> wrapper(CreateEnvironmentWrapper(type, &Server()));
    ASSERT_NE(dynamic_cast<CTolvekBasicEnvironment*>(wrapper.get()), nullptr) << KV_UuidToString(type);
    EXPECT_EQ(wrapper->TypeId(), uuidBasicEnvironmentType);
  }
}

}  // namespace

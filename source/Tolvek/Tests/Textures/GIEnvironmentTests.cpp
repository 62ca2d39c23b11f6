// The global-illumination environments: the environment's texture in the
// background, reflection and GI slots (black without one), and the camera
// tracker's variant with a black background and refractions through the
// reflection texture; a blurred use goes through the host's resample.

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <vispund/Vispund.h>

#include "EnvironmentFixture.h"
#include "TextureReadback.h"
#include "Base/TolvekMaterialTypes.h"
#include "Textures/TolvekBasicEnvironment.h"
#include "Textures/TolvekPalvioGIEnvironment.h"

namespace {

class GIEnvironment : public EnvironmentTest {
 protected:
  // Gives the environment a checker texture child.
  static void AddChecker(CUlMpxEnvironment& environment) {
    std::unique_ptr<CUlMpxTexture> checker = NewTextureContent(uuid2DCheckerTextureType);
    checker->SetChildSlotName(L"texture");
    environment.AddChild(checker.release());
  }
  // A GI content with a checker whose background is blurred (by nothing
  // yet, sampled once) and whose GI use is not.
  static void MakeBlurredBackChecker(CUlMpxEnvironment& environment) {
    AddChecker(environment);
    environment.SetParameter(L"blur-back-on", true);
    environment.SetParameter(L"blur-back-sampling", 1);
    environment.SetParameter(L"blur-back-amount", 0.0);
    environment.SetParameter(L"blur-gi-on", false);
  }
  // Settings holding a GI content of the type, with a checker texture
  // child when asked.
  static CTolvekEnvironmentSettings WithTexture(const KV_UUID& type, bool texture) {
    CUlMpxEnvironment environment(type, L"gi-environment");
    if (texture) AddChecker(environment);
    CTolvekEnvironmentSettings settings = Settings(3);
    settings.SetEnvironment(&environment);
    return settings;
  }
  // Whether the shader at the path is of the class or holds one of it.
  static bool Holds(const ShaderTree& surface, const std::string& path, const std::string& shaderClass) {
    for (const auto& [key, value] : SubTree(surface, path))
      if (value == shaderClass) return true;
    return false;
  }
};

TEST_F(GIEnvironment, EachRayKindSeesTheTextureOrBlack) {
  const KV_UUID palvio = TolvekPalvioContentType(L"palvio-gi-environment");
  const KV_UUID vispund = KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID);
  const struct {
    const char* name;
    KV_UUID type;
    bool texture;
    const char* background;
    const char* shown;  // reflection and GI
    const char* refraction;
  } cases[] = {{"older renderer with texture", palvio, true, "TextureMpxAdjustment", "TextureMpxAdjustment", "0"},
               {"older renderer without texture", palvio, false, "TextureBlack", "TextureBlack", "0"},
               {"camera tracker with texture", vispund, true, "TextureBlack", "TextureMpxAdjustment", "1"},
               {"camera tracker without texture", vispund, false, "TextureBlack", "TextureBlack", "1"}};
  for (const auto& c : cases) {
    auto wrapper = Make(WithTexture(c.type, c.texture), c.type, true);
    ASSERT_NE(dynamic_cast<CTolvekPalvioGIEnvironment*>(wrapper.get()), nullptr) << c.name;
    const ShaderTree surface = Surface(*wrapper);
    EXPECT_TRUE(Holds(surface, "m_rEnvironmentTexture", c.background)) << c.name;
    EXPECT_TRUE(Holds(surface, "m_rReflectionTexture", c.shown)) << c.name;
    EXPECT_TRUE(Holds(surface, "m_rGITexture", c.shown)) << c.name;
    EXPECT_EQ(surface.at("m_iRefractionUsesReflectionTexture"), c.refraction) << c.name;
    EXPECT_EQ(surface.at("m_bOpaqueAlpha"), "true") << c.name;
  }
}

// A blurred use sees a resample of the texture on a grid twice as wide as
// high, which the host evaluates into an image; an unblurred one sees the
// texture's own shaders.
TEST_F(GIEnvironment, ABlurredUseSeesAResampledImageAndAnUnblurredOneTheTexture) {
  const KV_UUID type = TolvekPalvioContentType(L"palvio-gi-environment");
  CUlMpxEnvironment environment(type, L"gi-environment");
  MakeBlurredBackChecker(environment);
  CTolvekEnvironmentSettings settings = Settings(3);
  settings.SetEnvironment(&environment);
  auto wrapper = Make(settings, type, true);
  const ShaderTree surface = Surface(*wrapper);
  EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureImage");
  EXPECT_TRUE(Holds(surface, "m_rGITexture", "TextureMpx2DChecker"));
  EXPECT_TRUE(Warnings().empty());

  // A 2 x 1 grid of the checker: colour two (white) on the left half,
  // colour one (black) on the right, the same on every row.
  TextureReadback image;
  ASSERT_TRUE(ReadTexture(*Session(), BoundTexture(wrapper->GetBackgroundTexture(), "m_sBitmap"), image));
  const int w = image.info.width, h = image.info.height;
  ASSERT_GT(w, 4);
  for (const int row : {0, h / 2, h - 1}) {
    EXPECT_GT(image.At(w / 4, row, 0), 0.95f) << row;
    EXPECT_LT(image.At(3 * w / 4, row, 0), 0.05f) << row;
  }

  // A wide blur around the sky evens the two halves out.
  environment.SetParameter(L"blur-back-amount", 40.0);
  settings.SetEnvironment(&environment);
  ASSERT_TRUE(wrapper->Update(settings));
  ASSERT_TRUE(ReadTexture(*Session(), BoundTexture(wrapper->GetBackgroundTexture(), "m_sBitmap"), image));
  EXPECT_NEAR(image.At(w / 4, h / 2, 0), 0.5f, 0.02f);
  EXPECT_NEAR(image.At(3 * w / 4, h / 2, 0), 0.5f, 0.02f);
}

// Records whether a shader was deleted.
struct DeleteWatch {
  bool OnDelete(Orvex::Effects::IShader*) {
    deleted = true;
    return true;
  }
  bool deleted = false;
};

// An update with unchanged settings keeps every use's texture wrapper and
// its shaders, the blurred one (which the host evaluates into an image)
// too: nothing is made again for the renderer to compile.
TEST_F(GIEnvironment, AnUnchangedUpdateKeepsEveryUsesShaders) {
  const KV_UUID type = TolvekPalvioContentType(L"palvio-gi-environment");
  CUlMpxEnvironment environment(type, L"gi-environment");
  MakeBlurredBackChecker(environment);
  environment.SetParameter(L"blur-refl-on", false);
  CTolvekEnvironmentSettings settings = Settings(3);
  settings.SetEnvironment(&environment);
  auto wrapper = Make(settings, type, true);
  ASSERT_NE(wrapper, nullptr);

  struct Use {
    const char* name;
    Orvex::Effects::IShader* (CTolvekEnvironmentWrapper::*get)();
    Orvex::Effects::IShader* shader = nullptr;
    DeleteWatch watch;
  } uses[] = {{"background", &CTolvekEnvironmentWrapper::GetBackgroundTexture, nullptr, {}},
              {"reflection", &CTolvekEnvironmentWrapper::GetReflectionTexture, nullptr, {}},
              {"GI", &CTolvekEnvironmentWrapper::GetGITexture, nullptr, {}}};
  std::vector<Orvex::Effects::IShader::Listener> listeners;
  listeners.reserve(std::size(uses));
  for (Use& use : uses) {
    use.shader = (wrapper.get()->*use.get)();
    ASSERT_NE(use.shader, nullptr) << use.name;
    listeners.emplace_back(&use.watch, &DeleteWatch::OnDelete);
    ASSERT_TRUE(use.shader->AddListenerDelete(listeners.back()));
  }
  const TranslationLiveCounts live = CountLive(*Session());

  for (int update = 0; update < 2; ++update) ASSERT_TRUE(wrapper->Update(settings));
  EXPECT_EQ(ToString(CountLive(*Session())), ToString(live));
  for (size_t i = 0; i < std::size(uses); ++i) {
    Use& use = uses[i];
    EXPECT_FALSE(use.watch.deleted) << use.name << " was made again";
    if (use.watch.deleted) continue;
    EXPECT_EQ((wrapper.get()->*use.get)(), use.shader) << use.name;
    use.shader->RemoveListenerDelete(listeners[i]);
  }
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(GIEnvironment, TheFactoryMakesTheCameraTrackersAlwaysAndTheOlderRenderersOnlyWhileCurrent) {
  const struct {
    KV_UUID type;
    bool current;
    bool tracking;
    bool basic;
  } cases[] = {{KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID), false, true, false},
               {KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID), true, true, false},
               {TolvekPalvioContentType(L"palvio-gi-environment"), true, false, false},
               {TolvekPalvioContentType(L"palvio-gi-environment"), false, false, true}};
  for (const auto& c : cases) {
    std::unique_ptr<CTolvekEnvironmentWrapper> wrapper(CreateEnvironmentWrapper(c.type, &Server(), c.current));
    if (c.basic) {
      EXPECT_NE(dynamic_cast<CTolvekBasicEnvironment*>(wrapper.get()), nullptr);
      continue;
    }
    auto* gi = dynamic_cast<CTolvekPalvioGIEnvironment*>(wrapper.get());
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(gi->UsesCameraTracking(), c.tracking);
    EXPECT_EQ(gi->TypeId(), c.type);
    EXPECT_EQ(gi->GetOverrideSlotIndex(L"background"), 4);
    EXPECT_EQ(gi->GetOverrideSlotIndex(L"ss_reflect"), 5);
    EXPECT_EQ(gi->GetOverrideSlotIndex(L"gi"), 6);
  }
}

}  // namespace

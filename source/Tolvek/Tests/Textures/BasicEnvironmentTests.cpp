// The basic environment: one background texture for camera, reflection and
// GI rays from the render settings (colour, wallpaper, gradient) or from
// the environment in use (its background texture with its projection, its
// colour, or a foreign type's simulation), and the wallpaper's one
// content-manager reference.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/IQVTexImage2D.h>

#include "EnvironmentFixture.h"
#include "TestImages.h"
#include "TextureReadback.h"
#include "Textures/TolvekBasicEnvironment.h"

namespace {

class BasicEnvironment : public EnvironmentTest {
 protected:
  // A basic environment content with a background texture child (or none).
  static std::unique_ptr<CUlMpxEnvironment> Environment(std::unique_ptr<CUlMpxTexture> background,
                                                        const wchar_t* projection) {
    // Green differs from the red that the settings and the fallback show, so a test can tell where
    // a colour came from.
    std::unique_ptr<CUlMpxEnvironment> environment(UlMpxNewBasicEnvironment(CUlMpxColor(0.0f, 1.0f, 0.0f)));
    environment->SetParameter(L"background-projection", CUlMpxVariant(projection));
    if (background != nullptr) {
      // The slot name marks the child as the background, so it is set before the child is added.
      // The release passes the texture to the environment.
      background->SetChildSlotName(environment->BackgroundTextureChildSlotName().c_str());
      environment->AddChild(background.release());
    }
    return environment;
  }
};

// A name outside the list gets 0, the number of "planar". The match is exact: "lightprobe" gives
// 5, but "light-probe" with a hyphen gives 0.
TEST(BackgroundProjection, NamesMapToTheEnvironmentCoordinateNumbers) {
  const struct {
    const wchar_t* name;
    int value;
  } cases[] = {{L"planar", 0},          {L"spherical", 1},
               {L"emap", 2},            {L"box", 3},
               {L"automatic", 4},       {L"lightprobe", 5},
               {L"cubemap", 6},         {L"vertical-cross-cubemap", 7},
               {L"horizontal-cross-cubemap", 8}, {L"hemispherical", 9},
               {L"", 0},                {L"light-probe", 0}};
  for (const auto& c : cases) EXPECT_EQ(TolvekBackgroundProjection(c.name), c.value) << KV_Narrow(c.name);
}

// The object is only constructed here, with no update, so a usable texture has to exist from the
// start.
TEST_F(BasicEnvironment, ANewEnvironmentShowsRedUntilItsBackgroundIsMade) {
  CTolvekBasicEnvironment environment(&Server());
  EXPECT_EQ(environment.BackgroundKind(), CTolvekBasicEnvironment::kFallback);
  const ShaderTree background = DumpShaderTree(environment.GetBackgroundTexture());
  EXPECT_EQ(background.at(""), "TextureConstantColor");
  EXPECT_EQ(background.at("m_vColor"), "(1, 0, 0)");
}

TEST_F(BasicEnvironment, AGradientHasThreeStopsWithTheAverageInTheMiddle) {
  // Background style 2 is the gradient. The middle stop is the mean of the two colours: red (1, 0,
  // 0) and blue (0, 0, 1) give (0.5, 0, 0.5).
  auto wrapper = Make(Settings(2, KV_Color(255, 0, 0), KV_Color(0, 0, 255)));
  const ShaderTree surface = Surface(*wrapper);
  const ShaderTree expected = {{"", "TextureGradient"},
                               {"m_aTextures[0].m_vColor", "(1, 0, 0)"},
                               {"m_aTextures[1].m_vColor", "(0.5, 0, 0.5)"},
                               {"m_aTextures[2].m_vColor", "(0, 0, 1)"},
                               {"m_rCoordGen", "CoordGenStdEnvironment"},
                               {"m_rCoordGen.m_iEnvProjType", "0"},
                               {"m_rCoordGen.m_fUOffset", "0"}};
  // Cutting off the prefix makes the paths start at the background texture, whose own class then
  // stands under the empty path.
  const ShaderTree shown = SubTree(surface, "m_rEnvironmentTexture");
  for (const auto& [path, value] : expected) EXPECT_EQ(shown.at(path), value) << path;
}

// One texture serves all three ray kinds, whichever background is made.
TEST_F(BasicEnvironment, ReflectionsAndGlobalIlluminationSeeTheBackgroundsTexture) {
  CTolvekEnvironmentSettings withTexture = Settings(3);
  // Style 3 shows the environment in use. The environment made here is gone after this statement,
  // so the settings must not depend on it later.
  withTexture.SetEnvironment(Environment(NewTextureContent(uuid2DCheckerTextureType), L"planar").get());
  const struct {
    const char* name;
    CTolvekEnvironmentSettings settings;
    const char* shown;
  } cases[] = {{"colour", Settings(0), "TextureConstantColor"},
               {"gradient", Settings(2), "TextureGradient"},
               {"environment texture", withTexture, "TextureMpxAdjustment"}};
  for (const auto& c : cases) {
    auto wrapper = Make(c.settings);
    const ShaderTree surface = Surface(*wrapper);
    // A texture from an environment appears as its adjustment wrapper, with the checker one level
    // below.
    EXPECT_EQ(surface.at("m_rEnvironmentTexture"), c.shown) << c.name;
    // The trees are compared as the surface shader binds them, and further down the pointers as
    // the wrapper returns them. Equal trees alone could come from three separate copies.
    EXPECT_EQ(SubTree(surface, "m_rReflectionTexture"), SubTree(surface, "m_rEnvironmentTexture")) << c.name;
    EXPECT_EQ(SubTree(surface, "m_rGITexture"), SubTree(surface, "m_rEnvironmentTexture")) << c.name;
    EXPECT_EQ(wrapper->GetReflectionTexture(), wrapper->GetBackgroundTexture()) << c.name;
    EXPECT_EQ(wrapper->GetGITexture(), wrapper->GetBackgroundTexture()) << c.name;
    EXPECT_EQ(surface.at("m_iRefractionUsesReflectionTexture"), "1") << c.name;
  }
}

TEST_F(BasicEnvironment, TheBackgroundTexturesProjectionNameBecomesItsEnvironmentProjection) {
  const struct {
    const wchar_t* name;
    const char* projection;
  } cases[] = {{L"box", "3"}, {L"hemispherical", "9"}, {L"no such projection", "0"}};
  // The unknown name is no error: the background is still made, with projection 0.
  for (const auto& c : cases) {
    CTolvekEnvironmentSettings settings = Settings(3);
    settings.SetEnvironment(Environment(NewTextureContent(uuid2DCheckerTextureType), c.name).get());
    auto wrapper = Make(settings);
    const ShaderTree surface = Surface(*wrapper);
    // The path leads through the adjustment wrapper to the checker, since the projection has to
    // act on the texture's own coordinates.
    EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_rTexture.m_rCoordGen"), "CoordGenMpxEnvironment");
    EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_rTexture.m_rCoordGen.m_iEnvProjType"), c.projection)
        << KV_Narrow(c.name);
  }
}

TEST_F(BasicEnvironment, AnEnvironmentWithoutATextureShowsItsColourAndAForeignOneItsSimulation) {
  // An identifier other than the basic environment's makes this content foreign, which sends it to
  // the simulation.
  const KV_UUID foreign = KV_UuidFromString("0A1B2C3D-0000-4000-8000-0000000000E3");
  CUlMpxEnvironment other(foreign, L"foreign-environment");
  // Blue is set as a plain parameter, and the simulated background has to pick it up from there.
  other.SetParameter(L"background-color", CUlMpxVariant(CUlMpxColor(0.0f, 0.0f, 1.0f)));
  CTolvekEnvironmentSettings basic = Settings(3);
  basic.SetEnvironment(Environment(nullptr, L"planar").get());
  CTolvekEnvironmentSettings simulated = Settings(3);
  simulated.SetEnvironment(&other);
  const struct {
    const char* name;
    // The cases hold references, so both settings objects are locals that outlive the loop.
    const CTolvekEnvironmentSettings& settings;
    const char* colour;
    std::vector<std::string> info;
  } cases[] = {
      {"basic", basic, "(0, 1, 0)", {}},
      {"foreign", simulated, "(0, 0, 1)", {"BasicEnvironment::CreateHDREnvironment: Unsupported environment type, using a simulation\n"}},
  };
  for (const auto& c : cases) {
    // Lines of the case before are dropped, so the comparison below covers this background only.
    // The basic environment must log nothing.
    ClearLines();
    auto wrapper = Make(c.settings);
    const ShaderTree surface = Surface(*wrapper);
    EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureConstantColor") << c.name;
    EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_vColor"), c.colour) << c.name;
    EXPECT_EQ(Lines(Orvex::IConsole::kInfo), c.info) << c.name;
  }
}

// A background that comes to show something else gives back its reference
// to the environment's picture (which the content manager can then
// collect), as a background made afresh never reads it.
TEST_F(BasicEnvironment, TheEnvironmentsPictureGoesBackWhenTheBackgroundShowsSomethingElse) {
  const std::string path = TestImageFolder::Get().WriteBmp("sky.bmp", RampImage(8, 4));
  std::unique_ptr<CUlMpxTexture> picture(UlMpxNewBasicTexture(KV_Widen(path).c_str()));
  // The key is taken before the picture is moved into the environment, as the pointer is empty
  // afterwards.
  const uint32_t key = ContentManager::TextureKey(*picture);
  std::unique_ptr<CUlMpxEnvironment> sky = Environment(std::move(picture), L"spherical");
  CTolvekEnvironmentSettings withPicture = Settings(3);
  withPicture.SetEnvironment(sky.get());
  const struct {
    const char* name;
    CTolvekEnvironmentSettings settings;
    const char* shown;
  } cases[] = {{"no environment", Settings(3), "TextureConstantColor"},
               {"colour", Settings(0), "TextureConstantColor"},
               {"gradient", Settings(2), "TextureGradient"}};
  for (const auto& c : cases) {
    // Each case starts from a new background that shows the picture, so every change is tested
    // from the same state.
    auto made = Make(withPicture);
    auto* wrapper = dynamic_cast<CTolvekBasicEnvironment*>(made.get());
    ASSERT_NE(wrapper, nullptr) << c.name;
    ASSERT_EQ(wrapper->BackgroundKind(), CTolvekBasicEnvironment::kEnvironmentTexture) << c.name;
    // Exactly one reference is taken, although camera, reflection and GI rays all show the
    // picture.
    ASSERT_EQ(ContentManager::GetInstance().GetTextureCount(key), 1) << c.name;
    // The same object changes its background, which is the path where the old reference has to be
    // given back.
    ASSERT_TRUE(wrapper->Update(c.settings)) << c.name;
    const ShaderTree surface = Surface(*wrapper);
    EXPECT_EQ(surface.at("m_rEnvironmentTexture"), c.shown) << c.name;
    EXPECT_EQ(SubTree(surface, "m_rReflectionTexture"), SubTree(surface, "m_rEnvironmentTexture")) << c.name;
    // A count of 0 means that the picture is still filed but nobody holds it. One that was never
    // read gives -1, as the wallpaper tests show.
    EXPECT_EQ(ContentManager::GetInstance().GetTextureCount(key), 0) << c.name;
  }
}

class Wallpaper : public BasicEnvironment {
 protected:
  // The view's wallpaper file, hidden or not, and the key the content
  // manager files its image under.
  uint32_t SetWallpaper(const std::string& path, bool hidden) {
    KV_3dmView view;
    view.m_image_file_name = KV_Widen(path);
    view.m_image_hidden = hidden;
    // The wallpaper belongs to the view and not to the render settings, so the view has to be set
    // before the environment is made.
    Server().SetView(view);
    // This texture serves only to work out the key from the same file name, and it is gone when
    // the method returns.
    std::unique_ptr<CUlMpxTexture> texture(UlMpxNewBasicTexture(KV_Widen(path).c_str()));
    return ContentManager::TextureKey(*texture);
  }
};

TEST_F(Wallpaper, TheSameFileOverUpdatesKeepsOneReferenceThatGoesBackWithTheEnvironment) {
  const std::string path = TestImageFolder::Get().WriteBmp("view.bmp", RampImage(8, 4));
  const uint32_t key = SetWallpaper(path, false);
  // Style 1 is the wallpaper, which comes from the view set above.
  CTolvekEnvironmentSettings settings = Settings(1);
  settings.m_renderSettings.SetScaleBackgroundToFit(true);
  auto wrapper = Make(settings);
  // The background is made three times from one file. An update that took a reference without
  // giving the old one back would leave the count at 2 or 3.
  ASSERT_TRUE(wrapper->Update(settings));
  ASSERT_TRUE(wrapper->Update(settings));
  EXPECT_EQ(ContentManager::GetInstance().GetTextureCount(key), 1);

  const ShaderTree surface = Surface(*wrapper);
  EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureScreenWallpaper");
  EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_iStretchToFit"), "1");
  EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_vBackgroundColor"), "(1, 0, 0)");
  // The dimension is 2048 x 2048 although the file has only 8 x 4 pixels, so it is not the file's
  // own size.
  EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_vBitmapDimension"), "(2048, 2048)");
  // The shader has to show the very texture object that the content manager holds under the key,
  // not a copy of it.
  EXPECT_EQ(BoundTexture(wrapper->GetBackgroundTexture(), "m_sBitmap"),
            ContentManager::GetInstance().FindTexture(key)->GetQVTexture());
  // Destroying the environment gives back its one reference. The entry itself stays, so the count
  // is 0 and not -1.
  wrapper.reset();
  EXPECT_EQ(ContentManager::GetInstance().GetTextureCount(key), 0);
}

TEST_F(Wallpaper, ItsImageGoesBackWhenTheBackgroundBecomesAColour) {
  const std::string path = TestImageFolder::Get().WriteBmp("replaced.bmp", RampImage(8, 4));
  const uint32_t key = SetWallpaper(path, false);
  auto wrapper = Make(Settings(1));
  ASSERT_EQ(ContentManager::GetInstance().GetTextureCount(key), 1);
  // The view still names the wallpaper file, so the change of style alone has to release the
  // image.
  ASSERT_TRUE(wrapper->Update(Settings(0)));
  EXPECT_EQ(Surface(*wrapper).at("m_rEnvironmentTexture"), "TextureConstantColor");
  EXPECT_EQ(ContentManager::GetInstance().GetTextureCount(key), 0);
}

TEST_F(Wallpaper, AHiddenOrUnreadableWallpaperShowsTheBackgroundColour) {
  const std::string path = TestImageFolder::Get().WriteBmp("hidden.bmp", RampImage(8, 4));
  // The hidden file exists and could be read, the other cannot; both end with the settings' red as
  // a constant colour.
  const struct {
    const char* name;
    std::string file;
    bool hidden;
  } cases[] = {{"hidden", path, true}, {"unreadable", path + ".missing", false}};
  for (const auto& c : cases) {
    // The key depends on the name and not on the file's content, so it can be had for a missing
    // file too.
    const uint32_t key = SetWallpaper(c.file, c.hidden);
    auto wrapper = Make(Settings(1));
    const ShaderTree surface = Surface(*wrapper);
    EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureConstantColor") << c.name;
    EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_vColor"), "(1, 0, 0)") << c.name;
    EXPECT_EQ(ContentManager::GetInstance().GetTextureCount(key), -1) << c.name;  // nothing was read
  }
}

// Inside a change run the wallpaper's rows are read on another thread: a
// file that is missing or is no image still fails where it is asked for,
// so the background colour shows and nothing is cached.
TEST_F(Wallpaper, AnUnreadableWallpaperInAChangeRunShowsTheBackgroundColour) {
  // The small image is written only to learn the folder, where the bad files are then placed or
  // left out.
  const std::filesystem::path folder =
      std::filesystem::path(TestImageFolder::Get().WriteBmp("beside.bmp", RampImage(2, 2))).parent_path();
  ASSERT_FALSE(folder.empty());
  const std::string garbage = (folder / "garbage.bmp").string();
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the wallpaper is read.
  std::ofstream(garbage) << "no image";
  const struct {
    const char* name;
    std::string file;
  } cases[] = {{"missing", (folder / "absent.bmp").string()}, {"not an image", garbage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t key = SetWallpaper(c.file, false);
    // The scope opens before the environment is made, so the wallpaper is read within the run.
    // Declared first, it also ends after the wrapper is gone.
    ContentManager::TextureReadScope run(ContentManager::GetInstance());
    auto wrapper = Make(Settings(1));
    // The surface is read while the run is still open, so the failure has to be known by now and
    // not only at the end of the run.
    const ShaderTree surface = Surface(*wrapper);
    EXPECT_EQ(surface.at("m_rEnvironmentTexture"), "TextureConstantColor");
    EXPECT_EQ(surface.at("m_rEnvironmentTexture.m_vColor"), "(1, 0, 0)");
    EXPECT_EQ(ContentManager::GetInstance().GetTextureCount(key), -1);
  }
}

}  // namespace

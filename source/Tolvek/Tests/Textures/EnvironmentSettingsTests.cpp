// The environment settings snapshot: what GatherEnvironmentSettings takes
// from the document, the older renderer's settings and the display mode's
// background, which environment type a snapshot calls for, and copies that
// own their environment and wallpaper texture.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/UlvaneDisplayAttrs.h>

#include "EnvironmentFixture.h"

namespace {

// Builds environment settings snapshots and checks what they hold. The tests on this fixture
// attach environments to the host document, set up its render settings, the older renderer's data
// or a display mode's attributes, run GatherEnvironmentSettings on them and compare the result.
// The plain tests at the end fill a snapshot by hand, so they need neither document nor scene
// server, and check copying and the choice of type. The application settings are reached through
// static calls and outlast a test, so TearDown resets them before the base class closes the
// document.
class GatherEnvironment : public EnvironmentTest {
 protected:
  void TearDown() override {
    CUlvaneAppSettings::Reset();
    EnvironmentTest::TearDown();
  }
  // Attaches a basic environment of the colour; answers its instance id.
  KV_UUID AddEnvironment(const CUlMpxColor& colour) {
    std::unique_ptr<CUlMpxContent> environment(UlMpxNewBasicEnvironment(colour));
    // The document takes ownership here, so the id is read from the attached content and not from
    // the moved-from pointer.
    const CUlMpxContent* attached = Document().AttachContent(std::move(environment));
    return attached != nullptr ? attached->InstanceId() : KV_UUID{};
  }
  // A snapshot without an environment gives -1 in each channel, which matches no colour used here,
  // so the comparison fails instead of reading through null.
  static CUlMpxColor BackgroundOf(const CTolvekEnvironmentSettings& settings) {
    return settings.Environment() != nullptr ? settings.Environment()->GetParameter(L"background-color").AsColor()
                                             : CUlMpxColor(-1.0f, -1.0f, -1.0f);
  }
};

TEST_F(GatherEnvironment, TakesTheRenderSettingsAndACopyOfTheEnvironmentInUse) {
  const CUlMpxColor current(1.0f, 0.0f, 0.0f), selected(0.0f, 1.0f, 0.0f);
  // Red is made current; green is only attached and can be reached just by its id in the document
  // data.
  Document().SetCurrentContentInstanceId(L"environment", AddEnvironment(current));
  const KV_UUID selectedId = AddEnvironment(selected);
  KV_3dmRenderSettings render;
  render.m_background_style = 3;
  Document().SetRenderSettings(render);

  const struct {
    const char* name;
    const wchar_t* inUse;
    KV_UUID selection;
    // The expected colour. A nil selection falls back to the current environment, so the third
    // case expects red although "selected" is in use.
    CUlMpxColor shown;
  } cases[] = {{"current", L"current", selectedId, current},
               {"selected", L"selected", selectedId, selected},
               {"selected but none named", L"selected", KV_UUID{}, current}};
  for (const auto& c : cases) {
    // A copy for each case, so the scene's own data stays untouched for the last check below.
    CTolvekPelkDocumentData data = Server().DocumentData();
    data.Value(CTolvekPelkDocumentData::kEnvInUse) = CUlMpxVariant(c.inUse);
    data.Value(CTolvekPelkDocumentData::kEnvSelected) = CUlMpxVariant(c.selection);
    CTolvekEnvironmentSettings settings;
    EXPECT_TRUE(GatherEnvironmentSettings(&Server(), Document(), nullptr, &data, settings));
    EXPECT_EQ(settings.m_renderSettings.m_background_style, 3) << c.name;
    ASSERT_NE(settings.Environment(), nullptr) << c.name;
    EXPECT_EQ(BackgroundOf(settings), c.shown) << c.name;
    // A copy, not the document's content.
    EXPECT_NE(settings.Environment(), Document().FindContent(settings.Environment()->InstanceId())) << c.name;
    // No display attributes were passed, so there is no fill mode to take.
    EXPECT_EQ(settings.m_iBackgroundFillMode, CTolvekEnvironmentSettings::kNoFill) << c.name;
  }
  // Without document data of its own it reads the scene's.
  Server().DocumentData().Value(CTolvekPelkDocumentData::kEnvInUse) = CUlMpxVariant(L"selected");
  Server().DocumentData().Value(CTolvekPelkDocumentData::kEnvSelected) = CUlMpxVariant(selectedId);
  CTolvekEnvironmentSettings settings;
  GatherEnvironmentSettings(&Server(), Document(), nullptr, nullptr, settings);
  // Green shows that the scene's data was read, as the document's current environment is red.
  EXPECT_EQ(BackgroundOf(settings), selected);
}

TEST_F(GatherEnvironment, TheDisplayModesFillModePicksItsColoursOrWallpaper) {
  // Blue differs from the green solid colour below, so modes 1 and 2 show which of the two sources
  // was read.
  CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(0, 0, 255));
  CDisplayPipelineAttributes attributes;
  attributes.m_SolidColor = KV_Color(0, 255, 0);
  attributes.m_GradientColors[0] = KV_Color(255, 0, 0);
  attributes.m_GradientColors[1] = KV_Color(0, 255, 0);
  attributes.m_GradientColors[2] = KV_Color(0, 0, 255);
  attributes.m_GradientColors[3] = KV_Color(255, 255, 255);
  attributes.m_BackgroundBitmap = L"wall.bmp";
  const CUlMpxColor red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1), none;
  const struct {
    int mode;
    // Slots a mode doesn't use keep the default colour. Mode 4 reorders the gradient: attributes
    // 0, 1, 2, 3 (red, green, blue, white) land in slots as 0, 2, 1, 3, giving red, blue, green,
    // white.
    CUlMpxColor colours[4];
    bool bitmap;
  } cases[] = {{1, {blue, none, none, none}, false},
               {2, {green, none, none, none}, false},
               {3, {red, green, none, none}, false},
               {4, {red, blue, green, white}, false},
               {5, {none, none, none, none}, true},
               {6, {none, none, none, none}, false}};
  for (const auto& c : cases) {
    attributes.m_BackgroundMode = c.mode;
    // A new snapshot for each mode, so colours or a bitmap from the previous one can't hide a
    // missing value.
    CTolvekEnvironmentSettings settings;
    GatherEnvironmentSettings(&Server(), Document(), &attributes, nullptr, settings);
    EXPECT_EQ(settings.m_iBackgroundFillMode, c.mode);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(settings.m_colors[i], c.colours[i]) << c.mode << " colour " << i + 1;
    ASSERT_EQ(settings.BackgroundBitmap() != nullptr, c.bitmap) << c.mode;
    if (c.bitmap) {
      EXPECT_EQ(settings.BackgroundBitmap()->GetParameter(L"filename").AsString(), L"wall.bmp");
      EXPECT_EQ(settings.BackgroundBitmap()->ProjectionMode(), CUlMpxTexture::screen);
    }
  }
}

TEST(EnvironmentSettings, ACopyOwnsItsOwnEnvironmentAndBackgroundTexture) {
  // Held by pointer so that it can be destroyed while the copies live on.
  auto original = std::make_unique<CTolvekEnvironmentSettings>();
  std::unique_ptr<CUlMpxEnvironment> environment(UlMpxNewBasicEnvironment(CUlMpxColor(0.0f, 1.0f, 0.0f)));
  // The caller keeps its environment and the snapshot clones it, whereas the bitmap on the next
  // line is handed over.
  original->SetEnvironment(environment.get());
  original->SetBackgroundBitmap(std::unique_ptr<CUlMpxTexture>(UlMpxNewBasicTexture(L"wall.bmp")));
  original->m_iBackgroundFillMode = 5;
  ASSERT_NE(original->Environment(), nullptr);
  EXPECT_NE(original->Environment(), environment.get());

  CTolvekEnvironmentSettings copy(*original);
  // Assignment to an existing snapshot is checked apart from copy construction.
  CTolvekEnvironmentSettings assigned;
  assigned = *original;
  for (const CTolvekEnvironmentSettings* other : {&copy, &assigned}) {
    ASSERT_NE(other->Environment(), nullptr);
    ASSERT_NE(other->BackgroundBitmap(), nullptr);
    EXPECT_NE(other->Environment(), original->Environment());
    EXPECT_NE(other->BackgroundBitmap(), original->BackgroundBitmap());
    EXPECT_EQ(other->m_iBackgroundFillMode, 5);
  }
  // Changing or deleting the original leaves the copies as they were.
  const_cast<CUlMpxEnvironment*>(original->Environment())
      ->SetParameter(L"background-color", CUlMpxVariant(CUlMpxColor(1.0f, 0.0f, 0.0f)));
  // The recolouring before this would show up in a shared environment; the deletion would leave
  // copies that merely borrowed the pointers dangling.
  original.reset();
  for (const CTolvekEnvironmentSettings* other : {&copy, &assigned}) {
    EXPECT_EQ(other->Environment()->GetParameter(L"background-color").AsColor(), CUlMpxColor(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(other->BackgroundBitmap()->GetParameter(L"filename").AsString(), L"wall.bmp");
  }
}

TEST(EnvironmentSettings, TheTypeIsTheEnvironmentsOnlyWhileTheRenderSettingsUseOne) {
  const KV_UUID foreign = KV_UuidFromString("0A1B2C3D-0000-4000-8000-0000000000E2");
  CUlMpxEnvironment environment(foreign, L"foreign-environment");
  const struct {
    int style;
    bool withEnvironment;
    // Only style 3 with an environment gives the foreign type; style 3 without one, and styles 0
    // and 2 despite having one, fall back to the basic type.
    bool foreignType;
  } cases[] = {{3, true, true}, {3, false, false}, {0, true, false}, {2, true, false}};
  for (const auto& c : cases) {
    CTolvekEnvironmentSettings settings;
    settings.m_renderSettings.m_background_style = c.style;
    if (c.withEnvironment) settings.SetEnvironment(&environment);
    EXPECT_EQ(settings.EnvironmentType(), c.foreignType ? foreign : uuidBasicEnvironmentType) << c.style;
  }
}

}  // namespace

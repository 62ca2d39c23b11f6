// The render-settings snapshot: null attributes, the two shading switches and
// the lighting scheme, and its comparison.

#include <gtest/gtest.h>

#include <ulvane/UlvaneDisplayAttrs.h>

#include "Base/TolvekRenderSettings.h"

namespace {

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest requires.
struct ModeCase {
  const char* name;
  bool flat;
  bool singleSided;
  int scheme;
};

class RenderSettingsFromMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RenderSettingsFromMode, TakesTheModesSwitchesAndLighting) {
  const ModeCase& c = GetParam();
  CDisplayPipelineAttributes attributes;
  attributes.m_bFlatShade = c.flat;
  attributes.m_bSingleSided = c.singleSided;
  attributes.m_LightingScheme = c.scheme;
  CTolvekRenderSettings settings;
  settings.Set(&attributes);
  EXPECT_EQ(settings.m_vFlag1.AsBool(), c.flat);
  EXPECT_EQ(settings.m_vFlag2.AsBool(), c.singleSided);
  EXPECT_EQ(settings.m_vDocumentLighting.AsBool(), c.scheme == CDisplayPipelineAttributes::ls_document);

  CTolvekRenderSettings again;
  again.Set(&attributes);
  // Two snapshots filled from the same attributes must compare equal, or a comparison would report
  // a change where there was none.
  EXPECT_FALSE(settings != again);
  CTolvekRenderSettings fromNull;
  fromNull.Set(nullptr);
  // Null attributes read as neither switch on and the document's lights.
  EXPECT_EQ(settings != fromNull, c.flat || c.singleSided || c.scheme != CDisplayPipelineAttributes::ls_document);
  // Checks the lighting value by itself, because the comparison above can differ through a switch
  // alone: the Faceted case is unequal to the null snapshot whatever its scheme.
  EXPECT_EQ(settings.m_vDocumentLighting == fromNull.m_vDocumentLighting,
            c.scheme == CDisplayPipelineAttributes::ls_document);
}

INSTANTIATE_TEST_SUITE_P(Modes, RenderSettingsFromMode,
                         ::testing::Values(ModeCase{"DocumentLights", false, false, 2},
                                           ModeCase{"OwnLights", false, false, 3},
                                           ModeCase{"Faceted", true, false, 2},
                                           ModeCase{"SingleSided", false, true, 1},
                                           ModeCase{"BothSwitches", true, true, 3}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(RenderSettings, NullAttributesAndCopies) {
  CTolvekRenderSettings settings;
  // Before Set the values are null. Set(nullptr) then stores real values, false for both switches
  // and true for the document's lighting, so null attributes do not leave a snapshot unfilled.
  EXPECT_TRUE(settings.m_vFlag1.IsNull());
  settings.Set(nullptr);
  EXPECT_FALSE(settings.m_vFlag1.AsBool());
  EXPECT_FALSE(settings.m_vFlag2.AsBool());
  EXPECT_TRUE(settings.m_vDocumentLighting.AsBool());
  CTolvekRenderSettings copy(settings);
  EXPECT_FALSE(copy != settings);
  // Changing the copy must leave the original alone; if they shared the value, the two would still
  // compare equal on the next line.
  copy.m_vFlag2.SetValue(true);
  EXPECT_TRUE(copy != settings);
  settings = copy;
  EXPECT_FALSE(copy != settings);
}

}  // namespace

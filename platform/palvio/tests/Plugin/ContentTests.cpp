// Content types: made by uuid and by name while the module is loaded, with
// the render engine of the older renderer, parameters and a simulation.

#include <memory>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContentFactories.h>

#include "PalvioFixture.h"

namespace {
// Runs once per entry of kPalvioContentTypes, on the same fixture as the plain tests.
class PalvioContentTest : public PalvioTest, public ::testing::WithParamInterface<PalvioContentType> {};
}  // namespace

TEST_P(PalvioContentTest, IsMadeByUuidAndNameForTheOlderRenderer) {
  const PalvioContentType& type = GetParam();
  std::unique_ptr<CUlMpxContent> byId(UlMpxContentFactories().NewContentFromType(KV_UuidFromString(type.id)));
  std::unique_ptr<CUlMpxContent> byName(UlMpxContentFactories().NewContentFromTypeName(type.name));
  ASSERT_NE(byId, nullptr);
  ASSERT_NE(byName, nullptr);
  // Each lookup is checked against the other's key: the content made by name must have the table's
  // uuid, the one made by uuid the table's name.
  EXPECT_EQ(byName->TypeId(), KV_UuidFromString(type.id));
  EXPECT_EQ(byId->TypeName(), type.name);
  EXPECT_TRUE(byId->IsKind(type.kind));
  EXPECT_EQ(byId->RenderEngineId(), KV_UuidFromString(PALVIO_PLUGIN_ID));
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(std::wstring(type.name).rfind(L"palvio-", 0), 0u);
  // Types that are not materials cast to null and have no simulation to check.
  if (const CUlMpxMaterial* material = CUlMpxMaterial::Cast(byId.get())) {
    KV_Material simulated;
    material->SimulateMaterial(simulated);
    EXPECT_EQ(simulated.m_plugin_id, KV_UuidFromString(PALVIO_PLUGIN_ID));
  }
  std::unique_ptr<CUlMpxContent> copy(byId->MakeCopy());
  ASSERT_NE(copy, nullptr);
  // The copy is a separate object but must give the same render checksum.
  EXPECT_EQ(copy->RenderCRC(), byId->RenderCRC());
}

INSTANTIATE_TEST_SUITE_P(Types, PalvioContentTest, ::testing::ValuesIn(kPalvioContentTypes),
                         [](const ::testing::TestParamInfo<PalvioContentType>& info) {
                           // GoogleTest takes no hyphens in parameter names, so
                           // "palvio-gi-environment" becomes "palvio_gi_environment"; the results
                           // must stay unique.
                           std::string name;
                           for (const wchar_t* c = info.param.name; *c; ++c) name += *c == L'-' ? '_' : static_cast<char>(*c);
                           return name;
                         });

// Sets a parameter, simulates and looks for its effect in the classic material, then reads
// defaults from untouched contents, and last checks that unloading the module removes a factory.
TEST_F(PalvioTest, MaterialsCarryTheParametersTheirSimulationReads) {
  std::unique_ptr<CUlMpxContent> glass(UlMpxContentFactories().NewContentFromTypeName(L"palvio-glass"));
  ASSERT_NE(glass, nullptr);
  ASSERT_TRUE(glass->SetParameter(L"refraction-ior", CUlMpxVariant(1.33)));
  KV_Material simulated;
  CUlMpxMaterial::Cast(glass.get())->SimulateMaterial(simulated);
  EXPECT_DOUBLE_EQ(simulated.m_index_of_refraction, 1.33);
  EXPECT_GT(simulated.Transparency(), 0.5);

  std::unique_ptr<CUlMpxContent> porcelain(UlMpxContentFactories().NewContentFromTypeName(L"palvio-porcelain"));
  ASSERT_TRUE(porcelain->SetParameter(L"color", CUlMpxVariant(CUlMpxColor(1, 0, 0))));
  CUlMpxMaterial::Cast(porcelain.get())->SimulateMaterial(simulated);
  // Only the low 24 bits are compared, so the top byte of the packed colour plays no part.
  EXPECT_EQ(simulated.Diffuse().Packed() & 0xffffff, KV_Color(255, 0, 0).Packed() & 0xffffff);

  std::unique_ptr<CUlMpxContent> pam(UlMpxContentFactories().NewContentFromTypeName(L"palvio-pam"));
  // Nothing has been set here, so this is the default of a new content.
  EXPECT_EQ(pam->GetParameter(L"base-shader"), CUlMpxVariant(L"lambert"));
  std::unique_ptr<CUlMpxContent> gi(UlMpxContentFactories().NewContentFromTypeName(L"palvio-gi-environment"));
  EXPECT_EQ(gi->GetParameter(L"blur-gi-sampling"), CUlMpxVariant(8));

  // The uuid is read from record before the unload, and the pointer is cleared so that nothing
  // uses it afterwards.
  CUlvanePlugInManager::UnloadPlugIn(record->id);
  record = nullptr;
  EXPECT_EQ(UlMpxContentFactories().FindFactory(L"palvio-glass"), nullptr);
}

// The gradient environments hold one colour and one angle per stop, numbered
// from 1 as the renderers read them.
TEST_F(PalvioTest, GradientStopsAreNumberedFromOneForEachStopOfTheType) {
  const struct {
    const wchar_t* name;
    int stops;
  } cases[] = {{L"palvio-gradient-2", 2}, {L"palvio-gradient-3", 3}};
  for (const auto& c : cases) {
    std::unique_ptr<CUlMpxContent> gradient(UlMpxContentFactories().NewContentFromTypeName(c.name));
    ASSERT_NE(gradient, nullptr);
    // Runs one past each end: for two stops i goes from 0 to 3 and only 1 and 2 may exist, so
    // numbering from 0 or an extra stop fails.
    for (int i = 0; i <= c.stops + 1; ++i) {
      const bool used = i >= 1 && i <= c.stops;
      const std::wstring number = std::to_wstring(i);
      EXPECT_EQ(gradient->HasParameter((L"color-" + number).c_str()), used) << KV_Narrow(c.name) << " " << i;
      EXPECT_EQ(gradient->HasParameter((L"angle-" + number).c_str()), used) << KV_Narrow(c.name) << " " << i;
    }
  }
}

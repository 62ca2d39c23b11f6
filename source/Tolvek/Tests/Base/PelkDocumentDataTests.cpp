// The older renderer's document settings: defaults while it is absent or not
// the engine, its values while it answers, the reading order, the texture
// copies and their comparison.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>

#include "OlderRendererFixture.h"
#include "Base/TolvekPelkDocumentData.h"

namespace {

using Data = CTolvekPelkDocumentData;

// The value every key takes when the older renderer gives none.
const RowDefault<Data::Row> kDefaults[] = {
    {Data::kForce2Sided, CUlMpxVariant(true)},      {Data::kDepthReflected, CUlMpxVariant(3)},
    {Data::kDepthRefracted, CUlMpxVariant(8)},      {Data::kDepthTotal, CUlMpxVariant(11)},
    {Data::kCutoffThreshold, CUlMpxVariant(0.1f)},  {Data::kEnvInUse, CUlMpxVariant(L"current")},
    {Data::kEnvSelected, CUlMpxVariant(KV_UUID{})}, {Data::kPlanarBackgroundOn, CUlMpxVariant()},
    {Data::kReflectionMap, CUlMpxVariant()},        {Data::kDirectSkyLight, CUlMpxVariant(false)},
    {Data::kSkyLightColor, CUlMpxVariant(CUlMpxColor(1, 1, 1))},
    {Data::kSkyLightMultiplier, CUlMpxVariant(1.0f)}, {Data::kSkyLightTransparentShadows, CUlMpxVariant()},
    {Data::kGIOn, CUlMpxVariant(false)},            {Data::kGIBounces, CUlMpxVariant(1)},
    {Data::kGISampleRate, CUlMpxVariant(3)},        {Data::kGIMultiplier, CUlMpxVariant(1.0f)},
};

// The texture copies are held beside the rows, so the table cannot cover them; with no texture
// named by the settings all three stay null.
void ExpectDefaults(const Data& data) {
  ExpectRowDefaults(data, kDefaults);
  EXPECT_EQ(data.PlanarBackground(), nullptr);
  EXPECT_EQ(data.ReflectionMap(), nullptr);
  EXPECT_EQ(data.SkylightMap(), nullptr);
}

class PelkDocumentDataTest : public OlderRendererTest {
 protected:
  void NamePlanarBackground(const KV_UUID& instance) {
    SetDocumentValue(L"settings/renderer/environment/planar-background-on", L"bool:1");
    SetDocumentValue(L"settings/renderer/environment/planar-background/instance", UuidText(instance).c_str());
  }
};

TEST_F(PelkDocumentDataTest, WithoutTheOlderRendererEveryKeyTakesItsDefault) {
  Data data;
  // Construction fills in no defaults: a row is null until the first Read, even one whose default
  // is a plain true.
  EXPECT_TRUE(data.Value(Data::kForce2Sided).IsNull());
  data.Read();
  ExpectDefaults(data);
}

TEST_F(PelkDocumentDataTest, AnotherEngineGivesTheDefaultsAndTheOlderRendererItsValues) {
  LoadOlderRenderer();
  SetDocumentValue(Data::Key(Data::kDepthTotal), L"int:20");
  // The key is spelled partly in capitals on purpose: kGIOn reads true further down only if the
  // lookup ignores case.
  SetDocumentValue(L"SETTINGS/renderer/luma-server/global-illumination/on", L"bool:1");
  SetDocumentValue(Data::Key(Data::kSkyLightTransparentShadows), L"bool:0");
  CTolvekPelkLink link;
  ASSERT_TRUE(link.IsBound());

  // The settings stay stored and the link stays bound here, so the defaults that follow come from
  // the choice of engine and not from a missing module.
  UseEngine(TolvekPlugInUuid());
  Data other;
  other.Read(link);
  ExpectDefaults(other);

  UseEngine(TolvekPalvio2EngineUuid());
  Data current;
  current.Read(link);
  EXPECT_EQ(current.Value(Data::kDepthTotal).AsInteger(), 20);
  EXPECT_TRUE(current.Value(Data::kGIOn).AsBool());
  // The default of this row is null, and a null may well read as false too, so the test asks
  // whether a value is there instead of what it is.
  EXPECT_FALSE(current.Value(Data::kSkyLightTransparentShadows).IsNull());
  EXPECT_EQ(current.Value(Data::kDepthReflected).AsInteger(), 3);  // not stored: default
  EXPECT_TRUE(current != other);
  other = current;
  EXPECT_TRUE(other == current);
}

TEST(PelkDocumentDataKeys, ReadingOrderAndLookup) {
  Data data;
  // The sky light's transparent shadows are read right after its colour.
  for (int position = 0; position < Data::kRowCount; ++position) {
    int row = position;
    // Position 25 gives the transparent shadows, and the rows from 25 up to just before them move
    // back by one: position 26 expects row 25, position 27 row 26. Past the shadows' own row
    // number, position and row agree again, so no row is skipped or read twice.
    if (position == 25) row = Data::kSkyLightTransparentShadows;
    if (position > 25 && position <= Data::kSkyLightTransparentShadows) row = position - 1;
    EXPECT_STREQ(data.KeyInReadingOrder(position), Data::Key(static_cast<Data::Row>(row))) << position;
  }
  // One past the last position gives null, which lets a caller walk the keys until null without
  // knowing the count.
  EXPECT_EQ(data.KeyInReadingOrder(Data::kRowCount), nullptr);
  // Comparing addresses shows that Find returns the stored value itself and not a copy of it.
  EXPECT_EQ(data.Find(L"Settings/Renderer/Luma-Server/Sky-Light/Multiplier"), &data.Value(Data::kSkyLightMultiplier));
  EXPECT_EQ(data.Find(L"settings/renderer/unknown"), nullptr);
  // The 7 is a marker: both calls must return without writing to the variant, so a caller that
  // needs a known value has to set it beforehand.
  CUlMpxVariant untouched(7);
  Data::GetDefault(L"settings/renderer/environment/reflection-map-on", untouched);
  Data::GetDefault(L"unknown", untouched);
  EXPECT_EQ(untouched.AsInteger(), 7);
}

TEST_F(PelkDocumentDataTest, TextureCopiesFollowTheirContentsRendering) {
  LoadOlderRenderer();
  UseEngine(TolvekPalvio2EngineUuid());
  CTolvekPelkLink link;
  CUlMpxTexture* texture = AddTexture(CUlMpxColor(1, 0, 0));
  ASSERT_NE(texture, nullptr);
  NamePlanarBackground(texture->InstanceId());

  Data first;
  first.Read(link);
  ASSERT_NE(first.PlanarBackground(), nullptr);
  // The snapshot holds an object of its own that renders alike, so later edits of the document's
  // texture do not reach it.
  EXPECT_NE(first.PlanarBackground(), texture);
  EXPECT_EQ(first.PlanarBackground()->RenderCRC(), texture->RenderCRC());
  Data copy(first);
  ASSERT_NE(copy.PlanarBackground(), nullptr);
  EXPECT_NE(copy.PlanarBackground(), first.PlanarBackground());
  EXPECT_TRUE(copy == first);

  // Only the colour changes, not the instance id. The planar background rows therefore stay equal,
  // and the snapshots differ through the rendering of their copies: red in the first, blue in the
  // second.
  texture->SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(0, 0, 1)));
  Data second;
  second.Read(link);
  EXPECT_TRUE(second.Value(Data::kPlanarBackground) == first.Value(Data::kPlanarBackground));
  EXPECT_TRUE(second != first);

  // Switched off, or naming something that is no texture: no copy.
  SetDocumentValue(L"settings/renderer/environment/planar-background-on", L"bool:0");
  // Reading again into a filled snapshot has to drop the copy it held before.
  second.Read(link);
  EXPECT_EQ(second.PlanarBackground(), nullptr);
  CUlMpxContent* material = doc->AttachContent(std::unique_ptr<CUlMpxContent>(UlMpxNewBasicMaterial(KV_Material())));
  ASSERT_NE(material, nullptr);
  // The id now leads to content that exists in the document but is a material, so the switch is on
  // and there is still no copy.
  NamePlanarBackground(material->InstanceId());
  second.Read(link);
  EXPECT_EQ(second.PlanarBackground(), nullptr);
  // A side without a copy does not make the pair unequal by itself.
  Data withCopy(first);
  // Levels the planar background rows, so that what remains different is the copy itself: withCopy
  // still holds the red texture, while second holds null. The two must compare equal.
  withCopy.Value(Data::kPlanarBackgroundOn) = second.Value(Data::kPlanarBackgroundOn);
  withCopy.Value(Data::kPlanarBackground) = second.Value(Data::kPlanarBackground);
  EXPECT_TRUE(withCopy == second);
}

}  // namespace

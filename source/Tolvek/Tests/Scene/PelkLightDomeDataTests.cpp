// The older renderer's light-dome settings: defaults while it is absent,
// its values while it answers, the dome texture's copy and the projection
// the copies carry.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneObject.h>

#include "Base/OlderRendererFixture.h"
#include "Scene/TolvekPelkLightDomeData.h"

namespace {

using Data = CTolvekPelkLightDomeData;

// Exercises the light-dome data through Read, first with no older renderer to answer and then with
// values stored on a dome light in the document. This table holds what each listed row must read
// as in the first case. The second test stores rows under the same keys and reads them back
// through a link. Read settles the rows and the texture copy together, so each change to the dome
// or its texture is followed by a new Read before anything is compared.
const RowDefault<Data::Row> kDefaults[] = {
    {Data::kOn, CUlMpxVariant(true)},
    {Data::kColor, CUlMpxVariant(CUlMpxColor(1, 1, 1))},
    {Data::kMultiplier, CUlMpxVariant(1.0f)},
    {Data::kTextureOn, CUlMpxVariant(true)},
    {Data::kTextureInstance, CUlMpxVariant()},
    {Data::kFilteringOn, CUlMpxVariant(true)},
    {Data::kFilteringAmount, CUlMpxVariant(1.5f)},
    {Data::kResolution, CUlMpxVariant(512)},
    {Data::kUseEnvironment, CUlMpxVariant(false)},
    {Data::kShadowsOn, CUlMpxVariant(true)},
    {Data::kShadowsTransparency, CUlMpxVariant(true)},
    {Data::kShadowsBias, CUlMpxVariant(0.01f)},
    {Data::kMinSamples, CUlMpxVariant(4)},
};

class PelkLightDomeDataTest : public OlderRendererTest {
 protected:
  CUlvaneObject* AddDome() { return doc->AddLight(KV_Light()); }
  void NameTexture(CUlvaneObject& dome, const KV_UUID& instance) {
    SetObjectValue(dome, Data::Key(Data::kTextureInstance), UuidText(instance).c_str());
  }
};

TEST_F(PelkLightDomeDataTest, WithoutTheOlderRendererEveryKeyTakesItsDefault) {
  Data data;
  // Construction alone does not fill in the defaults: a row stays null until Read.
  EXPECT_TRUE(data.Value(Data::kOn).IsNull());
  EXPECT_EQ(data.m_iProjection, 1);
  CUlvaneObject* dome = AddDome();
  ASSERT_NE(dome, nullptr);
  data.Read(*dome);
  EXPECT_EQ(data.m_uuidDome, dome->Id());
  ExpectRowDefaults(data, kDefaults);
  EXPECT_EQ(data.Texture(), nullptr);
  // The 7 is a marker: GetDefault leaves its output alone for these two keys, so a caller must set
  // the variant beforehand.
  CUlMpxVariant untouched(7);
  Data::GetDefault(L"light-dome/texture/texture/instance", untouched);
  Data::GetDefault(L"unknown", untouched);
  EXPECT_EQ(untouched.AsInteger(), 7);
  CUlMpxVariant any;
  Data::GetDefault(L"LIGHT-DOME/Texture/Resolution", any);
  EXPECT_EQ(any.AsInteger(), 512);
}

TEST_F(PelkLightDomeDataTest, TheDomeKeepsACopyOfItsTextureOnlyWhileItNamesAnActiveTexture) {
  LoadOlderRenderer();
  UseEngine(TolvekPalvio2EngineUuid());
  CTolvekPelkLink link;
  CUlvaneObject* dome = AddDome();
  ASSERT_NE(dome, nullptr);
  CUlMpxTexture* texture = AddTexture(CUlMpxColor(1, 0, 0));
  ASSERT_NE(texture, nullptr);
  SetObjectValue(*dome, Data::Key(Data::kResolution), L"int:1024");
  NameTexture(*dome, texture->InstanceId());

  Data data;
  data.Read(*dome, link);
  EXPECT_EQ(data.Value(Data::kResolution).AsInteger(), 1024);
  EXPECT_FLOAT_EQ(data.Value(Data::kFilteringAmount).AsFloat(), 1.5f);  // not stored: default
  ASSERT_NE(data.Texture(), nullptr);
  // A separate object with an equal render CRC: the data can be compared later against an edited
  // document texture.
  EXPECT_NE(data.Texture(), texture);
  EXPECT_EQ(data.Texture()->RenderCRC(), texture->RenderCRC());

  // A copy carries the projection and a texture copy of its own.
  data.m_iProjection = 3;
  Data copy(data);
  EXPECT_EQ(copy.m_iProjection, 3);
  EXPECT_EQ(copy.m_uuidDome, dome->Id());
  ASSERT_NE(copy.Texture(), nullptr);
  EXPECT_NE(copy.Texture(), data.Texture());
  EXPECT_TRUE(copy == data);
  Data assigned;
  assigned = copy;
  EXPECT_EQ(assigned.m_iProjection, 3);
  EXPECT_TRUE(assigned == data);
  // Only the projection differs now, 1 against 3, and that alone must make the two unequal.
  assigned.m_iProjection = 1;
  EXPECT_TRUE(assigned != data);

  // The texture edited: the same instance renders differently.
  texture->SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(0, 0, 1)));
  Data edited;
  edited.Read(*dome, link);
  // With the projection matched to data's 3, the inequality has to come from the texture: data
  // still holds the copy made before the edit.
  edited.m_iProjection = 3;
  EXPECT_TRUE(edited != data);

  // Texture off, or an instance that is a material: no copy.
  SetObjectValue(*dome, Data::Key(Data::kTextureOn), L"bool:0");
  // The same object is read again on purpose: it already holds a copy, which Read must drop.
  data.Read(*dome, link);
  EXPECT_EQ(data.Texture(), nullptr);
  SetObjectValue(*dome, Data::Key(Data::kTextureOn), L"bool:1");
  CUlMpxContent* material = doc->AttachContent(std::unique_ptr<CUlMpxContent>(UlMpxNewBasicMaterial(KV_Material())));
  ASSERT_NE(material, nullptr);
  NameTexture(*dome, material->InstanceId());
  data.Read(*dome, link);
  EXPECT_EQ(data.Texture(), nullptr);
  // The row keeps the material's id, so a null Texture() does not mean that no instance is named.
  EXPECT_TRUE(data.Value(Data::kTextureInstance) == CUlMpxVariant(material->InstanceId()));
}

}  // namespace

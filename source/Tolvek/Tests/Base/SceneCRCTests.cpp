// CRCs of an object's decals and mappings, of a host material, of the
// display mode's background and of a content tree's structure.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxObjectData.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneObject.h>

#include "Base/TolvekSceneCRC.h"
#include "HostObjects.h"
#include "Utilities/QFTCRCAccumulator.h"
#include "Utilities/QFTHostCRC.h"

namespace {

// The application settings outlive a document, and one test changes the viewport background
// colour, so they are reset both before and after each test. Without this a changed colour could
// reach a later test.
class SceneCRCTest : public HostDocumentTest {
 protected:
  void SetUp() override {
    HostDocumentTest::SetUp();
    CUlvaneAppSettings::Reset();
    object = doc->AddMeshObject(KV_Mesh());
  }
  void TearDown() override {
    CUlvaneAppSettings::Reset();
    HostDocumentTest::TearDown();
  }
  void AddChannel(int channel, double scale) {
    AddMappingChannel(*doc, *object, channel, KV_TextureMapping::planar_mapping, KV_Xform::Scale(scale, scale, 1));
  }
  // Comes from the document in SetUp and is not deleted here, so it is of use only until TearDown.
  CUlvaneObject* object = nullptr;
};

TEST_F(SceneCRCTest, DecalsFromTheirSeedAndZeroWithout) {
  EXPECT_EQ(TolvekDecalCRC(object), 0u);
  EXPECT_EQ(TolvekDecalCRC(nullptr), 0u);
  // This is a reference to the object's own list, so the later push_back and swap change what the
  // next CRC call sees without any further commit.
  std::vector<KV_UUID>& decals = object->AttributesForChange().m_rendering.m_decals;
  decals.push_back(KV_CreateUuid());
  const uint32_t one = TolvekDecalCRC(object);
  const uint32_t own = CUlMpxDecal(decals[0]).CRC();
  // The seed is folded with the four bytes of the decal's own CRC. An object without decals gives
  // 0 and not the seed, so the seed enters only once there is a decal to fold.
  EXPECT_EQ(one, KV_CRC32(0xBABEBABEu, 4, &own));
  decals.push_back(KV_CreateUuid());
  const uint32_t two = TolvekDecalCRC(object);
  EXPECT_NE(two, one);
  std::swap(decals[0], decals[1]);
  EXPECT_NE(TolvekDecalCRC(object), two);  // decals count in their order
}

TEST_F(SceneCRCTest, MappingsFromTheirSeed) {
  // Unlike decals, an object without mappings gives the bare seed, and so does a null object.
  EXPECT_EQ(TolvekMappingCRC(object), 0x43214321u);
  EXPECT_EQ(TolvekMappingCRC(nullptr), 0x43214321u);
  AddChannel(1, 2.0);
  const uint32_t one = TolvekMappingCRC(object);
  // A copy of the document's mapping: editing it below has no effect until ModifyTextureMapping
  // stores it back.
  KV_TextureMapping mapping = *doc->TextureMapping(0);
  const uint32_t own = mapping.MappingCRC();
  const KV_Xform identity = KV_Xform::Identity();
  // Two folds in this order: first the four bytes of the mapping's own CRC, then the channel's
  // object transform, 4 x 4 doubles of 8 bytes, which makes 128. A new channel has the identity
  // there.
  EXPECT_EQ(one, KV_CRC32(KV_CRC32(0x43214321u, 4, &own), 128, identity.m_xform));

  // Only the channel's transform moves here while the shared mapping stays as it was, so the
  // difference comes from the second fold. The edit of m_uvw below tests the first one.
  object->AttributesForChange().m_rendering.m_mappings[0].m_object_xform = KV_Xform::Translation(KV_3dVector(1, 0, 0));
  const uint32_t moved = TolvekMappingCRC(object);
  EXPECT_NE(moved, one);
  mapping.m_uvw = KV_Xform::Scale(3, 3, 1);
  doc->ModifyTextureMapping(0, mapping);
  EXPECT_NE(TolvekMappingCRC(object), moved);

  // A channel whose mapping the document does not have is skipped.
  const uint32_t before = TolvekMappingCRC(object);
  CUlvaneMappingChannel lost;
  lost.m_channel = 2;
  lost.m_mapping_id = KV_CreateUuid();
  object->AttributesForChange().m_rendering.m_mappings.push_back(lost);
  // Neither the channel number 2 nor the unknown id is folded in, since either would have changed
  // the result.
  EXPECT_EQ(TolvekMappingCRC(object), before);
}

TEST(TolvekMaterialCRC, CoversTheLightingSwitchBeyondTheHostCRC) {
  KV_Material material;
  material.m_material_name = L"Plaster";
  const uint32_t on = TolvekMaterialCRC(material, true, false);
  const uint32_t host = QFTMaterialCRC(material, true, false);
  material.m_bDisableLighting = true;
  // The host CRC is the same with lighting on or off, so it cannot tell the two materials apart by
  // itself.
  EXPECT_EQ(QFTMaterialCRC(material, true, false), host);
  EXPECT_NE(TolvekMaterialCRC(material, true, false), on);
  const uint8_t one = 1;
  // The switch is one extra byte, folded in with the host CRC as the seed.
  EXPECT_EQ(TolvekMaterialCRC(material, true, false), KV_CRC32(host, 1, &one));
  material.m_material_name = L"Stone";  // the flags reach the host CRC
  EXPECT_EQ(TolvekMaterialCRC(material, true, false), KV_CRC32(host, 1, &one));
  // With the first flag true, renaming the material from Plaster to Stone left the CRC alone. With
  // it false the result differs, so a caller must pass the same flags whenever two CRCs are to be
  // compared.
  EXPECT_NE(TolvekMaterialCRC(material, false, false), KV_CRC32(host, 1, &one));
}

TEST_F(SceneCRCTest, DisplayAttributesFollowTheViewportColourOnlyWhenTheyShowIt) {
  const struct {
    int mode;
    bool followsViewportColour;
  } cases[] = {{CDisplayPipelineAttributes::bg_viewport, true},
               {0, true},  // older profiles: reads as the viewport colour
               {CDisplayPipelineAttributes::bg_solid, false},
               {CDisplayPipelineAttributes::bg_gradient_4, false},
               {CDisplayPipelineAttributes::bg_none, false}};
  for (const auto& c : cases) {
    // The previous round left the colour at (1, 2, 3). Without the reset `before` would already
    // include it, and a mode that follows the colour would show no change.
    CUlvaneAppSettings::Reset();
    CDisplayPipelineAttributes attributes;
    attributes.m_BackgroundMode = c.mode;
    const uint32_t before = TolvekDisplayAttributesCRC(&attributes);
    CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(1, 2, 3));
    // The attributes are untouched between the two calls, so a difference can come only from the
    // application's viewport colour.
    EXPECT_EQ(TolvekDisplayAttributesCRC(&attributes) != before, c.followsViewportColour) << c.mode;
  }
  EXPECT_EQ(TolvekDisplayAttributesCRC(nullptr), 0xBAABBEEBu);

  const CDisplayPipelineAttributes plain;
  const uint32_t base = TolvekDisplayAttributesCRC(&plain);
  // Each edit is applied to a new default object. The first three keep the default mode and still
  // have to change the CRC, so the solid colour, the last gradient colour and the bitmap name all
  // count under that one mode.
  const std::function<void(CDisplayPipelineAttributes&)> edits[] = {
      [](CDisplayPipelineAttributes& a) { a.m_SolidColor = KV_Color(9, 9, 9); },
      [](CDisplayPipelineAttributes& a) { a.m_GradientColors[3] = KV_Color(9, 9, 9); },
      [](CDisplayPipelineAttributes& a) { a.m_BackgroundBitmap = L"sky.bmp"; },
      [](CDisplayPipelineAttributes& a) { a.m_BackgroundMode = CDisplayPipelineAttributes::bg_bitmap; },
  };
  for (size_t i = 0; i < std::size(edits); ++i) {
    CDisplayPipelineAttributes edited;
    edits[i](edited);
    EXPECT_NE(TolvekDisplayAttributesCRC(&edited), base) << i;
  }
}

// Gives null when the factories make nothing for the type; the caller owns the result.
std::unique_ptr<CUlMpxContent> NewContent(const KV_UUID& type, const wchar_t* slot) {
  std::unique_ptr<CUlMpxContent> c(UlMpxContentFactories().NewContentFromType(type));
  if (c) c->SetChildSlotName(slot);
  return c;
}

// Rebuilds what one content adds to the sum without its children: the 16 bytes of its type id,
// then its slot name, in that order.
uint32_t OwnCRC(const CUlMpxContent& c) {
  CQFTCRCAccumulator own;
  const KV_UUID type = c.TypeId();
  own.AddBytes(&type, 16);
  own.AddString(c.ChildSlotName().c_str());
  return own.CRC();
}

TEST(TolvekContentCRC, SumsTheChildrenWhateverTheirOrder) {
  auto leaf = NewContent(uuidBasicMaterialType, L"");
  ASSERT_TRUE(leaf);
  // Own CRCs are added and not folded, in unsigned arithmetic that wraps at 32 bits.
  EXPECT_EQ(TolvekContentCRC(*leaf), 0x12345678u + OwnCRC(*leaf));

  auto build = [](bool reversed, const wchar_t* secondSlot) {
    auto material = NewContent(uuidBasicMaterialType, L"");
    auto first = NewContent(uuidSingleColorTextureType, L"bitmap-texture");
    auto second = NewContent(uuid2DCheckerTextureType, secondSlot);
    second->AddChild(NewContent(uuidSingleColorTextureType, L"color-one").release());
    if (reversed) std::swap(first, second);
    // release() hands each child to its parent, so the swap has to come before this.
    material->AddChild(first.release());
    material->AddChild(second.release());
    return material;
  };
  const uint32_t forward = TolvekContentCRC(*build(false, L"bump-texture"));
  // Addition gives the same sum in either order. The slot name is part of a child's own CRC, so
  // moving the checker from the bump to the transparency slot does change it.
  EXPECT_EQ(TolvekContentCRC(*build(true, L"bump-texture")), forward);
  EXPECT_NE(TolvekContentCRC(*build(false, L"transparency-texture")), forward);
  EXPECT_NE(forward, TolvekContentCRC(*leaf));
}

}  // namespace

// Which objects need their textures baked, and baking a material channel
// through the render kit into the material's slot.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>

#include "Base/TolvekTextureBaking.h"
#include "HostObjects.h"
#include "TrackerEnvironment.h"

namespace {

// The members are public because the setup functions in the table below reach them through a
// reference to this class, which protected access would not allow from a derived test.
class TextureBakingTest : public HostDocumentTest {
 public:
  void SetUp() override {
    HostDocumentTest::SetUp();
    object = doc->AddMeshObject(TexturedQuad());
  }
  void AddChannel(int channel, KV_TextureMapping::Type type) { AddMappingChannel(*doc, *object, channel, type); }
  // A basic material with a single-colour texture in its diffuse slot.
  static std::unique_ptr<CUlMpxBasicMaterial> Material() {
    auto material = std::make_unique<CUlMpxBasicMaterial>();
    std::unique_ptr<CUlMpxContent> colour(UlMpxContentFactories().NewContentFromType(uuidSingleColorTextureType));
    // The slot name is set before the content is added, and it is by this name that the tests find
    // the texture again, as "bitmap-texture".
    colour->SetChildSlotName(material->DiffuseTextureChildSlotName().c_str());
    material->AddChild(colour.release());
    return material;
  }
  CUlvaneObject* object = nullptr;
};

TEST_F(TextureBakingTest, TheObjectsThatNeedBaking) {
  using Setup = std::function<void(TextureBakingTest&)>;
  // A single channel needs baking only for type 7 among the types tried here. Two channels need it
  // even when both are planar, and one decal is enough without any channel.
  const struct {
    const char* name;
    Setup setup;
    bool needs;
  } cases[] = {
      {"nothing", [](TextureBakingTest&) {}, false},
      {"one channel of type 4", [](TextureBakingTest& t) { t.AddChannel(1, KV_TextureMapping::spherical_mapping); }, false},
      {"one channel of type 6", [](TextureBakingTest& t) { t.AddChannel(1, KV_TextureMapping::mesh_mapping); }, false},
      {"one channel of type 7", [](TextureBakingTest& t) { t.AddChannel(1, KV_TextureMapping::projection_mapping); }, true},
      {"two channels",
       [](TextureBakingTest& t) {
         t.AddChannel(1, KV_TextureMapping::planar_mapping);
         t.AddChannel(2, KV_TextureMapping::planar_mapping);
       },
       true},
      {"a decal", [](TextureBakingTest& t) { AddDecal(*t.object); }, true},
  };
  const auto material = Material();
  for (const auto& c : cases) {
    // Called again for each case to get a new object; otherwise the channels and decals of earlier
    // cases would still count.
    SetUp();
    c.setup(*this);
    // The answer has to be the same without a material and with one that has a diffuse texture,
    // since here it depends on the object alone.
    EXPECT_EQ(TolvekNeedsTextureBaking(nullptr, object, nullptr), c.needs) << c.name;
    EXPECT_EQ(TolvekObjectNeedsTextureBaking(object, nullptr), c.needs) << c.name;
    EXPECT_EQ(TolvekObjectNeedsTextureBaking(object, material.get()), c.needs) << c.name;
    // A content that is not a material has no diffuse slot.
    EXPECT_FALSE(TolvekObjectNeedsTextureBaking(object, material->FindChild(L"bitmap-texture"))) << c.name;
  }
  EXPECT_FALSE(TolvekNeedsTextureBaking(nullptr, nullptr, nullptr));
}

TEST_F(TextureBakingTest, BakedChannelsBecomeBasicTexturesThatAreOn) {
  // Gives the object a reason to be baked; without one the material would be left as it is.
  AddDecal(*object);
  const auto material = Material();
  std::unique_ptr<CUlMpxContent> bump(UlMpxContentFactories().NewContentFromType(uuid2DCheckerTextureType));
  bump->SetChildSlotName(material->BumpTextureChildSlotName().c_str());
  material->AddChild(bump.release());
  // Both slots are switched off first, so finding them on at the end is the work of the baking and
  // not a default.
  for (const wchar_t* slot : {L"bitmap-texture", L"bump-texture"})
    material->SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(false), 0);
  // The material is passed twice: as the one whose textures are replaced and as the render-kit
  // material, without which the bump channel would not be baked.
  TolvekBakeMaterialTextures(object, material.get(), 0, material.get(), KV_Xform::Identity());
  // The diffuse and bump channels are baked; the material has no
  // transparency or environment texture to bake.
  EXPECT_EQ(material->ChildCount(), 2);
  for (const wchar_t* slot : {L"bitmap-texture", L"bump-texture"}) {
    // Looked up again because the baking puts a new content in the slot. The single-colour and
    // checker textures have become basic textures that name a file, and the child count stays 2
    // because they replace the old ones.
    const CUlMpxContent* baked = material->FindChild(slot);
    ASSERT_NE(baked, nullptr) << slot;
    EXPECT_EQ(baked->TypeId(), uuidBasicTextureType) << slot;
    EXPECT_FALSE(baked->GetParameter(L"filename").AsString().empty()) << slot;
    CUlMpxVariant on;
    ASSERT_TRUE(material->GetExtraRequirementParameter(slot, L"texture-on", on)) << slot;
    EXPECT_TRUE(on.AsBool()) << slot;
  }
}

TEST_F(TextureBakingTest, NothingIsBakedWithoutASlotANeedOrAMaterial) {
  // Each case lacks one condition. The first has no decal, the second has a decal but a channel
  // without a slot, and the third has a decal and a slot but no render-kit material.
  const struct {
    const char* name;
    bool decal;
    int channel;
    bool renderKitMaterial;
  } cases[] = {
      {"no need", false, 1, true},
      {"channel 5 has no slot", true, 5, true},
      {"bump without any render-kit material", true, 2, false},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.decal) AddDecal(*object);
    const auto material = Material();
    const CUlMpxContent* before = material->FindChild(L"bitmap-texture");
    TolvekBakeMaterialTexture(object, material.get(), c.channel, 0, c.renderKitMaterial ? material.get() : nullptr,
                              KV_Xform::Identity());
    EXPECT_EQ(material->ChildCount(), 1) << c.name;
    // Compares pointers, so the very same texture has to be there still; an equal copy would fail.
    EXPECT_EQ(material->FindChild(L"bitmap-texture"), before) << c.name;
  }
  TolvekBakeMaterialTexture(object, nullptr, 1, 0, nullptr, KV_Xform::Identity());  // no material: nothing to do
}

}  // namespace

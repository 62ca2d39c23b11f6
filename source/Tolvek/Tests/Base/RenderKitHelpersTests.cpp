// Bump-texture test, bake slot names, the projection changer's evaluator,
// pixel sizes and the null variant.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <palvio/Palvio.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>

#include "Base/TolvekRenderKitHelpers.h"
#include "Utilities/QFTVariant.h"

namespace {

// The slot name is what tells a parent's children apart, so it is set before the texture is handed
// to a parent. The caller owns the result, which is null if the created content is no texture.
std::unique_ptr<CUlMpxTexture> NewTexture(const KV_UUID& type, const wchar_t* slot) {
  std::unique_ptr<CUlMpxTexture> t(CUlMpxTexture::Cast(UlMpxContentFactories().NewContentFromType(type)));
  if (t) t->SetChildSlotName(slot);
  return t;
}

TEST(TolvekIsBumpTexture, FollowsParentTexturesUpToTheMaterial) {
  CUlMpxBasicMaterial material;
  auto bump = NewTexture(uuidBlendTextureType, L"BUMP-Texture");  // slot names compare without case
  // This slot name says nothing about bump; the inner texture counts as one through its parent,
  // which sits in the material's bump slot.
  auto inner = NewTexture(uuidSingleColorTextureType, L"color-one");
  // AddChild takes ownership and release() empties the unique_ptr, so the plain pointer needed for
  // the checks is taken first. It stays valid as long as the parent lives.
  CUlMpxTexture* innerTexture = inner.get();
  bump->AddChild(inner.release());
  CUlMpxTexture* bumpTexture = bump.get();
  material.AddChild(bump.release());
  auto diffuse = NewTexture(uuidSingleColorTextureType, L"bitmap-texture");
  CUlMpxTexture* diffuseTexture = diffuse.get();
  material.AddChild(diffuse.release());
  auto loose = NewTexture(uuidSingleColorTextureType, L"bump-texture");
  std::unique_ptr<CUlMpxEnvironment> environment(UlMpxNewBasicEnvironment(CUlMpxColor(0, 0, 0)));
  auto background = NewTexture(uuidSingleColorTextureType, L"bump-texture");
  CUlMpxTexture* backgroundTexture = background.get();
  environment->AddChild(background.release());

  EXPECT_TRUE(TolvekIsBumpTexture(*bumpTexture));
  EXPECT_TRUE(TolvekIsBumpTexture(*innerTexture));
  EXPECT_FALSE(TolvekIsBumpTexture(*diffuseTexture));
  EXPECT_FALSE(TolvekIsBumpTexture(*loose));                // no parent
  EXPECT_FALSE(TolvekIsBumpTexture(*backgroundTexture));    // the parent is no material
  auto orphanParent = NewTexture(uuidBlendTextureType, L"");
  auto child = NewTexture(uuidSingleColorTextureType, L"bump-texture");
  CUlMpxTexture* childTexture = child.get();
  orphanParent->AddChild(child.release());
  EXPECT_FALSE(TolvekIsBumpTexture(*childTexture));         // textures all the way up
}

// Slot 1 asks for the colour and slot 2 for the bump; 3 stands for a number without a slot name.
// An empty name in the table means that the material has no such slot to bake into.
TEST(TolvekBakeSlotName, TheOlderRenderersMaterials) {
  const struct {
    const wchar_t* type;  // a type name of the older renderer, or null for the host's basic material
    const wchar_t* colour;
    const wchar_t* bump;
  } cases[] = {
      {L"palvio-porcelain", L"color", L"surface-bump"},
      {L"palvio-glass", L"", L"surface-bump"},
      {L"palvio-chrome", L"", L"surface-bump"},
      {L"palvio-pam", L"ams-diffuse-color", L""},
      {L"palvio-shellac", L"", L""},
      {nullptr, L"", L""},
  };
  for (const auto& c : cases) {
    KV_UUID type = uuidBasicMaterialType;
    // Looks up the id by the type's name. A name missing from the table would leave the basic
    // material's id in place, and the case would then test the wrong type.
    for (const PalvioContentType& known : kPalvioContentTypes)
      if (c.type && std::wstring(known.name) == c.type) type = KV_UuidFromString(known.id);
    const CUlMpxMaterial material(type, c.type ? c.type : L"basic-material");
    const std::wstring shown = c.type ? c.type : L"basic";
    // Starts with text in it, so that an answer of "no slot" must clear the string rather than
    // leave it alone.
    CQFTString out(L"stale");
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(TolvekBakeSlotName(out, 1, material))), c.colour) << shown;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(TolvekBakeSlotName(out, 2, material))), c.bump) << shown;
    EXPECT_TRUE(TolvekBakeSlotName(out, 3, material).IsEmpty()) << shown;
  }
}

// The source is one plain red, so the colour does not tell where it was sampled, just whether the
// point maps into the source at all.
TEST(TolvekMakeProjectionChangerTexture, WrapsACopyWithBothProjections) {
  auto red = NewTexture(uuidSingleColorTextureType, L"own-slot");
  red->SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
  // For a hemispherical output the image is a disc around (0.5, 0.5). The point (0.02, 0.02) lies
  // 0.48 away on both axes, about 0.68 in all and beyond the radius of 0.5, so it is black. With
  // an equirectangular output v = 0.5 is the horizon: 0.95 looks up into the hemisphere, 0.05
  // looks below it.
  const struct {
    int input, output;
    double u, v;
    bool shows;  // the red source, else black
  } cases[] = {
      {CUlMpxTexture::env_equirect, CUlMpxTexture::env_equirect, 0.02, 0.02, true},
      {CUlMpxTexture::env_equirect, CUlMpxTexture::env_hemispherical, 0.5, 0.5, true},
      {CUlMpxTexture::env_equirect, CUlMpxTexture::env_hemispherical, 0.02, 0.02, false},  // outside the disc
      // A hemispherical source has nothing below the horizon.
      {CUlMpxTexture::env_hemispherical, CUlMpxTexture::env_equirect, 0.5, 0.95, true},
      {CUlMpxTexture::env_hemispherical, CUlMpxTexture::env_equirect, 0.5, 0.05, false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CUlMpxTextureEvaluator> evaluator(TolvekMakeProjectionChangerTexture(*red, c.input, c.output));
    ASSERT_NE(evaluator, nullptr);
    CUlMpxColor colour;
    // A point outside the source is still a successful evaluation that gives black, not a failure.
    ASSERT_TRUE(evaluator->GetColor(KV_3dPoint(c.u, c.v, 0), KV_3dVector(), KV_3dVector(), colour));
    EXPECT_EQ(colour.FRed(), c.shows ? 1.0f : 0.0f) << c.input << " " << c.output << " " << c.u << "," << c.v;
  }
  // The given texture is copied, not taken.
  EXPECT_EQ(red->Parent(), nullptr);
  // Placing the source under the changer must not rename the caller's texture or give it a parent.
  EXPECT_EQ(red->ChildSlotName(), L"own-slot");
}

TEST(TolvekGetPixelSize, ParametersOrTheirDefaults) {
  auto texture = NewTexture(uuidSingleColorTextureType, L"");
  SIZE size{0, 0};
  TolvekGetPixelSize(*texture, size, 77, 55);  // default height, then width
  EXPECT_EQ(size.cx, 55);
  EXPECT_EQ(size.cy, 77);
  // Width and height fall back separately: with the width alone set, the result is 300 by the
  // default height of 77.
  texture->SetParameter(L"pixel-width", CUlMpxVariant(300));
  TolvekGetPixelSize(*texture, size, 77, 55);
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(size.cy, 77);
  // The height is given as text, which has to be converted to the number 120.
  texture->SetParameter(L"pixel-height", CUlMpxVariant(L"120"));
  TolvekGetPixelSize(*texture, size, 77, 55);
  EXPECT_EQ(size.cy, 120);
}

TEST(NullVariant, OneNullValueForTheProcess) {
  EXPECT_TRUE(NullVariant().IsNull());
  // Equal addresses show that the calls return a reference to one shared object, not a fresh null
  // each time.
  EXPECT_EQ(&NullVariant(), &NullVariant());
}

}  // namespace

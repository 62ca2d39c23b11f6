// The blend and advanced blend materials: the children of the two slots
// (translated, updated in place, replaced, dropped for a texture), the one
// null surface of empty slots, the mix amount as a constant colour or an
// "amount" channel, and the mix curve left off.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "ChildSurfaceFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekPalvioBlend.h"
#include "Textures/TolvekShaderDefaults.h"

namespace {

using Orvex::Effects::IShader;

// Text looked for in the warning lines. The test that puts a texture in a child slot counts its
// matches after each update.
constexpr char kBlendWarning[] = "Blend: Textures in child slots are not supported";

// Each test edits m_content and hands the same object to Make and then to Update, so one material
// is followed through successive states of one content.
class Blend : public ChildSurfaceTest<CTolvekPalvioBlend> {
 protected:
  CUlMpxMaterial m_content{uuidBlendMaterialType, L"blend"};
};

TEST_F(Blend, BothEmptySlotsShareOneNullSurfaceAndTheMixCurveStaysOff) {
  m_content.SetParameter(L"mix-amount", CUlMpxVariant(0.5));
  auto material = Make(m_content);
  IShader* surface = material->GetSurfaceShader();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->GetClassName(), "SurfaceBlend");
  // Both entries must hold the same pointer, which is also the one GetNullSurface gives. Two
  // separate null surfaces of the right class would fail here.
  IShader* first = Held(surface, "m_aSurfaces", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetClassName(), "SurfaceNull");
  EXPECT_EQ(Held(surface, "m_aSurfaces", 1), first);
  EXPECT_EQ(material->GetNullSurface(), first);
  // The count is that of the slots, not of the filled ones: it stays 2 with both empty, and
  // GetChild then gives null for either index.
  EXPECT_EQ(material->GetChildCount(), 2);
  EXPECT_EQ(material->GetChild(0), nullptr);
  EXPECT_EQ(material->GetChild(1), nullptr);

  // The curve is off; its two values are the library's own.
  IShader* library = Create("SurfaceBlend");
  ASSERT_NE(library, nullptr);
  // The dump has to come before the two releases below. The tree keeps the values as text, so they
  // can still be compared once the shader is given back.
  const ShaderTree fresh = DumpShaderTree(library);
  TolvekReleaseDefaultShaders(Session(), library);
  Release(library);
  const ShaderTree tree = DumpShaderTree(surface);
  EXPECT_EQ(IntAt(tree, "m_iMixCurveOn"), 0);
  EXPECT_EQ(tree.at("m_fMixCurveA"), fresh.at("m_fMixCurveA"));
  EXPECT_EQ(tree.at("m_fMixCurveB"), fresh.at("m_fMixCurveB"));
  // The library's two values differ, so a material that swapped A and B would fail the two
  // comparisons above.
  EXPECT_NE(fresh.at("m_fMixCurveA"), fresh.at("m_fMixCurveB"));
  EXPECT_EQ(tree.at("m_rMixTexture"), "TextureConstantColor");
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
}

TEST_F(Blend, TheMixAmountIsAConstantColourNeitherClampedNorScaled) {
  auto material = Make(m_content);
  // Taken once before the loop: each update must write its colour into this same shader instead of
  // making another.
  IShader* constant = Held(material->GetSurfaceShader(), "m_rMixTexture");
  ASSERT_NE(constant, nullptr);
  // 1.7 and -0.4 lie on either side of the range 0 to 1, so a clamp would turn them into 1 and 0.
  // Unclamped, 1.7 must come out as (1.7, 1.7, 1.7).
  for (const double amount : {1.7, -0.4, 0.0, 0.25}) {
    m_content.SetParameter(L"mix-amount", CUlMpxVariant(amount));
    ASSERT_TRUE(material->Update(m_content)) << amount;
    EXPECT_EQ(Held(material->GetSurfaceShader(), "m_rMixTexture"), constant) << amount;
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rMixTexture.m_vColor")), Repeated(static_cast<float>(amount), 3),
                       std::to_string(amount));
  }
}

TEST_F(Blend, ChildMaterialsAreUpdatedInPlaceReplacedByTypeAndDroppedForATexture) {
  AddMaterial(m_content, L"material-1", CUlMpxColor(1, 0, 0));
  AddMaterial(m_content, L"material-2", CUlMpxColor(0, 0, 1));
  auto material = Make(m_content);
  CTolvekMaterialWrapper* first = material->GetChild(0);
  CTolvekMaterialWrapper* second = material->GetChild(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetTypeId(), uuidBasicMaterialType);
  // This pointer is used to the end of the test, so the updates below must change the entries of
  // the one blend surface and not replace the surface itself.
  IShader* surface = material->GetSurfaceShader();
  EXPECT_EQ(Held(surface, "m_aSurfaces", 0), first->GetSurfaceShader());
  EXPECT_EQ(Held(surface, "m_aSurfaces", 1), second->GetSurfaceShader());
  // With both slots filled no null surface exists; the texture case at the end of this test makes
  // one appear.
  EXPECT_EQ(material->GetNullSurface(), nullptr);

  // An edit of the first child's content reaches the same child.
  m_content.FindChild(L"material-1")->SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(1, 1, 0)));
  ASSERT_TRUE(material->Update(m_content));
  EXPECT_EQ(material->GetChild(0), first);
  // The same pointer alone would also pass if the edit had been ignored. The equal CRC shows that
  // the child took in the new colour.
  EXPECT_EQ(first->GetCRC(), m_content.FindChild(L"material-1")->RenderCRC());

  // A child of another type replaces entry 0; entry 1 stays.
  m_content.DeleteChild(L"material-1");
  auto nested = std::make_unique<CUlMpxMaterial>(uuidBlendMaterialType, L"nested");
  // The slot name decides which entry the child fills, so it is set before release() hands the
  // object over to m_content.
  nested->SetChildSlotName(L"material-1");
  m_content.AddChild(nested.release());
  ASSERT_TRUE(material->Update(m_content));
  ASSERT_NE(material->GetChild(0), nullptr);
  EXPECT_EQ(material->GetChild(0)->GetTypeId(), uuidBlendMaterialType);
  EXPECT_EQ(material->GetChild(1), second);
  EXPECT_EQ(Held(surface, "m_aSurfaces", 0)->GetClassName(), "SurfaceBlend");

  // A texture in a child slot: one warning per update, the null surface,
  // and the child that was there is gone.
  ClearLines();
  AddTexture(m_content, L"material-2");
  for (int update = 1; update <= 2; ++update) {
    // The amount changes in each pass (0.1, then 0.2), so both updates get a changed content.
    // Warnings add up from ClearLines on, hence one after the first pass and two after the second.
    m_content.SetParameter(L"mix-amount", CUlMpxVariant(0.1 * update));
    ASSERT_TRUE(material->Update(m_content));
    EXPECT_EQ(WarningsWith(kBlendWarning), update);
  }
  EXPECT_EQ(material->GetChild(1), nullptr);
  ASSERT_NE(material->GetNullSurface(), nullptr);
  EXPECT_EQ(Held(surface, "m_aSurfaces", 1), material->GetNullSurface());
  EXPECT_NE(material->GetChild(0), nullptr);
}

TEST_F(Blend, TheFactoryMakesABlendForEveryEngineAndABlendChildTranslatesAsOne) {
  std::unique_ptr<CTolvekMaterialWrapper> made(CreateMaterialWrapper(m_content, &Server(), nullptr));
  ASSERT_NE(dynamic_cast<CTolvekPalvioBlend*>(made.get()), nullptr);
  // The cast above would also accept a class derived from the blend, so this one rules out the
  // advanced blend.
  EXPECT_EQ(dynamic_cast<CTolvekPalvioAdvancedBlend*>(made.get()), nullptr);
  EXPECT_EQ(made->GetTypeId(), uuidBlendMaterialType);
  EXPECT_TRUE(made->Create(m_content));
  EXPECT_TRUE(made->GetHighlightLevelName()[0] == L'\0');
  EXPECT_FALSE(made->IsReflective());
  EXPECT_FALSE(made->IsRefractive());
}

class AdvancedBlend : public ChildSurfaceTest<CTolvekPalvioAdvancedBlend> {
 protected:
  CUlMpxMaterial m_content{TolvekPalvioContentType(L"palvio-advanced-blend"), L"advanced blend"};
};

TEST_F(AdvancedBlend, TheAmountSlotsTextureBlendsWithTheAmountAndBackToAConstant) {
  m_content.SetParameter(L"amount", CUlMpxVariant(0.25));
  // A decoy: the advanced blend must take 0.25 from "amount", and a read of "mix-amount" would
  // show up as 0.9.
  m_content.SetParameter(L"mix-amount", CUlMpxVariant(0.9));
  auto material = Make(m_content);
  EXPECT_EQ(material->GetTypeId(), TolvekPalvioContentType(L"palvio-advanced-blend"));
  ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at("m_rMixTexture"), "TextureConstantColor4");
  // Four components here, where the plain blend's constant is checked for three.
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rMixTexture.m_vColor")), Repeated(0.25f, 4), "constant");

  AddTexture(m_content, L"amount", true, 40.0);
  ASSERT_TRUE(material->Update(m_content));
  tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at("m_rMixTexture"), "TolvekTextureAlphaBlend");
  // The texture's amount is given in percent, so 40.0 arrives as 0.4. The constant 0.25 is not
  // lost but becomes the colour the texture is blended with.
  EXPECT_NEAR(FloatAt(tree, "m_rMixTexture.m_fAmount"), 0.4f, 1e-6);
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rMixTexture.m_vColor")), Repeated(0.25f, 4), "blend colour");

  // Only the switch goes off; the amount stays 40. The shader must change class back to the
  // constant, so the tree is dumped afresh.
  SetSwitch(m_content, L"amount", false, 40.0);
  ASSERT_TRUE(material->Update(m_content));
  tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at("m_rMixTexture"), "TextureConstantColor4");
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rMixTexture.m_vColor")), Repeated(0.25f, 4), "constant again");
  // Its children come from the same two slots.
  AddMaterial(m_content, L"material-2", CUlMpxColor(0, 1, 0));
  ASSERT_TRUE(material->Update(m_content));
  ASSERT_NE(material->GetChild(1), nullptr);
  EXPECT_EQ(Held(material->GetSurfaceShader(), "m_aSurfaces", 1), material->GetChild(1)->GetSurfaceShader());
  // Filling the second slot leaves the first one empty, and it still holds a null surface.
  EXPECT_EQ(Held(material->GetSurfaceShader(), "m_aSurfaces", 0)->GetClassName(), "SurfaceNull");
}

}  // namespace

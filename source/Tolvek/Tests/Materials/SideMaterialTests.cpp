// The fresnel blend, double-sided and display materials: the index carried
// as a constant colour, each side or slot a colour blend of its colour and
// its switched child material, the surface's own blend amount held at 0,
// and the type check between the double-sided and the display material.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "Base/TolvekMPXDisplayMaterial.h"
#include "ChildSurfaceFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekDoubleSided.h"
#include "Materials/TolvekFresnelBlend.h"
#include "Materials/TolvekMaterialFactory.h"

namespace {

using Orvex::Effects::IShader;

class FresnelBlend : public ChildSurfaceTest<CTolvekFresnelBlend> {
 protected:
  CUlMpxMaterial m_content{TolvekPalvioContentType(L"palvio-fresnel-blend"), L"fresnel"};
};

// The index travels in all three components of a constant texture. Values outside the colour
// range, such as 3.75 and -2, must arrive unchanged, so a clamp anywhere on the way would break
// this.
TEST_F(FresnelBlend, TheIndexIsAConstantColourUnclampedAndKeptAcrossUpdates) {
  m_content.SetParameter(L"inIOR", CUlMpxVariant(1.5));
  auto material = Make(m_content);
  // The pointer is taken before the loop so that each update can be checked to change this texture
  // in place instead of replacing it.
  IShader* constant = Held(material->GetSurfaceShader(), "m_rIOR");
  ASSERT_NE(constant, nullptr);
  // The first value repeats the one used at creation, so an update with the same index has to
  // succeed as well.
  for (const double ior : {1.5, 3.75, 0.0, -2.0}) {
    m_content.SetParameter(L"inIOR", CUlMpxVariant(ior));
    ASSERT_TRUE(material->Update(m_content)) << ior;
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at("m_rIOR"), "TextureConstantColor") << ior;
    EXPECT_EQ(Held(material->GetSurfaceShader(), "m_rIOR"), constant) << ior;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rIOR.m_vColor")), Repeated(static_cast<float>(ior), 3),
                       std::to_string(ior));
  }
}

// A texture is not a material, so the one in the first slot is left out: its amount of 60 does not
// reach the blend, which stays 0 and shows the slot's colour.
TEST_F(FresnelBlend, SlotsWithoutMaterialsShowTheirColoursOverOneNullSurface) {
  m_content.SetParameter(L"inColor1", CUlMpxVariant(CUlMpxColor(0.25f, 0.5f, 0.75f)));
  m_content.SetParameter(L"inColor2", CUlMpxVariant(CUlMpxColor(1, 1, 0)));
  AddTexture(m_content, L"inColor1", true, 60.0);
  // Lines logged during the setup must not count towards the single warning expected at the end.
  ClearLines();
  auto material = Make(m_content);
  const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at(""), "SurfaceFresnelBlend");
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_aSurfaces[0].m_vColor")), (std::vector<float>{0.25f, 0.5f, 0.75f}), "1");
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_aSurfaces[1].m_vColor")), (std::vector<float>{1, 1, 0}), "2");
  for (int k = 0; k < 2; ++k) {
    IShader* blend = Held(material->GetSurfaceShader(), "m_aSurfaces", k);
    ASSERT_NE(blend, nullptr);
    // Both blends point at the same null surface, owned by no child, so their surface input is
    // filled even when the slot is empty.
    EXPECT_EQ(Held(blend, "m_rSurface"), material->GetNullSurface()) << k;
    EXPECT_EQ(FloatAt(tree, "m_aSurfaces[" + std::to_string(k) + "].m_fBlendAmount"), 0.0f) << k;
  }
  // One warning, because just one of the two slots holds a texture.
  EXPECT_EQ(WarningsWith("Fresnel Blend: Textures in child slot are not supported"), 1);
}

class DoubleSided : public ChildSurfaceTest<CTolvekDoubleSided> {
 protected:
  CUlMpxMaterial m_content{TolvekPalvioContentType(L"palvio-double-sided"), L"double-sided"};
};

// Amounts are percentages, so 30 and 70 become blends of 0.3 and 0.7. Switching the first side off
// must reset its blend and its surface together and leave the second side's child in place.
TEST_F(DoubleSided, ASideSwitchedOffShowsItsColourAloneAndDropsItsMaterial) {
  // With a gamma of 2 the side colours are squared: Cs1 of 0.5, 0.25 and 1 becomes 0.25, 0.0625
  // and 1.
  UseLinearWorkflow(2.0f);
  m_content.SetParameter(L"Cs1", CUlMpxVariant(CUlMpxColor(0.5f, 0.25f, 1.0f)));
  m_content.SetParameter(L"Cs2", CUlMpxVariant(CUlMpxColor(0, 0, 1)));
  AddMaterial(m_content, L"Cs1", CUlMpxColor(1, 0, 0), true, 30.0);
  AddMaterial(m_content, L"Cs2", CUlMpxColor(0, 1, 0), true, 70.0);
  auto material = Make(m_content);
  // Guards the dereference of this child further down.
  ASSERT_NE(material->GetChild(0), nullptr);
  ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at(""), "SurfaceDoubleSided");
  EXPECT_NEAR(FloatAt(tree, "m_rFacingColor.m_fBlendAmount"), 0.3f, 1e-6);
  EXPECT_NEAR(FloatAt(tree, "m_rBackColor.m_fBlendAmount"), 0.7f, 1e-6);
  EXPECT_EQ(Held(Held(material->GetSurfaceShader(), "m_rFacingColor"), "m_rSurface"),
            material->GetChild(0)->GetSurfaceShader());

  // The amount stays at 30, so the blend of 0 expected next comes from the switch and not from the
  // amount.
  SetSwitch(m_content, L"Cs1", false, 30.0);
  ASSERT_TRUE(material->Update(m_content));
  tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(material->GetChild(0), nullptr);
  ASSERT_NE(material->GetChild(1), nullptr);
  EXPECT_EQ(FloatAt(tree, "m_rFacingColor.m_fBlendAmount"), 0.0f);
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rFacingColor.m_vColor")), (std::vector<float>{0.25f, 0.0625f, 1.0f}),
                     "gamma-corrected Cs1");
  // The side must go back to the null surface, since the child whose surface it showed is gone.
  EXPECT_EQ(Held(Held(material->GetSurfaceShader(), "m_rFacingColor"), "m_rSurface"), material->GetNullSurface());
  EXPECT_EQ(FloatAt(tree, "m_fBlendAmount"), 0.0f);
}

// A texture at the full amount of 100 still gives a back blend of 0. The first pass checks the
// state after creation, the second the state after an update.
TEST_F(DoubleSided, ATextureInASideWarnsAndTheSurfacesBlendAmountStaysZero) {
  AddTexture(m_content, L"Cs2", true, 100.0);
  ClearLines();
  auto material = Make(m_content);
  for (int update = 1; update <= 2; ++update) {
    if (update == 2) {
      // Changing the other side is enough to have the texture in Cs2 reported again.
      m_content.SetParameter(L"Cs1", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
      ASSERT_TRUE(material->Update(m_content));
    }
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(FloatAt(tree, "m_fBlendAmount"), 0.0f) << update;
    EXPECT_EQ(FloatAt(tree, "m_rBackColor.m_fBlendAmount"), 0.0f) << update;
    // The log is not cleared between the passes, so the count equals the pass number: 1 after
    // creation, 2 after the update.
    EXPECT_EQ(WarningsWith("Doublesided: Textures in child slot are not supported"), update);
  }
  EXPECT_EQ(Held(Held(material->GetSurfaceShader(), "m_rBackColor"), "m_rSurface"), material->GetNullSurface());
}

class DisplayMaterial : public ChildSurfaceTest<CTolvekDisplayMaterial> {};

// Child 0 is the facing side and child 1 the back. No amount is set for the back material, and it
// then counts as full, giving a blend of 1.
TEST_F(DisplayMaterial, ABackMaterialAtFullAmountIsTheBackSurfaceAndTypesAreChecked) {
  CTolvekMPXDisplayMaterial content;
  auto back = std::make_unique<CUlMpxBasicMaterial>();
  back->SetChildSlotName(L"back");
  // release gives up the unique_ptr's ownership as the content takes the child, so the test must
  // not delete it.
  content.AddChild(back.release());
  auto material = Make(content);
  ASSERT_NE(material->GetChild(1), nullptr);
  EXPECT_EQ(material->GetChild(0), nullptr);
  const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(FloatAt(tree, "m_rBackColor.m_fBlendAmount"), 1.0f);
  EXPECT_EQ(FloatAt(tree, "m_rFacingColor.m_fBlendAmount"), 0.0f);
  EXPECT_EQ(Held(Held(material->GetSurfaceShader(), "m_rBackColor"), "m_rSurface"),
            material->GetChild(1)->GetSurfaceShader());
  EXPECT_EQ(material->GetTypeId(), TolvekDisplayMaterialTypeUuid());

  // Each refuses the other's content, making nothing.
  CUlMpxMaterial doubleSided(TolvekPalvioContentType(L"palvio-double-sided"), L"double-sided");
  CTolvekDisplayMaterial display(&Server(), nullptr);
  // Create refuses a foreign type before it makes any shader, which is why the surface is still
  // null afterwards.
  EXPECT_FALSE(display.Create(doubleSided));
  EXPECT_EQ(display.GetSurfaceShader(), nullptr);
  CTolvekDoubleSided plain(&Server(), nullptr);
  EXPECT_FALSE(plain.Create(content));
  EXPECT_EQ(plain.GetSurfaceShader(), nullptr);
  // A refused Create leaves the object usable: the same material accepts its own content next.
  EXPECT_TRUE(plain.Create(doubleSided));

  // The factory makes the display material whatever the engine.
  std::unique_ptr<CTolvekMaterialWrapper> made(CreateMaterialWrapper(content, &Server(), nullptr));
  // The cast checks the class actually made, and also fails if the factory returns null. The
  // engine passed here is null.
  EXPECT_NE(dynamic_cast<CTolvekDisplayMaterial*>(made.get()), nullptr);
}

}  // namespace

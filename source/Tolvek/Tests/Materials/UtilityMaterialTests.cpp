// The older renderer's utility material: the seven sub-node blends over the
// base blend, child materials by slot and switch, textures in child slots,
// the white multipliers, the GI receive level, the refusal of other
// contents and the surface's own defaults given back with it.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekShaders.h"
#include "Materials/TolvekSimulatedMaterial.h"
#include "Materials/TolvekUtilityMaterial.h"
#include "OlderRendererContent.h"
#include "TranslatorFixture.h"

namespace {

using Orvex::Effects::IShader;

class UtilityMaterial : public TranslatorTest<CTolvekUtilityMaterial> {
 protected:
  // The three channels differ, so a swapped or repeated channel would show in the base colour
  // check.
  void SetUp() override {
    TranslatorTest::SetUp();
    m_utility.Set(L"bp-color", CUlMpxVariant(CUlMpxColor(0.25f, 0.5f, 0.75f)));
  }
  // A child material with a class of its own on the bench.
  void AddBasicChild(const wchar_t* node, bool on, double amount) {
    // The content takes ownership of the child. The node name is also the stem of its switch and
    // amount.
    m_utility.AddMaterial(node, std::make_unique<CUlMpxBasicMaterial>());
    SetSwitch(node, on, amount);
  }
  // For "bp-base" this sets "bp-base-subnode-on" and "bp-base-subnode-amount". Calling it again
  // changes the switch and leaves the child in the content.
  void SetSwitch(const wchar_t* node, bool on, double amount) {
    const std::wstring name(node);
    m_utility.Set((name + L"-subnode-on").c_str(), CUlMpxVariant(on));
    m_utility.Set((name + L"-subnode-amount").c_str(), CUlMpxVariant(amount));
  }
  // A failed read is recorded without ending the test and answers null, so callers check the
  // pointer before they use it.
  IShader* Element(CTolvekMaterialWrapper& material, int index) {
    IShader* shader = nullptr;
    EXPECT_TRUE(material.GetSurfaceShader()->GetParameter("m_aSurfaces")->Get(shader, index)) << index;
    return shader;
  }
  int WarningsWith(const std::string& text) const {
    int count = 0;
    for (const std::string& line : Warnings()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }
  OlderRendererContent m_utility{L"palvio-utility"};
};

// Slot 5 is "bp-base". Its blend lies over a constant colour, and the other six blends lie over
// that blend, so the base reaches each of them.
TEST_F(UtilityMaterial, EverySubNodeBlendsOverTheBaseBlend) {
  AddBasicChild(L"bp-base", true, 0.6);
  auto material = Make(m_utility);
  IShader* base = material->GetSubNodeBlend(CTolvekUtilityMaterial::kBaseSubNode);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(material->GetChild(5), nullptr);
  // The surface must hold the very blend the material keeps for the slot, not merely one of the
  // same class.
  EXPECT_EQ(Element(*material, 5), base);
  const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at(""), "SurfaceUtility");
  EXPECT_EQ(tree.at("m_aSurfaces[5]"), "SurfaceBlend");
  EXPECT_EQ(tree.at("m_aSurfaces[5].m_aSurfaces[0]"), "SurfaceConstantColor");
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_aSurfaces[5].m_aSurfaces[0].m_vColor")),
                     (std::vector<float>{0.25f, 0.5f, 0.75f}), "base colour");
  EXPECT_EQ(tree.at("m_aSurfaces[5].m_aSurfaces[1]"), material->GetChild(5)->GetSurfaceShader()->GetClassName());
  EXPECT_EQ(tree.at("m_aSurfaces[5].m_rMixTexture"), "TextureConstantColor");
  // The child's amount of 0.6 becomes a grey mix of (0.6, 0.6, 0.6).
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_aSurfaces[5].m_rMixTexture.m_vColor")), Repeated(0.6f, 3), "base mix");
  // The six slots without a child. Each still gets a blend, with an empty upper surface and a mix
  // of 0.
  for (int k : {0, 1, 2, 3, 4, 6}) {
    const std::string element = "m_aSurfaces[" + std::to_string(k) + "]";
    IShader* blend = Element(*material, k);
    ASSERT_NE(blend, nullptr) << k;
    EXPECT_EQ(blend, material->GetSubNodeBlend(k)) << k;
    IShader* under = nullptr;
    ASSERT_TRUE(blend->GetParameter("m_aSurfaces")->Get(under, 0));
    // Compared by pointer: the base blend is shared by the six, and a copy of it would pass a
    // check by class name.
    EXPECT_EQ(under, base) << k;
    EXPECT_EQ(tree.at(element + ".m_aSurfaces[1]"), "SurfaceNull") << k;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at(element + ".m_rMixTexture.m_vColor")), Repeated(0.0f, 3), element);
  }
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
}

// Slot 0 is "bp-reflected" and slot 3 is "bp-shadow". One loses its child by the switch and the
// other has a texture instead of a material; both must end like an empty slot.
TEST_F(UtilityMaterial, ASwitchedOffChildIsDroppedAndATextureIsWarnedAbout) {
  AddBasicChild(L"bp-reflected", true, 0.5);
  auto material = Make(m_utility);
  ASSERT_NE(material->GetChild(0), nullptr);
  EXPECT_EQ(DumpShaderTree(material->GetSurfaceShader()).at("m_aSurfaces[0].m_aSurfaces[1]"),
            material->GetChild(0)->GetSurfaceShader()->GetClassName());

  // The child stays in the content and only its switch goes off, so dropping it is the material's
  // own doing.
  SetSwitch(L"bp-reflected", false, 0.5);
  m_utility.AddTexture(L"bp-shadow");
  // On and at 0.8, yet the mix expected below is 0: the amount must not count when the slot holds
  // no material.
  SetSwitch(L"bp-shadow", true, 0.8);
  // Drops the lines of the creation, so the single warning counted at the end belongs to this
  // update.
  ClearLines();
  ASSERT_TRUE(material->Update(m_utility));
  EXPECT_EQ(material->GetChild(0), nullptr);
  const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  for (const char* element : {"m_aSurfaces[0]", "m_aSurfaces[3]"}) {
    EXPECT_EQ(tree.at(std::string(element) + ".m_aSurfaces[1]"), "SurfaceNull") << element;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at(std::string(element) + ".m_rMixTexture.m_vColor")), Repeated(0.0f, 3),
                       element);
  }
  EXPECT_EQ(WarningsWith("Utility Material: Textures in child slot are not supported"), 1);
}

TEST_F(UtilityMaterial, MultipliersAreWhiteAndTheGIReceiveLevelIsAGrey) {
  auto material = Make(m_utility);
  // One material goes through both levels, so the second pass also shows that an update replaces
  // the first grey.
  for (const double level : {0.5, 0.8}) {
    m_utility.Set(L"gi-rec-level", CUlMpxVariant(level));
    ASSERT_TRUE(material->Update(m_utility));
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    for (int k = 0; k < CTolvekUtilityMaterial::kSubNodeCount; ++k)
      EXPECT_EQ(tree.at("m_aMultipliers[" + std::to_string(k) + "]"), "TextureWhite") << k;
    EXPECT_EQ(tree.at("m_rGIReceiveMultiplier"), "TextureConstantColor4");
    // The level fills red, green and blue while alpha stays 1: 0.5 gives (0.5, 0.5, 0.5, 1). Since
    // 0.8 is not exact in binary, the comparison has a tolerance.
    const float g = static_cast<float>(level);
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rGIReceiveMultiplier.m_vColor")), (std::vector<float>{g, g, g, 1.0f}),
                       "level");
  }
  // A texture in the level's slot counts with its switch on.
  m_utility.AddTexture(L"gi-rec-level");
  m_utility.Set(L"gi-rec-level-subnode-on", CUlMpxVariant(true));
  // The level is still 0.8 from the loop, so 0.4 can only have come from the texture's amount.
  m_utility.Set(L"gi-rec-level-subnode-amount", CUlMpxVariant(0.4));
  ASSERT_TRUE(material->Update(m_utility));
  const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at("m_rGIReceiveMultiplier"), "TolvekTextureConstantColorBlend_WithAlphaSupport");
  EXPECT_NEAR(FloatAt(tree, "m_rGIReceiveMultiplier.m_fAmount"), 0.4f, 1e-6);
}

TEST_F(UtilityMaterial, SubNodeNamesAndOtherContentsRefused) {
  // In slot order, which ties the numbers used in the other tests to their nodes. Index 6 is a
  // real slot without a name, and 7 lies past the last one; both answer an empty string.
  const char* const names[] = {"bp-reflected", "bp-refracted", "gi-material", "bp-shadow", "bp-subsurface", "bp-base",
                               "", ""};
  for (int index = 0; index < 8; ++index) {
    // A new string for each index, so a name left from the one before can't pass for an answer.
    CQFTString name;
    EXPECT_EQ(std::string(TolvekUtilitySubNodeName(name, index).AsMBCSString()), names[index]) << index;
  }
  CQFTString outside;
  EXPECT_EQ(std::string(TolvekUtilitySubNodeName(outside, -1).AsMBCSString()), "");

  CTolvekUtilityMaterial material(&Server(), nullptr);
  OlderRendererContent chrome(L"palvio-chrome");
  EXPECT_FALSE(material.Create(chrome));
  // The child slots are there even though the creation was refused; their number does not depend
  // on the content.
  EXPECT_EQ(material.GetChildCount(), CTolvekUtilityMaterial::kSubNodeCount);
}

// The surface's own library defaults are never released by a visit: the
// sub-node blends replace them, and the replaced ones go back then. Children,
// textures and every update included, the live shaders return to where they
// were.
TEST_F(UtilityMaterial, CreatedAndDestroyedItGivesBackEveryShader) {
  // Counted before the children are added, so whatever the setup itself makes is covered as well.
  const int before = LiveShaders();
  {
    AddBasicChild(L"bp-base", true, 1.0);
    AddBasicChild(L"gi-material", true, 0.3);
    m_utility.AddTexture(L"gi-rec-level");
    m_utility.Set(L"gi-rec-level-subnode-on", CUlMpxVariant(true));
    auto material = Make(m_utility);
    EXPECT_GT(LiveShaders(), before);
    // Makes the update drop one child while "bp-base" lives on to the destructor, so both ways of
    // giving shaders back are run.
    SetSwitch(L"gi-material", false, 0.3);
    ASSERT_TRUE(material->Update(m_utility));
  }
  // The material is gone by now but the content is not, as it belongs to the fixture.
  EXPECT_EQ(LiveShaders(), before);
  EXPECT_EQ(ErrorsWith("Memory leak"), 0);
}

}  // namespace

// The two-colour base of the procedural textures, seen through the 3-D
// checker: colour elements with and without child textures, swapping,
// the linear-workflow gamma of bump textures, a second CreateShader and an
// unknown input.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxModule.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include <Orvex/Effects/IShader.h>

#include "Base/TolvekMpxEntryPoints.h"
#include "ProceduralBench.h"
#include "ShaderTree.h"
#include "Textures/TolvekMpxChecker.h"

namespace {

using Checker = ExposedTexture<CTolvekMpx3DChecker>;

// A fresh checker content is red in color-one and blue in color-two, so a colour read back from an
// element tells which parameter it came from.
class TwoColorTexture : public TranslationTest {
 protected:
  void SetUp() override {
    TranslationTest::SetUp();
    m_content = NewTextureContent(uuidBasicCheckerTextureType);
    m_content->SetParameter(L"color-one", CUlMpxColor(1, 0, 0));
    m_content->SetParameter(L"color-two", CUlMpxColor(0, 0, 1));
  }
  // Dumps from the unadjusted root, so a path starts at the checker's own inputs. A child is
  // reached through its adjustment shader: element 0's m_rTexture is the adjustment, and one more
  // m_rTexture gives the child checker.
  ShaderTree Tree(CTolvekTexture& texture) { return DumpShaderTree(texture.GetUnadjustedRootShader()); }

  std::unique_ptr<CUlMpxTexture> m_content;
};

// Only the first slot gets a child, so one tree shows both forms: a blend holding the slot's
// colour, the amount and the child, and beside it a plain constant colour.
TEST_F(TwoColorTexture, ColoursWithoutTexturesAreConstantAndAnEnabledChildIsBlendedByItsAmount) {
  AddChildTexture(*m_content, L"color-one", uuidBasicCheckerTextureType);
  m_content->SetParameter(L"texture-amount-one", 0.25);
  Checker checker(&Server(), nullptr);
  ASSERT_TRUE(checker.CreateShader(*m_content));
  ShaderTree tree = Tree(checker);
  EXPECT_EQ(tree["m_aTextures[0]"], "TolvekTextureConstantColorBlend_WithAlphaSupport");
  EXPECT_EQ(tree["m_aTextures[0].m_vColor"], "(1, 0, 0, 1)");
  EXPECT_EQ(tree["m_aTextures[0].m_fAmount"], "0.25");
  EXPECT_EQ(tree["m_aTextures[0].m_rTexture"], "TextureMpxAdjustment");  // the child checker, adjusted
  EXPECT_EQ(tree["m_aTextures[0].m_rTexture.m_rTexture"], "TextureMpx3DChecker");
  EXPECT_EQ(tree["m_aTextures[1]"], "TextureConstantColor4");
  EXPECT_EQ(tree["m_aTextures[1].m_vColor"], "(0, 0, 1, 1)");
  EXPECT_NE(checker.Child(0), nullptr);
  EXPECT_EQ(checker.Child(1), nullptr);

  // Switched off, the child is not used and its translator goes.
  m_content->SetParameter(L"texture-on-one", false);
  // Update works on the translator that already has its shader: it has to put a constant in place
  // of the blend and drop the child entry. The earlier dump shows the state before this, so a new
  // one is taken.
  ASSERT_TRUE(checker.Update(*m_content));
  tree = Tree(checker);
  EXPECT_EQ(tree["m_aTextures[0]"], "TextureConstantColor4");
  EXPECT_EQ(tree["m_aTextures[0].m_vColor"], "(1, 0, 0, 1)");
  EXPECT_EQ(checker.Child(0), nullptr);
  EXPECT_TRUE(Errors().empty());
}

// Two indices part company here. The child hangs on color-one, so it stays Child(0), but with
// swap-colors set its red blend moves to element 1 and the plain blue takes element 0.
TEST_F(TwoColorTexture, SwappingExchangesTheElementsButNotTheChildEntries) {
  AddChildTexture(*m_content, L"color-one", uuidBasicCheckerTextureType);
  m_content->SetParameter(L"swap-colors", true);
  Checker checker(&Server(), nullptr);
  ASSERT_TRUE(checker.CreateShader(*m_content));
  ShaderTree tree = Tree(checker);
  EXPECT_EQ(tree["m_aTextures[0]"], "TextureConstantColor4");
  EXPECT_EQ(tree["m_aTextures[0].m_vColor"], "(0, 0, 1, 1)");
  EXPECT_EQ(tree["m_aTextures[1]"], "TolvekTextureConstantColorBlend_WithAlphaSupport");
  EXPECT_EQ(tree["m_aTextures[1].m_vColor"], "(1, 0, 0, 1)");
  EXPECT_NE(checker.Child(0), nullptr);
  EXPECT_EQ(checker.Child(1), nullptr);
}

TEST_F(TwoColorTexture, OnlyABumpTextureGetsTheLinearWorkflowGamma) {
  // The active document's workflow reaches the plug-in through the render
  // kit's module.
  ASSERT_TRUE(UlvaneLoadRenderKitModule());
  ASSERT_NE(TolvekLookUpMpxEntryPoints().linearWorkflowInfo, nullptr);
  CUlvaneDoc* previous = UlvaneApp().ActiveDoc();
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  ASSERT_NE(doc, nullptr);
  UlvaneApp().SetActiveDoc(doc);
  doc->SetLinearWorkflow(true, 2.2f);
  CUlMpxColor raised(1, 0.5f, 0.25f);
  const CUlMpxColor plain = raised;
  raised.ApplyLinearWorkflowGamma(2.2f);
  // Without a visible gamma the four cases below would expect the same colour and prove nothing.
  // Green is compared because it starts at 0.5; a power curve would leave the red of 1 as it is.
  ASSERT_NE(raised.FGreen(), plain.FGreen());

  // An inverted texture is translated from a copy of the content, which
  // has no material above it: the bump slot is still the document's, for
  // the copy and for the children that come with it.
  const struct {
    const wchar_t* slot;
    bool invert;
    CUlMpxColor expected;
  } cases[] = {{L"bump-texture", false, raised}, {L"bump-texture", true, raised}, {L"bitmap-texture", false, plain},
               {L"bitmap-texture", true, plain}};
  // Leads through element 0's blend, the child's adjustment and the child checker to its second
  // element, which has no texture and so is a constant colour.
  const char* const kChildColour = "m_aTextures[0].m_rTexture.m_rTexture.m_aTextures[1].m_vColor";
  for (const auto& c : cases) {
    auto owned = std::make_unique<CUlMpxBasicMaterial>();
    CUlMpxBasicMaterial& material = *owned;
    ASSERT_NE(doc->AttachContent(std::move(owned)), nullptr);
    CUlMpxTexture* texture = AddChildTexture(material, c.slot, uuidBasicCheckerTextureType);
    ASSERT_NE(texture, nullptr);
    // Equal colours in both slots and in the child let one expected text serve all three checks.
    // Inversion must not show in them: inverted, (1, 0.5, 0.25) would read (0, 0.5, 0.75).
    texture->SetParameter(L"color-one", plain);
    texture->SetParameter(L"color-two", plain);
    CUlMpxTexture* child = AddChildTexture(*texture, L"color-one", uuidBasicCheckerTextureType);
    ASSERT_NE(child, nullptr);
    child->SetParameter(L"color-one", plain);
    child->SetParameter(L"color-two", plain);
    Checker checker(&Server(), nullptr);
    checker.SetInvert(c.invert);
    ASSERT_TRUE(checker.CreateShader(*texture));
    char expected[96];
    std::snprintf(expected, sizeof expected, "(%g, %g, %g, 1)", c.expected.FRed(), c.expected.FGreen(),
                  c.expected.FBlue());
    ShaderTree tree = Tree(checker);
    EXPECT_EQ(tree["m_aTextures[0].m_vColor"], expected) << (c.invert ? "inverted " : "") << ShaderTreeText(tree);
    EXPECT_EQ(tree["m_aTextures[1].m_vColor"], expected);
    EXPECT_EQ(tree[kChildColour], expected) << (c.invert ? "inverted " : "") << ShaderTreeText(tree);
  }
  // The earlier document becomes active again before doc is closed, so the closed one is not left
  // as the active document.
  UlvaneApp().SetActiveDoc(previous);
  UlvaneApp().CloseDocument(doc);
}

// remap-textures changes between the two calls. The second returns false, the root pointer stays
// the same and m_iRemapToTileSize is still 0, so nothing of the new setting has reached the
// shader.
TEST_F(TwoColorTexture, ASecondCreateShaderKeepsTheShader) {
  Checker checker(&Server(), nullptr);
  ASSERT_TRUE(checker.CreateShader(*m_content));
  Orvex::Effects::IShader* shader = checker.GetUnadjustedRootShader();
  m_content->SetParameter(L"remap-textures", true);
  EXPECT_FALSE(checker.CreateShader(*m_content));
  EXPECT_EQ(checker.GetUnadjustedRootShader(), shader);
  EXPECT_EQ(Tree(checker)["m_iRemapToTileSize"], "0");
}

// A checker that, while its colours are filled, also asks for an input
// whose name differs from m_aTextures only in case.
class CaseProbingChecker : public CTolvekMpx3DChecker {
 public:
  using CTolvekMpx3DChecker::CTolvekMpx3DChecker;
  // The probe names the base class, so it does not come back into this override. It runs ahead of
  // the real request, whose result alone is returned, so a refused probe leaves the creation
  // successful.
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override {
    if (name == "m_aTextures") probed.push_back(CTolvekMpx3DChecker::VisitShaderParameter("M_aTextures", parameter));
    return CTolvekMpx3DChecker::VisitShaderParameter(name, parameter);
  }
  std::vector<bool> probed;
};

TEST_F(TwoColorTexture, InputNamesCompareWithCase) {
  CaseProbingChecker checker(&Server(), nullptr);
  ASSERT_TRUE(checker.CreateShader(*m_content));
  EXPECT_EQ(checker.probed, std::vector<bool>{false});
  EXPECT_EQ(Errors(), std::vector<std::string>{"MPX texture: Unknown shader parameter: M_aTextures\n"});
}

}  // namespace

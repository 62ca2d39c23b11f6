// The root components over the bench's scene server: the root shader's
// inputs from the older renderer's document settings and the render-settings
// snapshot, the two-sided and faceted rules, the atmosphere of a scene
// without one and the utility root's GI send and receive levels.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "Base/TolvekRenderSettings.h"
#include "MaterialFixture.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Materials/TolvekRootComponent.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

// Adds to the material fixture the path shared by these tests: set rows, snapshot flags and
// content, build a root, then read its shader inputs from the dumped tree.
class RootComponent : public MaterialTest {
 protected:
  // The root's tree after Create and Update over the content.
  ShaderTree Applied(CTolvekRootComponent& root, const CUlMpxContent& content) {
    // Create runs before Update, and both are EXPECT checks because a function that returns a tree
    // can't use ASSERT.
    EXPECT_TRUE(root.Create(content));
    EXPECT_TRUE(root.Update(content));
    return DumpShaderTree(root.GetShader());
  }
  // Takes a whole variant rather than a bool, as the rows used here hold switches, integers and
  // floats.
  void SetDocument(Row row, const CUlMpxVariant& value) { Server().DocumentData().Value(row) = value; }
};

// Turning GI off zeroes the GI ray depth and the send multiplier but leaves the receive multiplier
// alone: the second case has 4 bounces and 0.75, and expects depth 0, send 0 and receive 0.75.
TEST_F(RootComponent, RayDepthsAndGIFollowTheDocumentSettings) {
  const struct {
    bool giOn;
    int bounces, sampleRate;
    float multiplier, cutoff;
    int total, reflected, refracted;
  } cases[] = {{true, 4, 16, 0.75f, 2.5f, 12, 5, 7}, {false, 4, 16, 0.75f, 0.5f, 9, 2, 3}, {true, 1, 2, 1.5f, 10.0f, 3, 1, 1}};
  for (const auto& c : cases) {
    const std::string name = std::string("GI ") + (c.giOn ? "on" : "off") + ", cut-off " + std::to_string(c.cutoff);
    SetDocument(Row::kGIOn, CUlMpxVariant(c.giOn));
    SetDocument(Row::kGIBounces, CUlMpxVariant(c.bounces));
    SetDocument(Row::kGISampleRate, CUlMpxVariant(c.sampleRate));
    SetDocument(Row::kGIMultiplier, CUlMpxVariant(c.multiplier));
    SetDocument(Row::kCutoffThreshold, CUlMpxVariant(c.cutoff));
    SetDocument(Row::kDepthTotal, CUlMpxVariant(c.total));
    SetDocument(Row::kDepthReflected, CUlMpxVariant(c.reflected));
    SetDocument(Row::kDepthRefracted, CUlMpxVariant(c.refracted));
    // A new root for each case keeps values applied in one case from hiding a row that is not read
    // in the next.
    CTolvekRootComponent root(&Server());
    const ShaderTree tree = Applied(root, Content());
    EXPECT_EQ(IntAt(tree, "m_iMaxRayDepthGI"), c.giOn ? c.bounces : 0) << name;
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fGISendMultiplier"), c.giOn ? c.multiplier : 0.0f) << name;
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fGIReceiveMultiplier"), c.multiplier) << name;
    EXPECT_EQ(IntAt(tree, "m_iMaxGIRays"), c.sampleRate) << name;
    // The cut-off is a percentage in the document and a fraction in the shader: 2.5 becomes 0.025
    // and 0.5 becomes 0.005.
    EXPECT_NEAR(FloatAt(tree, "m_fRayMinContrib"), c.cutoff / 100.0f, 1e-6) << name;
    EXPECT_EQ(IntAt(tree, "m_iMaxRayDepthTotal"), c.total) << name;
    EXPECT_EQ(IntAt(tree, "m_iMaxRayDepthReflect"), c.reflected) << name;
    EXPECT_EQ(IntAt(tree, "m_iMaxRayDepthRefract"), c.refracted) << name;
    // The shadow depth is 3 in all three cases, although the totals are 12, 9 and 3, so it does
    // not follow the depth rows set here.
    EXPECT_EQ(IntAt(tree, "m_iMaxRayDepthShadow"), 3) << name;
    EXPECT_EQ(tree.at("m_rPrologFunctor"), "FunctorNull") << name;
    EXPECT_EQ(tree.at("m_rEpilogFunctor"), "FunctorNull") << name;
  }
}

// The five bits cover all 32 combinations. The single-sided flag beats both the field and the
// force row: case 2 (force alone) is two-sided, case 6 (force and single-sided) is not. Faceting
// is a plain OR, so case 8 or case 16 alone is enough.
TEST_F(RootComponent, TwoSidedAndFacetedCombineFieldSettingAndSnapshot) {
  for (int bits = 0; bits < 32; ++bits) {
    const bool field = bits & 1, force = bits & 2, singleSided = bits & 4, facetedField = bits & 8,
               facetedAll = bits & 16;
    const std::string name = "case " + std::to_string(bits);
    Content().SetParameter(L"base-2-sided-on", CUlMpxVariant(field));
    Content().SetParameter(L"base-faceted-on", CUlMpxVariant(facetedField));
    SetDocument(Row::kForce2Sided, CUlMpxVariant(force));
    // In the snapshot, m_vFlag2 carries the single-sided switch and m_vFlag1 faceting for the
    // whole scene. Swapping them would break both expectations below.
    Server().RenderSettings().m_vFlag2 = CUlMpxVariant(singleSided);
    Server().RenderSettings().m_vFlag1 = CUlMpxVariant(facetedAll);
    CTolvekRootComponent root(&Server());
    const ShaderTree tree = Applied(root, Content());
    EXPECT_EQ(IntAt(tree, "m_iDoTwoSided"), !singleSided && (field || force) ? 1 : 0) << name;
    EXPECT_EQ(IntAt(tree, "m_iDoFaceted"), facetedField || facetedAll ? 1 : 0) << name;
  }
}

TEST_F(RootComponent, SceneWithoutAtmosphereGetsTheRootsOwn) {
  // The expectations hold just for a server without an atmosphere, so the test stops if the
  // fixture ever starts to supply one.
  ASSERT_EQ(Server().Atmosphere(), nullptr);
  CTolvekBasicRootComponent root(&Server());
  const ShaderTree tree = Applied(root, Content());
  EXPECT_EQ(tree.at("m_rAtmosphereShader"), "AtmosphereNull");
  EXPECT_EQ(IntAt(tree, "m_iDoAtmosphere"), 0);
  // Two-sided and transparent shadows come out as 1 for the basic root without this test setting a
  // field or row for them.
  EXPECT_EQ(IntAt(tree, "m_iDoTwoSided"), 1);
  EXPECT_EQ(IntAt(tree, "m_iDoTranspShadows"), 1);
  EXPECT_EQ(tree.at("m_rSurfaceShader"), "SurfaceMeshTextureCoords");
}

// Sending needs GI on, a non-zero multiplier and the material's send switch. Receiving needs the
// multiplier and the receive switch but not GI, so case 10 receives with GI off.
TEST_F(RootComponent, UtilityRootSendsAndReceivesOnlyWhereBothSidesAgree) {
  for (int bits = 0; bits < 16; ++bits) {
    const bool giOn = bits & 1, multiplierOn = bits & 2, sendOn = bits & 4, receiveOn = bits & 8;
    // The multiplier acts as a gate, not as a factor: with 0.8 and a level of 0.5 the root sends
    // 0.5, not 0.4, and receives 1.0, not 0.8.
    const float multiplier = multiplierOn ? 0.8f : 0.0f, level = 0.5f;
    const std::string name = "case " + std::to_string(bits);
    SetDocument(Row::kGIOn, CUlMpxVariant(giOn));
    SetDocument(Row::kGIMultiplier, CUlMpxVariant(multiplier));
    CUlMpxMaterial content(KV_UUID{}, L"utility");
    content.SetParameter(L"gi-gen-on", CUlMpxVariant(sendOn));
    content.SetParameter(L"gi-gen-level", CUlMpxVariant(level));
    content.SetParameter(L"gi-rec-on", CUlMpxVariant(receiveOn));
    CTolvekUtilityRootComponent root(&Server());
    const ShaderTree tree = Applied(root, content);
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fGISendMultiplier"), giOn && multiplierOn && sendOn ? level : 0.0f) << name;
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fGIReceiveMultiplier"), multiplierOn && receiveOn ? 1.0f : 0.0f) << name;
    EXPECT_EQ(IntAt(tree, "m_iDoTranspShadows"), 1) << name;
  }
}

// The root's own prefix says one-sided and faceted while the other two say the opposite, so
// reading a foreign field flips the result.
TEST_F(RootComponent, EachRootReadsItsOwnTwoSidedAndFacetedFields) {
  const wchar_t* const prefixes[] = {L"base", L"bp", L"matte"};
  for (const wchar_t* own : prefixes) {
    CUlMpxMaterial content(KV_UUID{}, L"fields");
    for (const wchar_t* prefix : prefixes) {
      // Wrapping one side in a wstring makes this compare the text rather than the pointers.
      const bool mine = std::wstring(prefix) == own;
      content.SetParameter((std::wstring(prefix) + L"-2-sided-on").c_str(), CUlMpxVariant(!mine));
      content.SetParameter((std::wstring(prefix) + L"-faceted-on").c_str(), CUlMpxVariant(mine));
    }
    // The force row would make the root two-sided whatever its own field says, so it has to be off
    // here.
    SetDocument(Row::kForce2Sided, CUlMpxVariant(false));
    // Stays null unless one of the three tests below matches. A prefix added to the list needs its
    // own root class here, since the pointer is dereferenced afterwards.
    std::unique_ptr<CTolvekRootComponent> root;
    if (std::wstring(own) == L"base") root = std::make_unique<CTolvekRootComponent>(&Server());
    if (std::wstring(own) == L"bp") root = std::make_unique<CTolvekUtilityRootComponent>(&Server());
    if (std::wstring(own) == L"matte") root = std::make_unique<CTolvekShadowMatteRootComponent>(&Server());
    const ShaderTree tree = Applied(*root, content);
    EXPECT_EQ(IntAt(tree, "m_iDoTwoSided"), 0) << CQFTString(own).AsMBCSString();
    EXPECT_EQ(IntAt(tree, "m_iDoFaceted"), 1) << CQFTString(own).AsMBCSString();
  }
}

}  // namespace

// The shadow matte and the ground plane's shadow catcher: the reflection
// switch and colour from the amount (and, for the matte only, a child in
// the amount's slot), the background from the scene's environment or a red
// texture with its warning, and what the two never are.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "ChildSurfaceFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Materials/TolvekShadowMatte.h"

namespace {

using Orvex::Effects::IShader;
using Row = CTolvekPelkDocumentData::Row;

// The tests count logged warnings by this text, so it has to change together with the matte's
// message.
constexpr char kNoBackground[] = "ShadowMatte: Failed to set background texture";

// GoogleTest builds a new fixture for each test, so parameters set on the content in one test
// don't reach another.
class ShadowMatte : public ChildSurfaceTest<CTolvekShadowMatte> {
 protected:
  CUlMpxMaterial m_content{TolvekPalvioContentType(L"palvio-shadow-matte"), L"matte"};
};

// The threshold includes 0.001 itself: 0.0004 and -0.0009 leave the switch at 0, 0.001 sets it.
// The colour ignores the threshold and carries even the tiny or negative amount.
TEST_F(ShadowMatte, TheAmountSwitchesReflectionAtAThousandthAndAlwaysColoursIt) {
  const struct {
    double amount;
    bool reflectionsAllowed;  // by the document's settings (the probe step then clears the switch)
    int doReflect;
    bool reflective;
  } cases[] = {{0.0, true, 0, false},    {0.0004, true, 0, false}, {-0.0009, true, 0, false},
               {0.001, true, 1, true},   {0.5, true, 1, true},     {0.5, false, 0, false}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.amount) + (c.reflectionsAllowed ? "" : ", reflections off");
    // Written in each case and before the material is made. In the last case the amount 0.5 still
    // colours the reflection, but the switch ends at 0 and the material is not reflective.
    Server().DocumentData().Value(Row::kReflections) = CUlMpxVariant(c.reflectionsAllowed);
    m_content.SetParameter(L"reflection-amount", CUlMpxVariant(c.amount));
    auto material = Make(m_content);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at(""), "SurfaceTolvekShadowMatte") << name;
    EXPECT_EQ(IntAt(tree, "m_iDoReflect"), c.doReflect) << name;
    EXPECT_EQ(tree.at("m_rReflectColor"), "TextureConstantColor") << name;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rReflectColor.m_vColor")), Repeated(static_cast<float>(c.amount), 3),
                       name);
    EXPECT_EQ(material->IsReflective(), c.reflective) << name;
    EXPECT_FALSE(material->IsRefractive()) << name;
  }
}

TEST_F(ShadowMatte, AChildInTheAmountSlotSwitchesReflectionOnButDoesNotColourIt) {
  // With an amount of 0 the switch would be off, so the 1 expected below can come just from the
  // child. The colour stays at the amount, which is black.
  m_content.SetParameter(L"reflection-amount", CUlMpxVariant(0.0));
  AddTexture(m_content, L"reflection-amount");
  auto material = Make(m_content);
  const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(IntAt(tree, "m_iDoReflect"), 1);
  EXPECT_TRUE(material->IsReflective());
  EXPECT_EQ(tree.at("m_rReflectColor"), "TextureConstantColor");
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rReflectColor.m_vColor")), Repeated(0.0f, 3), "colour");
}

TEST_F(ShadowMatte, WithoutAnEnvironmentTheBackgroundIsRedWithAWarningAtEachVisit) {
  m_content.SetParameter(L"reflection-amount", CUlMpxVariant(0.2));
  auto material = Make(m_content);
  IShader* surface = material->GetSurfaceShader();
  // Stops before the next line dereferences the pointer.
  ASSERT_NE(material->GetBackgroundFallback(), nullptr);
  EXPECT_EQ(std::string(material->GetBackgroundFallback()->GetClassName()), "TextureRed");
  // The surface holds the very texture the material reports, not another one of the same class.
  EXPECT_EQ(Held(surface, "m_rBackgroundTexture"), material->GetBackgroundFallback());
  EXPECT_EQ(WarningsWith(kNoBackground), 1);

  // A changed content visits again; the red texture is kept, not remade.
  IShader* red = material->GetBackgroundFallback();
  // The amount must differ from 0.2 for the content to count as changed and the background to be
  // visited.
  m_content.SetParameter(L"reflection-amount", CUlMpxVariant(0.3));
  ASSERT_TRUE(material->Update(m_content));
  EXPECT_EQ(material->GetBackgroundFallback(), red);
  EXPECT_EQ(WarningsWith(kNoBackground), 2);
  // A direct call warns as well. The counts add up because the log is not cleared: one from making
  // the material, one from the update and one from here.
  material->UpdateBackground();
  EXPECT_EQ(WarningsWith(kNoBackground), 3);
}

TEST_F(ShadowMatte, ABackgroundBroadcastTakesTheEnvironmentOnceTheSceneHasOne) {
  auto material = Make(m_content);
  IShader* surface = material->GetSurfaceShader();
  // Confirms the starting state, so the later check shows a real change from red to the
  // environment.
  ASSERT_EQ(std::string(Held(surface, "m_rBackgroundTexture")->GetClassName()), "TextureRed");
  IShader* environment = Create("TextureWhite");
  Server().SetEnvironmentTexture(environment);
  // Drops the warning logged while the material was made without an environment, leaving the count
  // below to cover the broadcast alone.
  ClearLines();
  material->UpdateBackground();
  EXPECT_EQ(Held(surface, "m_rBackgroundTexture"), environment);
  EXPECT_EQ(WarningsWith(kNoBackground), 0);
  // The environment stays the scene's: the matte gives back only its own.
  material.reset();
  // The server lets go of the pointer before the texture is released, so it is not left holding a
  // dead shader.
  Server().SetEnvironmentTexture(nullptr);
  // The material is already destroyed here. Had it released the environment along with its own red
  // texture, this call would be reading a freed shader.
  EXPECT_EQ(std::string(environment->GetClassName()), "TextureWhite");
  // The test made this texture with Create, so it gives it back itself.
  Release(environment);
}

class ShadowCatcher : public ChildSurfaceTest<CTolvekShadowMatte> {
 protected:
  // Builds the catcher directly from the server and content, as the fixture's own type is the
  // plain matte. Create is checked but does not stop the test on failure.
  std::unique_ptr<CTolvekShadowMatteHack> MakeHack(const CUlMpxContent& content) {
    auto hack = std::make_unique<CTolvekShadowMatteHack>(&Server());
    EXPECT_TRUE(hack->Create(content));
    return hack;
  }
  CUlMpxBasicMaterial m_basic;
};

// The catcher takes its amount from "reflectivity": a reflection amount of 0.7 has no effect, and
// a child in the slot does not switch reflection on as it does for the matte. 0.0009 is below the
// threshold but still reaches the colour.
TEST_F(ShadowCatcher, ReadsTheBasicMaterialsReflectivityAndNeverAChild) {
  const struct {
    const char* name;
    double reflectivity;
    double reflectionAmount;
    bool childInSlot;  // a texture in the "reflectivity" slot
    int doReflect;
  } cases[] = {{"reflectivity 0.5", 0.5, 0.0, false, 1},
               {"only the matte's amount", 0.0, 0.7, false, 0},
               {"a child but no reflectivity", 0.0, 0.0, true, 0},
               {"just under a thousandth", 0.0009, 0.0, false, 0}};
  for (const auto& c : cases) {
    CUlMpxBasicMaterial content;
    content.SetParameter(L"reflectivity", CUlMpxVariant(c.reflectivity));
    content.SetParameter(L"reflection-amount", CUlMpxVariant(c.reflectionAmount));
    if (c.childInSlot) AddTexture(content, L"reflectivity");
    auto hack = MakeHack(content);
    // The catcher reports the basic material's type, in line with the content it accepts.
    EXPECT_EQ(hack->GetTypeId(), uuidBasicMaterialType) << c.name;
    const ShaderTree tree = DumpShaderTree(hack->GetSurfaceShader());
    EXPECT_EQ(IntAt(tree, "m_iDoReflect"), c.doReflect) << c.name;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rReflectColor.m_vColor")), Repeated(static_cast<float>(c.reflectivity), 3),
                       c.name);
    EXPECT_FALSE(hack->IsRefractive()) << c.name;
  }
}

TEST_F(ShadowCatcher, UpdatesFromABasicMaterialAndRefusesTheMattesOwnContent) {
  auto hack = MakeHack(m_basic);
  // Set after creation, so the switch can reach 1 just through the update: 0.25 is above the
  // threshold of 0.001.
  m_basic.SetParameter(L"reflectivity", CUlMpxVariant(0.25));
  EXPECT_TRUE(hack->Update(m_basic));
  EXPECT_EQ(IntAt(DumpShaderTree(hack->GetSurfaceShader()), "m_iDoReflect"), 1);
  const CUlMpxMaterial matte(TolvekPalvioContentType(L"palvio-shadow-matte"), L"matte");
  // The content type is checked on update too, so a catcher can't be switched over to a matte's
  // content.
  EXPECT_FALSE(hack->Update(matte));
}

}  // namespace

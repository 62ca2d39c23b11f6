// Contents: the render CRC, deep copies, the basic material and what classic
// records see of materials and environments.

#include "RenderKitFixture.h"

#include <functional>
#include <vector>

namespace {
// Checks render contents by themselves, without a document: a table of edits pins down what
// RenderCRC covers, and fixture tests cover copying, host defaults and simulation. CrcCase pairs
// one edit with the expected answer; RenderCrcTest builds a new checker for each case, notes its
// CRC, runs the edit and compares. The copy test leans on the same CRC and so has to compare name
// and instance id separately. The material test goes from classic values to a content and back
// again.
struct CrcCase {
  const char* name;
  std::function<void(CUlMpxTexture&)> edit;
  bool changesRendering;
};

// GoogleTest finds this overload through the namespace of CrcCase, so the two have to stay
// together. Without it a failing case would be printed as raw bytes.
void PrintTo(const CrcCase& c, std::ostream* os) { *os << c.name; }

// A checker with a child texture in "color-one", so that edits reach every
// part the CRC covers.
std::unique_ptr<CUlMpxTexture> CheckerWithChild() {
  auto checker = NewTexture(uuid2DCheckerTextureType);
  auto child = NewTexture(uuidSingleColorTextureType);
  child->SetChildSlotName(L"color-one");
  // The slot name has to be set on the child, since FindChild looks for "color-one" by that name.
  // release() gives up ownership, so from here on the parent is responsible for the child.
  checker->AddChild(child.release());
  return checker;
}

class RenderCrcTest : public RenderKitTest, public ::testing::WithParamInterface<CrcCase> {};
}  // namespace

TEST_P(RenderCrcTest, ChangesExactlyWithRenderingValues) {
  auto texture = CheckerWithChild();
  const uint32_t before = texture->RenderCRC();
  // A second texture built the same way must give the same CRC. Otherwise the cases that expect a
  // change could pass merely because the value differs from object to object.
  EXPECT_EQ(before, CheckerWithChild()->RenderCRC());
  GetParam().edit(*texture);
  // The left side is true when the CRC moved, so one comparison serves both kinds of case: an edit
  // marked false fails if the CRC changes, an edit marked true fails if it stays.
  EXPECT_EQ(texture->RenderCRC() != before, GetParam().changesRendering);
}

// A new setting that affects the image belongs here with true, one that only labels the content
// with false. The lambda at the end makes the case names part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Edits, RenderCrcTest,
    ::testing::Values(
        CrcCase{"Parameter", [](CUlMpxTexture& t) { t.SetParameter(L"color-two", CUlMpxColor(0, 1, 0)); }, true},
        CrcCase{"ParameterType", [](CUlMpxTexture& t) { t.SetParameter(L"remap-textures", 0); }, true},
        CrcCase{"NewParameter", [](CUlMpxTexture& t) { t.SetParameter(L"extra", L""); }, true},
        CrcCase{"ExtraRequirement", [](CUlMpxTexture& t) { t.SetExtraRequirementParameter(L"color-one", L"texture-on", false, 2); }, true},
        CrcCase{"ChildParameter", [](CUlMpxTexture& t) { t.FindChild(L"color-one")->SetParameter(L"color-one", CUlMpxColor(0, 0, 1)); }, true},
        CrcCase{"ChildRemoved", [](CUlMpxTexture& t) { t.DeleteChild(L"color-one"); }, true},
        CrcCase{"Repeat", [](CUlMpxTexture& t) { t.SetRepeat(KV_3dVector(2, 1, 1)); }, true},
        CrcCase{"Offset", [](CUlMpxTexture& t) { t.SetOffset(KV_3dVector(0, 0.5, 0)); }, true},
        CrcCase{"Rotation", [](CUlMpxTexture& t) { t.SetRotation(KV_3dVector(0, 0, 0.25)); }, true},
        CrcCase{"Projection", [](CUlMpxTexture& t) { t.SetProjectionMode(CUlMpxTexture::wcs); }, true},
        CrcCase{"EnvironmentMapping", [](CUlMpxTexture& t) { t.SetEnvironmentMappingMode(CUlMpxTexture::env_emap); }, true},
        CrcCase{"Invert", [](CUlMpxTexture& t) { t.SetAdjustmentInvert(true); }, true},
        CrcCase{"Gamma", [](CUlMpxTexture& t) { t.SetAdjustmentGamma(2.2); }, true},
        CrcCase{"HueShift", [](CUlMpxTexture& t) { t.SetAdjustmentHueShift(0.5); }, true},
        CrcCase{"Name", [](CUlMpxTexture& t) { t.SetInstanceName(L"renamed"); }, false},
        CrcCase{"InstanceId", [](CUlMpxTexture& t) { t.SetInstanceId(KV_CreateUuid()); }, false},
        CrcCase{"SameValueAgain", [](CUlMpxTexture& t) { t.SetParameter(L"color-two", t.GetParameter(L"color-two")); }, false}),
    [](const ::testing::TestParamInfo<CrcCase>& info) { return std::string(info.param.name); });

TEST_F(RenderKitTest, CopiesAreDeepAndIndependent) {
  auto texture = CheckerWithChild();
  texture->SetInstanceName(L"checks");
  texture->SetRepeat(KV_3dVector(3, 3, 1));
  texture->SetAdjustmentSaturation(0.25);
  texture->SetExtraRequirementParameter(L"color-one", L"texture-amount", 50.0, 2);
  std::unique_ptr<CUlMpxContent> copy(texture->MakeCopy());
  ASSERT_NE(copy, nullptr);
  auto* t = CUlMpxTexture::Cast(copy.get());
  ASSERT_NE(t, nullptr);
  // One comparison covers parameters, the extra requirement, the child and the mapping. Name and
  // instance id do not enter the CRC, hence the checks that follow.
  EXPECT_EQ(t->RenderCRC(), texture->RenderCRC());
  EXPECT_EQ(t->InstanceName(), L"checks");
  // A copy keeps the id of its source, so an id alone does not tell the two objects apart.
  EXPECT_EQ(t->InstanceId(), texture->InstanceId());
  EXPECT_EQ(t->Repeat(), KV_3dVector(3, 3, 1));
  EXPECT_EQ(t->AdjustmentSaturation(), 0.25);
  ASSERT_NE(t->FindChild(L"color-one"), nullptr);
  EXPECT_NE(t->FindChild(L"color-one"), texture->FindChild(L"color-one"));
  // The copied child must point to the copy as its parent; a pointer still leading to the source
  // would dangle once the source is deleted.
  EXPECT_EQ(t->FindChild(L"color-one")->Parent(), t);
  EXPECT_EQ(t->Parent(), nullptr);

  // Edits at both levels of the copy. A shared child would turn red in the source and shared
  // parameters would turn its "color-two" blue; both must still be white.
  t->FindChild(L"color-one")->SetParameter(L"color-one", CUlMpxColor(1, 0, 0));
  t->SetParameter(L"color-two", CUlMpxColor(0, 0, 1));
  EXPECT_NE(t->RenderCRC(), texture->RenderCRC());
  EXPECT_EQ(texture->GetParameter(L"color-two").AsColor(), CUlMpxColor(1, 1, 1));
  EXPECT_EQ(texture->FindChild(L"color-one")->GetParameter(L"color-one").AsColor(), CUlMpxColor(1, 1, 1));
}

TEST_F(RenderKitTest, ContentsOfTheHostServeEveryEngine) {
  CUlMpxBasicMaterial m;
  EXPECT_EQ(m.RenderEngineId(), uuidUniversalRenderEngine);
  EXPECT_EQ(m.PlugInId(), uuidRenderKitPlugIn);
  EXPECT_EQ(m.ChildSlotNameFromParamName(L"bump-texture"), L"bump-texture");
  EXPECT_EQ(CUlMpxContent::ParamNameFromChildSlotName(L"bump-texture"), L"bump-texture");
  EXPECT_EQ(m.EVF(L"IsVispundVideoSource", nullptr), nullptr);
}

TEST_F(RenderKitTest, BasicMaterialRoundTripsAClassicMaterialWithItsTextures) {
  KV_Material classic;
  classic.m_material_name = KV_wString(L"Brick");
  classic.SetDiffuse(KV_Color(255, 0, 0));
  classic.m_reflection = KV_Color(0, 0, 255);
  classic.SetShine(127.5);
  classic.SetSpecular(KV_Color(10, 200, 30));
  classic.SetTransparency(0.25);
  classic.m_index_of_refraction = 1.5;
  KV_Texture& bump = classic.m_textures.AppendNew();
  bump.m_type = KV_Texture::bump_texture;
  bump.m_image_file_name = KV_wString(L"bump.bmp");
  // A texture that is switched off must still become a child and come back as an entry that is
  // off, not be dropped.
  bump.m_bOn = false;
  bump.m_blend_constant_A = 0.5;

  std::unique_ptr<CUlMpxMaterial> content(UlMpxNewBasicMaterial(classic));
  ASSERT_NE(content->FindChild(L"bump-texture"), nullptr);
  // The classic blend constant is a fraction and the texture amount a percentage: 0.5 becomes 50.0
  // here and is 0.5 again after SimulateMaterial.
  EXPECT_EQ(content->GetExtraRequirementParameter(L"bump-texture", L"texture-amount").AsDouble(), 50.0);
  KV_Material simulated;
  content->SimulateMaterial(simulated);
  EXPECT_EQ(simulated.Diffuse().Red(), 255);
  // The reflection colour renderers read as "reflectivity-color".
  const CUlMpxColor reflection = content->GetParameter(L"reflectivity-color").AsColor();
  EXPECT_EQ(std::vector<float>({reflection.FRed(), reflection.FGreen(), reflection.FBlue()}), std::vector<float>({0, 0, 1}));
  EXPECT_EQ(simulated.m_reflection, KV_Color(0, 0, 255));
  EXPECT_NEAR(simulated.Shine(), 127.5, 1e-9);
  EXPECT_EQ(simulated.Specular(), KV_Color(10, 200, 30));
  EXPECT_DOUBLE_EQ(simulated.Transparency(), 0.25);
  EXPECT_DOUBLE_EQ(simulated.m_index_of_refraction, 1.5);
  EXPECT_EQ(simulated.m_material_name, KV_wString(L"Brick"));
  ASSERT_EQ(simulated.m_textures.Count(), 1);
  EXPECT_EQ(simulated.m_textures[0].m_type, KV_Texture::bump_texture);
  EXPECT_EQ(simulated.m_textures[0].m_image_file_name, KV_wString(L"bump.bmp"));
  EXPECT_FALSE(simulated.m_textures[0].m_bOn);
  EXPECT_DOUBLE_EQ(simulated.m_textures[0].m_blend_constant_A, 0.5);

  KV_Material valuesOnly;
  // With true as the second argument the textures are left out, although the content still has its
  // bump child.
  content->SimulateMaterial(valuesOnly, true);
  EXPECT_EQ(valuesOnly.m_textures.Count(), 0);
}

TEST_F(RenderKitTest, EnvironmentSimulationGivesColourTextureAndProjection) {
  std::unique_ptr<CUlMpxEnvironment> env(UlMpxNewBasicEnvironment(CUlMpxColor(0.5f, 0.25f, 0)));
  CUlMpxEnvironment::Simulation sim;
  env->SimulateEnvironment(sim);
  EXPECT_EQ(sim.backgroundColor, CUlMpxColor(0.5f, 0.25f, 0));
  EXPECT_TRUE(sim.backgroundFile.empty());
  EXPECT_EQ(env->Texture(), nullptr);

  // The raw pointer is kept for the checks below: Texture() has to return this very object, not a
  // copy of it.
  CUlMpxTexture* t = UlMpxNewBasicTexture(CUlMpxSimulatedTexture(L"sky.hdr", CUlMpxTexture::environment));
  t->SetChildSlotName(env->BackgroundTextureChildSlotName().c_str());
  env->AddChild(t);
  env->SetParameter(L"background-projection", L"LightProbe");
  // The same sim is filled a second time, so the empty file name from the first call has to be
  // replaced.
  env->SimulateEnvironment(sim);
  EXPECT_EQ(env->Texture(), t);
  EXPECT_EQ(sim.backgroundFile, L"sky.hdr");
  EXPECT_EQ(sim.backgroundProjection, CUlMpxTexture::env_light_probe);
  EXPECT_EQ(t->ProjectionMode(), CUlMpxTexture::environment);
}

// Reflection components: the probe chosen from the document settings and
// the material, the fields of every variant, the distance decay to a colour
// or to the environment on the component's own prefix primitive, the basic
// and simulated rules and what destruction gives back.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Entities/PrefixPrimitive.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/MgrIntegrators.h>

#include "Base/TolvekPalvio.h"
#include "ComponentFixture.h"
#include "Materials/TolvekReflectionComponent.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;
using Orvex::Effects::IShader;

class Reflection : public ComponentTest {
 protected:
  void SetDocument(Row row, bool on) { Server().DocumentData().Value(row) = CUlMpxVariant(on); }
  // All three settings are needed before a glossy probe can be chosen. The material's own glossy
  // switch still has to be on as well.
  void AllowGlossyReflections() {
    SetDocument(Row::kSecondaryEffects, true);
    SetDocument(Row::kReflections, true);
    SetDocument(Row::kReflectionsGlossy, true);
  }
  // The primitive handle an input of a probe holds (0 when unset).
  static QVprimitive HandleOf(IShader* probe) {
    // Starts at 0 and keeps that value for a null probe.
    QVprimitive handle = 0;
    if (probe != nullptr) probe->GetParameter("m_hDecayPrefixPrim")->Get(handle);
    return handle;
  }
  // The use count is available only on the concrete manager class, hence the cast. If the cast
  // fails, the result is -1 before and after alike, so a test that expects one more use fails and
  // does not pass by accident.
  int VariableAngleUses() {
    auto* integrators = dynamic_cast<Orvex::Render::MgrIntegrators*>(Session()->GetMgrIntegrators());
    return integrators != nullptr ? integrators->GetUseCount(Orvex::Render::IMgrIntegrators::kIntegrator_VariableAngle)
                                  : -1;
  }
};

std::string ClassOf(IShader* shader) { return shader != nullptr ? shader->GetClassName() : "null"; }

// All sixteen combinations of three document settings and the material's glossy switch. Bits 7
// have every document setting on but the switch off, giving the specular probe; bits 15 add the
// switch and give the glossy one. Bits 12 have both glossy flags on but neither secondary effects
// nor reflections, giving the null probe.
TEST_F(Reflection, TheProbeFollowsTheDocumentSettingsAndTheGlossySwitch) {
  for (int bits = 0; bits < 16; ++bits) {
    const bool secondary = bits & 1, reflections = bits & 2, glossySetting = bits & 4, glossySwitch = bits & 8;
    const std::string name = "secondary " + std::to_string(secondary) + ", reflections " +
                             std::to_string(reflections) + ", glossy setting " + std::to_string(glossySetting) +
                             ", glossy switch " + std::to_string(glossySwitch);
    SetDocument(Row::kSecondaryEffects, secondary);
    SetDocument(Row::kReflections, reflections);
    SetDocument(Row::kReflectionsGlossy, glossySetting);
    Set(L"reflection-glossiness-on", CUlMpxVariant(glossySwitch));
    CTolvekPAMReflectionComponent component(&Server());
    ASSERT_TRUE(component.Create(Content())) << name;
    ASSERT_TRUE(component.Update(Content())) << name;
    // Update reads the material's fields, while this call applies the document settings that
    // choose the probe. GetShader is therefore read after both.
    component.ApplyRenderSettings();
    const char* expected = !(secondary && reflections)  ? "RayProbeNull"
                           : glossySetting && glossySwitch ? "RayProbeGlossyReflect"
                                                           : "RayProbeSpecularReflect";
    EXPECT_EQ(ClassOf(component.GetShader()), expected) << name;
    // The wish for glossy rays is the material's own and ignores the document. It stays true even
    // when the settings force the null or the specular probe.
    EXPECT_EQ(component.IsGlossyWanted(), glossySwitch) << name;
  }
}

// The component remembers the glossy wish from its one update, so changing a document setting
// needs only ApplyRenderSettings. The probe goes from specular to glossy when glossy reflections
// are allowed, then to null when reflections are turned off altogether.
TEST_F(Reflection, SwitchingGlossyRaysOnLaterSelectsTheGlossyProbeWithoutAnUpdate) {
  SetDocument(Row::kSecondaryEffects, true);
  SetDocument(Row::kReflections, true);
  SetDocument(Row::kReflectionsGlossy, false);
  Set(L"glossyrefl-glossiness-on", CUlMpxVariant(true));
  CTolvekChromeReflectionComponent component(&Server());
  ASSERT_TRUE(component.Create(Content()));
  ASSERT_TRUE(component.Update(Content()));
  component.ApplyRenderSettings();
  EXPECT_EQ(ClassOf(component.GetShader()), "RayProbeSpecularReflect");
  SetDocument(Row::kReflectionsGlossy, true);
  component.ApplyRenderSettings();
  EXPECT_EQ(ClassOf(component.GetShader()), "RayProbeGlossyReflect");
  SetDocument(Row::kReflections, false);
  component.ApplyRenderSettings();
  EXPECT_EQ(ClassOf(component.GetShader()), "RayProbeNull");
}

// The variants share their behaviour but not their field names. Chrome reads its decay colour from
// "color" where glass uses "decay-color", and its focus from "glossyrefl-gloss-focus" where glass
// uses "glossyrefl-focus". The table writes each variant's names and expects the same probe and
// decay shader from all four.
TEST_F(Reflection, EveryVariantReadsItsOwnFields) {
  const struct {
    const char* name;
    // A plain function pointer is enough, because the lambdas capture nothing and are given the
    // server as an argument.
    std::unique_ptr<CTolvekReflectionComponent> (*make)(ITolvekSceneServer*);
    const wchar_t *filter, *focus, *glossyOn, *decayOn, *decayEnd, *decayColour;
  } cases[] = {
      {"PAM", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekPAMReflectionComponent>(s); },
       L"ams-reflect-tint-color", L"reflection-gloss-focus", L"reflection-glossiness-on", L"reflection-decay-on",
       L"reflection-decay-end", L"reflection-decay-color"},
      {"chrome", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekChromeReflectionComponent>(s); },
       L"basicrefl-filter-color", L"glossyrefl-gloss-focus", L"glossyrefl-glossiness-on", L"decay-on", L"decay-end",
       L"color"},
      {"porcelain", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekPorcelainReflectionComponent>(s); },
       L"reflect-tint", L"reflection-gloss-focus", L"reflection-glossiness-on", L"reflection-decay-on",
       L"reflection-decay-end", L"reflection-decay-color"},
      {"glass", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekGlassReflectionComponent>(s); },
       L"basicrefl-filter-color", L"glossyrefl-focus", L"glossyrefl-glossiness-on", L"decay-on", L"decay-end",
       L"decay-color"},
  };
  AllowGlossyReflections();
  // Every channel has a different value, so swapped channels or a mix-up of filter and decay
  // colour would show.
  const CUlMpxColor filter(0.8f, 0.6f, 0.4f), decay(0.1f, 0.3f, 0.5f);
  const float focus = 25.0f, end = 12.5f;
  for (const auto& c : cases) {
    Set(c.filter, CUlMpxVariant(filter));
    Set(c.focus, CUlMpxVariant(focus));
    Set(c.glossyOn, CUlMpxVariant(true));
    Set(c.decayOn, CUlMpxVariant(true));
    Set(c.decayEnd, CUlMpxVariant(end));
    Set(c.decayColour, CUlMpxVariant(decay));
    auto component = c.make(&Server());
    ASSERT_TRUE(component->Create(Content())) << c.name;
    ASSERT_TRUE(component->Update(Content())) << c.name;
    component->ApplyRenderSettings();
    const ShaderTree tree = DumpShaderTree(component->GetShader());
    EXPECT_EQ(tree.at(""), "RayProbeGlossyReflect") << c.name;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rFilterColor.m_vColor")),
                       (std::vector<float>{filter.FRed(), filter.FGreen(), filter.FBlue(), 1.0f}), c.name);
    // The single focus number fills all four components of its constant texture. The filter colour
    // above has its own three channels and alpha 1.
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rFocusTexture.m_vColor")), Repeated(focus, 4), c.name);
    EXPECT_EQ(tree.at("m_bDoDecay"), "true") << c.name;
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fMaxDistance"), end) << c.name;
    EXPECT_EQ(tree.at("m_iMaxSamplesPerShade"), "1") << c.name;
    EXPECT_EQ(tree.at("m_rFocusRemap"), "RemapFloatNull") << c.name;
    // The probe must use the integrator that this component holds, so the expected class is asked
    // of the component rather than written out.
    EXPECT_EQ(tree.at("m_rGlossyIntegrator"), ClassOf(component->GetGlossyIntegrator()->GetIntegratorShader()))
        << c.name;
    const ShaderTree decayTree = DumpShaderTree(component->GetDecayShader());
    // The decay colour has three components and no alpha, unlike the filter constant.
    EXPECT_FLOATS_NEAR(FloatsOf(decayTree.at("m_vDecayColor")),
                       (std::vector<float>{decay.FRed(), decay.FGreen(), decay.FBlue()}), c.name);
    EXPECT_EQ(decayTree.at("m_iDecayToTexture"), "0") << c.name;
    // The same field sets the distance on the probe and on the decay shader. The two must agree,
    // so that the fade is measured over the distance the rays may travel.
    EXPECT_FLOAT_EQ(FloatAt(decayTree, "m_fMaxDistance"), end) << c.name;
    EXPECT_EQ(Errors().size(), 0u) << c.name;
  }
}

// The decay's end is a length in the units of the scene's own document,
// whichever document is active: 0.25 m in a document of centimetres.
TEST_F(Reflection, TheDecayEndIsALengthInTheScenesDocumentsUnits) {
  // Keeps another document active for the whole test, with the scene's document in centimetres and
  // the active one in metres.
  const CTolvekOtherDocumentActive documents(Server(), UL_centimeters, UL_meters);
  AllowGlossyReflections();
  CUlMpxVariant end;
  // The value carries its own unit, so it has to be converted: 0.25 m is 25 in the scene's
  // centimetres. Converting to the active document's metres would leave 0.25 and fail both checks.
  end.SetAsModelFloat(0.25, UL_meters);
  Set(L"reflection-decay-on", CUlMpxVariant(true));
  Set(L"reflection-decay-end", end);
  CTolvekPAMReflectionComponent component(&Server());
  ASSERT_TRUE(component.Create(Content()));
  ASSERT_TRUE(component.Update(Content()));
  component.ApplyRenderSettings();
  EXPECT_NEAR(FloatAt(DumpShaderTree(component.GetShader()), "m_fMaxDistance"), 25.0f, 1e-4);
  EXPECT_NEAR(FloatAt(DumpShaderTree(component.GetDecayShader()), "m_fMaxDistance"), 25.0f, 1e-4);
}

// The mode is compared without regard to case; the environment texture
// reaches the decay shader through its texture input, and a mode of any
// other text fades to the decay colour.
TEST_F(Reflection, TheEnvironmentDecayModeBindsTheEnvironmentTexture) {
  IShader* environment = Create("TextureWhite");
  ASSERT_NE(environment, nullptr);
  Server().SetEnvironmentTexture(environment);
  Set(L"reflection-decay-end", CUlMpxVariant(7.0f));
  Set(L"reflection-decay-color", CUlMpxVariant(CUlMpxColor(0.5f, 0.25f, 0.125f)));
  {
    // The component lives in an inner block so that it is gone before the environment texture it
    // may have bound is released.
    CTolvekPAMReflectionComponent component(&Server());
    ASSERT_TRUE(component.Create(Content()));
    // One component runs through all the modes in turn: to the environment, away from it and back
    // again. That also tests that the texture is let go and bound anew on later updates, not just
    // set on the first.
    const struct {
      const wchar_t* mode;
      bool toEnvironment;
    } modes[] = {{L"Reflection-Decay-ENVIRONMENT", true},
                 {L"reflection-decay-color", false},
                 {L"", false},
                 {L"reflection-decay-environment", true}};
    for (const auto& [mode, toEnvironment] : modes) {
      const std::string name(CQFTString(mode).AsMBCSString());
      Set(L"reflection-fade-mode", CUlMpxVariant(mode));
      ASSERT_TRUE(component.Update(Content())) << name;
      IShader* decay = component.GetDecayShader();
      IShader* texture = nullptr;
      // The pointer stays null if the input holds nothing, so the comparison below works for an
      // unset input too.
      decay->GetParameter("m_rDecayTexture")->Get(texture);
      const ShaderTree tree = DumpShaderTree(decay);
      EXPECT_EQ(texture == environment, toEnvironment) << name;
      EXPECT_EQ(IntAt(tree, "m_iDecayToTexture"), toEnvironment ? 1 : 0) << name;
      EXPECT_FLOAT_EQ(FloatAt(tree, "m_fMaxDistance"), 7.0f) << name;
      if (!toEnvironment) {
        // Halves, quarters and eighths are exact in binary, so the printed text can be compared as
        // it stands, without a tolerance.
        EXPECT_EQ(tree.at("m_vDecayColor"), "(0.5, 0.25, 0.125)") << name;
      }
    }
  }
  // The server is told to forget the texture before the test gives up its own reference, so it is
  // not left with a pointer to a released shader.
  Server().SetEnvironmentTexture(nullptr);
  Release(environment);
}

// Made on the first update and kept; every probe that decays carries its
// handle.
TEST_F(Reflection, TheDecayPrimitiveIsMadeOnce) {
  Set(L"reflection-glossiness-on", CUlMpxVariant(true));
  CTolvekPAMReflectionComponent component(&Server());
  ASSERT_TRUE(component.Create(Content()));
  // Update alone makes the primitive and its shader. No render settings are applied in this test.
  ASSERT_TRUE(component.Update(Content()));
  Orvex::Entities::PrefixPrimitive* primitive = component.GetDecayPrimitive();
  ASSERT_NE(primitive, nullptr);
  IShader* decay = component.GetDecayShader();
  EXPECT_EQ(primitive->GetShader(), decay);
  // Counted after the first update. The second must leave the number unchanged, which shows that
  // it neither builds new shaders nor drops old ones.
  const int live = LiveShaders();
  ASSERT_TRUE(component.Update(Content()));
  EXPECT_EQ(component.GetDecayPrimitive(), primitive);
  EXPECT_EQ(component.GetDecayShader(), decay);
  EXPECT_EQ(LiveShaders(), live);
  // Zero is also what HandleOf returns for an unset input. Without this check, two probes with no
  // handle could pass the comparisons below.
  EXPECT_NE(primitive->GetPrimitiveHandle(), 0u);
  EXPECT_EQ(HandleOf(component.GetProbe(1)), primitive->GetPrimitiveHandle());
  EXPECT_EQ(HandleOf(component.GetProbe(2)), primitive->GetPrimitiveHandle());
}

TEST_F(Reflection, BasicSimulatedAndShadowMatteRules) {
  AllowGlossyReflections();
  const struct {
    const char* name;
    std::unique_ptr<CTolvekReflectionComponent> (*make)(ITolvekSceneServer*);
    const wchar_t* field;
    double value;  // NaN: the field is absent
    bool glossy;
    float focus;
    const char* filterClass;
  } cases[] = {
      {"basic reflectivity 0.5", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekBasicReflectionComponent>(s); }, L"reflectivity", 0.5, false, 1.0f,
       "TextureConstantColor"},
      {"basic reflectivity -0.2", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekBasicReflectionComponent>(s); }, L"reflectivity", -0.2,
       true, static_cast<float>(-0.2 * 2.33333f), "TextureConstantColor"},
      {"simulated amount 0.0005", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekSimulatedReflectionComponent>(s); }, L"mpx_richsim_glossy_reflection_amount",
       0.0005, false, 1.0f - 0.0005f * 0.0005f, "TextureConstantColor"},
      {"simulated amount 0.6", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekSimulatedReflectionComponent>(s); }, L"mpx_richsim_glossy_reflection_amount",
       0.6, true, 1.0f - 0.6f * 0.6f, "TextureConstantColor"},
      {"shadow matte", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekReflectionComponent> {
         return std::make_unique<CTolvekShadowMatteReflectionComponent>(s); }, L"reflectivity", -0.2, false, 0.0f,
       "TextureWhite"},
  };
  for (const auto& c : cases) {
    // The content is shared by all passes, so the amount is emptied first and does not carry over
    // from a simulated case into the next one.
    Content().SetParameter(L"mpx_richsim_glossy_reflection_amount", CUlMpxVariant());
    Set(c.field, CUlMpxVariant(c.value));
    auto component = c.make(&Server());
    ASSERT_TRUE(component->Create(Content())) << c.name;
    ASSERT_TRUE(component->Update(Content())) << c.name;
    component->ApplyRenderSettings();
    EXPECT_EQ(component->IsGlossyWanted(), c.glossy) << c.name;
    const ShaderTree tree = DumpShaderTree(component->GetShader());
    EXPECT_EQ(tree.at(""), c.glossy ? "RayProbeGlossyReflect" : "RayProbeSpecularReflect") << c.name;
    EXPECT_EQ(tree.at("m_rFilterColor"), c.filterClass) << c.name;
    // The constants here have three components, not the four of the textured variants, so the
    // focus is repeated three times. The shadow matte binds no such constant and its focus is not
    // compared.
    if (std::string(c.filterClass) == "TextureConstantColor")
      EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rFocusTexture.m_vColor")), Repeated(c.focus, 3), c.name);
  }
}

// The simulated probes never decay; their decay target is the scene's
// environment primitive, left unset while the scene has none.
TEST_F(Reflection, TheSimulatedDecayTargetIsTheEnvironmentPrimitive) {
  Set(L"mpx_richsim_glossy_reflection_amount", CUlMpxVariant(0.5));
  // A primitive owned by the test itself. It is set up here and shut down at the end, and the
  // server holds only a pointer to it in between.
  Orvex::Entities::DefaultPrimitive environment;
  ASSERT_TRUE(environment.Init(Session()->GetQuarvelContext(), Session()->GetMgrEffects(), "environment"));
  // The scene without an environment comes first. Each pass builds a new component, so a handle
  // cannot be left over from the other pass.
  for (bool withEnvironment : {false, true}) {
    Server().SetEnvironmentPrimitive(withEnvironment ? &environment : nullptr);
    CTolvekSimulatedReflectionComponent component(&Server());
    ASSERT_TRUE(component.Create(Content()));
    ASSERT_TRUE(component.Update(Content())) << withEnvironment;
    const ShaderTree tree = DumpShaderTree(component.GetProbe(2));
    EXPECT_EQ(tree.at("m_bDoDecay"), "false");
    // The distance is 1 in both passes, whether or not the scene has an environment.
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fMaxDistance"), 1.0f);
    EXPECT_EQ(HandleOf(component.GetProbe(2)), withEnvironment ? environment.GetPrimitiveHandle() : 0u);
    // This variant makes no decay primitive of its own, and the handle it carries is the scene's.
    EXPECT_EQ(component.GetDecayPrimitive(), nullptr);
  }
  // Cleared before the shutdown, so the server no longer points at the primitive when it is torn
  // down or when it leaves scope.
  Server().SetEnvironmentPrimitive(nullptr);
  environment.Shutdown();
}

// Destroying a component gives back its probes, their channels and remap,
// the decay shader, primitive and black texture, and the integrator.
TEST_F(Reflection, DestructionGivesBackShadersAndTheIntegrator) {
  AllowGlossyReflections();
  // The texture makes the filter channel a blend shader rather than a single constant, so the
  // shaders nested below a channel are counted too.
  AddChildTexture(L"ams-reflect-tint-color");
  Set(L"reflection-glossiness-on", CUlMpxVariant(true));
  // Both baselines are taken after the settings and fields are in place, so any difference at the
  // end comes from the component alone.
  const int shaders = LiveShaders(), uses = VariableAngleUses();
  {
    CTolvekPAMReflectionComponent component(&Server());
    ASSERT_TRUE(component.Create(Content()));
    // Create is called twice on purpose. The second call must succeed without taking the
    // integrator again, which is why the use count below rises by one and not by two.
    ASSERT_TRUE(component.Create(Content()));
    EXPECT_EQ(VariableAngleUses(), uses + 1);
    ASSERT_TRUE(component.Update(Content()));
    // Confirms that the textured filter was really bound. Otherwise the count after destruction
    // would say nothing about its shaders.
    EXPECT_EQ(DumpShaderTree(component.GetProbe(2)).at("m_rFilterColor"), "TolvekTextureAlphaBlend");
  }
  // Compared after the block has closed, when the component's destructor has run.
  EXPECT_EQ(LiveShaders(), shaders);
  EXPECT_EQ(VariableAngleUses(), uses);
}

}  // namespace

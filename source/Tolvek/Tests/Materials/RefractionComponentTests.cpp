// Refraction components: the index of refraction and its switch, the white
// filter and scaled focus of the advanced material, the glass focus, the
// probe from the document settings and the simulated glossy rule.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IShader.h>

#include "ComponentFixture.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRefractionComponent.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;
using Orvex::Effects::IShader;

// Tests write rows and parameters first, then call Selected, which returns a map from member path
// to class name or value. The empty path holds the class of the probe itself.
class Refraction : public ComponentTest {
 protected:
  void SetDocument(Row row, bool on) { Server().DocumentData().Value(row) = CUlMpxVariant(on); }
  // All three rows are needed for a glossy probe: without either of the first two the component
  // falls back to the null probe, and without the third to the specular one.
  void AllowGlossyRefractions() {
    SetDocument(Row::kSecondaryEffects, true);
    SetDocument(Row::kRefractions, true);
    SetDocument(Row::kRefractionsGlossy, true);
  }
  // The probe the component selects after an update and the settings.
  ShaderTree Selected(CTolvekRefractionComponent& component) {
    // EXPECT is used because ASSERT needs a function returning void. A failed Create or Update is
    // therefore recorded and the dump still goes ahead.
    EXPECT_TRUE(component.Create(Content()));
    EXPECT_TRUE(component.Update(Content()));
    // The probe depends on the document rows, so the settings are applied before the shader is
    // fetched.
    component.ApplyRenderSettings();
    return DumpShaderTree(component.GetShader());
  }
};

// The switch has three states. Off forces the index to 1.0, which leaves a ray unbent, while on
// and absent both let the 1.7 from the index field through.
TEST_F(Refraction, TheRefractSwitchOverridesTheIndexOnlyWhenPresentAndOff) {
  AllowGlossyRefractions();
  const struct {
    const char* name;
    int refractOn;  // -1: absent
    float expected;
  } cases[] = {{"switch off", 0, 1.0f}, {"switch on", 1, 1.7f}, {"switch absent", -1, 1.7f}};
  Set(L"ams-default-ior", CUlMpxVariant(1.7f));
  for (const auto& c : cases) {
    // The content outlives the loop, so the absent case has to write an empty variant. Otherwise
    // the "on" value of the case before it would still be there.
    Content().SetParameter(L"ams-refract-on", c.refractOn < 0 ? CUlMpxVariant() : CUlMpxVariant(c.refractOn == 1));
    CTolvekPAMRefractionComponent component(&Server());
    EXPECT_FLOAT_EQ(FloatAt(Selected(component), "m_fRefractIOR"), c.expected) << c.name;
  }
}

// The advanced material's filter is always white, whatever the filter
// field holds; its focus is divided by 100, glass passes it unchanged. The
// Oren-Nayar and velvet forms read their own index.
TEST_F(Refraction, AdvancedAndGlassFiltersFocusAndIndices) {
  AllowGlossyRefractions();
  // A child texture in the filter slot makes the two rules tell apart: glass turns it into an
  // alpha blend, while the advanced forms still give the white texture.
  AddChildTexture(L"refraction-filter-color");
  // The colour is deliberately not white, so a white filter in the result can't have come from
  // this field.
  Set(L"refraction-filter-color", CUlMpxVariant(CUlMpxColor(0.2f, 0.3f, 0.4f)));
  Set(L"refraction-gloss-focus", CUlMpxVariant(25.0f));
  Set(L"refraction-glossiness-on", CUlMpxVariant(true));
  const struct {
    const char* name;
    // A lambda without captures converts to this plain function pointer. The lambdas spell out
    // their return type because make_unique alone would give a pointer to the derived class, which
    // does not match.
    std::unique_ptr<CTolvekRefractionComponent> (*make)(ITolvekSceneServer*);
    const wchar_t* ior;
    const char* filterClass;
    float focus;
  } cases[] = {
      {"PAM", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekRefractionComponent> {
         return std::make_unique<CTolvekPAMRefractionComponent>(s); }, L"ams-default-ior", "TextureWhite", 0.25f},
      {"Oren-Nayar", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekRefractionComponent> {
         return std::make_unique<CTolvekPAMOrenNayarRefractionComponent>(s); }, L"ams-oren-nayar-ior",
       "TextureWhite", 0.25f},
      {"velvet", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekRefractionComponent> {
         return std::make_unique<CTolvekPAMVelvetRefractionComponent>(s); }, L"ams-velvet-ior", "TextureWhite",
       0.25f},
      {"glass", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekRefractionComponent> {
         return std::make_unique<CTolvekGlassRefractionComponent>(s); }, L"refraction-ior",
       "TolvekTextureAlphaBlend", 25.0f},
  };
  for (const auto& c : cases) {
    for (const wchar_t* field : {L"ams-default-ior", L"ams-oren-nayar-ior", L"ams-velvet-ior", L"refraction-ior"})
      Set(field, CUlMpxVariant(field == c.ior ? 1.33f : 2.0f));
    auto component = c.make(&Server());
    const ShaderTree tree = Selected(*component);
    EXPECT_EQ(tree.at(""), "RayProbeGlossyRefract") << c.name;
    EXPECT_EQ(tree.at("m_rFilterColor"), c.filterClass) << c.name;
    // The focus texture is expected to hold four equal components here, against three for the
    // simulated and basic components further down.
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rFocusTexture.m_vColor")), Repeated(c.focus, 4), c.name);
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fRefractIOR"), 1.33f) << c.name;
    EXPECT_EQ(tree.at("m_bDoDecay"), "false") << c.name;
    // Checked for each case, so an error logged while building one component also fails the cases
    // after it unless the lines are cleared.
    EXPECT_EQ(Errors().size(), 0u) << c.name;
  }
}

// Bit 0 is the secondary effects, bit 1 the refractions and bit 2 the glossy row. Case 3 gives the
// specular probe, case 7 the glossy one, and case 5 the null probe because refractions are off
// although glossy is on.
TEST_F(Refraction, RefractionsOffSelectTheNullProbe) {
  for (int bits = 0; bits < 8; ++bits) {
    const bool secondary = bits & 1, refractions = bits & 2, glossy = bits & 4;
    const std::string name = "case " + std::to_string(bits);
    SetDocument(Row::kSecondaryEffects, secondary);
    SetDocument(Row::kRefractions, refractions);
    SetDocument(Row::kRefractionsGlossy, glossy);
    // The material asks for glossiness in all eight cases, so the choice between the glossy and
    // the specular probe rests on the document row alone.
    Set(L"refraction-glossiness-on", CUlMpxVariant(true));
    CTolvekGlassRefractionComponent component(&Server());
    const char* expected = !(secondary && refractions) ? "RayProbeNull"
                           : glossy                     ? "RayProbeGlossyRefract"
                                                        : "RayProbeSpecularRefract";
    EXPECT_EQ(Selected(component).at(""), expected) << name;
  }
}

// The simulated component derives its focus as 1 minus the squared amount, so 0.5 gives 0.75 and
// is glossy, while 0.0004 stays specular. The basic one takes a negative transparency as
// glossiness: -0.3 times 2.33333 is about -0.7, whereas 0.5 leaves the focus at 1.
TEST_F(Refraction, SimulatedAndBasicRules) {
  AllowGlossyRefractions();
  const struct {
    const char* name;
    bool simulated;
    double amount;  // simulated glossy amount or basic transparency; negative amounts are absent for simulated
    bool glossy;
    float focus;
  } cases[] = {
      {"simulated amount 0.5", true, 0.5, true, 0.75f},
      {"simulated amount 0.0004", true, 0.0004, false, 1.0f - 0.0004f * 0.0004f},
      {"simulated without amount", true, -1, false, 1.0f},
      {"basic transparency 0.5", false, 0.5, false, 1.0f},
      {"basic transparency -0.3", false, -0.3, true, static_cast<float>(-0.3 * 2.33333f)},
  };
  Set(L"ior", CUlMpxVariant(1.45));
  for (const auto& c : cases) {
    // Clearing comes first because the content is shared by the cases: "simulated without amount"
    // would otherwise still see the 0.0004 set just before it.
    Content().SetParameter(L"mpx_richsim_glossy_refraction_amount", CUlMpxVariant());
    if (c.simulated && c.amount >= 0) Set(L"mpx_richsim_glossy_refraction_amount", CUlMpxVariant(c.amount));
    // The simulated cases run first, so they see no transparency written by this loop.
    if (!c.simulated) Set(L"transparency", CUlMpxVariant(c.amount));
    std::unique_ptr<CTolvekRefractionComponent> component;
    if (c.simulated)
      component = std::make_unique<CTolvekSimulatedRefractionComponent>(&Server());
    else
      component = std::make_unique<CTolvekBasicRefractionComponent>(&Server());
    const ShaderTree tree = Selected(*component);
    EXPECT_EQ(tree.at(""), c.glossy ? "RayProbeGlossyRefract" : "RayProbeSpecularRefract") << c.name;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rFocusTexture.m_vColor")), Repeated(c.focus, 3), c.name);
    EXPECT_EQ(tree.at("m_rFilterColor"), "TextureConstantColor") << c.name;
    // The basic content's "ior" reaches both: directly, and through the
    // classic material's index.
    EXPECT_NEAR(FloatAt(tree, "m_fRefractIOR"), 1.45f, 1e-5) << c.name;
  }
  // Once present, the simulated material's own index wins over "ior", which still holds 1.45 from
  // above.
  Set(L"mpx_richsim_ior", CUlMpxVariant(1.9f));
  CTolvekSimulatedRefractionComponent simulated(&Server());
  EXPECT_FLOAT_EQ(FloatAt(Selected(simulated), "m_fRefractIOR"), 1.9f);
}

// A material with both components: with a direction off in the document
// settings its probe is the null probe, its switch 0 and the material does
// not count as reflective or refractive.
TEST_F(Refraction, AMaterialFollowsItsComponentsProbes) {
  TestMaterialOptions options;
  options.makeReflection = [](ITolvekSceneServer* s) -> ITolvekMaterialComponent* {
    return new CTolvekPAMReflectionComponent(s);
  };
  options.makeRefraction = [](ITolvekSceneServer* s) -> ITolvekMaterialComponent* {
    return new CTolvekPAMRefractionComponent(s);
  };
  // Both directions are switched on in the material, which leaves the document rows as the one
  // thing that varies between the cases.
  options.reflectionOn = options.refractionOn = true;
  // Bit 0 is reflections and bit 1 refractions, so case 1 reflects without refracting and case 2
  // does the reverse.
  for (int bits = 0; bits < 4; ++bits) {
    const bool reflections = bits & 1, refractions = bits & 2;
    const std::string name = "case " + std::to_string(bits);
    // Secondary effects stay on throughout, since turning them off would give the null probe
    // whatever the refraction row says.
    SetDocument(Row::kSecondaryEffects, true);
    SetDocument(Row::kReflections, reflections);
    SetDocument(Row::kRefractions, refractions);
    auto material = Created(options);
    // The probes have to be brought up to date before the dump and the two queries below, which
    // check their outcome. ASSERT stops here because the later checks mean nothing if this step
    // fails.
    ASSERT_TRUE(material->UpdateRayProbes()) << name;
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    // The expected probes are the specular ones, as this test asks for no glossiness.
    EXPECT_EQ(tree.at("m_rReflectProbe"), reflections ? "RayProbeSpecularReflect" : "RayProbeNull") << name;
    EXPECT_EQ(IntAt(tree, "m_iDoReflect"), reflections ? 1 : 0) << name;
    EXPECT_EQ(tree.at("m_rRefractProbe"), refractions ? "RayProbeSpecularRefract" : "RayProbeNull") << name;
    EXPECT_EQ(IntAt(tree, "m_iDoRefract"), refractions ? 1 : 0) << name;
    EXPECT_EQ(material->IsReflective(), reflections) << name;
    EXPECT_EQ(material->IsRefractive(), refractions) << name;
  }
}

}  // namespace

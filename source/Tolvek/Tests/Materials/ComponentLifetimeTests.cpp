// Every component class gives back what it made: after Create and two
// updates over a content with textured channels, destroying it leaves the
// live shader count and the glossy integrators' use count as they were.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include <Orvex/Render/MgrIntegrators.h>

#include "Base/TolvekPalvio.h"
#include "ComponentFixture.h"
#include "Materials/TolvekBRDFComponent.h"
#include "Materials/TolvekBasicHighlightComponent.h"
#include "Materials/TolvekHighlightComponent.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRefractionComponent.h"
#include "Materials/TolvekSimulatedBRDFComponent.h"
#include "Materials/TolvekVelvetBRDFComponent.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

// Takes one component of each listed class through Create, two updates and ApplyRenderSettings,
// then destroys it and compares two counts with their values from before. This maker gives all
// classes one function signature, so that they fit in a single table; the caller owns the returned
// component. All cases share the fixture's content and document data, which are filled once,
// before the loop, with the settings of the different variants together.
template <class Component>
ITolvekMaterialComponent* Make(ITolvekSceneServer* server) {
  return new Component(server);
}

class ComponentLifetime : public ComponentTest {
 protected:
  // The use count is read from the concrete manager class, hence the cast; -1, which no real count
  // can be, marks a manager of another class.
  int VariableAngleUses() {
    auto* integrators = dynamic_cast<Orvex::Render::MgrIntegrators*>(Session()->GetMgrIntegrators());
    return integrators != nullptr ? integrators->GetUseCount(Orvex::Render::IMgrIntegrators::kIntegrator_VariableAngle)
                                  : -1;
  }
};

TEST_F(ComponentLifetime, EveryComponentGivesBackWhatItMade) {
  const struct {
    const char* name;
    // A plain function pointer, which each instance of Make matches, so adding a component class
    // takes just one more line in the table.
    ITolvekMaterialComponent* (*make)(ITolvekSceneServer*);
  } cases[] = {
      {"basic BRDF", Make<CTolvekBasicBRDFComponent>},
      {"porcelain BRDF", Make<CTolvekPorcelainBRDFComponent>},
      {"PAM BRDF", Make<CTolvekPAMBRDFComponent>},
      {"paper BRDF", Make<CTolvekPaperBRDFComponent>},
      {"Oren-Nayar BRDF", Make<CTolvekPAMBRDFOrenNayarComponent>},
      {"velvet BRDF", Make<CTolvekPAMBRDFVelvetComponent>},
      {"simulated BRDF", Make<CTolvekSimulatedBRDFComponent>},
      {"PAM highlight", Make<CTolvekPAMHighlightComponent>},
      {"chrome highlight", Make<CTolvekChromeHighlightComponent>},
      {"porcelain highlight", Make<CTolvekPorcelainHighlightComponent>},
      {"velvet sheen", Make<CTolvekVelvetBRDFSheen>},
      {"basic highlight", Make<CTolvekBasicHighlightComponent>},
      {"simulated highlight", Make<CTolvekSimulatedHighlightComponent>},
      {"PAM reflection", Make<CTolvekPAMReflectionComponent>},
      {"chrome reflection", Make<CTolvekChromeReflectionComponent>},
      {"porcelain reflection", Make<CTolvekPorcelainReflectionComponent>},
      {"glass reflection", Make<CTolvekGlassReflectionComponent>},
      {"basic reflection", Make<CTolvekBasicReflectionComponent>},
      {"simulated reflection", Make<CTolvekSimulatedReflectionComponent>},
      {"shadow matte reflection", Make<CTolvekShadowMatteReflectionComponent>},
      {"PAM refraction", Make<CTolvekPAMRefractionComponent>},
      {"Oren-Nayar refraction", Make<CTolvekPAMOrenNayarRefractionComponent>},
      {"velvet refraction", Make<CTolvekPAMVelvetRefractionComponent>},
      {"glass refraction", Make<CTolvekGlassRefractionComponent>},
      {"basic refraction", Make<CTolvekBasicRefractionComponent>},
      {"simulated refraction", Make<CTolvekSimulatedRefractionComponent>},
  };
  // These switches are set in the server's document data before any component is made, so each
  // case runs with the secondary effects, reflections, refractions and both glossy kinds enabled.
  for (Row row : {Row::kSecondaryEffects, Row::kReflections, Row::kRefractions, Row::kReflectionsGlossy,
                  Row::kRefractionsGlossy})
    Server().DocumentData().Value(row) = CUlMpxVariant(true);
  // Textured channels where the variants read them, glossy rays wanted and
  // a shape with channels.
  for (const wchar_t* slot : {L"bitmap-texture", L"color", L"ams-diffuse-color", L"ams-oren-nayar-roughness",
                              L"hl-ams-specular-color", L"highlight-specular-color", L"ams-velvet-edginess",
                              L"ams-reflect-tint-color", L"basicrefl-filter-color", L"refraction-filter-color",
                              L"refraction-gloss-focus"})
    AddChildTexture(slot);
  // Each variant has its own switch for glossy rays, so all three are turned on in the one shared
  // content.
  for (const wchar_t* on : {L"reflection-glossiness-on", L"glossyrefl-glossiness-on", L"refraction-glossiness-on"})
    Set(on, CUlMpxVariant(true));
  Set(L"highlight-shader", CUlMpxVariant(L"sheen"));
  Set(L"highlight-shape", CUlMpxVariant(L"phong"));
  Set(L"shine", CUlMpxVariant(0.5));
  Set(L"mpx_richsim_glossy_reflection_amount", CUlMpxVariant(0.5));
  Set(L"mpx_richsim_glossy_refraction_amount", CUlMpxVariant(0.5));
  for (const auto& c : cases) {
    // The counts are taken anew for each case, so a surplus is reported under the name of the
    // class that caused it and does not carry over to the next.
    const int shaders = LiveShaders(), uses = VariableAngleUses();
    std::unique_ptr<ITolvekMaterialComponent> component(c.make(&Server()));
    ASSERT_TRUE(component->Create(Content())) << c.name;
    ASSERT_TRUE(component->Update(Content())) << c.name;
    // The second update meets the shaders the first one made. One that is replaced without being
    // released would remain as a surplus in the final count.
    ASSERT_TRUE(component->Update(Content())) << c.name;
    component->ApplyRenderSettings();
    EXPECT_NE(component->GetShader(), nullptr) << c.name;
    // A component that made nothing would pass the comparison below without proving anything, so
    // the count must have risen first.
    EXPECT_GT(LiveShaders(), shaders) << c.name;
    // Destroyed by hand, since the unique_ptr would otherwise hold the component until the end of
    // the loop body, after the counts are read.
    component.reset();
    EXPECT_EQ(LiveShaders(), shaders) << c.name;
    // The integrator use must return to its earlier value too; the shader count alone would not
    // show a use that was taken and not given back.
    EXPECT_EQ(VariableAngleUses(), uses) << c.name;
  }
  // Checked once for all cases, so an error printed by any component, including during its
  // destruction, fails the test.
  EXPECT_EQ(Errors().size(), 0u);
}

}  // namespace

// What the materials over child surfaces share: each refuses a content of
// another type without making anything (the blend excepted, which takes any
// content to creation), keeps the library's accumulators while the other
// library defaults are gone, knows every input of its surface, and gives
// back every shader, child and texture after a life of updates.

#include <functional>
#include <vector>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "Base/TolvekMPXDisplayMaterial.h"
#include "ChildSurfaceFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekAngularBlend.h"
#include "Materials/TolvekBrightness.h"
#include "Materials/TolvekDoubleSided.h"
#include "Materials/TolvekFresnelBlend.h"
#include "Materials/TolvekPalvioBlend.h"
#include "Materials/TolvekShellac.h"
#include "Textures/TolvekShaderDefaults.h"

namespace {

using Orvex::Effects::IShader;

// Runs one table of material classes through the same three checks: refusal of a foreign content,
// the inputs of a new surface, and the return of everything made. A table entry pairs a maker for
// the material with a maker for a content it accepts, and names the expected surface class and the
// slots that take materials. Both makers hand out raw pointers that the tests wrap in unique_ptr
// at once, so each case owns its own pair. Live counts taken around a case are compared only after
// the pair is destroyed.
struct ClassCase {
  const char* name;
  std::function<CTolvekMaterialWrapper*(ITolvekSceneServer*)> make;
  std::function<CUlMpxContent*()> content;
  const char* surface;
  // Child slots that take a material (with the switch on).
  std::vector<const wchar_t*> slots;
  bool checksType;
};

template <class Material>
std::function<CTolvekMaterialWrapper*(ITolvekSceneServer*)> Maker() {
  // The server is the only thing a caller supplies; the new object belongs to the caller.
  return [](ITolvekSceneServer* server) { return new Material(server, nullptr); };
}

std::function<CUlMpxContent*()> OfType(const wchar_t* palvioName) {
  // The name is captured as a pointer, not copied, so it must outlive the returned function. The
  // string literals used in the table do.
  return [palvioName] { return new CUlMpxMaterial(TolvekPalvioContentType(palvioName), L"content"); };
}

std::vector<ClassCase> Cases() {
  // Brightness has an empty slot list because it takes no child materials, and the life test below
  // has to allow for that. The two blends carry false at the end, which takes them out of the
  // refusal test.
  return {
      {"blend", Maker<CTolvekPalvioBlend>(), [] { return new CUlMpxMaterial(uuidBlendMaterialType, L"blend"); },
       "SurfaceBlend", {L"material-1", L"material-2"}, false},
      {"advanced blend", Maker<CTolvekPalvioAdvancedBlend>(), OfType(L"palvio-advanced-blend"), "SurfaceBlend",
       {L"material-1", L"material-2"}, false},
      {"angular blend", Maker<CTolvekAngularBlend>(), OfType(L"palvio-angular-blend"), "SurfaceAngularBlend",
       {L"Cs1", L"Cs2"}, true},
      {"world angular blend", Maker<CTolvekWorldAngularBlend>(), OfType(L"palvio-world-angular-blend"),
       "SurfaceWorldAngularBlend", {L"CsX", L"CsY", L"CsZ"}, true},
      {"fresnel blend", Maker<CTolvekFresnelBlend>(), OfType(L"palvio-fresnel-blend"), "SurfaceFresnelBlend",
       {L"inColor1", L"inColor2"}, true},
      {"double-sided", Maker<CTolvekDoubleSided>(), OfType(L"palvio-double-sided"), "SurfaceDoubleSided",
       {L"Cs1", L"Cs2"}, true},
      {"display", Maker<CTolvekDisplayMaterial>(), [] { return new CTolvekMPXDisplayMaterial(); },
       "SurfaceDoubleSided", {L"front", L"back"}, true},
      {"brightness", Maker<CTolvekBrightness>(), OfType(L"palvio-brightness"), "SurfaceBrightness", {}, true},
      {"shellac", Maker<CTolvekShellac>(), OfType(L"palvio-shellac"), "TolvekSurfaceShellac", {L"base", L"shellac"},
       true},
  };
}

class ChildSurfaceMaterials : public ChildSurfaceTest<CTolvekPalvioBlend> {};

TEST_F(ChildSurfaceMaterials, EachRefusesAnotherTypeAndMakesNothing) {
  // No entry of the table uses this content type, so it is foreign to each class that is checked.
  CUlMpxMaterial other(TolvekPalvioContentType(L"palvio-chrome"), L"chrome");
  for (const ClassCase& c : Cases()) {
    if (!c.checksType) continue;
    // Taken before the material exists and compared after the inner block has destroyed it, so
    // anything a refused Create left behind would show.
    const TranslationLiveCounts start = CountLive(*Session());
    {
      std::unique_ptr<CTolvekMaterialWrapper> material(c.make(&Server()));
      EXPECT_FALSE(material->Create(other)) << c.name;
      EXPECT_EQ(material->GetSurfaceShader(), nullptr) << c.name;
    }
    EXPECT_EQ(CountLive(*Session()), start) << c.name;
  }
}

TEST_F(ChildSurfaceMaterials, EachKeepsOnlyTheAccumulatorsOfTheLibraryAndKnowsEveryInput) {
  for (const ClassCase& c : Cases()) {
    std::unique_ptr<CUlMpxContent> content(c.content());
    std::unique_ptr<CTolvekMaterialWrapper> material(c.make(&Server()));
    ASSERT_TRUE(material->Create(*content)) << c.name;
    IShader* surface = material->GetSurfaceShader();
    ASSERT_NE(surface, nullptr) << c.name;
    EXPECT_EQ(surface->GetClassName(), c.surface) << c.name;
    // A fresh shader of the class tells which inputs hold library shaders.
    IShader* library = Create(c.surface);
    ASSERT_NE(library, nullptr) << c.name;
    const ShaderTree fresh = DumpShaderTree(library);
    // The tree is already dumped, so the defaults can go. They have to be released before the
    // shader itself, because they are reached through it.
    TolvekReleaseDefaultShaders(Session(), library);
    Release(library);
    const ShaderTree tree = DumpShaderTree(surface);
    for (const char* accumulator : {"m_rAccumColor", "m_rAccumNormal", "m_rAccumPosition"}) {
      // Not each surface class has all three accumulators; those the fresh shader lacks are
      // skipped, which also keeps the at() calls below from throwing on it.
      if (fresh.count(accumulator) == 0) continue;
      EXPECT_EQ(tree.at(accumulator), fresh.at(accumulator)) << c.name << " " << accumulator;
      // The comparison above would also pass if both sides were null, so an accumulator must be
      // shown to be there as well.
      EXPECT_NE(tree.at(accumulator), "null") << c.name << " " << accumulator;
    }
    EXPECT_TRUE(material->GetHighlightLevelName()[0] == L'\0') << c.name;
    EXPECT_FALSE(material->IsReflective()) << c.name;
    EXPECT_FALSE(material->IsRefractive()) << c.name;
  }
  // Checked once after the loop: a single unknown input in any of the classes is enough to fail.
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
  EXPECT_EQ(ErrorsWith("Could not create"), 0);
}

// Children made, replaced, dropped and made again, then the material gone:
// the fixture checks that the live shaders and textures are back.
TEST_F(ChildSurfaceMaterials, EachGivesBackEverythingAfterALifeOfUpdates) {
  for (const ClassCase& c : Cases()) {
    const TranslationLiveCounts start = CountLive(*Session());
    {
      std::unique_ptr<CUlMpxContent> content(c.content());
      std::unique_ptr<CTolvekMaterialWrapper> material(c.make(&Server()));
      for (const wchar_t* slot : c.slots) AddMaterial(*content, slot, CUlMpxColor(1, 0, 0), true, 50.0);
      // Both channel textures are added in all cases, which spares the table a list of channels
      // per class. Of the classes here, shellac reads its amount from the first and brightness its
      // source from the second.
      AddTexture(*content, L"amount", true, 50.0);
      AddTexture(*content, L"Cs", true, 50.0);
      ASSERT_TRUE(material->Create(*content)) << c.name;
      // Makes sure that shaders were really created; otherwise equal counts at the end would prove
      // nothing.
      EXPECT_GT(CountLive(*Session()).shaders, start.shaders) << c.name;
      // front() and back() need a non-empty list, which brightness does not have.
      if (!c.slots.empty()) {
        // The first slot goes from a material to a texture and the last one to a nested blend, so
        // one update has to drop one child and replace another. In the three-slot case the middle
        // child stays.
        AddTexture(*content, c.slots.front());
        auto nested = std::make_unique<CUlMpxMaterial>(uuidBlendMaterialType, L"nested");
        nested->SetChildSlotName(c.slots.back());
        content->DeleteChild(c.slots.back());
        content->AddChild(nested.release());
      }
      SetSwitch(*content, L"amount", false);
      ASSERT_TRUE(material->Update(*content)) << c.name;
      // Puts plain materials back in all slots, so the second update must make a child again where
      // the texture stood and let go of the nested blend.
      for (const wchar_t* slot : c.slots) AddMaterial(*content, slot, CUlMpxColor(0, 1, 0), true, 100.0);
      SetSwitch(*content, L"amount", true, 20.0);
      ASSERT_TRUE(material->Update(*content)) << c.name;
    }
    // The content and the material are both gone at this point, so the shaders and textures must
    // be back to the starting counts.
    EXPECT_EQ(CountLive(*Session()), start) << c.name;
  }
  EXPECT_EQ(ErrorsWith("Memory leak"), 0);
}

}  // namespace

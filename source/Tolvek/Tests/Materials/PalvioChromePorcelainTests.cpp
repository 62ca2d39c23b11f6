// The older renderer's chrome and porcelain: reflective but never
// refractive, the chrome's null diffuse, the porcelain's Fresnel reflect
// colour kept across updates, the highlight level of each material family
// and the shaders given back.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/TolvekPalvioChrome.h"
#include "Materials/TolvekPalvioGlass.h"
#include "Materials/TolvekPalvioPAMDefault.h"
#include "Materials/TolvekPalvioPorcelain.h"
#include "OlderRendererContent.h"
#include "TranslatorFixture.h"

namespace {

using Orvex::Effects::IShader;

class ReflectiveMaterial : public TranslatorTest<CTolvekPalvioChrome> {
 protected:
  // Makes the translator named by the template argument but returns the base type, so both
  // branches of a conditional expression and all the makers in a table share one type. A failed
  // Create is recorded as a test failure and the material is still returned.
  template <class Material>
  std::unique_ptr<CTolvekMaterialWrapper> MakeAs(const CUlMpxContent& content) {
    auto material = std::make_unique<Material>(&Server(), nullptr);
    EXPECT_TRUE(material->Create(content));
    return material;
  }
  // Gives the shader object itself, where a tree dump gives only class names and values; tests
  // compare these pointers to tell a kept shader from an equal new one. The input must exist on
  // the surface shader, because the parameter is used without a null check.
  IShader* Held(CTolvekMaterialWrapper& material, const char* input) {
    IShader* shader = nullptr;
    EXPECT_TRUE(material.GetSurfaceShader()->GetParameter(input)->Get(shader)) << input;
    return shader;
  }
};

TEST_F(ReflectiveMaterial, ChromeAndPorcelainReflectButNeverRefract) {
  // The two differ only in their base: chrome has a null diffuse, while porcelain has a Lambert
  // one. The highlight follows the phong shape set below for both.
  const struct {
    const char* name;
    bool porcelain;
    const char* brdf;
    const char* highlight;
  } cases[] = {{"chrome", false, "BRDFNull", "BRDFPhong"}, {"porcelain", true, "BRDFLambert", "BRDFPhong"}};
  for (const auto& c : cases) {
    OlderRendererContent content(c.porcelain ? L"palvio-porcelain" : L"palvio-chrome");
    // Colours and a transparent-looking filter change neither the diffuse
    // of chrome nor the refraction of either.
    content.Set(L"color", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
    content.Set(L"highlight-shape", CUlMpxVariant(L"phong"));
    content.Set(L"basicrefl-filter-color", CUlMpxVariant(CUlMpxColor(1, 1, 1)));
    auto material = c.porcelain ? MakeAs<CTolvekPalvioPorcelain>(content) : MakeAs<CTolvekPalvioChrome>(content);
    // The tree is a snapshot keyed by input path, with the surface shader itself under the empty
    // path. It does not follow later changes, so the shader is dumped again after the ray-probe
    // refresh.
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at(""), "SurfaceAssembly") << c.name;
    EXPECT_EQ(tree.at("m_rBRDFBase"), c.brdf) << c.name;
    EXPECT_EQ(tree.at("m_rBRDFHighlight"), c.highlight) << c.name;
    // Refraction has to be off in every place that could show it: the switch, the probe, the
    // colour and the material's own answer.
    EXPECT_EQ(IntAt(tree, "m_iDoRefract"), 0) << c.name;
    EXPECT_EQ(tree.at("m_rRefractProbe"), "RayProbeNull") << c.name;
    EXPECT_EQ(tree.at("m_rRefractColor"), "TextureBlack") << c.name;
    EXPECT_EQ(tree.at("m_rLuminosityColor"), "TextureBlack") << c.name;
    EXPECT_EQ(tree.at("m_rBaseLevel"), "TextureWhite") << c.name;
    EXPECT_EQ(IntAt(tree, "m_iDoReflect"), 1) << c.name;
    EXPECT_EQ(IntAt(tree, "m_iDoBackfaceReflect"), 1) << c.name;
    EXPECT_FALSE(material->IsRefractive()) << c.name;
    EXPECT_TRUE(material->IsReflective()) << c.name;

    // Without secondary effects the document allows no reflections.
    Server().DocumentData().Value(CTolvekPelkDocumentData::Row::kSecondaryEffects) = CUlMpxVariant(false);
    // No content update happens here: the refresh alone must carry the changed document value into
    // both the material's answer and the shader's switch.
    EXPECT_TRUE(material->UpdateRayProbes());
    EXPECT_FALSE(material->IsReflective()) << c.name;
    EXPECT_EQ(IntAt(DumpShaderTree(material->GetSurfaceShader()), "m_iDoReflect"), 0) << c.name;
    // The server outlives this pass of the loop, and the next material is expected to reflect, so
    // the row is switched on again.
    Server().DocumentData().Value(CTolvekPelkDocumentData::Row::kSecondaryEffects) = CUlMpxVariant(true);
  }
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
}

TEST_F(ReflectiveMaterial, ChromeReflectColourIsWhite) {
  // No field is set, so white is what the translator gives for a content left as constructed.
  OlderRendererContent content(L"palvio-chrome");
  auto material = Make(content);
  EXPECT_EQ(DumpShaderTree(material->GetSurfaceShader()).at("m_rReflectColor"), "TextureWhite");
}

TEST_F(ReflectiveMaterial, PorcelainFresnelReflectColourIsKeptAcrossUpdates) {
  OlderRendererContent content(L"palvio-porcelain");
  // The two fields land in different shaders. Reflectivity 0.25 becomes the grey (0.25, 0.25,
  // 0.25) of the constant colour, and the index 1.5 goes to the Fresnel shader above it.
  content.Set(L"reflectivity", CUlMpxVariant(0.25));
  content.Set(L"fresnel-ior", CUlMpxVariant(1.5));
  auto material = MakeAs<CTolvekPalvioPorcelain>(content);
  ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at("m_rReflectColor"), "TextureFresnel");
  EXPECT_EQ(tree.at("m_rReflectColor.m_rColor"), "TextureConstantColor");
  EXPECT_NEAR(FloatAt(tree, "m_rReflectColor.m_fFresnelIOR"), 1.5f, 1e-6);
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rReflectColor.m_rColor.m_vColor")), Repeated(0.25f, 3), "first");
  // Both shaders and the live count are noted before the update, as the reference for what must
  // survive it.
  IShader* fresnel = Held(*material, "m_rReflectColor");
  IShader* colour = nullptr;
  ASSERT_TRUE(fresnel->GetParameter("m_rColor")->Get(colour));
  const int live = LiveShaders();

  // Both values change, so each of the two shaders has something new to take in. They must be
  // written into the existing objects, not into replacements.
  content.Set(L"reflectivity", CUlMpxVariant(0.6));
  content.Set(L"fresnel-ior", CUlMpxVariant(2.25));
  ASSERT_TRUE(material->Update(content));
  tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(Held(*material, "m_rReflectColor"), fresnel);
  IShader* colourAfter = nullptr;
  ASSERT_TRUE(fresnel->GetParameter("m_rColor")->Get(colourAfter));
  EXPECT_EQ(colourAfter, colour);
  // Equal pointers show that the two shaders stayed; the equal count also rules out an extra
  // shader made along the way and left alive.
  EXPECT_EQ(LiveShaders(), live);
  EXPECT_NEAR(FloatAt(tree, "m_rReflectColor.m_fFresnelIOR"), 2.25f, 1e-6);
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rReflectColor.m_rColor.m_vColor")), Repeated(0.6f, 3), "second");
}

TEST_F(ReflectiveMaterial, HighlightLevelIsAPercentageExceptForTheAdvancedMaterial) {
  using Maker = std::function<std::unique_ptr<CTolvekMaterialWrapper>(const CUlMpxContent&)>;
  // Chrome, porcelain and glass divide the field by 100, so 80 becomes 0.8 and 35 becomes 0.35,
  // while the advanced material passes 50 through as 50. Porcelain reads "hilight-level", spelled
  // differently from the field of chrome and glass.
  const struct {
    const wchar_t* type;
    const wchar_t* field;
    double value;
    float level;
    // Each row holds a different instantiation of MakeAs, so the type is hidden behind one
    // function signature.
    Maker make;
  } cases[] = {
      {L"palvio-chrome", L"highlight-level", 80.0, 0.8f,
       [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioChrome>(c); }},
      {L"palvio-porcelain", L"hilight-level", 80.0, 0.8f,
       [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioPorcelain>(c); }},
      {L"palvio-glass", L"highlight-level", 35.0, 0.35f,
       [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioGlass>(c); }},
      {L"palvio-pam", L"hl-ams-specular-level", 50.0, 50.0f,
       [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioPAMDefault>(c); }},
  };
  for (const auto& c : cases) {
    const std::string name = CQFTString(c.type).AsMBCSString();
    OlderRendererContent content(c.type);
    // Set for every row to keep the loop free of branches; it matches the default translator that
    // the advanced row makes.
    content.Set(L"base-shader", CUlMpxVariant(L"default"));
    content.Set(c.field, CUlMpxVariant(c.value));
    auto material = c.make(content);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at("m_rHighlightLevel"), "TextureConstantColor4") << name;
    // The level fills all four components of the colour, the last one included.
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rHighlightLevel.m_vColor")), Repeated(c.level, 4), name);
  }
}

TEST_F(ReflectiveMaterial, BothGiveBackEveryShaderWithTheirTextures) {
  // Taken once, outside the loop, so shaders left behind by chrome would also show in the
  // porcelain pass.
  const int before = LiveShaders();
  for (const bool porcelain : {false, true}) {
    OlderRendererContent content(porcelain ? L"palvio-porcelain" : L"palvio-chrome");
    // Both spellings of the highlight slot are filled, so one list serves chrome and porcelain
    // alike.
    for (const wchar_t* slot : {L"surface-bump", L"highlight-level", L"hilight-level", L"color"})
      content.AddTexture(slot);
    {
      // The inner scope destroys the material before the final count, while the content it was
      // made from is still alive.
      auto material = porcelain ? MakeAs<CTolvekPalvioPorcelain>(content) : MakeAs<CTolvekPalvioChrome>(content);
      // Without this check, a material that made no shaders at all would pass the final
      // comparison.
      EXPECT_GT(LiveShaders(), before);
      content.Set(L"reflectivity", CUlMpxVariant(0.9));
      // Switching the bump texture off makes the update change more than a value, so the final
      // count covers shaders dropped or replaced by an update as well as those from creation.
      content.SetExtraRequirementParameter(L"surface-bump", L"texture-on", CUlMpxVariant(false), 2);
      EXPECT_TRUE(material->Update(content));
    }
    EXPECT_EQ(LiveShaders(), before) << (porcelain ? "porcelain" : "chrome");
  }
  EXPECT_EQ(ErrorsWith("Memory leak"), 0);
}

}  // namespace

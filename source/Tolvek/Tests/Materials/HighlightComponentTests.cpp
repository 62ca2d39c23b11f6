// Highlight components: the class chosen by the shape field, the fields and
// scales of every variant, the basic and simulated shine rules, the reuse of
// the shader and what a change of class gives back.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IShader.h>

#include "ComponentFixture.h"
#include "Materials/TolvekBasicHighlightComponent.h"
#include "Materials/TolvekHighlightComponent.h"

namespace {

// Selects the component class that Make creates, so that the tables below can name a variant in
// each row.
enum class Variant { kPAM, kChrome, kPorcelain, kVelvet };

// Returns a component that has neither been created nor updated; the caller does that.
std::unique_ptr<CTolvekHighlightComponent> Make(Variant variant, ITolvekSceneServer* server) {
  switch (variant) {
    case Variant::kPAM: return std::make_unique<CTolvekPAMHighlightComponent>(server);
    case Variant::kChrome: return std::make_unique<CTolvekChromeHighlightComponent>(server);
    case Variant::kPorcelain: return std::make_unique<CTolvekPorcelainHighlightComponent>(server);
    case Variant::kVelvet: return std::make_unique<CTolvekVelvetBRDFSheen>(server);
  }
  // Reached only by a value outside the four enumerators, since each case returns.
  return nullptr;
}

// Adds one helper that takes a component through Create and Update and reports the class of the
// shader it ended up with.
class Highlight : public ComponentTest {
 protected:
  // The class the variant makes for a shape value (null: no shape field).
  std::string ClassFor(Variant variant, const wchar_t* field, const wchar_t* shape) {
    // With a null shape the field is left alone, so the caller must have cleared any earlier value
    // for the "absent" rows to mean what they say.
    if (shape != nullptr) Set(field, CUlMpxVariant(shape));
    auto component = Make(variant, &Server());
    EXPECT_TRUE(component->Create(Content()));
    EXPECT_TRUE(component->Update(Content()));
    // The expectations above do not stop the function, so a component without a shader is reported
    // by this text instead of being dereferenced.
    return component->GetShader() != nullptr ? component->GetShader()->GetClassName() : "none made";
  }
};

TEST_F(Highlight, TheShapeFieldChoosesTheClassWithoutRegardToCase) {
  const struct {
    const char* name;
    Variant variant;
    const wchar_t* field;
    const wchar_t* shape;
    const char* expected;
    // How many "unknown shape" errors the row must print. It separates the two ways to BRDFNull:
    // "none" is a known shape and prints nothing, while "glassy" falls back to it with one error.
    int unknownLines;
  } cases[] = {
      {"PAM BLINN", Variant::kPAM, L"highlight-shader", L"BLINN", "BRDFBlinn", 0},
      {"PAM Phong", Variant::kPAM, L"highlight-shader", L"Phong", "BRDFPhong", 0},
      {"PAM sheen", Variant::kPAM, L"highlight-shader", L"sheen", "BRDFSheen", 0},
      {"PAM none", Variant::kPAM, L"highlight-shader", L"none", "BRDFNull", 0},
      {"PAM unknown", Variant::kPAM, L"highlight-shader", L"glassy", "BRDFNull", 1},
      {"PAM absent", Variant::kPAM, L"highlight-shader", nullptr, "BRDFNull", 1},
      {"chrome blinn", Variant::kChrome, L"highlight-shape", L"blinn", "BRDFBlinn", 0},
      // Chrome's sheen value is the empty text: an empty or absent shape is
      // a sheen, and the word "sheen" is no shape of chrome's.
      {"chrome empty", Variant::kChrome, L"highlight-shape", L"", "BRDFSheen", 0},
      {"chrome absent", Variant::kChrome, L"highlight-shape", nullptr, "BRDFSheen", 0},
      {"chrome sheen", Variant::kChrome, L"highlight-shape", L"sheen", "BRDFNull", 1},
      {"porcelain", Variant::kPorcelain, L"highlight-shape", L"blinn", "BRDFPhong", 0},
      {"velvet", Variant::kVelvet, L"highlight-shader", L"phong", "BRDFSheen", 0},
  };
  for (const auto& c : cases) {
    // Every row works on the same content, so the shape set by an earlier row is overwritten with
    // an empty variant first. Otherwise "PAM absent" would still see "glassy" from the row before
    // it.
    Content().SetParameter(c.field, CUlMpxVariant());
    // The error counts below are per row, so lines of earlier rows must go.
    ClearLines();
    // Porcelain and velvet are given a shape that does not fit their result: "blinn" still yields
    // Phong and "phong" still yields a sheen, which shows that these two have a fixed class.
    EXPECT_EQ(ClassFor(c.variant, c.field, c.shape), c.expected) << c.name;
    EXPECT_EQ(ErrorsWith("HighlightComponent::Update: Unknown highlight shape"), c.unknownLines) << c.name;
    // An input name the chosen shader class does not have would be reported this way, so each
    // class must be given only inputs of its own.
    EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0) << c.name;
  }
}

TEST_F(Highlight, EveryVariantReadsItsOwnFieldsWithItsScales) {
  // Field names per variant (null: the variant does not read it), the
  // glossiness scale and a fixed gain (negative: the gain field is read).
  const struct {
    const char* name;
    Variant variant;
    const wchar_t *shapeField, *shape;
    // A null gloss field also skips the soften check, and a null backscatter field skips all the
    // sheen checks below.
    const wchar_t *colour, *gloss, *soften, *gain, *backscatter, *edginess, *roughness, *level;
    // The scale turns the content's glossiness into the shader's: with 40 in the content, PAM's
    // 1.0 leaves 40, while chrome's and porcelain's 0.01 give 0.4.
    float glossScale, fixedGain;
  } cases[] = {
      {"PAM phong", Variant::kPAM, L"highlight-shader", L"phong", L"hl-ams-specular-color", L"hl-ams-glossiness",
       L"hl-ams-soften", L"hl-ams-gain", nullptr, nullptr, nullptr, nullptr, 1.0f, -1},
      {"PAM sheen", Variant::kPAM, L"highlight-shader", L"sheen", L"hl-ams-specular-color", nullptr, nullptr,
       L"hl-ams-gain", L"hl-ams-sheen-backscatter", L"hl-ams-sheen-edginess", L"hl-ams-sheen-roughness",
       L"hl-ams-sheen-level", 1.0f, -1},
      {"chrome blinn", Variant::kChrome, L"highlight-shape", L"blinn", L"highlight-specular-color",
       L"highlight-glossiness", L"highlight-soften", L"highlight-gain", nullptr, nullptr, nullptr, nullptr, 0.01f, -1},
      {"porcelain", Variant::kPorcelain, nullptr, nullptr, L"hilight-specular-color", L"hilight-glossiness",
       L"hilight-soften", L"hilight-gain", nullptr, nullptr, nullptr, nullptr, 0.01f, -1},
      {"velvet", Variant::kVelvet, nullptr, nullptr, L"ams-velvet-sheen-color", nullptr, nullptr, nullptr,
       L"ams-velvet-backscatter", L"ams-velvet-edginess", L"ams-velvet-roughness", L"ams-velvet-sheen-amount", 1.0f,
       0.5f},
  };
  // The values differ from one another except edginess and soften, both 0.3, which end up in
  // different inputs, so a field wired to the wrong input would show up.
  const float colour[3] = {0.2f, 0.4f, 0.6f};
  const float gloss = 40, soften = 0.3f, gain = 0.7f, backscatter = 0.25f, edginess = 0.3f, roughness = 0.6f,
              level = 0.8f;
  for (const auto& c : cases) {
    if (c.shapeField != nullptr) Set(c.shapeField, CUlMpxVariant(c.shape));
    Set(c.colour, CUlMpxVariant(CUlMpxColor(colour[0], colour[1], colour[2])));
    // The first element spells out std::pair and so fixes the element type of the list; the bare
    // braces after it convert to that type. Null field names are skipped, so only the fields that
    // the row names are written.
    for (const auto& [field, value] : {std::pair{c.gloss, gloss}, {c.soften, soften}, {c.gain, gain},
                                       {c.backscatter, backscatter}, {c.edginess, edginess},
                                       {c.roughness, roughness}, {c.level, level}})
      if (field != nullptr) Set(field, CUlMpxVariant(value));
    auto component = Make(c.variant, &Server());
    // Update runs here without a Create before it, so it must be able to make the shader by
    // itself.
    ASSERT_TRUE(component->Update(Content())) << c.name;
    const ShaderTree tree = DumpShaderTree(component->GetShader());
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rColor.m_vColor")),
                       (std::vector<float>{colour[0], colour[1], colour[2], 1.0f}), c.name);
    // The sheen shader calls its gain input by another name than Blinn and Phong do. Only the
    // sheen rows have a backscatter field, so that field serves as the test for which name to use.
    const char* gainInput = c.backscatter != nullptr ? "m_fGain" : "m_fSpecularGain";
    // Velvet reads no gain field and must show its fixed 0.5; the other rows have -1 here and must
    // show the 0.7 written to the content.
    EXPECT_FLOAT_EQ(FloatAt(tree, gainInput), c.fixedGain >= 0 ? c.fixedGain : gain) << c.name;
    if (c.gloss != nullptr) {
      // The single number fills all four components of the colour, as it does for the sheen
      // channels below.
      EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rGloss.m_vColor")), Repeated(gloss * c.glossScale, 4), c.name);
      EXPECT_FLOAT_EQ(FloatAt(tree, "m_fSpecularSoften"), soften) << c.name;
    }
    if (c.backscatter != nullptr) {
      EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rBackscatter.m_vColor")), Repeated(backscatter, 4), c.name);
      // Edginess is the one sheen value that is scaled: 0.3 in the content must arrive as 3.
      // Backscatter, roughness and level arrive unchanged.
      EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rEdginess.m_vColor")), Repeated(edginess * 10, 4), c.name);
      EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rRoughness.m_vColor")), Repeated(roughness, 4), c.name);
      EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rSheenLevel.m_vColor")), Repeated(level, 4), c.name);
      ASSERT_NE(component->GetBackscatterShader(), nullptr) << c.name;
      // The getter must return the shader that is actually connected; the tree entry without a
      // further path part holds that shader's class name.
      EXPECT_EQ(component->GetEdginessShader()->GetClassName(), tree.at("m_rEdginess")) << c.name;
      // Each channel needs a shader of its own, since they carry different values: 0.6 for
      // roughness, 3 for edginess.
      EXPECT_NE(component->GetRoughnessShader(), component->GetEdginessShader()) << c.name;
    }
    // The lines are not cleared between rows, so an error in one row makes the later rows fail
    // too; the first name reported is the one to look at.
    EXPECT_EQ(Errors().size(), 0u) << c.name;
  }
}

// With a gamma of 2 each colour component is squared: 0.5 becomes 0.25, 0.25 becomes 0.0625 and 1
// stays 1. The fourth component is not part of the content's colour and stays 1.
TEST_F(Highlight, TheSpecularColourFollowsTheLinearWorkflow) {
  UseLinearWorkflow(2.0f);
  Set(L"highlight-shape", CUlMpxVariant(L"phong"));
  Set(L"highlight-specular-color", CUlMpxVariant(CUlMpxColor(0.5f, 0.25f, 1.0f)));
  CTolvekChromeHighlightComponent component(&Server());
  ASSERT_TRUE(component.Update(Content()));
  EXPECT_FLOATS_NEAR(FloatsOf(DumpShaderTree(component.GetShader()).at("m_rColor.m_vColor")),
                     (std::vector<float>{0.25f, 0.0625f, 1.0f, 1.0f}), "gamma 2");
}

// The same shape keeps the shader; a new class gives back the old shader
// with every channel under it (a textured channel's wrapper and blend), so
// destroying the component leaves nothing behind.
TEST_F(Highlight, AChangeOfClassGivesBackTheOldShaderWithItsChannels) {
  // Taken before anything is made, so the last check compares with a state that has none of this
  // test's shaders.
  const int start = LiveShaders();
  // The child texture makes the colour channel more than one shader, a wrapper and a blend, so
  // that giving back only the top one would show in the count.
  AddChildTexture(L"highlight-specular-color");
  Set(L"highlight-shape", CUlMpxVariant(L"phong"));
  auto component = std::make_unique<CTolvekChromeHighlightComponent>(&Server());
  ASSERT_TRUE(component->Update(Content()));
  Orvex::Effects::IShader* phong = component->GetShader();
  // A second update with the same shape must keep the same shader object, not merely the same
  // class.
  ASSERT_TRUE(component->Update(Content()));
  EXPECT_EQ(component->GetShader(), phong);
  EXPECT_EQ(DumpShaderTree(phong).at("m_rColor"), "TolvekTextureAlphaBlend");
  // The base for the count after the change of class. It is read after the second update, so a
  // shader leaked there is caught only by the final comparison with start.
  const int withPhong = LiveShaders();

  Set(L"highlight-shape", CUlMpxVariant(L"none"));
  ASSERT_TRUE(component->Update(Content()));
  EXPECT_EQ(component->GetShader()->GetClassName(), "BRDFNull");
  // Phong, its gloss channel, the wrapper and the blend went; the null BRDF
  // came.
  EXPECT_EQ(LiveShaders(), withPhong - 4 + 1);
  // The component must be destroyed before the count, because it still owns the null BRDF.
  component.reset();
  EXPECT_EQ(LiveShaders(), start);
}

TEST_F(Highlight, BasicAndSimulatedHighlightsFollowTheShine) {
  const struct {
    const char* name;
    bool simulated;
    double shine;
    // A row with a rich value expects it to win over the host's simulation, but only in the
    // simulated component. The basic row with shine 0.01 sets a rich specular colour and still
    // expects the plain one, which shows that the basic component does not read it.
    float richShine;  // negative: absent
    bool richSpecular;
    const char* expected;
  } cases[] = {
      {"basic shine 0", false, 0.0, -1, false, "BRDFNull"},
      {"basic shine 0.01", false, 0.01, -1, true, "BRDFPhong"},
      {"simulated from the material", true, 0.5, -1, false, "BRDFPhong"},
      {"simulated from the rich values", true, 0.5, 0.3f, true, "BRDFPhong"},
      {"simulated without shine", true, 0.0, -1, false, "BRDFNull"},
  };
  for (const auto& c : cases) {
    Set(L"shine", CUlMpxVariant(c.shine));
    Set(L"specular", CUlMpxVariant(CUlMpxColor(0.1f, 0.2f, 0.3f)));
    // The rich values are cleared before they are set, because the rows share one content.
    // Otherwise the 0.3 of the fourth row would reach "simulated without shine" and turn its
    // expected null BRDF into Phong.
    Content().SetParameter(L"mpx_richsim_shine", CUlMpxVariant());
    if (c.richShine >= 0) Set(L"mpx_richsim_shine", CUlMpxVariant(c.richShine));
    Content().SetParameter(L"mpx_richsim_specular", CUlMpxVariant());
    if (c.richSpecular) Set(L"mpx_richsim_specular", CUlMpxVariant(CUlMpxColor(0.7f, 0.6f, 0.5f)));
    std::unique_ptr<ITolvekMaterialComponent> component;
    if (c.simulated)
      component = std::make_unique<CTolvekSimulatedHighlightComponent>(&Server());
    else
      component = std::make_unique<CTolvekBasicHighlightComponent>(&Server());
    ASSERT_TRUE(component->Create(Content())) << c.name;
    ASSERT_TRUE(component->Update(Content())) << c.name;
    const ShaderTree tree = DumpShaderTree(component->GetShader());
    EXPECT_EQ(tree.at(""), c.expected) << c.name;
    // BRDFNull has none of the inputs checked below, and looking them up in the tree would throw.
    if (std::string(c.expected) != "BRDFPhong") continue;
    KV_Material material;
    // Runs the host's own simulation, so the expected values come from the same source as the
    // component's. The cast is needed because Content() returns the more general content type.
    static_cast<const CUlMpxMaterial&>(Content()).SimulateMaterial(material);
    // The basic component passes the shine through, so 0.01 stays 0.01. The simulated one takes
    // the rich shine as it is, here 0.3, or else divides the simulated material's shine by its
    // maximum to bring it to the range 0 to 1.
    const float gloss = !c.simulated ? static_cast<float>(c.shine)
                        : c.richShine >= 0 ? c.richShine
                                                 : static_cast<float>(material.Shine() / KV_Material::MaxShine);
    // Only three components here, while the channels of the other highlight components have four.
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rGloss.m_vColor")), Repeated(gloss, 3), c.name);
    EXPECT_EQ(tree.at("m_rColor"), "TextureConstantColor") << c.name;
    const CUlMpxColor specular = !c.simulated ? CUlMpxColor(0.1f, 0.2f, 0.3f)
                                 : c.richSpecular ? CUlMpxColor(0.7f, 0.6f, 0.5f)
                                                  : CUlMpxColor(material.Specular());
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rColor.m_vColor")),
                       (std::vector<float>{specular.FRed(), specular.FGreen(), specular.FBlue()}), c.name);
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fSpecularSoften"), 0.1f) << c.name;
    // The strength follows the gloss: 0.5 at full gloss.
    EXPECT_FLOAT_EQ(FloatAt(tree, "m_fSpecularGain"), 0.5f * gloss) << c.name;
  }
}

// A shine that goes to 0 and back replaces Phong by the null BRDF and back,
// giving back the constant colours the Phong shader held.
TEST_F(Highlight, TheBasicHighlightReleasesItsConstantColoursWithTheClass) {
  const int start = LiveShaders();
  {
    // The inner scope ends the component's life before the final count, which then must be back at
    // the start value.
    CTolvekBasicHighlightComponent component(&Server());
    Set(L"shine", CUlMpxVariant(0.5));
    ASSERT_TRUE(component.Update(Content()));
    // Three shaders: the Phong BRDF and its two constant colours, one for the specular colour and
    // one for the gloss.
    EXPECT_EQ(LiveShaders(), start + 3);
    Set(L"shine", CUlMpxVariant(0.0));
    ASSERT_TRUE(component.Update(Content()));
    // Only the null BRDF remains. A count of 3 would mean that the two constant colours were left
    // behind when Phong went.
    EXPECT_EQ(LiveShaders(), start + 1);
  }
  EXPECT_EQ(LiveShaders(), start);
}

}  // namespace

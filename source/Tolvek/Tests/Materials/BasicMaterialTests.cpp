// The basic material: its surface tree for the reflectivity, transparency,
// index and lighting rules, the transparency texture, the built-in surface
// switch, the environment texture's camera refresh, refusal of other
// content types, the factory's row and the shaders given back.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekTestFlags.h"
#include "Materials/TolvekBasicMaterial.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekSimulatedMaterial.h"
#include "TestBitmaps.h"
#include "TranslatorFixture.h"

namespace {

using Orvex::Effects::IShader;

// Translates basic material contents and checks the resulting surface: its switches, indices,
// colours, texture inputs and camera matrix. Tests set parameters on a content, call Make or
// Update, and read the shader tree by path. AddBitmap puts a bitmap into a slot of the shared
// content and switches it on, so it must be called before the material is made. Other tests cover
// the choice of surface class, the factory, a refused content type, and the return of the live
// shader count after destruction.
class BasicMaterial : public TranslatorTest<CTolvekBasicMaterial> {
 protected:
  // The slot holds a bitmap switched on.
  void AddBitmap(const wchar_t* slot) {
    auto child = NewTextureContent(uuidBasicTextureType);
    ShowTestBitmap(*child, TestBitmapFile("material.bmp"));
    child->SetChildSlotName(slot);
    // The local pointer is empty after release(), so the bitmap and the slot name are set before
    // this line.
    Content().AddChild(child.release());
    // The switch and the amount are stored on the parent under the slot's name, not on the child,
    // so a slot can be switched off while its texture stays in place.
    Content().SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(true), 2);
    Content().SetExtraRequirementParameter(slot, L"texture-amount", CUlMpxVariant(100.0), 2);
  }
};

TEST_F(BasicMaterial, SurfaceInputsFollowReflectivityTransparencyIndexAndLighting) {
  const struct {
    const char* name;
    double reflectivity, transparency, ior;
    bool disableLighting;
    // Back faces stop reflecting at transparency 1.0 without a transparency texture. Disabled
    // lighting takes effect in the row with 0.3 and 0.3, but the fully transparent and fully
    // reflective rows keep lighting at 1. The fresnel switch is on at reflectivity 0.99 with
    // transparency 0, and off at 0.98 or once transparency is 0.5.
    int fresnelHack, backfaceReflect, lighting, reflect, refract;
    // An index of 1.0 is replaced by 1.52. The exception is the refraction index when reflectivity
    // is 0, which stays at 1.0; other indices pass through unchanged.
    float reflectIOR, refractIOR;
  } cases[] = {
      {"mirror-like at 0.99", 0.99, 0.0, 1.3, false, 1, 1, 1, 1, 0, 1.3f, 1.3f},
      {"at 0.98 no fresnel switch", 0.98, 0.0, 1.3, false, 0, 1, 1, 1, 0, 1.3f, 1.3f},
      {"0.99 but transparent", 0.99, 0.5, 1.3, false, 0, 1, 1, 1, 1, 1.3f, 1.3f},
      {"index 1 with reflectivity", 0.5, 0.3, 1.0, false, 0, 1, 1, 1, 1, 1.52f, 1.52f},
      {"index 1 without reflectivity", 0.0, 0.3, 1.0, false, 0, 1, 1, 0, 1, 1.52f, 1.0f},
      {"fully transparent, lighting off", 0.0, 1.0, 1.5, true, 0, 0, 1, 0, 1, 1.5f, 1.5f},
      {"fully reflective, lighting off", 1.0, 0.0, 1.5, true, 0, 1, 1, 1, 0, 1.5f, 1.5f},
      {"lighting off", 0.3, 0.3, 1.5, true, 0, 1, 0, 1, 1, 1.5f, 1.5f},
  };
  for (const auto& c : cases) {
    // A new content for each row, so a parameter from one row cannot reach the next.
    CUlMpxBasicMaterial content;
    content.SetParameter(L"reflectivity", CUlMpxVariant(c.reflectivity));
    content.SetParameter(L"transparency", CUlMpxVariant(c.transparency));
    content.SetParameter(L"ior", CUlMpxVariant(c.ior));
    content.SetParameter(L"disable-lighting", CUlMpxVariant(c.disableLighting));
    auto material = Make(content);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at(""), "SurfaceKV_MaterialAssembly") << c.name;
    EXPECT_EQ(tree.at("m_rReflectColor"), "TextureKV_MaterialReflectivity") << c.name;
    EXPECT_EQ(tree.at("m_rRefractColor"), "TextureKV_MaterialRefractivity") << c.name;
    EXPECT_EQ(IntAt(tree, "m_rReflectColor.m_iFresnelHack"), c.fresnelHack) << c.name;
    EXPECT_EQ(IntAt(tree, "m_iDoBackfaceReflect"), c.backfaceReflect) << c.name;
    EXPECT_EQ(IntAt(tree, "m_iDoLighting"), c.lighting) << c.name;
    // In these rows reflective means a reflectivity above 0, and refractive a transparency above
    // 0.
    EXPECT_EQ(material->IsReflective(), c.reflect == 1) << c.name;
    EXPECT_EQ(material->IsRefractive(), c.refract == 1) << c.name;
    EXPECT_NEAR(FloatAt(tree, "m_rReflectColor.m_fFresnelIOR"), c.reflectIOR, 1e-6) << c.name;
    EXPECT_NEAR(FloatAt(tree, "m_rRefractColor.m_fFresnelIOR"), c.refractIOR, 1e-6) << c.name;
    const float r = static_cast<float>(c.reflectivity);
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rReflectColor.m_rReflectivity.m_vColor")), Repeated(r, 3), c.name);
    // Both colour shaders carry the transparency, inverted.
    for (const char* shader : {"m_rReflectColor", "m_rRefractColor"})
      EXPECT_NE(tree.at(std::string(shader) + ".m_rTransparency"), "null") << c.name << " " << shader;
    for (const char* white : {"m_rBaseLevel", "m_rHighlightLevel"}) EXPECT_EQ(tree.at(white), "TextureWhite") << c.name;
    EXPECT_EQ(tree.at("m_rLuminosityColor"), "TextureBlack") << c.name;
    EXPECT_EQ(tree.at("m_rBRDFBase"), "BRDFLambert") << c.name;
    EXPECT_EQ(tree.at("m_rBump"), "TextureBlack") << c.name;
    EXPECT_FALSE(material->HasBump()) << c.name;
  }
  // (The bench's scene has no light manager or GI integrator, so the
  // compiled graph reports itself incomplete; nothing else may fail.)
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
  EXPECT_EQ(ErrorsWith("Could not create"), 0);
}

// A document material becomes a basic material whose highlight and
// reflection take the material's own specular and reflection colours.
TEST_F(BasicMaterial, ADocumentMaterialsSpecularAndReflectionColoursReachTheSurface) {
  KV_Material classic;
  // The diffuse colour is unlike the other two, so a highlight or reflection that took it by
  // mistake would fail the checks below.
  classic.SetDiffuse(KV_Color(200, 30, 35));
  // In floats 255, 204 and 51 are 1.0, 0.8 and 0.2, the highlight expected below; the reflection's
  // 102, 255 and 153 are 0.4, 1.0 and 0.6.
  classic.SetSpecular(KV_Color(255, 204, 51));
  classic.m_reflection = KV_Color(102, 255, 153);
  classic.SetShine(200);
  classic.SetReflectivity(0.35);
  std::unique_ptr<CUlMpxMaterial> content(UlMpxNewBasicMaterial(classic));
  auto material = Make(*content);
  const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at("m_rBRDFHighlight"), "BRDFPhong");
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rBRDFHighlight.m_rColor.m_vColor")), (std::vector<float>{1.0f, 0.8f, 0.2f}),
                     "highlight");
  EXPECT_EQ(IntAt(tree, "m_iDoReflect"), 1);
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rReflectProbe.m_rFilterColor.m_vColor")), (std::vector<float>{0.4f, 1.0f, 0.6f}),
                     "reflection filter");
  // The reflection colour goes to the probe's filter, while the reflectivity stays a grey 0.35 in
  // its own input, so the two are not multiplied beforehand.
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rReflectColor.m_rReflectivity.m_vColor")), Repeated(0.35f, 3), "reflectivity");
}

TEST_F(BasicMaterial, ASwitchedOnTransparencyTextureMakesItRefractiveAtTransparencyZero) {
  AddBitmap(L"transparency-texture");
  // At 0 the value alone would leave the material opaque, so the texture has to be what makes it
  // refractive.
  Content().SetParameter(L"transparency", CUlMpxVariant(0.0));
  auto material = Make(Content());
  EXPECT_TRUE(material->IsRefractive());
  ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(IntAt(tree, "m_iDoBackfaceReflect"), 1);
  for (const char* shader : {"m_rReflectColor", "m_rRefractColor"})
    EXPECT_EQ(tree.at(std::string(shader) + ".m_rTransparency"), "TolvekTextureAlphaBlend") << shader;

  // Fully transparent with the texture on still reflects the back faces.
  Content().SetParameter(L"transparency", CUlMpxVariant(1.0));
  ASSERT_TRUE(material->Update(Content()));
  // Without a texture, transparency 1.0 turns this input to 0; a texture may leave parts opaque,
  // so it stays 1.
  EXPECT_EQ(IntAt(DumpShaderTree(material->GetSurfaceShader()), "m_iDoBackfaceReflect"), 1);
  // Switched off, the texture no longer counts.
  Content().SetExtraRequirementParameter(L"transparency-texture", L"texture-on", CUlMpxVariant(false), 2);
  Content().SetParameter(L"transparency", CUlMpxVariant(0.0));
  // Both changes are needed here: with transparency still at 1.0 the material would remain
  // refractive whatever the texture's switch says.
  ASSERT_TRUE(material->Update(Content()));
  EXPECT_FALSE(material->IsRefractive());
}

TEST_F(BasicMaterial, TheBuiltInSwitchMakesNewMaterialsUseTheSDKsSurface) {
  for (const bool builtIn : {true, false}) {
    TolvekSetUseBuiltInShader(builtIn);
    auto material = Make(Content());
    // Put back before the checks, so a failure cannot leave the switch on for other tests. The
    // surface keeps the class chosen while the material was made.
    TolvekSetUseBuiltInShader(false);
    EXPECT_EQ(material->GetSurfaceShader()->GetClassName(),
              builtIn ? "SurfaceAssembly" : "SurfaceKV_MaterialAssembly");
    EXPECT_EQ(DumpShaderTree(material->GetSurfaceShader()).at("m_rBRDFBase"), "BRDFLambert");
  }
}

// Both translators bind the surface's vertex colours by engine.
template <class Material>
struct ExposedVertexColors : Material {
  using Material::Material;
  using Material::BindVertexColors;
  std::string Bound() {
    std::string value;
    // The this-> is needed because the base depends on the template parameter; without it the
    // compiler would not look for GetSurfaceShader there.
    this->GetSurfaceShader()->GetCoord("m_vVertexColors")->GetAsString(value);
    return value;
  }
};

TEST_F(BasicMaterial, VertexColoursFollowTheEngineInBothTranslators) {
  ExposedVertexColors<CTolvekBasicMaterial> basic(&Server(), nullptr);
  ExposedVertexColors<CTolvekSimulatedMaterial> simulated(&Server(), nullptr);
  ASSERT_TRUE(basic.Create(Content()));
  ASSERT_TRUE(simulated.Create(Content()));
  // The bench runs without the older renderer.
  EXPECT_EQ(basic.Bound(), "CoordVertexColors");
  EXPECT_EQ(simulated.Bound(), "CoordVertexColors");
  // BindVertexColors is called directly with each answer, as the bench itself can only show the
  // case without the older renderer.
  basic.BindVertexColors(true);
  simulated.BindVertexColors(true);
  EXPECT_EQ(basic.Bound(), "_______CoordVertexColors");
  EXPECT_EQ(simulated.Bound(), "_______CoordVertexColors");
  // The binding can be switched back on an existing surface, without making the material again.
  basic.BindVertexColors(false);
  EXPECT_EQ(basic.Bound(), "CoordVertexColors");
}

TEST_F(BasicMaterial, UpdateViewRefreshesTheEnvironmentTexturesCamera) {
  AddBitmap(L"environment-texture");
  auto material = Make(Content());
  auto cameraOf = [&] {
    // Finds the environment coordinate shader by its class, as its path depends on how the texture
    // is nested, and reads the matrix below that path. The result is "none" when the tree has no
    // such shader.
    for (const auto& [path, value] : DumpShaderTree(material->GetSurfaceShader()))
      if (value == "CoordGenEnvironmentMap")
        return DumpShaderTree(material->GetSurfaceShader()).at(path + ".m_mWorldToCamera");
    return std::string("none");
  };
  const std::string before = cameraOf();
  // Stops here if the texture produced no environment coordinates, as "none" cannot be read as a
  // matrix.
  ASSERT_NE(before, "none");
  // A quarter turn about the z axis.
  const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Server().SetWorldToCamera(turned);
  // Setting the server's camera does not reach the shader by itself; UpdateView carries it there.
  EXPECT_EQ(cameraOf(), before);
  EXPECT_TRUE(material->UpdateView());
  const std::vector<float> after = FloatsOf(cameraOf());
  // The server takes a 4 by 4 matrix, but the shader input holds the 3 by 3 rotation.
  ASSERT_EQ(after.size(), 9u);
  EXPECT_NE(after, FloatsOf(before));
  // Entries 1 and 3 are the off-diagonal pair of the first two rows, here 1 and -1. Their absolute
  // values add up to 2 for a quarter turn in either direction or storage order.
  EXPECT_NEAR(std::abs(after[1]) + std::abs(after[3]), 2.0f, 1e-6);

  // Without an environment texture there is nothing to refresh.
  CUlMpxBasicMaterial plain;
  EXPECT_TRUE(Make(plain)->UpdateView());
}

TEST_F(BasicMaterial, OtherContentTypesAreRefusedAndTheFactoryMakesBasicMaterials) {
  CTolvekBasicMaterial material(&Server(), nullptr);
  CUlMpxMaterial other(uuidBlendMaterialType, L"blend");
  EXPECT_FALSE(material.Create(other));
  // The refusal must come before any surface is made.
  EXPECT_EQ(material.GetSurfaceShader(), nullptr);

  // The factory picks the class but does not translate: the wrapper still needs its own Create,
  // and the caller owns it.
  std::unique_ptr<CTolvekMaterialWrapper> made(CreateMaterialWrapper(Content(), &Server(), nullptr));
  ASSERT_NE(dynamic_cast<CTolvekBasicMaterial*>(made.get()), nullptr);
  EXPECT_EQ(made->GetTypeId(), uuidBasicMaterialType);
  EXPECT_TRUE(made->Create(Content()));
}

// Every texture slot filled, updated with other values and slots switched,
// then destroyed: the live shaders return to where they were, with no leak
// lines.
TEST_F(BasicMaterial, DestructionGivesBackEveryShader) {
  for (const wchar_t* slot : {L"bitmap-texture", L"transparency-texture", L"environment-texture", L"bump-texture"})
    AddBitmap(slot);
  // Counted with the slots filled but no material yet. The inner block destroys the material
  // before the count is compared.
  const int before = LiveShaders();
  {
    auto material = Make(Content());
    EXPECT_TRUE(material->HasBump());
    EXPECT_GT(LiveShaders(), before);
    Content().SetParameter(L"reflectivity", CUlMpxVariant(0.6));
    Content().SetParameter(L"transparency", CUlMpxVariant(0.4));
    // Switching slots off and one on again takes the update through dropping and rebinding
    // textures, where a shader could be left over or given back twice.
    Content().SetExtraRequirementParameter(L"bump-texture", L"texture-on", CUlMpxVariant(false), 2);
    Content().SetExtraRequirementParameter(L"environment-texture", L"texture-on", CUlMpxVariant(false), 2);
    ASSERT_TRUE(material->Update(Content()));
    EXPECT_FALSE(material->HasBump());
    Content().SetExtraRequirementParameter(L"environment-texture", L"texture-on", CUlMpxVariant(true), 2);
    Content().SetParameter(L"ior", CUlMpxVariant(1.0));
    ASSERT_TRUE(material->Update(Content()));
  }
  EXPECT_EQ(LiveShaders(), before);
  EXPECT_EQ(ErrorsWith("Memory leak"), 0);
}

}  // namespace

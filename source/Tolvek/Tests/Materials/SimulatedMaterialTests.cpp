// The simulated material: values from the content's classic record unless
// the content holds its "mpx_richsim_…" values, the Fresnel switch, the
// transparency rules with the record's transparency texture, lighting, the
// fixed levels, warnings for contents with a class of their own, the
// structure CRC, the factory's fallback row and the shaders given back.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/TolvekBasicMaterial.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekSimulatedMaterial.h"
#include "TestBitmaps.h"
#include "TranslatorFixture.h"

namespace {


// A material content of a type without a class of its own whose classic
// record is the test's.
class RecordMaterial : public CUlMpxMaterial {
 public:
  RecordMaterial() : CUlMpxMaterial(KV_UuidFromString("2C7D94A0-51E3-4B8F-9C06-7E1A3D5B8F42"), L"record") {
    SetInstanceName(L"record material");
  }
  // The bool is ignored and the whole record is copied out, so an edit to `record` between two
  // updates is seen at the next call.
  void SimulateMaterial(KV_Material& out, bool) const override { out = record; }
  KV_Material record;
};

class SimulatedMaterial : public TranslatorTest<CTolvekSimulatedMaterial> {
 protected:
  // Counts lines, not hits: a line that holds the text twice adds one. Lines stay from one step of
  // a test to the next, so a later count includes the earlier ones.
  int WarningsWith(const std::string& text) const {
    int count = 0;
    for (const std::string& line : Warnings()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }
};

// Each row builds a fresh content and material, so no row inherits values from the one before.
// Where the content has no Fresnel value, a reflectivity of 0.99 gives a Fresnel texture and 0.5 a
// constant, while full transparency gives Fresnel even at reflectivity 0.
TEST_F(SimulatedMaterial, SurfaceInputsComeFromTheRecordOrTheContentsOwnValues) {
  const struct {
    const char* name;
    double reflectivity, transparency;
    bool disableLighting, recordTransparencyTexture;
    // Content values; a negative number or -1 leaves the value out.
    double richReflectivity, richTransparency;
    // Both are three-way: -1 leaves the value out, 0 stores false and 1 stores true. The 0 is a
    // real value here, as it has to win over a record that says otherwise.
    int richDisableLighting, richFresnel;
    // Expected.
    const char* reflectColor;  // "TextureFresnel" or "TextureConstantColor"
    float shownReflectivity;
    // Backface is 0 in just the two rows whose effective transparency is 1.0; a transparency of
    // 0.2, or a transparency texture, keeps it at 1.
    int backface, lighting;
    // Reflective goes with a shown reflectivity above zero. Refractive goes with an effective
    // transparency above zero, or with the record's transparency texture even though the
    // transparency itself is 0.
    bool reflective, refractive;
  } cases[] = {
      {"record only", 0.3, 0.2, false, false, -1, -1, -1, -1, "TextureConstantColor", 0.3f, 1, 1, true, true},
      {"0.99 switches fresnel on", 0.99, 0.0, false, false, -1, -1, -1, -1, "TextureFresnel", 0.99f, 1, 1, true, false},
      {"0.5 is a constant", 0.5, 0.0, false, false, -1, -1, -1, -1, "TextureConstantColor", 0.5f, 1, 1, true, false},
      {"fresnel forced off", 0.99, 0.0, false, false, -1, -1, -1, 0, "TextureConstantColor", 0.99f, 1, 1, true, false},
      {"fresnel forced on", 0.4, 0.0, false, false, -1, -1, -1, 1, "TextureFresnel", 0.4f, 1, 1, true, false},
      {"content reflectivity wins", 0.2, 0.0, false, false, 0.99, -1, -1, -1, "TextureFresnel", 0.99f, 1, 1, true, false},
      {"fully transparent", 0.0, 1.0, false, false, -1, -1, -1, -1, "TextureFresnel", 0.0f, 0, 1, false, true},
      {"content transparency wins", 0.0, 0.0, false, false, -1, 1.0, -1, -1, "TextureFresnel", 0.0f, 0, 1, false, true},
      {"record transparency texture", 0.0, 0.0, false, true, -1, -1, -1, -1, "TextureConstantColor", 0.0f, 1, 1, false,
       true},
      {"record lighting off", 0.1, 0.0, true, false, -1, -1, -1, -1, "TextureConstantColor", 0.1f, 1, 0, true, false},
      {"content lighting off", 0.1, 0.0, false, false, -1, -1, 1, -1, "TextureConstantColor", 0.1f, 1, 0, true, false},
      {"content lighting on", 0.1, 0.0, true, false, -1, -1, 0, -1, "TextureConstantColor", 0.1f, 1, 1, true, false},
  };
  // Written before any row runs, because the transparency texture row names the image by its file
  // name alone.
  TestBitmapFile("holes.png");
  for (const auto& c : cases) {
    RecordMaterial content;
    content.record.SetReflectivity(c.reflectivity);
    content.record.SetTransparency(c.transparency);
    content.record.m_bDisableLighting = c.disableLighting;
    if (c.recordTransparencyTexture) {
      KV_Texture& texture = content.record.m_textures.AppendNew();
      texture.m_type = KV_Texture::transparency_texture;
      texture.m_image_file_name = L"holes.png";
    }
    // Left unset for a negative number, which makes the record the only source. With 0.99 here
    // over 0.2 in the record, the row expects 0.99 and the Fresnel texture that comes with it.
    if (c.richReflectivity >= 0) content.SetParameter(L"mpx_richsim_reflectivity", CUlMpxVariant(c.richReflectivity));
    if (c.richTransparency >= 0) content.SetParameter(L"mpx_richsim_transparency", CUlMpxVariant(c.richTransparency));
    // The test is >= 0 and not > 0, so that 0 is stored as false: "content lighting on" needs it
    // to beat the record's disabled lighting.
    if (c.richDisableLighting >= 0)
      content.SetParameter(L"mpx_richsim_disable-lighting", CUlMpxVariant(c.richDisableLighting == 1));
    if (c.richFresnel >= 0) content.SetParameter(L"mpx_richsim_fresnel_on", CUlMpxVariant(c.richFresnel == 1));
    auto material = Make(content);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at(""), "SurfaceKV_MaterialAssembly") << c.name;
    EXPECT_EQ(tree.at("m_rReflectColor"), c.reflectColor) << c.name;
    // A Fresnel texture holds the reflectivity colour one level deeper. A row with 0.99 is read at
    // "m_rReflectColor.m_rColor.m_vColor", a constant row with 0.5 at "m_rReflectColor.m_vColor".
    const bool fresnel = std::string(c.reflectColor) == "TextureFresnel";
    const std::string constant = fresnel ? "m_rReflectColor.m_rColor" : "m_rReflectColor";
    EXPECT_EQ(tree.at(constant), "TextureConstantColor") << c.name;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at(constant + ".m_vColor")), Repeated(c.shownReflectivity, 3), c.name);
    if (fresnel) {
      // No row sets an index of refraction, so this is the value the material arrives at without
      // one from the test.
      EXPECT_NEAR(FloatAt(tree, "m_rReflectColor.m_fFresnelIOR"), 1.52, 1e-6) << c.name;
    }
    EXPECT_EQ(IntAt(tree, "m_iDoBackfaceReflect"), c.backface) << c.name;
    EXPECT_EQ(IntAt(tree, "m_iDoLighting"), c.lighting) << c.name;
    EXPECT_EQ(material->IsReflective(), c.reflective) << c.name;
    EXPECT_EQ(material->IsRefractive(), c.refractive) << c.name;
    // The record's transparency texture reaches the refract colour.
    EXPECT_EQ(tree.at("m_rRefractColor") == "TolvekTextureAlphaBlend", c.recordTransparencyTexture) << c.name;
    // From here on the expected classes don't depend on the row: reflectivity, transparency and
    // the switches must leave these inputs alone.
    for (const char* white : {"m_rBaseLevel", "m_rHighlightLevel"}) EXPECT_EQ(tree.at(white), "TextureWhite") << c.name;
    EXPECT_EQ(tree.at("m_rLuminosityColor"), "TextureBlack") << c.name;
    EXPECT_EQ(tree.at("m_rBRDFBase"), "BRDFLambert") << c.name;
    EXPECT_EQ(tree.at("m_rBump"), "TextureBlack") << c.name;
  }
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
  // RecordMaterial has no class of its own, so not one row may warn; the next test covers the
  // contents that do.
  EXPECT_EQ(WarningsWith("native support"), 0);
}

// The count tells how often the content was translated: 2 after creation, 3 after a changed value,
// and still 3 after an update with nothing changed.
TEST_F(SimulatedMaterial, AContentWithAClassOfItsOwnWarnsOnCreateAndUpdate) {
  Content().SetParameter(L"reflectivity", CUlMpxVariant(0.5));
  auto material = Make(Content());
  // Once by the creation and once by its first update.
  EXPECT_EQ(WarningsWith("Updating simulated material with a material that has native support"), 2);
  // 0.5 and 0.25 are exact in binary, so the floats can be compared without a tolerance. Both also
  // stay constants, which keeps the colour directly under "m_rReflectColor".
  EXPECT_EQ(FloatsOf(DumpShaderTree(material->GetSurfaceShader()).at("m_rReflectColor.m_vColor")), Repeated(0.5f, 3));
  Content().SetParameter(L"reflectivity", CUlMpxVariant(0.25));
  EXPECT_TRUE(material->Update(Content()));
  EXPECT_EQ(WarningsWith("Updating simulated material with a material that has native support"), 3);
  EXPECT_EQ(FloatsOf(DumpShaderTree(material->GetSurfaceShader()).at("m_rReflectColor.m_vColor")),
            Repeated(0.25f, 3));
  // An unchanged content is not translated again.
  EXPECT_TRUE(material->Update(Content()));
  EXPECT_EQ(WarningsWith("native support"), 3);
}

// The content CRC must follow an update while the structure CRC stays at its value from creation.
TEST_F(SimulatedMaterial, UpdatesLeaveTheStructureCRCAlone) {
  RecordMaterial content;
  content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.2f, 0.4f, 0.6f)));
  auto material = Make(content);
  const uint32_t structure = material->GetStructureCRC();
  content.record.SetReflectivity(0.7);
  // Changed along with the record, which is a plain member of the test's class and not one of the
  // content's parameters.
  content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.6f, 0.4f, 0.2f)));
  ASSERT_TRUE(material->Update(content));
  // Shows that the update really took the new content in; without it, an update that did nothing
  // would pass the next check too.
  EXPECT_EQ(material->GetCRC(), content.RenderCRC());
  EXPECT_EQ(material->GetStructureCRC(), structure);
  // A basic material of the same content keeps its structure CRC current.
  CTolvekBasicMaterial basic(&Server(), nullptr);
  ASSERT_TRUE(basic.Create(Content()));
  EXPECT_NE(basic.GetStructureCRC(), structure);
}

TEST_F(SimulatedMaterial, TheFactoryMakesItForTypesWithoutAClassOfTheirOwn) {
  RecordMaterial content;
  EXPECT_FALSE(IsNativeMaterialType(content));
  // The factory only constructs the wrapper and the caller owns it; Create is a separate call,
  // made below after the type has been checked.
  std::unique_ptr<CTolvekMaterialWrapper> made(CreateMaterialWrapper(content, &Server(), nullptr));
  // Also catches a null result, since a dynamic_cast of null gives null.
  ASSERT_NE(dynamic_cast<CTolvekSimulatedMaterial*>(made.get()), nullptr);
  EXPECT_EQ(made->GetTypeId(), TolvekSimulatedMaterialType());
  EXPECT_TRUE(made->Create(content));
  EXPECT_EQ(made->GetName(), L"record material");
}

// Textures in every slot and in the record, updated, then destroyed: the
// live shaders return to where they were, with no leak lines.
TEST_F(SimulatedMaterial, DestructionGivesBackEveryShader) {
  TestBitmapFile("record.png");
  RecordMaterial content;
  // High enough for a Fresnel texture, so the reflect colour starts out as nested shaders.
  content.record.SetReflectivity(0.99);
  for (const KV_Texture::Type type :
       {KV_Texture::bitmap_texture, KV_Texture::bump_texture, KV_Texture::transparency_texture,
        KV_Texture::environment_texture}) {
    KV_Texture& texture = content.record.m_textures.AppendNew();
    texture.m_type = type;
    texture.m_image_file_name = L"record.png";
  }
  // Taken before the material exists. The inner scope then ends the material's life before the
  // second count, while the content lives on.
  const int before = LiveShaders();
  {
    auto material = Make(content);
    EXPECT_TRUE(material->HasBump());
    EXPECT_GT(LiveShaders(), before);
    // Emptying the textures and dropping from 0.99 to 0.5 makes the update replace shaders in use,
    // so those must be given back by the update and the rest by the destructor.
    content.record.SetReflectivity(0.5);
    content.record.SetTransparency(0.5);
    content.record.m_textures.Empty();
    content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.1f, 0.2f, 0.3f)));
    ASSERT_TRUE(material->Update(content));
    // The bump came from the record's texture list alone, so the flag has to fall once that list
    // is empty.
    EXPECT_FALSE(material->HasBump());
  }
  EXPECT_EQ(LiveShaders(), before);
  EXPECT_EQ(ErrorsWith("Memory leak"), 0);
}

}  // namespace

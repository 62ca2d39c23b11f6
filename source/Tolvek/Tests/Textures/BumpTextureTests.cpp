// The plug-in's bump source textures and its vertex-colour texture: the
// source taken from the "map" slot only when it is switched on (black
// otherwise), the analytic bump's amount and coordinate streams, and the
// vertex colours' fixed sub-object index and coordinate binding.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "ShaderTree.h"
#include "Base/TolvekPalvio.h"
#include "TranslationFixture.h"
#include "Textures/TolvekBumpCoordinates.h"
#include "Textures/TolvekBumpTextures.h"
#include "Textures/TolvekTextureTypes.h"
#include "Textures/TolvekVertexColorTexture.h"

namespace {

using Orvex::Effects::IShader;

// Opens the source entry to the test.
template <class Texture>
class Exposed : public Texture {
 public:
  using Texture::Texture;
  // Entry 0 is read without a size check, so the texture must already have its child entry. It is
  // null when no source was translated, which the first test relies on.
  CTolvekTexture* Source() { return this->Children()[0]; }
};

// Reads the stream bound to a coordinate input as text. An input the shader does not have gives an
// empty string instead of a failure, so callers can compare shaders with and without the member.
// The shader itself must not be null.
std::string CoordOf(IShader* shader, const char* name) {
  Orvex::Effects::IParameter* coord = shader->GetCoord(name);
  std::string value;
  if (coord != nullptr) coord->GetAsString(value);
  return value;
}

class BumpTextures : public TranslationTest {
 protected:
  // The content's "map" slot holds a texture of the type.
  static void AddSource(CUlMpxTexture& content, const KV_UUID& type, bool on) {
    // The child gets its slot name before it is handed over, and release() gives up the test's
    // ownership, leaving the child to the content. The switch is stored on the parent content
    // under the slot's name, not on the child, so a source can be present and still be off.
    auto child = NewTextureContent(type);
    child->SetChildSlotName(L"map");
    content.AddChild(child.release());
    content.SetExtraRequirementParameter(L"map", L"texture-on", CUlMpxVariant(on), 2);
  }
  // The expectations below follow the session's own mode through this flag, so the tests hold with
  // or without ray differentials.
  bool Differentials() { return Session()->GetQuarvelContext()->QueryStateFlag(); }
};

// Runs each of the four cases through both bump classes. The three ways of having no usable source
// (switched off, empty slot, unreadable bitmap) must all still let CreateShader succeed, with
// black in the source input.
TEST_F(BumpTextures, TheSourceIsTheMapTextureOnlyWhileItIsSwitchedOnAndTranslatable) {
  const struct {
    const char* name;
    const KV_UUID* sourceType;  // null: the slot is empty
    bool on;
    const char* sourceClass;
  } cases[] = {
      {"translatable texture on", &uuidTextureAdjustmentTextureType, true, "TextureMpxAdjustment"},
      {"translatable texture off", &uuidTextureAdjustmentTextureType, false, "TextureBlack"},
      {"empty slot", nullptr, true, "TextureBlack"},
      {"bitmap without a file", &uuidBasicTextureType, true, "TextureBlack"},
  };
  for (const auto& c : cases) {
    for (const bool normalMap : {false, true}) {
      const std::string name = std::string(c.name) + (normalMap ? " (normal map)" : " (analytic bump)");
      auto content = NewTextureContent(normalMap ? TolvekNormalMapTextureType() : TolvekAnalyticBumpTextureType());
      if (c.sourceType != nullptr) AddSource(*content, *c.sourceType, c.on);
      std::unique_ptr<CTolvekSourcedTexture> texture;
      CTolvekTexture* source = nullptr;
      if (normalMap) {
        auto exposed = std::make_unique<Exposed<CTolvekNormalMap>>(&Server(), nullptr);
        ASSERT_TRUE(exposed->CreateShader(*content)) << name;
        // Source() exists only on the exposed type, so the child is fetched before the pointer
        // moves into the base-typed owner. The move changes the owner and not the object, so the
        // child pointer stays valid.
        source = exposed->Source();
        texture = std::move(exposed);
      } else {
        auto exposed = std::make_unique<Exposed<CTolvekAnalyticBump>>(&Server(), nullptr);
        ASSERT_TRUE(exposed->CreateShader(*content)) << name;
        source = exposed->Source();
        texture = std::move(exposed);
      }
      const ShaderTree tree = DumpShaderTree(texture->GetUnadjustedRootShader());
      EXPECT_EQ(tree.at(""), normalMap ? "TextureNormalMap" : "TextureAnalyticBump") << name;
      EXPECT_EQ(tree.at("m_rSource"), c.sourceClass) << name;
      // Dump keys are paths from the root, so this rules out a coordinate generator on the bump
      // itself; one below the source would appear under a longer key.
      EXPECT_EQ(tree.count("m_rCoordGen"), 0u) << name;
      const bool translated = std::string(c.sourceClass) != "TextureBlack";
      EXPECT_EQ(source != nullptr, translated) << name;
      if (translated) {
        // The bump must hold the child's adjusted root, the same shader object and not merely one
        // of the same class.
        IShader* held = nullptr;
        texture->GetUnadjustedRootShader()->GetParameter("m_rSource")->Get(held);
        EXPECT_EQ(source->GetRootShader(), held) << name;
      }
      // Only the texture that fails reports it, after the content manager's
      // warning that its file could not be read.
      EXPECT_EQ(Warnings().size(), c.sourceType == &uuidBasicTextureType ? 2u : 0u) << name;
      // Recorded lines would otherwise add up over the iterations: the bitmap case expects 2
      // warnings for the analytic bump, and the normal map after it would then count 4.
      ClearLines();
    }
  }
}

TEST_F(BumpTextures, TheAnalyticBumpTakesTheDisplaceAmountAndBindsCoordinatesOnlyWithoutDifferentials) {
  auto content = NewTextureContent(TolvekAnalyticBumpTextureType());
  content->SetParameter(L"displace-amount", CUlMpxVariant(0.35f));
  CTolvekAnalyticBump texture(&Server(), nullptr);
  ASSERT_TRUE(texture.CreateShader(*content));
  IShader* root = texture.GetUnadjustedRootShader();
  EXPECT_FLOAT_EQ(std::stof(DumpShaderTree(root).at("m_fAmount")), 0.35f);

  // An untouched shader supplies the reading of an unbound input. With differentials the class
  // lacks these members, so both sides of the comparison below are empty strings.
  IShader* fresh = Create("TextureAnalyticBump");
  ASSERT_NE(fresh, nullptr);
  const std::string unbound = CoordOf(fresh, "m_vCoord");
  Release(fresh);
  const struct {
    const char* input;
    const char* stream;
  } coordinates[] = {{"m_vCoord", "Coord"}, {"m_vTangent", "CoordTangent"}, {"m_vBiTangent", "CoordBiTangent"}};
  for (const auto& c : coordinates)
    EXPECT_EQ(CoordOf(root, c.input), Differentials() ? unbound : c.stream) << c.input;
}

// The analytic bump declares its coordinate members only without ray
// differentials; a test class declaring them in every mode shows what the
// binding does in each.
const char* const kBumpCoordinateClass = R"(
class TestBumpCoordinates : ITexture {
  coord vec3 m_vCoord;
  tangent vec3 m_vTangent;
  tangent vec3 m_vBiTangent;
  vec4 Color() { return vec4(m_vCoord + m_vTangent + m_vBiTangent, 1.0); }
  vec4 ColorAt(vec3 vUVW) { return vec4(vUVW, 1.0); }
  vec3 PerturbNormal(vec3 vN) { return vN; }
}
)";

TEST_F(BumpTextures, CoordinateStreamsAreBoundExactlyWhenTheContextGivesNoDifferentials) {
  Orvex::Effects::IMgrEffects* effects = Session()->GetMgrEffects();
  // The class is added only when the session does not know it yet, so running the test again in
  // the same session does not add it twice.
  if (effects->GetPrototypeShader("TestBumpCoordinates", nullptr) == nullptr) {
    Orvex::Result result;
    ASSERT_TRUE(effects->AddLibrary("TestBumpCoordinates", kBumpCoordinateClass, &result)) << result.ToString();
  }
  const struct {
    const char* input;
    const char* stream;
  } coordinates[] = {{"m_vCoord", "Coord"}, {"m_vTangent", "CoordTangent"}, {"m_vBiTangent", "CoordBiTangent"}};
  for (const bool differentials : {false, true}) {
    // Each mode needs a new shader: the pass without differentials binds the streams, and a reused
    // shader would still show "Coord" in the second pass.
    IShader* shader = Create("TestBumpCoordinates");
    ASSERT_NE(shader, nullptr);
    const std::string unbound = CoordOf(shader, "m_vCoord");
    // If an unbound input already read "Coord", the pass with differentials could not tell a
    // skipped binding from a made one.
    ASSERT_NE(unbound, "Coord");
    TolvekBindBumpCoordinates(shader, differentials);
    for (const auto& c : coordinates)
      EXPECT_EQ(CoordOf(shader, c.input), differentials ? unbound : c.stream) << c.input << " " << differentials;
    Release(shader);
  }
  TolvekBindBumpCoordinates(nullptr, false);  // a missing shader is left alone

  // The bump of the session's mode has the members exactly without
  // differentials.
  IShader* bump = Create("TextureAnalyticBump");
  ASSERT_NE(bump, nullptr);
  for (const auto& c : coordinates) EXPECT_EQ(bump->GetCoord(c.input) != nullptr, !Differentials()) << c.input;
  Release(bump);
}

TEST_F(BumpTextures, VertexColoursReadTheVertexColourStreamWithSubObjectZero) {
  auto content = NewTextureContent(TolvekVertexColorTextureType());
  CTolvekVertexColorTexture texture(&Server(), nullptr);
  ASSERT_TRUE(texture.CreateShader(*content));
  IShader* root = texture.GetUnadjustedRootShader();
  EXPECT_EQ(CoordOf(root, "m_vCoord"), "CoordVertexColors");
  // A stray index of 7 is written first, so the 0 read after Update shows that the update sets it
  // again and is not just the value left from creation.
  ASSERT_TRUE(root->SetParameter(nullptr, "m_iSubID", 7));
  ASSERT_TRUE(texture.Update(*content));
  EXPECT_EQ(DumpShaderTree(root).at("m_iSubID"), "0");
  EXPECT_TRUE(Errors().empty());
}

}  // namespace

// The noise-based textures: the noise function chosen by "noise-type" and
// every table it reads bound from the scene's noise tables, the synthesis
// type, the improved-noise permutation bound once at creation by fBm,
// turbulence and Perlin marble, and a scene without noise tables.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "ProceduralBench.h"
#include "ShaderTree.h"
#include "Utilities/QFTString.h"
#include "TextureReadback.h"
#include "Textures/TolvekMpxFbm.h"
#include "Textures/TolvekMpxNoise.h"
#include "Textures/TolvekMpxPerlinMarble.h"
#include "Textures/TolvekNoiseTables.h"

namespace {

using Orvex::Effects::IShader;

// Gives the tests the two ends of each comparison: the function shader a translator has put in
// place, and the texture the server's noise tables hold for an input.
class NoiseTexture : public TranslationTest {
 protected:
  // Call it only after CreateShader, since neither the root shader nor its "m_noiseFunction" input
  // is checked for null here. The result of Get is not looked at, so the pointer starts as null
  // and the callers test for that where it matters.
  IShader* NoiseFunction(CTolvekTexture& texture) {
    IShader* function = nullptr;
    texture.GetUnadjustedRootShader()->GetParameter("m_noiseFunction")->Get(function);
    return function;
  }
  // Takes the getter as a member pointer so that a table row can name it. A table without a
  // texture comes back as null, which would equal an unbound input, so the tests also check that
  // the bound texture is not null.
  _QVtexture* Table(Orvex::IQVTexImage2D* (CTolvekNoiseTables::*get)()) {
    Orvex::IQVTexImage2D* texture = (Server().GetNoiseTables()->*get)();
    return texture != nullptr ? texture->GetQVTexture() : nullptr;
  }
};

// The type names come in mixed case and must still match. One translator runs through all eight
// rows, so each row after the first has to leave the right function in place by an update and not
// by a fresh creation.
TEST_F(NoiseTexture, NoiseTypeChoosesTheFunctionWhoseTablesAreAllBound) {
  const struct {
    const wchar_t* type;
    const char* shaderClass;
  } cases[] = {{L"perlin", "NoiseFunctionPerlin"},
               {L"ValueNoise", "NoiseFunctionValue"},
               {L"perlin_plus_value", "NoiseFunctionPerlinPlusValue"},
               {L"SPARSECONVOLUTION", "NoiseFunctionSparseConvolution"},
               {L"latticeconvolution", "NoiseFunctionLatticeConvolution"},
               {L"aaltonen", "NoiseFunctionAaltonen"},
               {L"wardshermite", "NoiseFunctionWardsHermite"},
               {L"Simplex", "NoiseFunctionSimplex"}};
  // Every table input looked for on a function, with the getter of the texture that belongs there.
  // No function is expected to have all seven.
  const struct {
    const char* input;
    Orvex::IQVTexImage2D* (CTolvekNoiseTables::*get)();
  } tables[] = {{"m_sPerlinPerm", &CTolvekNoiseTables::GetPerlinPerm},
                {"m_sValuePerm", &CTolvekNoiseTables::GetValuePerm},
                {"m_sImpulseTab", &CTolvekNoiseTables::GetImpulseTab},
                {"m_sCatrom2", &CTolvekNoiseTables::GetCatrom2},
                {"m_sVCNValueTab", &CTolvekNoiseTables::GetVCNValueTab},
                {"m_sANPerm", &CTolvekNoiseTables::GetANPerm},
                {"m_sANsquaredRadius", &CTolvekNoiseTables::GetANSquaredRadius}};
  auto content = NewTextureContent(uuidNoiseTextureType);
  CTolvekMpxNoise noise(&Server(), nullptr);
  ASSERT_TRUE(noise.CreateShader(*content));
  for (const auto& c : cases) {
    const std::string name = CQFTString(c.type).AsMBCSString();
    content->SetParameter(L"noise-type", c.type);
    ASSERT_TRUE(noise.Update(*content)) << name;
    IShader* function = NoiseFunction(noise);
    ASSERT_NE(function, nullptr) << name;
    EXPECT_EQ(function->GetClassName(), c.shaderClass);
    int bound = 0;
    for (const auto& table : tables) {
      // The function's own inputs decide what is checked: a table it does not declare is skipped,
      // one it declares must be bound.
      if (function->GetParameter(table.input) == nullptr) continue;
      ++bound;
      EXPECT_EQ(BoundTexture(function, table.input), Table(table.get)) << name << " " << table.input;
      // The comparison above would also hold with null on both sides.
      EXPECT_NE(BoundTexture(function, table.input), nullptr) << name << " " << table.input;
    }
    // Without this a function with none of the listed inputs would pass with nothing checked.
    EXPECT_GT(bound, 0) << name;
  }
  EXPECT_TRUE(Warnings().empty());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(NoiseTexture, AnUnknownTypeIsPerlinWithAWarningAndTheSameTypeKeepsItsShader) {
  auto content = NewTextureContent(uuidNoiseTextureType);
  // Hyphens instead of the underscores of "perlin_plus_value" make this an unknown name, so it
  // falls back to Perlin and is quoted in the warning.
  content->SetParameter(L"noise-type", L"perlin-plus-value");
  CTolvekMpxNoise noise(&Server(), nullptr);
  ASSERT_TRUE(noise.CreateShader(*content));
  EXPECT_EQ(NoiseFunction(noise)->GetClassName(), "NoiseFunctionPerlin");
  EXPECT_EQ(Warnings(), std::vector<std::string>{"MPX Procedural noise: Unknown noise function perlin-plus-value\n"});

  content->SetParameter(L"noise-type", L"perlin");
  // Taken before the update: the fallback already put a Perlin function in place, so naming
  // "perlin" outright must keep that very object. Comparing pointers shows this, where the class
  // name would be the same for a new one.
  IShader* perlin = NoiseFunction(noise);
  ASSERT_TRUE(noise.Update(*content));
  EXPECT_EQ(NoiseFunction(noise), perlin);
  // A real change of type must still replace the function, so the shader kept above is not merely
  // one that never changes.
  content->SetParameter(L"noise-type", L"simplex");
  ASSERT_TRUE(noise.Update(*content));
  EXPECT_EQ(NoiseFunction(noise)->GetClassName(), "NoiseFunctionSimplex");
}

TEST_F(NoiseTexture, ReadsItsValuesAndTheSynthesisType) {
  auto content = NewTextureContent(uuidNoiseTextureType);
  // Five values are set here. The frequency and amplitude factors, the upper clamp and the
  // synthesis type are left out, so the expected 2, 0.5, 1 and 0 are what an untouched content
  // gives.
  content->SetParameter(L"octave-count", 5);
  content->SetParameter(L"clamp-min", -0.5);
  content->SetParameter(L"scale-to-clamp", true);
  content->SetParameter(L"inverse", true);
  content->SetParameter(L"gain", 0.75);
  CTolvekMpxNoise noise(&Server(), nullptr);
  ASSERT_TRUE(noise.CreateShader(*content));
  ShaderTree tree = DumpShaderTree(noise.GetUnadjustedRootShader());
  // Values are compared as the text of the dump. The two switches are integer inputs, so true
  // reads as "1" and not as "true".
  const ShaderTree expected = {{"m_iOctaveCount", "5"}, {"m_fFrequencyMult", "2"}, {"m_fAmplitudeMult", "0.5"},
                               {"m_fClampMin", "-0.5"}, {"m_fClampMax", "1"},      {"m_iScaleToClamp", "1"},
                               {"m_iInvert", "1"},      {"m_fGain", "0.75"},       {"m_iSynthesisType", "0"}};
  // Indexing the map gives an empty text for an input that is not there, so a missing input fails
  // the comparison under its own name.
  for (const auto& [path, value] : expected) EXPECT_EQ(tree[path], value) << path;

  const struct {
    const wchar_t* synthesis;
    const char* type;
  } cases[] = {{L"fractalsum", "0"}, {L"Turbulence", "1"}, {L"TURBULENCE", "1"}, {L"other", "0"}};
  for (const auto& c : cases) {
    content->SetParameter(L"spectral-synthesis-type", c.synthesis);
    ASSERT_TRUE(noise.Update(*content));
    EXPECT_EQ(DumpShaderTree(noise.GetUnadjustedRootShader())["m_iSynthesisType"], c.type);
  }
}

// fBm, turbulence and Perlin marble: the permutation is bound when the
// shader is made and left alone by updates.
struct PermutationCase {
  const char* name;
  // A reference only binds to the identifier when the table is initialised and reads it later, so
  // the table does not depend on which of the two is initialised first.
  const KV_UUID& type;
  // The caller owns what this returns.
  CTolvekTexture* (*make)(ITolvekSceneServer*);
  const char* value;  // one of the class's own inputs
  const char* expected;
};

// Gives each translator class a plain function of one signature, which the table can store where a
// constructor could not be. The result is a new object that the caller must delete; the test puts
// it in a unique_ptr at once.
template <class T>
CTolvekTexture* MakeTexture(ITolvekSceneServer* server) {
  return new T(server, nullptr);
}

const PermutationCase kPermutationCases[] = {
    {"Fbm", uuidBasicFBmTextureType, &MakeTexture<CTolvekMpxFbm>, "m_iMaxOctaves", "8"},
    {"Turbulence", uuidBasicTurbulenceTextureType, &MakeTexture<CTolvekMpxTurbulence>, "m_fRoughness", "0.5"},
    {"PerlinMarble", uuidPerlinMarbleTextureType, &MakeTexture<CTolvekMpxPerlinMarble>, "m_fSize", "4"},
};

TEST_F(NoiseTexture, ThePermutationIsBoundOnceAtCreation) {
  for (const PermutationCase& c : kPermutationCases) {
    auto content = NewTextureContent(c.type);
    std::unique_ptr<CTolvekTexture> texture(c.make(&Server()));
    ASSERT_TRUE(texture->CreateShader(*content)) << c.name;
    IShader* shader = texture->GetUnadjustedRootShader();
    EXPECT_EQ(BoundTexture(shader, "m_sPerlinPerm"), Table(&CTolvekNoiseTables::GetPerlinPerm)) << c.name;
    EXPECT_NE(BoundTexture(shader, "m_sPerlinPerm"), nullptr) << c.name;
    // One input of the class's own, read at its default, shows that the creation filled in the
    // values as well as the permutation.
    EXPECT_EQ(DumpShaderTree(shader)[c.value], c.expected) << c.name;

    // An update does not bind it again.
    shader->SetParameter(nullptr, "m_sPerlinPerm", Orvex::Effects::QVtexture(nullptr));
    ASSERT_TRUE(texture->Update(*content)) << c.name;
    EXPECT_EQ(BoundTexture(shader, "m_sPerlinPerm"), nullptr) << c.name;
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(NoiseTexture, WithoutNoiseTablesTheNoiseFunctionFails) {
  // Has to come before CreateShader, which is where the noise function and its tables are asked
  // for.
  Server().SetHasNoiseTables(false);
  auto content = NewTextureContent(uuidNoiseTextureType);
  CTolvekMpxNoise noise(&Server(), nullptr);
  EXPECT_FALSE(noise.CreateShader(*content));
  // The root shader is there even though the creation reports failure, so a root that is not null
  // does not mean that CreateShader succeeded.
  EXPECT_NE(noise.GetUnadjustedRootShader(), nullptr);
}

}  // namespace

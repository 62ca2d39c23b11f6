// The scene's noise lookup tables: the form of each texture, its texels
// against the tables the effect-library tests build on their own, the
// literal values that anchor them, sharing within a scene and equality
// across scenes, and a texture the context cannot make.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/IQVTexImage2D.h>

#include "../../../../Libraries/Effects/Tests/EffectLibraries/NoiseTables.h"
#include "TextureReadback.h"
#include "Textures/TolvekNoiseTables.h"
#include "TranslationFixture.h"

namespace {

using Reference = Orvex::Effects::Testing::NoiseTables;
using Getter = Orvex::IQVTexImage2D* (CTolvekNoiseTables::*)();

// Compares the scene's noise lookup textures with independently built reference tables by reading
// their texels back from the graphics context. Each table is described by a name, the getter that
// makes it and the matching reference member, so one loop can cover them all. Getters create a
// texture on first request and return the same one afterwards, until Release drops them. The last
// test follows that life cycle through MadeCount and the session's live counts.
struct TableCase {
  const char* name;
  Getter get;
  std::vector<float> Reference::*reference;
};

// The life-cycle test expects exactly seven textures from this list, so a new entry also changes
// the counts there.
const TableCase kTables[] = {
    {"PerlinPerm", &CTolvekNoiseTables::GetPerlinPerm, &Reference::perlinPerm},
    {"ValuePerm", &CTolvekNoiseTables::GetValuePerm, &Reference::valuePerm},
    {"ImpulseTab", &CTolvekNoiseTables::GetImpulseTab, &Reference::impulses},
    {"VCNValueTab", &CTolvekNoiseTables::GetVCNValueTab, &Reference::latticeValues},
    {"Catrom2", &CTolvekNoiseTables::GetCatrom2, &Reference::catrom2},
    {"ANPerm", &CTolvekNoiseTables::GetANPerm, &Reference::cellPerm},
    {"ANSquaredRadius", &CTolvekNoiseTables::GetANSquaredRadius, &Reference::squaredRadii},
};

class NoiseTables : public TranslationTest {
 protected:
  // Returns an empty vector when the texture is missing or cannot be read, so callers check the
  // size or emptiness before trusting a comparison or an index.
  std::vector<float> Texels(CTolvekNoiseTables& tables, Getter get) {
    Orvex::IQVTexImage2D* texture = (tables.*get)();
    TextureReadback read;
    if (texture == nullptr || !ReadTexture(*Session(), *texture, read)) return {};
    return read.texels;
  }
};

TEST_F(NoiseTables, EachTableIsOneRowOfFloatsClampedAndNearestWithTheReferenceTexels) {
  const Reference reference;
  CTolvekNoiseTables& tables = *Server().GetNoiseTables();
  for (const TableCase& table : kTables) {
    Orvex::IQVTexImage2D* texture = (tables.*table.get)();
    ASSERT_NE(texture, nullptr) << table.name;
    EXPECT_EQ((tables.*table.get)(), texture) << table.name << ": a second request gives the same texture";
    TextureReadback read;
    ASSERT_TRUE(ReadTexture(*Session(), *texture, read)) << table.name;
    const std::vector<float>& expected = reference.*table.reference;
    EXPECT_EQ(read.info.width, static_cast<QVsizei>(expected.size())) << table.name;
    EXPECT_EQ(read.info.height, 1) << table.name;
    EXPECT_EQ(read.info.format, static_cast<QVenum>(QV_LUMINANCE)) << table.name;
    EXPECT_EQ(read.info.type, static_cast<QVenum>(QV_FLOAT)) << table.name;
    EXPECT_EQ(read.info.wrapS, QV_CLAMP_TO_EDGE) << table.name;
    EXPECT_EQ(read.info.wrapT, QV_CLAMP_TO_EDGE) << table.name;
    EXPECT_EQ(read.info.minFilter, QV_NEAREST) << table.name;
    EXPECT_EQ(read.info.magFilter, QV_NEAREST) << table.name;
    // The sizes must match before the loop, which indexes both vectors by the reference's length.
    ASSERT_EQ(read.texels.size(), expected.size()) << table.name;
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_FLOAT_EQ(read.texels[i], expected[i]) << table.name << " " << i;
  }
}

TEST_F(NoiseTables, AnchorValuesOfThePermutationsAndTheKernel) {
  CTolvekNoiseTables& tables = *Server().GetNoiseTables();
  const std::vector<float> perlin = Texels(tables, &CTolvekNoiseTables::GetPerlinPerm);
  const std::vector<float> value = Texels(tables, &CTolvekNoiseTables::GetValuePerm);
  const std::vector<float> kernel = Texels(tables, &CTolvekNoiseTables::GetCatrom2);
  // The sizes are asserted first because fixed texels up to 400 are read below.
  ASSERT_EQ(perlin.size(), 512u);
  ASSERT_EQ(value.size(), 256u);
  ASSERT_EQ(kernel.size(), 401u);
  EXPECT_EQ(perlin[0], 151.0f);
  // The second half of the 512 entries starts again with the value of the first.
  EXPECT_EQ(perlin[256], 151.0f);
  EXPECT_NEAR(value[0], 0.1843, 1e-4);
  // The kernel is indexed by squared distance times 100. Texel 25 is distance 0.5, where the
  // Catmull-Rom curve gives 1.5 * 0.125 - 2.5 * 0.25 + 1 = 0.5625; texels 100 and 400 are
  // distances 1 and 2, where it is 0.
  const struct {
    int texel;
    float value;
  } kernelCases[] = {{0, 1.0f}, {25, 0.5625f}, {100, 0.0f}, {400, 0.0f}};
  for (const auto& c : kernelCases) EXPECT_NEAR(kernel[c.texel], c.value, 1e-6) << c.texel;
}

TEST_F(NoiseTables, ScenesBuiltOneAfterTheOtherGetEqualRandomTables) {
  // A second scene in the same session, so the textures must be separate objects while their
  // contents agree.
  CTolvekTestSceneServer other(Session());
  for (const Getter get : {&CTolvekNoiseTables::GetImpulseTab, &CTolvekNoiseTables::GetVCNValueTab}) {
    Orvex::IQVTexImage2D* mine = (Server().GetNoiseTables()->*get)();
    Orvex::IQVTexImage2D* theirs = (other.GetNoiseTables()->*get)();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    const std::vector<float> a = Texels(*Server().GetNoiseTables(), get);
    // Two failed readbacks would both be empty and compare equal, so an empty result is ruled out
    // first.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, Texels(*other.GetNoiseTables(), get));
  }
}

TEST_F(NoiseTables, ATextureTheContextCannotMakeIsRetriedAndReleaseGivesAllBack) {
  const TranslationLiveCounts start = CountLive(*Session());
  // A separate set of tables, so MadeCount starts at 0 and Release leaves the server's own tables
  // alone.
  CTolvekNoiseTables tables(&Server());
  // Arms a single failure, so the next request fails and the one after it succeeds. The null
  // result must not be remembered.
  QuarvelTestFailNextTextureCreation();
  EXPECT_EQ(tables.GetCatrom2(), nullptr);
  // The failed attempt leaves no live object behind and is not counted as made.
  EXPECT_EQ(CountLive(*Session()), start);
  EXPECT_EQ(tables.MadeCount(), 0);
  Orvex::IQVTexImage2D* kernel = tables.GetCatrom2();
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(tables.MadeCount(), 1);
  EXPECT_EQ(Texels(tables, &CTolvekNoiseTables::GetCatrom2).size(), 401u);

  for (const TableCase& table : kTables) ASSERT_NE((tables.*table.get)(), nullptr) << table.name;
  // The kernel already exists from the retry, so the loop adds six more: 1 + 6 = 7.
  EXPECT_EQ(CountLive(*Session()).textures, start.textures + 7);
  EXPECT_EQ(tables.MadeCount(), 7);
  tables.Release();
  EXPECT_EQ(CountLive(*Session()), start);
  EXPECT_EQ(tables.MadeCount(), 0);
  // Released tables are made again on request.
  EXPECT_NE(tables.GetPerlinPerm(), nullptr);
  // The table made again after the first Release needs a Release of its own.
  tables.Release();
}

}  // namespace

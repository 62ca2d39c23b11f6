// The checker, tile and waves textures: their inputs from the content, the
// tile type names, the wave-width texture and its black stand-in, and the
// 2-D checker as the 3-D checker under another shader class.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "ProceduralBench.h"
#include "ShaderTree.h"
#include "Utilities/QFTString.h"
#include "Textures/TolvekMpxChecker.h"
#include "Textures/TolvekMpxTile.h"
#include "Textures/TolvekMpxWaves.h"

namespace {

class PatternTexture : public TranslationTest {
 protected:
  // Starts below the adjustment wrapper, so the paths begin at the texture's own inputs and the
  // empty path names its own class.
  ShaderTree Tree(CTolvekTexture& texture) { return DumpShaderTree(texture.GetUnadjustedRootShader()); }
};

// Only some components are set, so the vectors mix given and default values: phase z stays 0, and
// the x and y widths stay 0.1 beside the given 0.3.
TEST_F(PatternTexture, TileReadsPhasesWidthsAndTheTileTypeByName) {
  auto content = NewTextureContent(uuidBasicTileTextureType);
  content->SetParameter(L"phase-x", 0.25);
  content->SetParameter(L"phase-y", 0.5);
  content->SetParameter(L"width-z", 0.3);
  CTolvekMpxTile tile(&Server(), nullptr);
  ASSERT_TRUE(tile.CreateShader(*content));
  ShaderTree tree = Tree(tile);
  EXPECT_EQ(tree[""], "TextureMpxTile");
  EXPECT_EQ(tree["m_vPhaseShift"], "(0.25, 0.5, 0)");
  EXPECT_EQ(tree["m_vJointWidth"], "(0.1, 0.1, 0.3)");
  EXPECT_EQ(tree["m_iRemapToTileSize"], "0");
  // A colour slot without a child texture is filled with a constant colour shader.
  EXPECT_EQ(tree["m_aTextures[1]"], "TextureConstantColor4");

  // Case is ignored but the separators count: "2d_hexagonal" is 3 while "2d-hexagonal" is 0, and
  // "2d-triangular" is 2 while "2d_triangular" is 0. A name without a match, the empty one
  // included, reads as 0, the same as "3d-rectangular".
  const struct {
    const wchar_t* name;
    const char* type;
  } cases[] = {{L"3d-rectangular", "0"}, {L"2D-Rectangular", "1"}, {L"2d-triangular", "2"}, {L"2d_hexagonal", "3"},
               {L"2D_OCTAGONAL", "4"},   {L"2d-hexagonal", "0"},   {L"2d_triangular", "0"},  {L"", "0"}};
  // The same tile is updated row after row. The unmatched names follow the row that gives 4, so
  // their 0 must be written anew and cannot be left over from creation.
  for (const auto& c : cases) {
    content->SetParameter(L"tile-type", c.name);
    ASSERT_TRUE(tile.Update(*content));
    EXPECT_EQ(Tree(tile)["m_iTileType"], c.type) << CQFTString(c.name).AsMBCSString();
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PatternTexture, TheTwoCheckersShareTheirInputsAndDifferInTheirClass) {
  // Both translators read this one content, which is of the 3-D type. The flat checker must
  // therefore get its type id and shader class from its own C++ class and not from the content.
  auto content = NewTextureContent(uuidBasicCheckerTextureType);
  content->SetParameter(L"remap-textures", true);
  content->SetParameter(L"color-two", CUlMpxColor(0.5f, 0.25f, 1));
  CTolvekMpx3DChecker solid(&Server(), nullptr);
  CTolvekMpx2DChecker flat(&Server(), nullptr);
  ASSERT_TRUE(solid.CreateShader(*content));
  ASSERT_TRUE(flat.CreateShader(*content));
  EXPECT_EQ(solid.TypeId(), uuidBasicCheckerTextureType);
  EXPECT_EQ(flat.TypeId(), uuid2DCheckerTextureType);
  ShaderTree a = Tree(solid);
  ShaderTree b = Tree(flat);
  EXPECT_EQ(a[""], "TextureMpx3DChecker");
  EXPECT_EQ(b[""], "TextureMpx2DChecker");
  EXPECT_EQ(a["m_iRemapToTileSize"], "1");
  EXPECT_EQ(a["m_aTextures[1].m_vColor"], "(0.5, 0.25, 1, 1)");
  // The root's class is the one entry meant to differ. With it gone the two trees must agree in
  // full, and comparing them as text shows the differing lines when they do not.
  a.erase("");
  b.erase("");
  EXPECT_EQ(ShaderTreeText(a), ShaderTreeText(b));
  // Both reach their owner through the adjustment wrapper.
  EXPECT_EQ(DumpShaderTree(flat.GetRootShader())["m_rTexture"], "TextureMpx2DChecker");
}

TEST_F(PatternTexture, WavesTakeTheirValuesAndABlackWidthWithoutAWidthTexture) {
  auto content = NewTextureContent(uuidWavesTextureType);
  content->SetParameter(L"wave-type", 1);
  content->SetParameter(L"contrast1", 0.75);
  content->SetParameter(L"wave-width", 0.125);
  content->SetParameter(L"wave-width-tex-on", true);  // but there is no child
  // The wrapper class opens the child entries, which the checks on entry 2 need.
  ExposedTexture<CTolvekMpxWaves> waves(&Server(), nullptr);
  ASSERT_TRUE(waves.CreateShader(*content));
  ShaderTree tree = Tree(waves);
  EXPECT_EQ(tree["m_iType"], "1");
  EXPECT_EQ(tree["m_fContrast1"], "0.75");
  EXPECT_EQ(tree["m_fContrast2"], "0.5");
  EXPECT_EQ(tree["m_fWaveWidth"], "0.125");
  // The switch alone is not enough: the flag stays 0 until there is also a child to use.
  EXPECT_EQ(tree["m_iDowaveWidthTexture"], "0");
  EXPECT_EQ(tree["m_rWaveWidthTexture"], "TextureBlack");
  Orvex::Effects::IShader* black = nullptr;
  // Kept to be compared at the end, where the class name alone could not tell the same black
  // shader from a newly made one.
  waves.GetUnadjustedRootShader()->GetParameter("m_rWaveWidthTexture")->Get(black);

  // A width texture, switched on, takes the black shader's place...
  AddChildTexture(*content, L"wave-width-tex", uuidBasicTileTextureType);
  ASSERT_TRUE(waves.Update(*content));
  tree = Tree(waves);
  EXPECT_EQ(tree["m_iDowaveWidthTexture"], "1");
  EXPECT_EQ(tree["m_rWaveWidthTexture"], "TextureMpxAdjustment");
  EXPECT_EQ(tree["m_rWaveWidthTexture.m_rTexture"], "TextureMpxTile");
  // Entry 2 holds the width texture's translator. It is filled while the texture is in use and
  // must be null again after the switch goes off, though the content still has the child.
  EXPECT_NE(waves.Child(2), nullptr);

  // ...and switched off again its translator goes and the same black shader
  // comes back.
  content->SetParameter(L"wave-width-tex-on", false);
  ASSERT_TRUE(waves.Update(*content));
  // A second variable that starts as null, so a read that fails cannot pass for the pointer kept
  // earlier.
  Orvex::Effects::IShader* again = nullptr;
  waves.GetUnadjustedRootShader()->GetParameter("m_rWaveWidthTexture")->Get(again);
  EXPECT_EQ(again, black);
  EXPECT_EQ(Tree(waves)["m_iDowaveWidthTexture"], "0");
  EXPECT_EQ(waves.Child(2), nullptr);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace

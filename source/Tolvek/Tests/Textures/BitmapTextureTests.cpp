// Image textures: the bitmap translator (an adjusted "TextureImage" over the
// content manager's image of a neutralised copy), the evaluated fall-back of
// types without a class, and the content-manager reference each translator
// holds through changes, failures and destruction.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/ContentManager.h"
#include "ShaderTree.h"
#include "TestImages.h"
#include "TextureReadback.h"
#include "Textures/TolvekEvaluatedTexture.h"
#include "Textures/TolvekMpxBitmap.h"
#include "Textures/TolvekTextureFactory.h"
#include "TranslationFixture.h"

namespace {

using Orvex::Effects::IShader;

constexpr int kWidth = 4;
constexpr int kHeight = 3;

class ImageTexture : public TranslationTest {
 protected:
  static ContentManager& Manager() { return ContentManager::GetInstance(); }
  // A bitmap of the type over the file, read at the image's own size.
  static std::unique_ptr<CUlMpxTexture> Bitmap(const std::string& path, const KV_UUID& type = uuidBasicTextureType) {
    auto content = NewTextureContent(type);
    content->SetParameter(L"filename", CUlMpxVariant(KV_Widen(path).c_str()));
    content->SetParameter(L"pixel-width", CUlMpxVariant(kWidth));
    content->SetParameter(L"pixel-height", CUlMpxVariant(kHeight));
    return content;
  }
  static std::string RampFile() { return TestImageFolder::Get().WriteBmp("ramp.bmp", RampImage(kWidth, kHeight)); }
  // The references the content manager counts for the content's image.
  static int Count(const CUlMpxTexture& content) { return Manager().GetTextureCount(ContentManager::TextureKey(content)); }
  static _QVtexture* Image(const CUlMpxTexture& content) {
    Orvex::IQVTexImage2D* image = Manager().FindTexture(ContentManager::TextureKey(content));
    return image != nullptr ? image->GetQVTexture() : nullptr;
  }
};

TEST_F(ImageTexture, ABitmapIsAnAdjustedImageOfItsFilesTexels) {
  const std::string path = RampFile();
  ASSERT_FALSE(path.empty());
  auto content = Bitmap(path);
  std::unique_ptr<CTolvekTexture> bitmap(CreateTextureWrapper(uuidBasicTextureType, &Server(), nullptr));
  ASSERT_TRUE(bitmap->CreateShader(*content));

  const ShaderTree tree = DumpShaderTree(bitmap->GetRootShader());
  EXPECT_EQ(tree.at(""), "TextureMpxAdjustment");
  EXPECT_EQ(tree.at("m_rTexture"), "TextureImage");
  EXPECT_EQ(tree.at("m_rTexture.m_rCoordGen"), "CoordGenMpxUVW");
  _QVtexture* bound = BoundTexture(bitmap->GetUnadjustedRootShader(), "m_sBitmap");
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound, Image(*content));

  TextureReadback read;
  ASSERT_TRUE(ReadTexture(*Session(), bound, read));
  ASSERT_EQ(read.info.width, kWidth);
  ASSERT_EQ(read.info.height, kHeight);
  ASSERT_EQ(read.Channels(), 4);
  // The evaluator's v runs up the image and its row r goes to buffer row
  // height - 1 - r, so the buffer's rows follow the file's from the top.
  const CUlvaneImage image = RampImage(kWidth, kHeight);
  for (int row = 0; row < kHeight; ++row)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(read.At(x, row, c), image.Pixel(x, row)[c], 0.5 / 255 + 1e-6)
            << "texel " << x << "," << row << " channel " << c;
}

// Mapping and colour adjustments are the coordinate generator's and the
// adjustment wrapper's: the image is read from a neutral copy, so every
// variant of one file shares the image of the plain content.
TEST_F(ImageTexture, MappingAndAdjustmentsAreLeftOutOfTheSharedImage) {
  const std::string path = RampFile();
  auto plain = Bitmap(path);
  CTolvekMpxBitmap reference(&Server(), nullptr);
  ASSERT_TRUE(reference.CreateShader(*plain));
  const struct {
    const char* name;
    void (*vary)(CUlMpxTexture&);
    const char* path;   // a dump entry that shows the variation
    const char* value;
  } cases[] = {
      {"repeat", [](CUlMpxTexture& t) { t.SetRepeat(KV_3dVector(2, 3, 1)); }, "m_rTexture.m_rCoordGen.m_mLocalTransform",
       nullptr},
      {"offset", [](CUlMpxTexture& t) { t.SetOffset(KV_3dVector(0.25, 0.5, 0)); },
       "m_rTexture.m_rCoordGen.m_mLocalTransform", nullptr},
      {"rotation", [](CUlMpxTexture& t) { t.SetRotation(KV_3dVector(0, 0, 0.125)); },
       "m_rTexture.m_rCoordGen.m_mLocalTransform", nullptr},
      {"projection", [](CUlMpxTexture& t) { t.SetProjectionMode(CUlMpxTexture::wcs); }, "m_rTexture.m_rCoordGen",
       "CoordGenMpxWCS"},
      {"gamma", [](CUlMpxTexture& t) { t.SetAdjustmentGamma(2.2); }, "m_fGamma", "2.2"},
      {"gain", [](CUlMpxTexture& t) { t.SetAdjustmentGain(0.8); }, "m_fGain", "0.8"},
      {"invert", [](CUlMpxTexture& t) { t.SetAdjustmentInvert(true); }, "m_iInvert", "1"},
      {"grayscale", [](CUlMpxTexture& t) { t.SetAdjustmentGrayscale(true); }, "m_iGrayScale", "1"},
      {"multiplier", [](CUlMpxTexture& t) { t.SetAdjustmentMultiplier(3.0); }, "m_fMultiplier", "3"},
      {"saturation", [](CUlMpxTexture& t) { t.SetAdjustmentSaturation(0.0); }, "m_fSaturation", "0"},
      {"clamp", [](CUlMpxTexture& t) { t.SetAdjustmentClamp(true); }, "m_iClamp", "1"},
      {"scale to clamp", [](CUlMpxTexture& t) { t.SetAdjustmentScaleToClamp(true); }, "m_iScaleToClamp", "1"},
  };
  const std::string plainValue = DumpShaderTree(reference.GetRootShader()).at("m_rTexture.m_rCoordGen.m_mLocalTransform");
  for (const auto& c : cases) {
    auto varied = Bitmap(path);
    c.vary(*varied);
    CTolvekMpxBitmap bitmap(&Server(), nullptr);
    ASSERT_TRUE(bitmap.CreateShader(*varied)) << c.name;
    EXPECT_EQ(BoundTexture(bitmap.GetUnadjustedRootShader(), "m_sBitmap"), Image(*plain)) << c.name;
    EXPECT_EQ(Count(*plain), 2) << c.name;
    const std::string shown = DumpShaderTree(bitmap.GetRootShader()).at(c.path);
    if (c.value != nullptr)
      EXPECT_EQ(shown, c.value) << c.name;
    else
      EXPECT_NE(shown, plainValue) << c.name;
  }
  EXPECT_EQ(Count(*plain), 1);
}

TEST_F(ImageTexture, EachTranslatorHoldsExactlyOneReferenceThroughUpdatesChangesAndDestruction) {
  const std::string ramp = RampFile();
  const std::string plain = TestImageFolder::Get().WriteBmp("plain.bmp", PlainImage(kWidth, kHeight, 0.5f, 0.5f, 0.5f));
  auto first = Bitmap(ramp);
  auto second = Bitmap(plain);
  auto bitmap = std::make_unique<CTolvekMpxBitmap>(&Server(), nullptr);
  ASSERT_TRUE(bitmap->CreateShader(*first));
  ASSERT_TRUE(bitmap->Update(*first));
  ASSERT_TRUE(bitmap->Update(*first));
  EXPECT_EQ(Count(*first), 1);

  // Another translator of the same file shares the image.
  auto other = std::make_unique<CTolvekMpxBitmap>(&Server(), nullptr);
  ASSERT_TRUE(other->CreateShader(*first));
  EXPECT_EQ(Count(*first), 2);

  // A new file: the old reference goes back, the new image is bound.
  ASSERT_TRUE(bitmap->Update(*second));
  EXPECT_EQ(Count(*first), 1);
  EXPECT_EQ(Count(*second), 1);
  EXPECT_EQ(BoundTexture(bitmap->GetUnadjustedRootShader(), "m_sBitmap"), Image(*second));

  // A file that cannot be read fails the update and keeps what was held.
  auto missing = Bitmap(ramp + ".missing");
  EXPECT_FALSE(bitmap->Update(*missing));
  EXPECT_EQ(Count(*second), 1);
  EXPECT_EQ(Count(*missing), -1);  // nothing cached for it
  // The user's missing file is a warning, never an error line (which the
  // console raises as an assertion).
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Content Manager::GetBitmapTexture: Failed to read texture\n"});

  // Destroying one translator keeps the image for the other.
  other.reset();
  EXPECT_EQ(Count(*first), 0);
  bitmap.reset();
  EXPECT_EQ(Count(*second), 0);
}

// A bitmap in a material's bump slot gets an image of its own (read with
// the linear-workflow conversion), not the one of the same file used for
// colour: the translator reads a copy of the content, which has no material
// above it, so the bump use is decided on the document's content. An
// inverted bitmap (read from a further copy) keeps it too.
TEST_F(ImageTexture, ABumpSlotsBitmapHasItsOwnImage) {
  const std::string path = RampFile();
  CUlMpxBasicMaterial material;
  CUlMpxTexture* bump = Bitmap(path).release();
  bump->SetChildSlotName(L"bump-texture");
  ASSERT_TRUE(material.AddChild(bump));
  auto colour = Bitmap(path);
  ASSERT_NE(ContentManager::TextureKey(*bump), ContentManager::TextureKey(*colour));
  for (const bool invert : {false, true}) {
    CTolvekMpxBitmap bumpBitmap(&Server(), nullptr), colourBitmap(&Server(), nullptr);
    bumpBitmap.SetInvert(invert);
    colourBitmap.SetInvert(invert);
    ASSERT_TRUE(bumpBitmap.CreateShader(*bump)) << invert;
    ASSERT_TRUE(colourBitmap.CreateShader(*colour)) << invert;
    _QVtexture* bumpImage = BoundTexture(bumpBitmap.GetUnadjustedRootShader(), "m_sBitmap");
    ASSERT_NE(bumpImage, nullptr) << invert;
    EXPECT_EQ(bumpImage, Image(*bump)) << invert;
    EXPECT_EQ(BoundTexture(colourBitmap.GetUnadjustedRootShader(), "m_sBitmap"), Image(*colour)) << invert;
    EXPECT_NE(bumpImage, Image(*colour)) << invert;
    EXPECT_EQ(Count(*bump), 1) << invert;
    EXPECT_EQ(Count(*colour), 1) << invert;
  }
}

// In a change run a bitmap's texture is made at once and its texels are
// read on another thread; when the run finishes every texture holds the
// image a read outside a run gives it.
TEST_F(ImageTexture, AChangeRunGivesItsTexturesTheirImagesWhenItFinishes) {
  const std::vector<std::string> files = {
      RampFile(), TestImageFolder::Get().WriteBmp("plain.bmp", PlainImage(kWidth, kHeight, 0.25f, 0.5f, 0.75f))};
  std::vector<TextureReadback> atOnce(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    auto content = Bitmap(files[i]);
    CTolvekMpxBitmap bitmap(&Server(), nullptr);
    ASSERT_TRUE(bitmap.CreateShader(*content));
    ASSERT_TRUE(ReadTexture(*Session(), Image(*content), atOnce[i]));
  }
  Manager().CollectGarbage(true);  // the images go with their last references

  std::vector<std::unique_ptr<CUlMpxTexture>> contents;
  std::vector<std::unique_ptr<CTolvekMpxBitmap>> bitmaps;
  {
    ContentManager::TextureReadScope run(Manager());
    for (const std::string& file : files) {
      contents.push_back(Bitmap(file));
      ASSERT_EQ(Count(*contents.back()), -1);
      bitmaps.push_back(std::make_unique<CTolvekMpxBitmap>(&Server(), nullptr));
      ASSERT_TRUE(bitmaps.back()->CreateShader(*contents.back()));
      EXPECT_EQ(BoundTexture(bitmaps.back()->GetUnadjustedRootShader(), "m_sBitmap"), Image(*contents.back()));
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    TextureReadback later;
    ASSERT_TRUE(ReadTexture(*Session(), Image(*contents[i]), later));
    EXPECT_EQ(later.info.width, atOnce[i].info.width);
    EXPECT_EQ(later.info.height, atOnce[i].info.height);
    EXPECT_EQ(later.texels, atOnce[i].texels);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ImageTexture, ABitmapThatCannotBeReadFailsWithoutAReference) {
  auto missing = Bitmap(RampFile() + ".missing");
  CTolvekMpxBitmap bitmap(&Server(), nullptr);
  EXPECT_FALSE(bitmap.CreateShader(*missing));
  EXPECT_EQ(Count(*missing), -1);
}

// Types without a class of their own are evaluated by the host (the
// factory's choice is checked with the factory); a single colour content,
// which the host evaluates, stands for them here.
class EvaluatedTexture : public ImageTexture {
 protected:
  static std::unique_ptr<CUlMpxTexture> Colour(float r, float g, float b) {
    auto content = NewTextureContent(uuidSingleColorTextureType);
    content->SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(r, g, b, 1.0f)));
    content->SetParameter(L"pixel-width", CUlMpxVariant(2));
    content->SetParameter(L"pixel-height", CUlMpxVariant(2));
    return content;
  }
};

TEST_F(EvaluatedTexture, ReachesItsOwnerDirectlyAndKeepsOneReferenceUntilANewImageReplacesIt) {
  auto red = Colour(1, 0, 0);
  std::unique_ptr<CTolvekTexture> texture = std::make_unique<CTolvekEvaluatedTexture>(&Server(), nullptr);
  ASSERT_TRUE(texture->CreateShader(*red));
  EXPECT_EQ(texture->GetRootShader(), texture->GetUnadjustedRootShader());
  EXPECT_EQ(texture->GetRootShader()->GetClassName(), "TextureImage");
  ASSERT_TRUE(texture->Update(*red));
  ASSERT_TRUE(texture->Update(*red));
  EXPECT_EQ(Count(*red), 1);

  TextureReadback read;
  ASSERT_TRUE(ReadTexture(*Session(), BoundTexture(texture->GetRootShader(), "m_sBitmap"), read));
  EXPECT_EQ(std::vector<float>(read.texels.begin(), read.texels.begin() + 4), (std::vector<float>{1, 0, 0, 1}));

  auto green = Colour(0, 1, 0);
  ASSERT_TRUE(texture->Update(*green));
  EXPECT_EQ(Count(*red), 0);
  EXPECT_EQ(Count(*green), 1);
  EXPECT_EQ(BoundTexture(texture->GetRootShader(), "m_sBitmap"), Image(*green));
  texture.reset();
  EXPECT_EQ(Count(*green), 0);
}

TEST_F(EvaluatedTexture, IgnoresTheContentsMappingButNotTheOwnersExtraTransform) {
  auto content = Colour(0, 0, 1);
  content->SetRepeat(KV_3dVector(4, 4, 1));
  content->SetOffset(KV_3dVector(0.5, 0, 0));
  CTolvekEvaluatedTexture texture(&Server(), nullptr);
  ASSERT_TRUE(texture.CreateShader(*content));
  EXPECT_EQ(DumpShaderTree(texture.GetRootShader()).at("m_rCoordGen.m_mLocalTransform"),
            "(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)");

  KV_Xform scale = KV_Xform::Identity();
  scale[0][0] = 2;
  texture.SetExtraTransform(scale);
  ASSERT_TRUE(texture.Update(*content));
  EXPECT_EQ(DumpShaderTree(texture.GetRootShader()).at("m_rCoordGen.m_mLocalTransform"),
            "(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)");
}

TEST_F(EvaluatedTexture, AContentTheHostCannotEvaluateFailsItsImageInput) {
  // A granite texture the host has no evaluator for.
  auto granite = NewTextureContent(uuidGraniteTextureType);
  CTolvekEvaluatedTexture texture(&Server(), nullptr);
  EXPECT_FALSE(texture.CreateShader(*granite));
  EXPECT_EQ(Count(*granite), -1);
}

TEST_F(EvaluatedTexture, AWoodTextureBecomesAnImageOfItsRings) {
  auto wood = NewTextureContent(uuidWoodTextureType);
  wood->SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(1, 0, 0, 1)));
  wood->SetParameter(L"color-two", CUlMpxVariant(CUlMpxColor(0, 0, 1, 1)));
  wood->SetParameter(L"grain-thickness", CUlMpxVariant(0.4));
  wood->SetParameter(L"radial-noise", CUlMpxVariant(0.0));
  wood->SetParameter(L"pixel-width", CUlMpxVariant(16));
  wood->SetParameter(L"pixel-height", CUlMpxVariant(16));
  CTolvekEvaluatedTexture texture(&Server(), nullptr);
  ASSERT_TRUE(texture.CreateShader(*wood));
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Count(*wood), 1);

  TextureReadback read;
  ASSERT_TRUE(ReadTexture(*Session(), BoundTexture(texture.GetRootShader(), "m_sBitmap"), read));
  ASSERT_EQ(read.info.width, 16);
  ASSERT_EQ(read.info.height, 16);
  // Every texel lies between the two colours, and whole rings fit across
  // the image, so both colours show.
  float reddest = 0, bluest = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_NEAR(read.At(x, y, 0) + read.At(x, y, 2), 1.0f, 0.02f) << x << " " << y;
      EXPECT_EQ(read.At(x, y, 1), 0.0f) << x << " " << y;
      reddest = std::max(reddest, read.At(x, y, 0));
      bluest = std::max(bluest, read.At(x, y, 2));
    }
  EXPECT_GT(reddest, 0.9f);
  EXPECT_GT(bluest, 0.9f);
}

}  // namespace

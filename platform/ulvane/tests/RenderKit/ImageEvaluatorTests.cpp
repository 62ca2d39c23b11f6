// Evaluators of image textures over files the host reads: bitmaps, HDR and
// EXR images through their projections, and files that are not there.

#include "RenderKitFixture.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneImage.h>

namespace {
const KV_3dVector kZero(0, 0, 0);

class ImageEvaluatorTest : public RenderKitTest {
 protected:
  void SetUp() override {
    RenderKitTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "ulvane-images-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    RenderKitTest::TearDown();
  }
  // A 4 x 2 image: red, green, blue, white on top; black, grey quarters below.
  std::string Save(const char* name, bool hdr, float scale = 1.0f) {
    CUlvaneImage image(4, 2);
    const float top[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int x = 0; x < 4; ++x) {
      image.SetPixel(x, 0, top[x][0] * scale, top[x][1] * scale, top[x][2] * scale);
      image.SetPixel(x, 1, 0.25f * x, 0.25f * x, 0.25f * x);
    }
    const std::string path = m_folder + "/" + name;
    EXPECT_EQ(hdr ? UlvaneSaveHdr(path, image) : UlvaneSaveBmp(path, image), "");
    return path;
  }
  std::unique_ptr<CUlMpxTexture> Texture(const KV_UUID& type, const std::string& path) {
    auto t = NewTexture(type);
    t->SetParameter(L"filename", KV_Widen(path).c_str());
    t->SetParameter(L"filter", false);
    return t;
  }
  std::string m_folder;
};

void ExpectRgb(const CUlMpxColor& c, float r, float g, float b) {
  EXPECT_NEAR(c.FRed(), r, 1e-5);
  EXPECT_NEAR(c.FGreen(), g, 1e-5);
  EXPECT_NEAR(c.FBlue(), b, 1e-5);
}

CUlMpxColor At(const CUlMpxTextureEvaluator& e, double u, double v) {
  CUlMpxColor c(-1, -1, -1);
  EXPECT_TRUE(e.GetColor(KV_3dPoint(u, v, 0), kZero, kZero, c)) << u << " " << v;
  return c;
}
}  // namespace

TEST_F(ImageEvaluatorTest, BitmapsAreSampledWithVUpAndRepeat) {
  auto t = Texture(uuidBasicTextureType, Save("b.bmp", false));
  std::unique_ptr<CUlMpxTextureEvaluator> e(t->NewTextureEvaluator());
  ASSERT_NE(e, nullptr);
  ExpectRgb(At(*e, 0.125, 0.75), 1, 0, 0);  // top left
  ExpectRgb(At(*e, 0.625, 0.75), 0, 0, 1);
  ExpectRgb(At(*e, 0.875, 0.25), 191 / 255.0f, 191 / 255.0f, 191 / 255.0f);
  ExpectRgb(At(*e, 1.125, -0.25), 1, 0, 0);  // repeats
  int w = 0, h = 0;
  e->GetSize(w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  // Filtered sampling mixes neighbours: half way between red and green.
  t->SetParameter(L"filter", true);
  e.reset(t->NewTextureEvaluator());
  const CUlMpxColor mid = At(*e, 0.25, 0.75);
  EXPECT_NEAR(mid.FRed(), 0.5f, 1e-5);
  EXPECT_NEAR(mid.FGreen(), 0.5f, 1e-5);
}

TEST_F(ImageEvaluatorTest, MissingOrBrokenFilesGiveEvaluatorsThatAnswerFalse) {
  const std::string broken = m_folder + "/broken.bmp";
  {
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("BM truncated", f);
    std::fclose(f);
  }
  for (const std::string& path : {m_folder + "/none.bmp", broken, std::string()}) {
    for (const KV_UUID* type : {&uuidBasicTextureType, &uuidHDRTextureType}) {
      std::unique_ptr<CUlMpxTextureEvaluator> e(Texture(*type, path)->NewTextureEvaluator());
      ASSERT_NE(e, nullptr) << path;
      CUlMpxColor c;
      EXPECT_FALSE(e->GetColor(KV_3dPoint(0.5, 0.5, 0), kZero, kZero, c)) << path;
    }
  }
}

TEST_F(ImageEvaluatorTest, HdrAndExrImagesKeepTheirRangeAndTakeTheMultiplier) {
  const std::string path = Save("sky.hdr", true, 4.0f);
  for (const KV_UUID* type : {&uuidHDRTextureType, &uuidEXRTextureType}) {
    auto t = Texture(*type, path);
    t->SetParameter(L"multiplier", 0.5);
    std::unique_ptr<CUlMpxTextureEvaluator> e(t->NewTextureEvaluator());
    ASSERT_NE(e, nullptr);
    // Equirect in, the same out: the image as it is, times the multiplier.
    const CUlMpxColor red = At(*e, 0.125, 0.75);
    EXPECT_NEAR(red.FRed(), 2.0f, 0.05f);
    EXPECT_NEAR(red.FGreen(), 0.0f, 0.02f);  // RGBE keeps a little of the shared exponent
    EXPECT_NEAR(At(*e, 0.875, 0.75).FBlue(), 2.0f, 0.05f);
  }
}

TEST_F(ImageEvaluatorTest, HdrThroughAnotherProjectionLooksAlongTheDirection) {
  auto t = Texture(uuidHDRTextureType, Save("probe.hdr", true));
  t->SetParameter(L"input-projection", L"equirect");
  t->SetParameter(L"output-projection", L"light-probe");
  std::unique_ptr<CUlMpxTextureEvaluator> e(t->NewTextureEvaluator());
  // The probe's centre looks along +y, the middle of the equirect image: the
  // top row's third pixel (blue) starts there, just above and right of it.
  const CUlMpxColor c = At(*e, 0.52, 0.52);
  EXPECT_NEAR(c.FBlue(), 1.0f, 0.02f);
  EXPECT_NEAR(c.FRed(), 0.0f, 0.02f);
}

// Under the document's linear workflow a bitmap's colours are decoded with
// its gamma; a bitmap in a material's bump slot (or a parentless copy of
// it, as renderers evaluate) holds heights, read as they are; HDR images
// are linear already.
TEST_F(ImageEvaluatorTest, TheLinearWorkflowDecodesColourBitmapsButNotBumpsOrHdrImages) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  ASSERT_NE(doc, nullptr);
  const std::string bmp = Save("lw.bmp", false), hdr = Save("lw.hdr", true);
  const float grey = 191 / 255.0f, decoded = std::pow(grey, 2.2f);  // the bottom right quarter
  auto greyOf = [](CUlMpxTexture& t) {
    std::unique_ptr<CUlMpxTextureEvaluator> e(t.NewTextureEvaluator());
    return e ? At(*e, 0.875, 0.25).FRed() : -1.0f;
  };
  auto colour = Texture(uuidBasicTextureType, bmp);
  EXPECT_NEAR(greyOf(*colour), grey, 1e-5) << "linear workflow off";

  doc->SetLinearWorkflow(true, 2.2f);
  EXPECT_NEAR(greyOf(*colour), decoded, 1e-5) << "a colour bitmap";
  auto image = Texture(uuidHDRTextureType, hdr);
  EXPECT_NEAR(greyOf(*image), 0.75f, 1e-2) << "an HDR image";

  // A bitmap in the bump slot of a material of the document.
  std::unique_ptr<CUlMpxMaterial> material(CUlMpxMaterial::Cast(UlMpxContentFactories().NewContentFromType(uuidBasicMaterialType)));
  ASSERT_NE(material, nullptr);
  CUlMpxTexture* bump = Texture(uuidBasicTextureType, bmp).release();
  bump->SetChildSlotName(material->BumpTextureChildSlotName().c_str());
  ASSERT_TRUE(material->AddChild(bump));
  CUlMpxContent* attached = doc->AttachContent(std::move(material));
  ASSERT_NE(attached, nullptr);
  EXPECT_NEAR(greyOf(*bump), grey, 1e-5) << "a bump bitmap";
  std::unique_ptr<CUlMpxContent> copy(bump->MakeCopy());
  ASSERT_NE(CUlMpxTexture::Cast(copy.get()), nullptr);
  EXPECT_NEAR(greyOf(*CUlMpxTexture::Cast(copy.get())), grey, 1e-5) << "a copy of a bump bitmap";
}

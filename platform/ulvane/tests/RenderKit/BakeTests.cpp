// Baking a material channel over an object with the module's MPX_BakeTexture.

#include "RenderKitFixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <ui/Module.h>
#include <ulvane/MpxModule.h>
#include <ulvane/UlvaneImage.h>
#include <ulvane/UlvaneObject.h>

namespace {
// A quad from (0, 0) to (2, 1) in the world whose texture coordinates span
// the unit square: world x is twice u.
CUlvaneMeshObject StretchedQuad() {
  KV_Mesh m;
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.SetVertex(i, KV_3dPoint(2 * corners[i][0], corners[i][1], 0));
    m.m_T.Append({float(corners[i][0]), float(corners[i][1])});
  }
  m.SetQuad(0, 0, 1, 2, 3);
  return CUlvaneMeshObject(m);
}

// A checker of half-unit cells in world space in the material's slot.
void AddWorldChecker(CUlMpxBasicMaterial& material, const std::wstring& slot) {
  auto checker = NewTexture(uuid2DCheckerTextureType);
  checker->SetProjectionMode(CUlMpxTexture::wcs);
  checker->SetChildSlotName(slot.c_str());
  material.AddChild(checker.release());
}

MPX_BakeTextureProc Bake() {
  if (!UlvaneLoadRenderKitModule()) return nullptr;
  return reinterpret_cast<MPX_BakeTextureProc>(GetProcAddress(GetModuleHandleW(L"mpx.ulp"), "MPX_BakeTexture"));
}
}  // namespace

TEST_F(RenderKitTest, BakingEvaluatesWorldProjectionsAtTheObjectsPoints) {
  MPX_BakeTextureProc bake = Bake();
  ASSERT_NE(bake, nullptr);
  CUlvaneMeshObject quad = StretchedQuad();
  CUlMpxBasicMaterial material;
  AddWorldChecker(material, material.BumpTextureChildSlotName());

  KV_wString file;
  EXPECT_FALSE(bake(&quad, 0, 1, 8, file, &material, nullptr));  // no diffuse texture
  ASSERT_TRUE(bake(&quad, 0, 2, 8, file, &material, nullptr));
  const std::filesystem::path path(file.Str());
  struct stat folder {};
  ASSERT_EQ(stat(path.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(folder.st_uid, getuid());

  CUlvaneImage image;
  ASSERT_EQ(UlvaneLoadImage(path.string(), image), "");
  ASSERT_EQ(image.Width(), 8);
  ASSERT_EQ(image.Height(), 8);
  // Texel x covers u = (x + 0.5) / 8, world x twice that: cells of half a
  // unit change every second texel, not every fourth. Row 7 is v near 0.
  for (int x = 0; x < 8; ++x) {
    const double world = 2 * (x + 0.5) / 8;
    const float expected = int(std::floor(2 * world)) % 2 ? 1.0f : 0.0f;
    EXPECT_EQ(image.Pixel(x, 7)[0], expected) << x;
  }
  std::filesystem::remove(path);
}

TEST_F(RenderKitTest, BakingPlacesTheObjectByTheTransformIntoAFileOfItsOwn) {
  MPX_BakeTextureProc bake = Bake();
  ASSERT_NE(bake, nullptr);
  CUlvaneMeshObject quad = StretchedQuad();
  CUlMpxBasicMaterial material;
  AddWorldChecker(material, material.DiffuseTextureChildSlotName());

  // Half a unit along x: every cell of half a unit turns to the other colour.
  const KV_Xform moved = KV_Xform::Translation(KV_3dVector(0.5, 0, 0));
  KV_wString here, there;
  ASSERT_TRUE(bake(&quad, 0, 1, 8, here, &material, nullptr));
  ASSERT_TRUE(bake(&quad, 0, 1, 8, there, &material, &moved));
  EXPECT_NE(here.Str(), there.Str()) << "each placement has its own file";
  CUlvaneImage first, second;
  ASSERT_EQ(UlvaneLoadImage(KV_Narrow(here.Str()), first), "");
  ASSERT_EQ(UlvaneLoadImage(KV_Narrow(there.Str()), second), "");
  for (int x = 0; x < 8; ++x) {
    const double world = 2 * (x + 0.5) / 8 + 0.5;
    const float expected = int(std::floor(2 * world)) % 2 ? 1.0f : 0.0f;
    EXPECT_EQ(second.Pixel(x, 7)[0], expected) << x;
    EXPECT_NE(second.Pixel(x, 7)[0], first.Pixel(x, 7)[0]) << x;
  }
  std::filesystem::remove(std::filesystem::path(here.Str()));
  std::filesystem::remove(std::filesystem::path(there.Str()));
}

TEST_F(RenderKitTest, BakingClampsTheSizeAndNeedsAMaterial) {
  MPX_BakeTextureProc bake = Bake();
  ASSERT_NE(bake, nullptr);
  CUlvaneMeshObject quad = StretchedQuad();
  KV_wString file;
  EXPECT_FALSE(bake(&quad, 0, 1, 8, file, nullptr, nullptr));  // the object has no render-kit material
  EXPECT_FALSE(bake(nullptr, 0, 1, 8, file, nullptr, nullptr));
  CUlMpxBasicMaterial material;
  auto single = NewTexture(uuidSingleColorTextureType);
  single->SetChildSlotName(material.DiffuseTextureChildSlotName().c_str());
  material.AddChild(single.release());
  ASSERT_TRUE(bake(&quad, 0, 1, -3, file, &material, nullptr));
  CUlvaneImage image;
  ASSERT_EQ(UlvaneLoadImage(KV_Narrow(file.Str()), image), "");
  EXPECT_EQ(image.Width(), 1);
  std::filesystem::remove(std::filesystem::path(file.Str()));
}

// A new bake of changed content goes into a new file (whose name is what
// tells a reader that the image changed); the same content keeps its file.
// The file baked before stays, older ones go.
TEST_F(RenderKitTest, ANewBakeOfChangedContentGetsANewFile) {
  MPX_BakeTextureProc bake = Bake();
  ASSERT_NE(bake, nullptr);
  CUlvaneMeshObject quad = StretchedQuad();
  CUlMpxBasicMaterial material;
  auto owned = NewTexture(uuidSingleColorTextureType);
  CUlMpxTexture* single = owned.get();
  single->SetChildSlotName(material.DiffuseTextureChildSlotName().c_str());
  material.AddChild(owned.release());
  const float reds[] = {0.2f, 0.2f, 0.6f, 0.9f};
  std::vector<std::string> files;
  for (float red : reds) {
    single->SetParameter(L"color-one", CUlMpxColor(red, 0, 0));
    KV_wString file;
    ASSERT_TRUE(bake(&quad, 0, 1, 4, file, &material, nullptr));
    files.push_back(KV_Narrow(file.Str()));
    CUlvaneImage image;
    ASSERT_EQ(UlvaneLoadImage(files.back(), image), "");
    EXPECT_NEAR(image.Pixel(1, 1)[0], red, 1 / 255.0);
  }
  EXPECT_EQ(files[1], files[0]);
  EXPECT_NE(files[2], files[1]);
  EXPECT_NE(files[3], files[2]);
  EXPECT_NE(files[3], files[0]);
  EXPECT_FALSE(std::filesystem::exists(files[0]));
  EXPECT_TRUE(std::filesystem::exists(files[2]));
  for (const std::string& file : files) std::filesystem::remove(file);
}

// Bakes of one object, channel and placement with materials of their own
// (block instances at one spot, each giving the object its material) keep
// their files side by side; only newer bakes of the same material replace
// a material's older files.
TEST_F(RenderKitTest, BakesWithOtherMaterialsKeepTheirFiles) {
  MPX_BakeTextureProc bake = Bake();
  ASSERT_NE(bake, nullptr);
  CUlvaneMeshObject quad = StretchedQuad();
  CUlMpxBasicMaterial materials[3];
  CUlMpxTexture* singles[3] = {};
  std::vector<std::string> files;
  const auto bakeWith = [&](int i, float red) {
    singles[i]->SetParameter(L"color-one", CUlMpxColor(red, 0, 0));
    KV_wString file;
    if (bake(&quad, 0, 1, 4, file, &materials[i], nullptr)) files.push_back(KV_Narrow(file.Str()));
  };
  for (int i = 0; i < 3; ++i) {
    materials[i].SetInstanceId(KV_CreateUuid());
    auto owned = NewTexture(uuidSingleColorTextureType);
    singles[i] = owned.get();
    singles[i]->SetChildSlotName(materials[i].DiffuseTextureChildSlotName().c_str());
    materials[i].AddChild(owned.release());
    bakeWith(i, 0.2f * static_cast<float>(i + 1));
  }
  ASSERT_EQ(files.size(), 3u);
  for (const std::string& file : files) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  // The first material edited twice: its first file goes, the others stay.
  bakeWith(0, 0.8f);
  bakeWith(0, 0.9f);
  ASSERT_EQ(files.size(), 5u);
  EXPECT_FALSE(std::filesystem::exists(files[0]));
  for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(std::filesystem::exists(files[i])) << files[i];
  for (const std::string& file : files) std::filesystem::remove(file);
}

// The image evaluators give decoded colours under the linear workflow and
// decode a bitmap they read: a baked image read back gives the colours the
// channel's texture gave, decoded once; a bump channel holds heights, read
// as they are.
TEST_F(RenderKitTest, ABakedImageReadBackGivesTheChannelsColours) {
  MPX_BakeTextureProc bake = Bake();
  ASSERT_NE(bake, nullptr);
  std::string folder = (std::filesystem::temp_directory_path() / "ulvane-bake-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  CUlvaneImage plain(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) plain.SetPixel(x, y, 0.8f, 0.5f, 0.3f);
  const std::string source = folder + "/plain.bmp";
  ASSERT_EQ(UlvaneSaveBmp(source, plain), "");
  const struct {
    bool linear;
    int channel;
  } cases[] = {{true, 1}, {false, 1}, {true, 2}};
  for (const auto& c : cases) {
    CUlvaneDoc* doc = UlvaneApp().NewDocument();
    UlvaneApp().SetActiveDoc(doc);
    doc->SetLinearWorkflow(c.linear, 2.2f);
    CUlMpxBasicMaterial material;
    const std::wstring slot =
        c.channel == 2 ? material.BumpTextureChildSlotName() : material.DiffuseTextureChildSlotName();
    CUlMpxTexture* bitmap = UlMpxNewBasicTexture(KV_Widen(source).c_str());
    bitmap->SetChildSlotName(slot.c_str());
    ASSERT_TRUE(material.AddChild(bitmap));
    CUlvaneMeshObject quad = StretchedQuad();
    KV_wString file;
    ASSERT_TRUE(bake(&quad, 0, c.channel, 4, file, &material, nullptr));

    // The baked image in the same slot of another material, as a renderer
    // puts it.
    CUlMpxBasicMaterial reader;
    CUlMpxTexture* baked = UlMpxNewBasicTexture(file.Str().c_str());
    baked->SetChildSlotName(slot.c_str());
    ASSERT_TRUE(reader.AddChild(baked));
    const std::unique_ptr<CUlMpxTextureEvaluator> expected(bitmap->NewTextureEvaluator()), read(baked->NewTextureEvaluator());
    CUlMpxColor want, got;
    const KV_3dVector zero(0, 0, 0);
    ASSERT_TRUE(expected->GetColor(KV_3dPoint(0.5, 0.5, 0), zero, zero, want));
    ASSERT_TRUE(read->GetColor(KV_3dPoint(0.5, 0.5, 0), zero, zero, got));
    EXPECT_NEAR(got.FRed(), want.FRed(), 0.01) << "linear " << c.linear << ", channel " << c.channel;
    EXPECT_NEAR(got.FGreen(), want.FGreen(), 0.01) << "linear " << c.linear << ", channel " << c.channel;
    EXPECT_NEAR(got.FBlue(), want.FBlue(), 0.01) << "linear " << c.linear << ", channel " << c.channel;
    std::filesystem::remove(std::filesystem::path(file.Str()));
  }
  std::filesystem::remove_all(folder);
}

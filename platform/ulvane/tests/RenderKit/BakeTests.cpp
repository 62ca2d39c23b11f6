// Baking a material channel over an object with the module's MPX_BakeTexture.

#include "RenderKitFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include <filesystem>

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

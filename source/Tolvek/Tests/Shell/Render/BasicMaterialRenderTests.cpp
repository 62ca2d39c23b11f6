// Document materials of the host rendered through the plug-in's basic
// material: a shiny red sphere shows a white highlight of its specular
// colour under the default light, a dull one shows none, and a grey sphere
// of shine 5 with a white specular colour is no brighter than its matte
// twin by more than the highlight's share of the light.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>

#include "RenderHarness.h"

namespace {

// The highlight turns red towards white.
bool Whitened(const Rgb& c) { return c.g > 40 && c.b > 40; }

class BasicMaterialRender : public RenderTest {
 protected:
  // A material of the diffuse colour with a white specular colour.
  int AddWhiteSpecularMaterial(const wchar_t* name, const KV_Color& diffuse, double shine) {
    KV_Material material;
    material.m_material_name = KV_wString(name);
    material.SetDiffuse(diffuse);
    material.SetSpecular(KV_Color(255, 255, 255));
    material.SetShine(shine);
    return doc->AddMaterial(material);
  }
  int AddRedMaterial(const wchar_t* name, double shine) { return AddWhiteSpecularMaterial(name, KV_Color(200, 0, 0), shine); }
};

TEST_F(BasicMaterialRender, AShinyMaterialShowsAHighlightOfItsSpecularColourAndADullOneNone) {
  const KV_3dPoint dull(-1.6, 0, 0), shiny(1.6, 0, 0);
  ASSERT_NE(AddSphere(dull, 1.2, AddRedMaterial(L"Dull", 0)), nullptr);
  ASSERT_NE(AddSphere(shiny, 1.2, AddRedMaterial(L"Shiny", 200)), nullptr);
  // A black background: the square around a sphere takes in its corners.
  SetSolidBackground(KV_Color(0, 0, 0));
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_EQ(CountAround(image, dull, 1.2, Whitened), 0);
  EXPECT_GT(CountAround(image, shiny, 1.2, Whitened), 0);
}

// The brightest channel mean within the square around a sphere.
int Brightest(const RenderedImage& image, double cx, double cy, double r) {
  int best = 0;
  for (int y = int(cy - r); y <= int(cy + r); ++y)
    for (int x = int(cx - r); x <= int(cx + r); ++x) {
      const Rgb c = image.At(x, y);
      best = std::max(best, (c.r + c.g + c.b) / 3);
    }
  return best;
}

TEST_F(BasicMaterialRender, ALittleShineGivesNoSheenAboveTheDiffuse) {
  auto grey = [&](const wchar_t* name, double shine) { return AddWhiteSpecularMaterial(name, KV_Color(150, 150, 150), shine); };
  const KV_3dPoint matte(-1.6, 0, 0), dull(1.6, 0, 0);
  ASSERT_NE(AddSphere(matte, 1.2, grey(L"Matte", 0)), nullptr);
  ASSERT_NE(AddSphere(dull, 1.2, grey(L"Stone", 5)), nullptr);
  SetSolidBackground(KV_Color(0, 0, 0));
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  double mx = 0, my = 0, dx = 0, dy = 0, ex = 0, ey = 0;
  ASSERT_TRUE(Project(matte, mx, my));
  ASSERT_TRUE(Project(dull, dx, dy));
  ASSERT_TRUE(Project(dull + KV_3dVector(1.2, 0, 0), ex, ey));
  const double radius = std::hypot(ex - dx, ey - dy);
  const int matteTop = Brightest(image, mx, my, radius), dullTop = Brightest(image, dx, dy, radius);
  ASSERT_GT(matteTop, 20) << "the matte sphere is not lit";
  // The highlight's share: its white specular colour at the strength of a
  // shine of 5 out of 255, of the full scale; 2 for noise.
  const double share = 5.0 / 255.0;
  EXPECT_LE(dullTop - matteTop, int(share * 255.0) + 2) << "matte " << matteTop << ", shine 5 " << dullTop;
}

}  // namespace

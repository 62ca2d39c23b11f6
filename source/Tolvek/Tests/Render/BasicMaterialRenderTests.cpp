// Document materials of the host rendered through the plug-in's basic
// material: a shiny red sphere shows a white highlight of its specular
// colour under the default light, a dull one shows none.

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>

#include "RenderHarness.h"

namespace {

class BasicMaterialRender : public RenderTest {
 protected:
  int AddRedMaterial(const wchar_t* name, double shine) {
    KV_Material material;
    material.m_material_name = KV_wString(name);
    material.SetDiffuse(KV_Color(200, 0, 0));
    material.SetSpecular(KV_Color(255, 255, 255));
    material.SetShine(shine);
    return doc->AddMaterial(material);
  }
  // Pixels within the square around where the sphere shows that the
  // highlight turns from red towards white.
  int HighlightPixels(const RenderedImage& image, const KV_3dPoint& centre, double radius) {
    double cx = 0, cy = 0, ex = 0, ey = 0;
    EXPECT_TRUE(Project(centre, cx, cy));
    EXPECT_TRUE(Project(centre + KV_3dVector(radius, 0, 0), ex, ey));
    const int r = static_cast<int>(ex - cx) + 1;
    int n = 0;
    for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y)
      for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) {
        const Rgb c = image.At(x, y);
        n += c.g > 40 && c.b > 40 ? 1 : 0;
      }
    return n;
  }
};

TEST_F(BasicMaterialRender, AShinyMaterialShowsAHighlightOfItsSpecularColourAndADullOneNone) {
  const KV_3dPoint dull(-1.6, 0, 0), shiny(1.6, 0, 0);
  ASSERT_NE(AddSphere(dull, 1.2, AddRedMaterial(L"Dull", 0)), nullptr);
  ASSERT_NE(AddSphere(shiny, 1.2, AddRedMaterial(L"Shiny", 200)), nullptr);
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_EQ(HighlightPixels(image, dull, 1.2), 0);
  EXPECT_GT(HighlightPixels(image, shiny, 1.2), 0);
}

}  // namespace

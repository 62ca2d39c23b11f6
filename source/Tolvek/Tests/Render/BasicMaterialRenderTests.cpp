// Document materials of the host rendered through the plug-in's basic
// material: a shiny red sphere shows a white highlight of its specular
// colour under the default light, a dull one shows none.

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>

#include "RenderHarness.h"

namespace {

// The highlight turns red towards white.
bool Whitened(const Rgb& c) { return c.g > 40 && c.b > 40; }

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

}  // namespace

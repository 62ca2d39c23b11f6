// Materials made of other surfaces, rendered through the host: blends of a
// glowing red and a glowing blue material show red, purple and blue as
// their mix amount goes from 0 through 0.5 to 1; the older renderer's
// double-sided material shows one colour from the front of a plane and the
// other from behind; a display mode whose front material is green renders
// the objects green whatever their own materials, and with back faces set
// apart to the objects' own materials, a plane's back shows its own glow.

#include <memory>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneDisplayAttrs.h>

#include "RenderHarness.h"

namespace {

bool Red(const Rgb& c) { return c.r > 150 && c.g < 40 && c.b < 40; }
bool Blue(const Rgb& c) { return c.b > 150 && c.r < 40 && c.g < 40; }
// Red and blue both well above green.
bool Purple(const Rgb& c) { return c.r > 60 && c.b > 60 && c.g < 20 && c.r < 200 && c.b < 200; }
// A lit green diffuse surface: no red or blue (a white surface facing the
// camera's default light reads about 80).
bool LitGreen(const Rgb& c) { return c.g > 25 && c.r < 5 && c.b < 5; }

// A glowing basic material in a slot of its parent, switched on.
void AddGlowingChild(CUlMpxContent& parent, const wchar_t* slot, const CUlMpxColor& glow) {
  auto child = std::make_unique<CUlMpxBasicMaterial>();
  child->SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0, 0, 0)));
  child->SetParameter(L"emission", CUlMpxVariant(glow));
  child->SetChildSlotName(slot);
  ASSERT_TRUE(parent.AddChild(child.release()));
  parent.SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(true), 2);
  parent.SetExtraRequirementParameter(slot, L"texture-amount", CUlMpxVariant(100.0), 2);
}

class ChildMaterialRender : public RenderTest {
 protected:
  // A square of side 3 in the plane y = 0 around the origin, its front
  // (its normal) towards -y.
  CUlvaneObject* AddSquare(int materialIndex) {
    KV_Mesh mesh;
    mesh.Reserve(4, 1);
    mesh.SetVertex(0, KV_3dPoint(-1.5, 0, -1.5));
    mesh.SetVertex(1, KV_3dPoint(1.5, 0, -1.5));
    mesh.SetVertex(2, KV_3dPoint(1.5, 0, 1.5));
    mesh.SetVertex(3, KV_3dPoint(-1.5, 0, 1.5));
    mesh.SetQuad(0, 0, 1, 2, 3);
    mesh.ComputeFaceNormals();
    mesh.ComputeVertexNormals();
    return AddMesh(mesh, L"Square", materialIndex);
  }
  // The colour at the square's centre seen from the front (-y) and from
  // behind (+y), each in a view of its own.
  void RenderBothSides(Rgb& front, Rgb& back) {
    for (const double side : {-1.0, 1.0}) {
      ASSERT_NE(OpenView(KV_3dPoint(0, 10 * side, 0), KV_3dPoint(0, 0, 0)), nullptr);
      const RenderedImage image = RenderImage();
      ASSERT_FALSE(image.IsEmpty());
      (side < 0 ? front : back) = ColourAt(image, KV_3dPoint(0, 0, 0));
      ASSERT_TRUE(UlvaneApp().CloseView(view));
      view = nullptr;
    }
  }
};

TEST_F(ChildMaterialRender, ABlendOfRedAndBlueShowsPurpleAtAnEvenMix) {
  struct Case {
    double mix, x;
    bool (*expected)(const Rgb&);
    const char* what;
  };
  const Case cases[] = {{0.0, -3, Red, "red"}, {0.5, 0, Purple, "purple"}, {1.0, 3, Blue, "blue"}};
  for (const Case& c : cases) {
    const int blend = AddContentMaterial(L"Blend", L"blend-material", [&](CUlMpxContent& content) {
      AddGlowingChild(content, L"material-1", CUlMpxColor(1, 0, 0));
      AddGlowingChild(content, L"material-2", CUlMpxColor(0, 0, 1));
      content.SetParameter(L"mix-amount", CUlMpxVariant(c.mix));
    });
    ASSERT_NE(AddSphere(KV_3dPoint(c.x, 0, 0), 1.0, blend), nullptr);
  }
  ASSERT_NE(OpenView(KV_3dPoint(0, -14, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  for (const Case& c : cases) {
    const Rgb centre = ColourAt(image, KV_3dPoint(c.x, -1, 0));
    EXPECT_TRUE(c.expected(centre)) << "mix " << c.mix << " should show " << c.what << ", shows " << centre;
  }
}

TEST_F(ChildMaterialRender, ADoubleSidedPlaneShowsItsFrontColourFromTheFrontAndItsBackColourFromBehind) {
  LoadOlderRenderer(true);
  ASSERT_NE(AddSquare(AddContentMaterial(L"Two sides", L"palvio-double-sided",
                                         [](CUlMpxContent& content) {
                                           content.SetParameter(L"Cs1", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
                                           content.SetParameter(L"Cs2", CUlMpxVariant(CUlMpxColor(0, 0, 1)));
                                         })),
            nullptr);
  Rgb front, back;
  RenderBothSides(front, back);
  EXPECT_TRUE(Red(front)) << front;
  EXPECT_TRUE(Blue(back)) << back;
}

class DisplayModeMaterialRender : public ChildMaterialRender {
 protected:
  void SetUp() override {
    ChildMaterialRender::SetUp();
    attributes = RaytracedDisplayMode();
    ASSERT_NE(attributes, nullptr);
  }

  CDisplayPipelineAttributes* attributes = nullptr;
};

TEST_F(DisplayModeMaterialRender, AGreenFrontMaterialRendersTheObjectsGreenAndTheirOwnBacksKeepTheirGlow) {
  CDisplayAttributeMaterial& front = attributes->m_FrontMaterial;
  front.m_bUseObjectMaterial = false;
  front.m_bUseWholeMaterial = false;
  front.m_bKeepColor = true;
  front.m_Color = KV_Color(0, 255, 0);
  attributes->m_bUseSeparateBack = true;
  attributes->m_BackMaterial.m_bUseObjectMaterial = true;

  // The objects' own material glows red through a render-kit material of its
  // own, as every material read from a document file does.
  const int red = AddContentMaterial(L"Red", L"basic-material", [](CUlMpxContent& content) {
    content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0, 0, 0)));
    content.SetParameter(L"emission", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
  });
  ASSERT_NE(AddSquare(red), nullptr);
  ASSERT_NE(AddSphere(KV_3dPoint(0, -3, 0), 0.8, red), nullptr);
  ASSERT_NE(OpenView(KV_3dPoint(0, -12, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  const Rgb sphere = ColourAt(image, KV_3dPoint(0, -3.8, 0));
  const Rgb square = ColourAt(image, KV_3dPoint(1.2, 0, 0));
  EXPECT_TRUE(LitGreen(sphere)) << sphere;
  EXPECT_TRUE(LitGreen(square)) << square;
  EXPECT_EQ(image.Count(Red), 0);
  ASSERT_TRUE(UlvaneApp().CloseView(view));
  view = nullptr;

  // From behind the square shows its back faces: the object's own glow.
  ASSERT_NE(OpenView(KV_3dPoint(0, 12, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage behind = RenderImage();
  ASSERT_FALSE(behind.IsEmpty());
  const Rgb back = ColourAt(behind, KV_3dPoint(1.2, 0, 0));
  EXPECT_TRUE(Red(back)) << back;
}

}  // namespace

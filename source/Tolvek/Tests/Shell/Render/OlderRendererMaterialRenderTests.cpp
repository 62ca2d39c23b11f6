// The older renderer's materials in rendered documents (the older renderer
// is the engine): a chrome sphere shows a red box beside it on its side
// facing the box, a glass sphere bends the stripes of a wall behind it, and
// an advanced material with a red diffuse colour renders red; asked for a
// white reflection, its Lambert model stays dull where its default model
// mirrors a glowing box beside it.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "RenderHarness.h"

namespace {

class OlderRendererMaterials : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    LoadOlderRenderer(true);
  }
};

bool Reddish(const Rgb& c) { return c.r > 60 && c.r > c.g + 40 && c.r > c.b + 40; }
// A lit red diffuse surface: red well above a dark green and blue (a white
// surface facing the camera's default light reads about 80, its flanks less).
bool DiffuseRed(const Rgb& c) { return c.r > 15 && c.r > 4 * c.g && c.r > 4 * c.b; }
bool Greenish(const Rgb& c) { return c.g > 60 && c.g > c.r + 20 && c.g > c.b + 20; }
// A highlight turns red towards white.
bool Whitened(const Rgb& c) { return c.g > 40 && c.b > 40; }

TEST_F(OlderRendererMaterials, AChromeSphereShowsTheRedBoxOnItsSideFacingTheBox) {
  AddBox(KV_3dPoint(1.6, -1.0, -1.0), KV_3dPoint(2.6, 1.0, 1.0), AddEmissiveMaterial(L"Red", 1, 0, 0));
  AddSphere(KV_3dPoint(0, 0, 0), 1.0, AddContentMaterial(L"Chrome", L"palvio-chrome"));
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  // A point whose mirror direction towards the camera turns to +x (the box)
  // and its mirror image turning to -x (nothing red there).
  const Rgb facing = ColourAt(image, KV_3dPoint(0.7, -0.7, 0));
  const Rgb away = ColourAt(image, KV_3dPoint(-0.7, -0.7, 0));
  EXPECT_TRUE(Reddish(facing)) << facing;
  EXPECT_FALSE(Reddish(away)) << away;
}

TEST_F(OlderRendererMaterials, AGlassSphereBendsTheStripesBehindIt) {
  const int white = AddEmissiveMaterial(L"White", 1, 1, 1);
  const int black = AddEmissiveMaterial(L"Black", 0, 0, 0);
  for (int i = -8; i < 8; ++i)
    AddBox(KV_3dPoint(i * 0.5, 3.0, -3.0), KV_3dPoint(i * 0.5 + 0.5, 3.2, 3.0), (i & 1) ? white : black);
  CUlvaneObject* sphere = AddSphere(KV_3dPoint(0, 0, 0), 1.2, AddContentMaterial(L"Glass", L"palvio-glass"));
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage glass = RenderImage();
  ASSERT_TRUE(Move(sphere, KV_3dVector(0, 0, 20)));
  const RenderedImage plain = RenderImage();
  ASSERT_FALSE(glass.IsEmpty());
  ASSERT_FALSE(plain.IsEmpty());
  // Along the row through the sphere's centre, bright and dark pixels of
  // the stripes agree outside the sphere and differ inside it.
  double cx = 0, cy = 0, ex = 0, ey = 0;
  ASSERT_TRUE(Project(KV_3dPoint(0, 0, 0), cx, cy));
  ASSERT_TRUE(Project(KV_3dPoint(1.2, 0, 0), ex, ey));
  const int radius = int(ex - cx);
  ASSERT_GT(radius, 4);
  auto bright = [](const Rgb& c) { return c.r + c.g + c.b > 3 * 128; };
  int inside = 0, insideDiffer = 0, outside = 0, outsideDiffer = 0;
  for (int x = 0; x < glass.Width(); ++x) {
    const bool differ = bright(glass.At(x, int(cy))) != bright(plain.At(x, int(cy)));
    const int d = x - int(cx);
    if (d > -radius + 1 && d < radius - 1) {
      ++inside;
      insideDiffer += differ ? 1 : 0;
    } else if (d < -radius - 1 || d > radius + 1) {
      ++outside;
      outsideDiffer += differ ? 1 : 0;
    }
  }
  EXPECT_GT(insideDiffer * 4, inside) << insideDiffer << " of " << inside;
  EXPECT_LT(outsideDiffer * 10, outside) << outsideDiffer << " of " << outside;
}

TEST_F(OlderRendererMaterials, AnAdvancedLambertSphereRendersRedAndDullWhereTheDefaultOneMirrors) {
  // The same red content asking for a white reflection: the default diffuse
  // model mirrors the green box beside the sphere (and, all reflection, has
  // no diffuse part left); the Lambert one never reflects, so it stays red
  // all over, on its side facing the box too.
  struct Case {
    const wchar_t* baseShader;
    bool mirrors;
  };
  const int green = AddEmissiveMaterial(L"Green", 0, 1, 0);
  AddBox(KV_3dPoint(1.6, -1.0, -1.0), KV_3dPoint(2.6, 1.0, 1.0), green);
  for (const Case& c : {Case{L"lambert", false}, Case{L"default", true}}) {
    SCOPED_TRACE(::testing::Message() << "base shader " << KV_Narrow(c.baseShader));
    const int material = AddContentMaterial(c.baseShader, L"palvio-pam", [&](CUlMpxContent& content) {
      content.SetParameter(L"base-shader", CUlMpxVariant(c.baseShader));
      content.SetParameter(L"ams-diffuse-color", CUlMpxVariant(CUlMpxColor(0.8f, 0.05f, 0.05f)));
      content.SetParameter(L"ams-diffuse-amount", CUlMpxVariant(1.0));
      content.SetParameter(L"ams-reflect-color", CUlMpxVariant(CUlMpxColor(1, 1, 1)));
    });
    CUlvaneObject* sphere = AddSphere(KV_3dPoint(0, 0, 0), 1.0, material);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
    const RenderedImage image = RenderImage();
    ASSERT_FALSE(image.IsEmpty());
    const Rgb front = ColourAt(image, KV_3dPoint(0, -1, 0));
    const Rgb facing = ColourAt(image, KV_3dPoint(0.7, -0.7, 0));
    EXPECT_EQ(DiffuseRed(front), !c.mirrors) << front;
    EXPECT_EQ(DiffuseRed(facing), !c.mirrors) << facing;
    EXPECT_EQ(Greenish(facing), c.mirrors) << facing;
    ASSERT_TRUE(doc->DeleteObject(sphere));
    ASSERT_TRUE(UlvaneApp().CloseView(view));
    view = nullptr;
  }
}

TEST_F(OlderRendererMaterials, AnAdvancedMaterialsSpecularLevelLightsAHighlight) {
  // Two red spheres of the default diffuse model, without and with a
  // specular level (taken as it is, not as a percentage).
  const KV_3dPoint dull(-1.6, 0, 0), shiny(1.6, 0, 0);
  for (const auto& [centre, level] : {std::pair{dull, 0.0}, std::pair{shiny, 1.0}}) {
    const int material = AddContentMaterial(L"Red", L"palvio-pam", [&](CUlMpxContent& content) {
      content.SetParameter(L"base-shader", CUlMpxVariant(L"default"));
      content.SetParameter(L"ams-diffuse-color", CUlMpxVariant(CUlMpxColor(0.8f, 0.0f, 0.0f)));
      content.SetParameter(L"hl-ams-specular-level", CUlMpxVariant(level));
    });
    ASSERT_NE(AddSphere(centre, 1.2, material), nullptr);
  }
  // A black background: the square around a sphere takes in its corners.
  SetSolidBackground(KV_Color(0, 0, 0));
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_EQ(CountAround(image, dull, 1.2, Whitened), 0);
  EXPECT_GT(CountAround(image, shiny, 1.2, Whitened), 0);
}

}  // namespace

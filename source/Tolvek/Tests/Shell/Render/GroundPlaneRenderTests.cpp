// The document's ground plane rendered through the host with the older
// renderer current, lit only by a white light-dome object: a red sphere
// above it stays red all round and darkens the plane below it; switched off
// through the host, the next image has no plane. With the plane's material
// made a shadow catcher the plane shows the background but for the shadow.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvLight.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneEvents.h>

#include "RenderHarness.h"

namespace {

double Luminance(const Rgb& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
// The luminance of the light that reached the pixel: the picture is encoded
// for the display with the document's gamma, which would shrink a shadow's
// share (a fifth less light shows as a tenth less brightness).
double LightLuminance(const Rgb& c) {
  const auto decoded = [](int v) { return 255.0 * std::pow(v / 255.0, static_cast<double>(kShowroomGamma)); };
  return 0.2126 * decoded(c.r) + 0.7152 * decoded(c.g) + 0.0722 * decoded(c.b);
}
bool IsRed(const Rgb& c) { return c.r > 40 && c.r > 2 * c.g && c.r > 2 * c.b; }
int Distance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class GroundPlaneRender : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    LoadOlderRenderer(true);
  }
  int AddRedMaterial() {
    KV_Material material;
    material.m_material_name = KV_wString(L"Red");
    material.SetDiffuse(KV_Color(255, 0, 0));
    return doc->AddMaterial(material);
  }
  // The ground plane at altitude 0, on, with a white basic material of the
  // document's own.
  CUlMpxContent* TurnOnGroundPlane() {
    auto white = std::make_unique<CUlMpxBasicMaterial>();
    white->SetInstanceName(L"Ground");
    white->SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(1, 1, 1)));
    CUlMpxContent* material = doc->AttachContent(std::move(white));
    CUlMpxGroundPlane& plane = doc->GroundPlane();
    plane.m_on = true;
    plane.m_altitude = 0.0;
    plane.m_material = material->InstanceId();
    return material;
  }
  // The one light: the older renderer's light-dome object, a white
  // constant colour all around.
  void AddWhiteDome() {
    const int definition = doc->AddInstanceDefinition(L"palvio$lightdome", {});
    CUlvaneInstanceObject* dome = doc->AddInstanceObject(definition, KV_Xform::Identity());
    ASSERT_NE(dome, nullptr);
    ASSERT_TRUE(doc->SetObjectUserString(dome, L"palvio/light-dome/texture/on", L"bool:0"));
  }
  // The mean colour of the 5 x 3 pixels around where a world point shows:
  // a few passes under a dome leave single pixels noisy.
  Rgb At(const RenderedImage& image, const KV_3dPoint& point) {
    double x = 0, y = 0;
    EXPECT_TRUE(Project(point, x, y));
    Rgb sum;
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -2; dx <= 2; ++dx, ++count) {
        const Rgb c = image.At(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
        sum.r += c.r, sum.g += c.g, sum.b += c.b;
      }
    return Rgb{sum.r / count, sum.g / count, sum.b / count};
  }
  CUlvaneView* OpenTheView() { return OpenView(KV_3dPoint(0, -12, 2.5), KV_3dPoint(0, 0, 1.2), 64, 48, kPasses); }

  static constexpr int kPasses = 12;
  static inline const KV_3dPoint kCentre{0, 0, 1.5};
  // On the plane: just below the sphere (in its shadow) and well beside it.
  static inline const KV_3dPoint kContact{0, 0, 0}, kBeside{3.5, 1.0, 0};
  // Seen from the camera: the sphere's top, its two upper flanks and its
  // underside.
  static inline const KV_3dPoint kTop{0, -0.4, 2.35}, kLeft{-0.75, -0.45, 1.9}, kRight{0.75, -0.45, 1.9},
      kBottom{0, -0.75, 0.85};
  // Far above the horizon: the background.
  static inline const KV_3dPoint kSky{0, 88, 11};
};

TEST_F(GroundPlaneRender, ARedSphereStaysRedAndDarkensThePlaneBelowItAndThePlaneGoesWhenSwitchedOff) {
  ASSERT_NE(AddSphere(kCentre, 1.0, AddRedMaterial()), nullptr);
  TurnOnGroundPlane();
  AddWhiteDome();
  ASSERT_NE(OpenTheView(), nullptr);

  RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  for (const KV_3dPoint& p : {kCentre, kTop, kLeft, kRight, kBottom})
    EXPECT_TRUE(IsRed(At(image, p))) << At(image, p) << " on the sphere at " << p.x << ", " << p.z;
  const Rgb beside = At(image, kBeside), contact = At(image, kContact);
  EXPECT_GT(Luminance(beside), 60) << beside << ": the lit plane";
  EXPECT_LT(LightLuminance(contact), 0.8 * LightLuminance(beside)) << contact << " under the sphere, " << beside << " beside";
  const Rgb background = At(image, kSky);
  EXPECT_GT(Distance(beside, background), 30) << "the plane itself shows beside the sphere";

  // Off through the host: the next image has no plane.
  doc->GroundPlane().m_on = false;
  doc->DocumentSettingsChanged(UL_mpx_settings_ground_plane);
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_TRUE(IsRed(At(image, kCentre))) << At(image, kCentre);
  EXPECT_LE(Distance(At(image, kContact), At(image, kSky)), 30) << At(image, kContact) << " where the shadow was";
  EXPECT_LE(Distance(At(image, kBeside), At(image, kSky)), 30) << At(image, kBeside) << " where the plane was";
}

TEST_F(GroundPlaneRender, AShadowCatcherPlaneShowsTheBackgroundExceptTheSpheresShadow) {
  ASSERT_NE(AddSphere(kCentre, 1.0, AddRedMaterial()), nullptr);
  CUlMpxContent* ground = TurnOnGroundPlane();
  AddWhiteDome();
  SetSolidBackground(KV_Color(90, 140, 210));
  ASSERT_NE(OpenTheView(), nullptr);
  RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  ASSERT_GT(Distance(At(image, kBeside), At(image, kSky)), 30) << "the white plane differs from the background";

  // Fully transparent without refraction: the plane catches shadows.
  ground->SetParameter(L"transparency", CUlMpxVariant(1.0));
  ground->SetParameter(L"ior", CUlMpxVariant(0.0));
  ground->Changed(1);
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_TRUE(IsRed(At(image, kCentre))) << At(image, kCentre);
  const Rgb beside = At(image, kBeside), sky = At(image, kSky), contact = At(image, kContact);
  EXPECT_LE(Distance(beside, sky), 30) << beside << " beside the sphere, " << sky << " in the sky";
  EXPECT_LT(LightLuminance(contact), 0.8 * LightLuminance(beside)) << contact << " in the shadow, " << beside << " beside";
}

}  // namespace

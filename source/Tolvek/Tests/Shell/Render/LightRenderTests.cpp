// Lights rendered through the host: a spot light lights a white slab and
// the side of a white sphere facing it and throws the sphere's shadow away
// from itself; moving the light moves the lit side and the shadow; switching it off leaves the default light
// lighting the scene from the camera. The light manager holds the spot as
// the host describes it.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvLight.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/UlvaneObject.h>

#include "RenderHarness.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "ShaderTree.h"

namespace {

double Luminance(const Rgb& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

class LightRender : public RenderTest {
 protected:
  int AddWhiteMaterial() {
    KV_Material material;
    material.m_material_name = KV_wString(L"White");
    material.SetDiffuse(KV_Color(255, 255, 255));
    return doc->AddMaterial(material);
  }
  // A spot light at `at` aimed at the sphere's centre.
  static KV_Light Spot(const KV_3dPoint& at) {
    KV_Light light;
    light.m_style = KV_Light::world_spot_light;
    light.m_light_name = KV_wString(L"Spot");
    light.m_location = at;
    light.m_direction = kSphereCentre - at;
    light.m_intensity = 2.0;
    light.m_hotspot = 0.5;
    return light;
  }
  // The brightness where a world point shows.
  double At(const RenderedImage& image, const KV_3dPoint& point) { return Luminance(ColourAt(image, point)); }

  static inline const KV_3dPoint kSphereCentre{0, 0, 1};
};

TEST_F(LightRender, ASpotLightsOneSideAndItsShadowFollowsTheLight) {
  const int white = AddWhiteMaterial();
  ASSERT_NE(AddBox(KV_3dPoint(-6, -6, -1), KV_3dPoint(6, 6, 0), white), nullptr);
  ASSERT_NE(AddSphere(kSphereCentre, 1.0, white), nullptr);
  CUlvaneLight* light = doc->AddLight(Spot(KV_3dPoint(-6, 0, 4)));
  ASSERT_NE(light, nullptr);
  ASSERT_NE(OpenView(KV_3dPoint(0, -14, 9), KV_3dPoint(0, 0, 0)), nullptr);

  // Floor points in the shadow of each side and beside it, and the sphere's
  // flank as the camera sees it.
  const KV_3dPoint shadowRight(2.2, 0, 0), besideRight(2.2, 2.5, 0);
  const KV_3dPoint shadowLeft(-2.2, 0, 0), besideLeft(-2.2, 2.5, 0);
  const KV_3dPoint flankLeft(-0.75, -0.55, 1.35);
  const KV_3dPoint flankRight(0.75, -0.55, 1.35);

  RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_LT(At(image, shadowRight), 0.5 * At(image, besideRight)) << "the shadow falls away from the light";
  EXPECT_GT(At(image, shadowLeft), 0.5 * At(image, besideLeft));
  EXPECT_GT(At(image, flankLeft), 2 * At(image, flankRight)) << "the sphere is lit on the light's side";

  // The slot holds the spot as the host describes it.
  ASSERT_NE(Scene(), nullptr);
  const ShaderTree manager = DumpShaderTree(Scene()->GetLightManager());
  EXPECT_EQ(manager.at("m_aLightInstances[0]"), "LightInstanceStandard");
  EXPECT_EQ(manager.at("m_aLightInstances[0].m_rLight"), "LightPoint");
  EXPECT_EQ(manager.at("m_aLightInstances[0].m_rLight.m_vColor"), "(2, 2, 2)");
  EXPECT_EQ(manager.at("m_aLightInstances[0].m_rLight.m_rShaderFocus"), "LightFocusCone");
  // Full cone twice the spot angle (45 degrees), the hot spot half of it.
  EXPECT_NEAR(std::stod(manager.at("m_aLightInstances[0].m_rLight.m_rShaderFocus.m_fFalloffCos")),
              std::cos(M_PI / 4), 1e-5);
  EXPECT_NEAR(std::stod(manager.at("m_aLightInstances[0].m_rLight.m_rShaderFocus.m_fHotspotCos")),
              std::cos(M_PI / 8), 1e-5);

  // Moved to the other side through the host.
  ASSERT_TRUE(doc->ModifyLight(light, Spot(KV_3dPoint(6, 0, 4))));
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_LT(At(image, shadowLeft), 0.5 * At(image, besideLeft));
  EXPECT_GT(At(image, shadowRight), 0.5 * At(image, besideRight));
  EXPECT_GT(At(image, flankRight), 2 * At(image, flankLeft));

  // Switched off: the default light lights the scene from the camera's side.
  KV_Light off = Spot(KV_3dPoint(6, 0, 4));
  off.m_bOn = false;
  ASSERT_TRUE(doc->ModifyLight(light, off));
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_GT(At(image, flankLeft), 40);
  EXPECT_GT(At(image, shadowLeft), 0.5 * At(image, besideLeft));
  EXPECT_GT(At(image, shadowRight), 0.5 * At(image, besideRight));
  const ShaderTree fallback = DumpShaderTree(Scene()->GetLightManager());
  EXPECT_EQ(fallback.at("m_aLightInstances[0].m_rLight"), "LightDirect");
}

}  // namespace

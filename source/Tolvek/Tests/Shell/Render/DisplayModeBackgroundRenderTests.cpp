// A display mode with a background of its own, rendered through the host:
// camera rays show the mode's solid colour, while a mirror sphere still
// reflects the document's background colour.

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneDisplayAttrs.h>

#include "RenderHarness.h"

namespace {

TEST_F(RenderTest, ADisplayModesSolidBackgroundShowsToCameraRaysButNotInReflections) {
  const Rgb documentColour{40, 90, 200}, modeColour{30, 190, 60};
  SetSolidBackground(KV_Color(documentColour.r, documentColour.g, documentColour.b));
  CDisplayPipelineAttributes* mode = RaytracedDisplayMode();
  ASSERT_NE(mode, nullptr);
  mode->m_BackgroundMode = CDisplayPipelineAttributes::bg_solid;
  mode->m_SolidColor = KV_Color(modeColour.r, modeColour.g, modeColour.b);

  KV_Material mirror;
  mirror.m_material_name = KV_wString(L"Mirror");
  mirror.SetDiffuse(KV_Color(0, 0, 0));
  mirror.SetReflectivity(1.0);
  ASSERT_NE(AddSphere(KV_3dPoint(0, 0, 0), 2.0, doc->AddMaterial(mirror)), nullptr);
  ASSERT_NE(OpenView(KV_3dPoint(0, -12, 0), KV_3dPoint(0, 0, 0)), nullptr);

  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  const Rgb corner = image.At(1, 1);
  // The passes' sampling leaves a few levels of noise on a flat colour.
  EXPECT_TRUE(corner.IsNear(modeColour, 8)) << corner;
  // The sphere's centre faces the camera and mirrors what lies behind it.
  const Rgb centre = ColourAt(image, KV_3dPoint(0, 0, 0));
  EXPECT_TRUE(centre.IsNear(documentColour, 24)) << centre;
}

}  // namespace

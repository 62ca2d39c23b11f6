// The older renderer's environments in rendered documents (the older
// renderer is the engine, the document's background shows its
// environment): a physical sky under a high document sun is bluer above
// than near the horizon, and global fog greys a distant sphere more than a
// near one.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>

#include "RenderHarness.h"

namespace {

class OlderRendererEnvironments : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    LoadOlderRenderer(true);
  }
  // Makes an environment of the older renderer's type, edited by `change`,
  // the document's environment and shows it as the background.
  void UseEnvironment(const wchar_t* typeName, const std::function<void(CUlMpxContent&)>& change = nullptr) {
    std::unique_ptr<CUlMpxContent> environment(UlMpxContentFactories().NewContentFromTypeName(typeName));
    ASSERT_NE(environment, nullptr);
    if (change) change(*environment);
    CUlMpxContent* attached = doc->AttachContent(std::move(environment));
    ASSERT_NE(attached, nullptr);
    doc->SetCurrentContentInstanceId(L"environment", attached->InstanceId());
    KV_3dmRenderSettings settings = doc->Properties().RenderSettings();
    settings.m_background_style = 3;
    doc->SetRenderSettings(settings);
  }
};

TEST_F(OlderRendererEnvironments, APhysicalSkyUnderAHighSunIsBluerAboveThanAtTheHorizon) {
  doc->Sun().m_on = true;
  doc->Sun().m_altitude = 70.0;
  doc->Sun().m_azimuth = 180.0;  // behind the camera's back
  // An energy scale that keeps the daylight sky below white in the
  // linear output.
  UseEnvironment(L"palvio-physical-sky", [](CUlMpxContent& sky) { sky.SetParameter(L"energy-scale", 3000.0); });
  // Looking north along the ground, a little upwards: the horizon lies in
  // the lower part of the picture.
  ASSERT_NE(OpenView(KV_3dPoint(0, 0, 0), KV_3dPoint(0, 10, 2)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  double hx = 0, hy = 0;
  ASSERT_TRUE(Project(KV_3dPoint(0, 1000, 0), hx, hy));
  ASSERT_GT(hy, 2);
  const int horizonRow = int(hy) - 1;  // just above the horizon
  // Blue over red: its share grows from the horizon upwards.
  auto blueness = [&image](int row) {
    double red = 0, blue = 0;
    for (int x = 0; x < image.Width(); ++x) red += image.At(x, row).r, blue += image.At(x, row).b;
    return blue / (red + 1.0);
  };
  const Rgb top = image.At(image.Width() / 2, 0), low = image.At(image.Width() / 2, horizonRow);
  EXPECT_GT(top.b, top.r) << top;
  EXPECT_GT(blueness(0), 1.5 * blueness(horizonRow)) << top << " above " << low;
}

TEST_F(OlderRendererEnvironments, GlobalFogGreysADistantSphereMoreThanANearOne) {
  UseEnvironment(L"palvio-global-fog", [](CUlMpxContent& fog) {
    fog.SetParameter(L"fog-color", CUlMpxColor(1, 1, 1));
    fog.SetParameter(L"bg-color", CUlMpxColor(0, 0, 0));
    fog.SetParameter(L"near-range", 0.0);
    fog.SetParameter(L"far-range", 60.0);
    fog.SetParameter(L"near-percent", 0.0);
    fog.SetParameter(L"far-percent", 100.0);
  });
  const int grey = AddEmissiveMaterial(L"Grey", 0.2, 0.2, 0.2);
  // The far sphere is as large in the picture as the near one.
  AddSphere(KV_3dPoint(-1.0, 5.0, 0), 0.6, grey);
  AddSphere(KV_3dPoint(8.0, 40.0, 0), 4.8, grey);
  ASSERT_NE(OpenView(KV_3dPoint(0, 0, 0), KV_3dPoint(0, 10, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  const Rgb nearColour = ColourAt(image, KV_3dPoint(-1.0, 5.0, 0));
  const Rgb farColour = ColourAt(image, KV_3dPoint(8.0, 40.0, 0));
  // White fog: the farther grey is lighter, nearer the fog's colour.
  EXPECT_GT(farColour.g, nearColour.g + 20) << farColour << " against " << nearColour;
  EXPECT_LT(nearColour.g, 150) << nearColour;
}

}  // namespace

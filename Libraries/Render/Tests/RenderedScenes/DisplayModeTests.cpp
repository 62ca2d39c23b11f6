// Display modes on a rendered scene: a unit box on a plane seen from above,
// both lit straight down by a white directional light in their own colours.
// In the ambient-occlusion mode every pixel is grey, the plane darker close
// to the box than far from it; back in mode 0 the picture is the one the own
// materials gave before. The display window's right-click menu switches
// the modes as the user chooses them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/Entities/IEntityIterator.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Render/IMgrDisplayModes.h>

#include "Displays/DisplayFixture.h"

#include "InstanceList.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kPasses = 4;
const TopDownView kView{2.0f, 1.5f, kWidth, kHeight};
const Vector3f kPlaneAlbedo(0.8f, 0.3f, 0.1f);
const Vector3f kBoxAlbedo(0.1f, 0.4f, 0.9f);
constexpr float kBoxHalf = 0.5f;

class DisplayModeSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(kView.Apply(scene));
    Entities::MaterialEffect* plane = scene.AddMaterial(scene.Lambert(kPlaneAlbedo), {{"m_iMaxGIRays", 0}});
    Entities::MaterialEffect* box = scene.AddMaterial(scene.Lambert(kBoxAlbedo), {{"m_iMaxGIRays", 0}});
    instances.instances.push_back(scene.AddMesh(MakePlane(4.0f), plane));
    instances.instances.push_back(scene.AddMesh(MakeBox(Vector3f(kBoxHalf, kBoxHalf, kBoxHalf)), box,
                                                Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.0f, 0.0f, kBoxHalf)));
    for (Entities::IPrimitiveInstance* instance : instances.instances) ASSERT_NE(instance, nullptr);
    ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", Vector3f(1, 1, 1)}}),
                             LightFrame(Vector3f(0, 0, 5), Vector3f(0, 0, -1))),
              nullptr);
    ASSERT_TRUE(scene.Open(kWidth, kHeight));
  }
  void TearDown() override { scene.Manager().ShutdownDisplayModes(); }

  // Mean of the green channel over the plane's pixels whose samples all lie
  // in the ring around the box between the distances (from the box's side,
  // measured along x or y).
  float PlaneMean(float nearDistance, float farDistance, int& count) {
    const float a = kBoxHalf;
    float sum = 0.0f;
    count = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const float reach = a + farDistance;
        if (!kView.Inside(x, y, -reach, reach, -reach, reach)) continue;
        const float keep = a + nearDistance;
        if (!kView.Outside(x, y, -keep, keep, -keep, keep)) continue;
        sum += scene.Mean(x, y).g;
        ++count;
      }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
  }

  SceneBuilder scene;
  InstanceList instances;
};

TEST_F(DisplayModeSceneTest, AmbientOcclusionIsGreyAndDarkerNearTheBoxAndModeZeroBringsTheColoursBack) {
  ASSERT_TRUE(scene.RenderPasses(kPasses));
  const std::vector<Color4f> own = scene.MeanImage();
  // Seen from above: the box's top in its colour, the plane in its own.
  const Color4f top = scene.Mean(kWidth / 2, kHeight / 2);
  EXPECT_GT(top.b, 2.0f * top.r);
  const Color4f corner = scene.Mean(1, 1);
  EXPECT_GT(corner.r, 2.0f * corner.b);

  ASSERT_TRUE(scene.Manager().InitDisplayModes(&instances));
  IMgrDisplayModes* modes = scene.Manager().GetMgrDisplayModes();
  ASSERT_TRUE(modes->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AO, false));
  ASSERT_TRUE(scene.RenderPasses(kPasses));
  float darkest = 1.0f;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Color4f c = scene.Mean(x, y);
      ASSERT_NEAR(c.r, c.g, 1e-5f) << x << ", " << y;
      ASSERT_NEAR(c.b, c.g, 1e-5f) << x << ", " << y;
      ASSERT_GE(c.g, 0.0f) << x << ", " << y;
      ASSERT_LE(c.g, 1.0f + 1e-5f) << x << ", " << y;
      darkest = std::min(darkest, c.g);
    }
  // Nothing lies above the box's top; the plane next to the box sees it over
  // much of its sky, the plane far away hardly at all.
  EXPECT_NEAR(scene.Mean(kWidth / 2, kHeight / 2).g, 1.0f, 1e-5f);
  int nearCount = 0;
  int farCount = 0;
  const float nearMean = PlaneMean(0.0f, 0.45f, nearCount);
  const float farMean = PlaneMean(1.0f, 10.0f, farCount);
  EXPECT_GE(nearCount, 8);
  EXPECT_GE(farCount, 8);
  EXPECT_LT(nearMean, 0.85f);
  EXPECT_GT(farMean, 0.9f);
  EXPECT_LT(nearMean + 0.1f, farMean);
  EXPECT_LT(darkest, nearMean);

  ASSERT_TRUE(modes->SetDisplayMode(IMgrDisplayModes::kDisplayMode_Own, false));
  ASSERT_TRUE(scene.RenderPasses(kPasses));
  const std::vector<Color4f> again = scene.MeanImage();
  ASSERT_EQ(again.size(), own.size());
  for (size_t i = 0; i < own.size(); ++i) {
    ASSERT_NEAR(again[i].r, own[i].r, 1e-5f) << i;
    ASSERT_NEAR(again[i].g, own[i].g, 1e-5f) << i;
    ASSERT_NEAR(again[i].b, own[i].b, 1e-5f) << i;
  }
}

// A grey pixel has red, green and blue alike; the box's top is blue in its
// own material.
bool AllGrey(const SceneBuilder& scene) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Color4f c = scene.Mean(x, y);
      if (std::fabs(c.r - c.g) > 1e-5f || std::fabs(c.b - c.g) > 1e-5f) return false;
    }
  return true;
}

TEST_F(DisplayModeSceneTest, TheDisplaysMenuOffersTheModesAndTheNextPassRendersTheChosenOne) {
  ASSERT_TRUE(scene.Manager().InitDisplayModes(&instances));
  IMgrDisplayModes* modes = scene.Manager().GetMgrDisplayModes();
  ASSERT_NE(modes, nullptr);
  HWND parent = MakeParentWindow(nullptr);
  ASSERT_NE(parent, nullptr);
  MgrConsole consoles;
  auto* display = new FrameBufferDisplayEmbedded();
  ASSERT_TRUE(display->Attach(scene.Manager().GetFrameBuffer(), &consoles));
  ASSERT_TRUE(display->Create(kWidth, kHeight, parent));
  scene.Manager().SetFrameBufferDisplay(display);  // the session hands over its display-mode manager
  ASSERT_EQ(display->GetMgrDisplayModes(), modes);

  const std::vector<std::string> menu = {"0 End &Session",          "-", "206 Realistic *", "207 Ambient Occlusion",
                                         "208 Ambient Occlusion(2)", "209 Simple Lighting"};
  EXPECT_EQ(RightClickMenu(*display), menu);

  const struct {
    int command;
    IMgrDisplayModes::DisplayMode mode;
    bool grey;
  } choices[] = {{207, IMgrDisplayModes::kDisplayMode_AO, true}, {206, IMgrDisplayModes::kDisplayMode_Own, false}};
  for (const auto& choice : choices) {
    SendMessage(display->GetWindow(), WM_COMMAND, static_cast<WPARAM>(choice.command), 0);
    EXPECT_EQ(modes->GetDisplayMode(), choice.mode) << choice.command;
    std::vector<std::string> checked;
    for (const std::string& line : RightClickMenu(*display))
      if (line.size() > 2 && line.compare(line.size() - 2, 2, " *") == 0) checked.push_back(line);
    ASSERT_EQ(checked.size(), 1u) << choice.command;
    EXPECT_EQ(checked[0].substr(0, 4), std::to_string(choice.command) + " ");
    ASSERT_TRUE(scene.RenderPasses(1));
    EXPECT_EQ(AllGrey(scene), choice.grey) << choice.command;
  }

  // A mode the menu does not offer leaves every entry unchecked.
  ASSERT_TRUE(modes->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AOFastIBL, false));
  const std::vector<std::string> unchecked = {"0 End &Session",          "-", "206 Realistic", "207 Ambient Occlusion",
                                              "208 Ambient Occlusion(2)", "209 Simple Lighting"};
  EXPECT_EQ(RightClickMenu(*display), unchecked);

  scene.Manager().SetFrameBufferDisplay(nullptr);
  display->DeleteThis();
  DestroyWindow(parent);
}

}  // namespace

// Viewport and view comparisons, exact and within the projection fuzz or
// while the camera tracker is enabled.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneApp.h>

#include "Base/TolvekTestFlags.h"
#include "Base/TolvekViewCompare.h"
#include "HostObjects.h"
#include "TrackerEnvironment.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

// The projection fuzz and the tracker's state are shared by the whole process. They are set back
// before and after each test so that no comparison is loosened by what an earlier test left on.
class ViewCompareTest : public HostDocumentTest {
 protected:
  void SetUp() override {
    HostDocumentTest::SetUp();
    TrackerReset();
    // Switched off explicitly, so a test starts with exact comparison whatever state the reset
    // leaves.
    TrackerSwitch("VispundTestSetEnabled", 0);
    TolvekProjectionFuzz() = TolvekProjectionFuzzSettings();
  }
  void TearDown() override {
    TolvekProjectionFuzz() = TolvekProjectionFuzzSettings();
    TrackerReset();
    HostDocumentTest::TearDown();
  }
};

// At 0 degrees the camera looks along (0, 1, 0), from (0, -10, 0) towards the origin; at 1 degree
// the direction is about (-0.017, 1, 0). The target stays at the origin for every angle, so two
// such views differ in direction but not in target.
KV_Viewport Looking(double degreesAboutZ, const KV_3dPoint& location = KV_3dPoint(0, -10, 0)) {
  KV_Viewport viewport;
  const double a = degreesAboutZ * kDegree;
  viewport.SetCameraFrame(location, KV_3dVector(-std::sin(a), std::cos(a), 0), KV_3dVector(0, 0, 1));
  viewport.SetTargetPoint(KV_3dPoint(0, 0, 0));
  return viewport;
}

TEST_F(ViewCompareTest, ADegreeApartIsTheSameOnlyWithFuzzOrTheTracker) {
  const struct {
    const char* name;
    bool fuzz, tracker;
    double degrees;
    bool same;
  } cases[] = {
      {"exact", false, false, 1.0, false},
      {"exact, the same direction", false, false, 0.0, true},
      {"fuzz", true, false, 1.0, true},
      {"fuzz, turned the other way", true, false, -1.0, true},
      {"fuzz, beyond its 2 degrees", true, false, 3.0, false},
      {"tracker enabled", false, true, 1.0, true},
      {"tracker enabled, turned the other way", false, true, -1.5, true},
  };
  for (const auto& c : cases) {
    // Both switches are set in every round, because the previous case leaves its own values
    // behind.
    TolvekProjectionFuzz().Enable = c.fuzz;
    TrackerSwitch("VispundTestSetEnabled", c.tracker ? 1 : 0);
    EXPECT_EQ(TolvekSameViewport(Looking(0), Looking(c.degrees)), c.same) << c.name;
    // The answer must not depend on which viewport comes first.
    EXPECT_EQ(TolvekSameViewport(Looking(c.degrees), Looking(0)), c.same) << c.name << ", swapped";
  }
}

TEST_F(ViewCompareTest, FuzzyComparisonLimits) {
  // These two lists enclose the limits from both sides. Camera location and target may move by
  // less than about 0.05: 0.04 and 0.049 pass, 0.06 and 0.051 do not. Projection, lens length and
  // screen port have no such room, and even 1e-6 on the lens or one pixel counts.
  const std::function<void(KV_Viewport&)> same[] = {
      [](KV_Viewport& v) { v = Looking(0, KV_3dPoint(0.04, -10, 0)); },
      [](KV_Viewport& v) { v.SetTargetPoint(KV_3dPoint(0, 0, 0.049)); },
  };
  const std::function<void(KV_Viewport&)> different[] = {
      [](KV_Viewport& v) { v = Looking(0, KV_3dPoint(0.06, -10, 0)); },
      [](KV_Viewport& v) { v.SetTargetPoint(KV_3dPoint(0, 0, 0.051)); },
      [](KV_Viewport& v) { v.SetProjection(false); },
      [](KV_Viewport& v) { v.SetCamera35mmLensLength(v.Camera35mmLensLength() + 1e-6); },
      [](KV_Viewport& v) { v.SetScreenPort(0, 641, 480, 0); },
      [](KV_Viewport& v) { v.SetScreenPort(0, 640, 481, 0); },
      // Rolled about the view direction: the up vector turns by 3 degrees.
      [](KV_Viewport& v) {
        // The new up vector is about (0.052, 0, 0.999), still at right angles to the view
        // direction (0, 1, 0). Only the roll differs, so comparing directions alone would miss it.
        v.SetCameraFrame(v.CameraLocation(), v.CameraDirection(), KV_3dVector(std::sin(3 * kDegree), 0, std::cos(3 * kDegree)));
      },
  };
  TolvekProjectionFuzz().Enable = true;
  const KV_Viewport base = Looking(0);
  for (size_t i = 0; i < std::size(same); ++i) {
    KV_Viewport v = base;
    same[i](v);
    EXPECT_TRUE(TolvekSameViewportFuzzy(base, v)) << i;
    EXPECT_TRUE(TolvekSameViewport(base, v)) << i;
  }
  for (size_t i = 0; i < std::size(different); ++i) {
    KV_Viewport v = base;
    different[i](v);
    EXPECT_FALSE(TolvekSameViewportFuzzy(base, v)) << i;
    EXPECT_FALSE(TolvekSameViewport(base, v)) << i;
    // Whatever the fuzzy comparison rejects, the exact one has to reject too. The fuzz is switched
    // on again for the next round.
    TolvekProjectionFuzz().Enable = false;
    EXPECT_FALSE(TolvekSameViewport(base, v)) << i;
    TolvekProjectionFuzz().Enable = true;
  }
  TolvekProjectionFuzz().Enable = false;
  // The same 0.04 shift that passed with fuzz is refused without it. The 1e-11 in the next check
  // still passes, so the exact comparison is not bit by bit.
  EXPECT_FALSE(TolvekSameViewport(base, Looking(0, KV_3dPoint(0.04, -10, 0))));
  EXPECT_TRUE(TolvekSameViewport(base, Looking(0, KV_3dPoint(1e-11, -10, 0))));
}

TEST_F(ViewCompareTest, ViewsCompareTheirImagesWithoutRegardToCase) {
  KV_3dmView a;
  a.m_vp = Looking(0);
  a.m_image_file_name = L"C:/Traces/Front.BMP";
  const std::function<void(KV_3dmView&)> edits[] = {
      [](KV_3dmView& v) { v.m_image_file_name = L"c:/traces/front.bmp"; },
      [](KV_3dmView& v) { v.m_image_file_name = L"C:/Traces/Back.BMP"; },
      [](KV_3dmView& v) { v.m_image_gray = true; },
      [](KV_3dmView& v) { v.m_image_hidden = true; },
      [](KV_3dmView& v) { v.m_vp = Looking(1); },
      [](KV_3dmView& v) { v.m_name = L"Elsewhere"; },
  };
  // Both tables run parallel to the edits by index, so a new edit needs an entry in each. Turning
  // the camera by one degree (index 4) keeps the image but not the view, and the view's name
  // (index 5) counts in neither.
  const bool sameImage[] = {true, false, false, false, true, true};
  const bool sameView[] = {true, false, false, false, false, true};
  for (size_t i = 0; i < std::size(edits); ++i) {
    // Starts from a new copy each time, so one edit at a time is tested.
    KV_3dmView b = a;
    edits[i](b);
    EXPECT_EQ(TolvekSameViewImage(a, b), sameImage[i]) << i;
    EXPECT_EQ(TolvekSameView(a, b), sameView[i]) << i;
  }
}

}  // namespace

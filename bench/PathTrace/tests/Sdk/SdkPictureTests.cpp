// The SDK mode renders the same picture as the reference on a small frame of
// a lighter version of the benchmark's scene: the same mean brightness, over
// the whole frame and over the band where the spheres stand on the ground
// (their contact shadows and the light between them), within noise. The
// light is dim enough that no pixel saturates, so both means estimate the
// same value whatever the two renderers' noise.
#include "Benchmark.h"
#include "Measure/MeasureFixtures.h"
#include "ObjReader.h"
#include "ReferenceRenderer.h"
#include "SdkRenderer.h"

#include <gtest/gtest.h>

namespace PathTrace {
namespace {

// The mean brightness of the rows [top, bottom) of the picture, as fractions of its height.
double BandMean(const Image& image, double top, double bottom) {
  const int first = static_cast<int>(top * image.height), last = static_cast<int>(bottom * image.height);
  double sum = 0.0;
  for (int y = first; y < last; ++y)
    for (int x = 0; x < image.width * 3; ++x) sum += image.rgb[static_cast<size_t>(y) * image.width * 3 + x];
  return sum / (255.0 * 3.0 * image.width * (last - first));
}

TEST(SdkPictureTest, TheSdkModeRendersTheReferencesPictureWithinNoise) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  SceneLayout layout;
  layout.segments = 32;
  layout.rings = 16;
  std::string objPath, error;
  ASSERT_TRUE(WriteSceneFiles(folder.Path(), layout, objPath, error)) << error;

  RenderSettings settings;
  settings.width = 160;
  settings.height = 120;
  settings.samplesPerPixel = 16;
  settings.ambientLight = {0.25f, 0.25f, 0.25f};
  settings.threads = 2;
  ReferenceRenderer reference(BenchmarkOptions().referenceProgram, settings, folder.Path());
  SdkRenderer ours(settings, PATHTRACE_SDK_LAYOUT);
  Image pictures[2];
  Renderer* renderers[2] = {&reference, &ours};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(renderers[i]->Name());
    std::vector<OneTimeCost> costs;
    RoundResult round;
    ASSERT_TRUE(renderers[i]->Prepare(objPath, costs, error)) << error;
    ASSERT_TRUE(renderers[i]->RenderRound(1, 1, round, error)) << error;
    ASSERT_TRUE(renderers[i]->LastImage(pictures[i], error)) << error;
    ASSERT_EQ(pictures[i].width, settings.width);
    ASSERT_EQ(pictures[i].height, settings.height);
  }
  EXPECT_EQ(SettingsMismatch(settings, reference.AppliedSettings(), ours.AppliedSettings()), "");

  struct Band {
    const char* name;
    double top, bottom;
  };
  const Band bands[] = {{"whole frame", 0.0, 1.0}, {"spheres on the ground", 0.35, 0.75}};
  for (const Band& band : bands) {
    const double theirs = BandMean(pictures[0], band.top, band.bottom);
    const double mine = BandMean(pictures[1], band.top, band.bottom);
    EXPECT_GT(theirs, 0.05) << band.name;
    EXPECT_NEAR(mine, theirs, 0.01) << band.name;
  }
}

}  // namespace
}  // namespace PathTrace

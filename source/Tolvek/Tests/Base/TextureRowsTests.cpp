// Texture reads in the background (Base/TolvekTextureRows.h): reads on
// several threads at once take turns with one team, so together they never
// evaluate on more threads than the team has, and each still reads its own
// texels.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <ulvane/MpxTexture.h>

#include "Base/TolvekTextureRows.h"

namespace {

// The evaluations in progress over every evaluator that shares it, and the
// most seen at once.
struct Evaluations {
  std::atomic<int> now{0};
  std::atomic<int> most{0};
};

// (u, v, tag) after a short sleep, so that the reads overlap even when the
// machine is busy (a sleeping evaluation is still in progress).
class SlowEvaluator : public CUlMpxTextureEvaluator {
 public:
  SlowEvaluator(Evaluations& evaluations, float tag) : m_evaluations(evaluations), m_tag(tag) {}
  bool GetColor(const KV_3dPoint& uvw, const KV_3dVector&, const KV_3dVector&, CUlMpxColor& out) const override {
    const int now = ++m_evaluations.now;
    int most = m_evaluations.most.load();
    while (now > most && !m_evaluations.most.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    out = CUlMpxColor(static_cast<float>(uvw.x), static_cast<float>(uvw.y), m_tag);
    --m_evaluations.now;
    return true;
  }

 private:
  Evaluations& m_evaluations;
  float m_tag;
};

TEST(TextureRowsTest, BackgroundReadsOnSeveralThreadsShareOneTeam) {
  constexpr int kReads = 3, kSide = 24;
  Evaluations evaluations;
  std::vector<std::unique_ptr<SlowEvaluator>> evaluators;
  std::vector<std::unique_ptr<float[]>> images(kReads);
  std::vector<TolvekTextureRowsResult> results(kReads, TolvekTextureRowsResult::kEvaluationFailed);
  std::vector<std::thread> threads;
  for (int i = 0; i < kReads; ++i) evaluators.push_back(std::make_unique<SlowEvaluator>(evaluations, 0.25f * i));
  for (int i = 0; i < kReads; ++i) {
    threads.emplace_back([&, i] {
      int width = kSide, height = kSide;
      results[i] = TolvekReadTextureRows<4>(
          *evaluators[i], width, height, images[i],
          [](CUlMpxColor& colour, float* out) {
            out[0] = colour.FRed(), out[1] = colour.FGreen(), out[2] = colour.FBlue(), out[3] = colour.FAlpha();
          },
          TolvekRowThreads::kBackground);
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_LE(evaluations.most.load(), TolvekBackgroundRowThreads()) << "of " << TolvekAllRowThreads() << " threads";
  for (int i = 0; i < kReads; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(results[i], TolvekTextureRowsResult::kRead);
    for (int y = 0; y < kSide; y += 5) {
      for (int x = 0; x < kSide; x += 7) {
        const float* texel = &images[i][(static_cast<size_t>(kSide - 1 - y) * kSide + x) * 4];
        EXPECT_FLOAT_EQ(texel[0], static_cast<float>((x + 0.5) / kSide)) << x << ", " << y;
        EXPECT_FLOAT_EQ(texel[1], static_cast<float>((y + 0.5) / kSide)) << x << ", " << y;
        EXPECT_FLOAT_EQ(texel[2], 0.25f * i) << x << ", " << y;
      }
    }
  }
}

}  // namespace

// The order a frame's team takes its tiles in: row by row for a grid not
// seen before, then the last whole frame's costliest tiles first.
#include "trace/TileOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarvel::trace {
namespace {

// One frame over a grid: the times its tiles take (by tile index) and
// whether it finished, then the order the next frame over the grid takes.
struct FrameStep {
  int x, y, columns, rows;
  std::vector<float> times;
  bool whole;
  std::vector<int32_t> nextOrder;
};

struct OrderCase {
  const char* name;
  std::vector<FrameStep> frames;
  std::vector<int32_t> firstOrder;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class TileOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TileOrderTest, TilesFollowTheLastWholeFramesTimes) {
  const OrderCase& c = GetParam();
  TileOrder order;
  for (size_t f = 0; f < c.frames.size(); ++f) {
    const FrameStep& step = c.frames[f];
    const std::vector<int32_t>& taken = order.Begin(step.x, step.y, step.columns, step.rows);
    if (f == 0) { EXPECT_EQ(taken, c.firstOrder); }
    std::vector<float>& times = order.Times();
    ASSERT_EQ(times.size(), static_cast<size_t>(step.columns * step.rows)) << "frame " << f;
    for (float time : times) EXPECT_EQ(time, 0.0f) << "a frame starts without times, frame " << f;
    for (size_t i = 0; i < step.times.size(); ++i) times[i] = step.times[i];
    order.Finish(step.whole);
    EXPECT_EQ(order.Begin(step.x, step.y, step.columns, step.rows), step.nextOrder) << "after frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TileOrderTest,
    ::testing::Values(
        OrderCase{"NewGridRowByRow", {{0, 0, 3, 2, {0, 0, 0, 0, 0, 0}, true, {0, 1, 2, 3, 4, 5}}}, {0, 1, 2, 3, 4, 5}},
        OrderCase{"LongestFirstTiesRowByRow",
                  {{0, 0, 3, 2, {0.1f, 0.5f, 0.1f, 0.9f, 0.0f, 0.5f}, true, {3, 1, 5, 0, 2, 4}}},
                  {0, 1, 2, 3, 4, 5}},
        OrderCase{"EachWholeFrameReorders",
                  {{0, 0, 2, 2, {1, 2, 3, 4}, true, {3, 2, 1, 0}}, {0, 0, 2, 2, {4, 3, 2, 1}, true, {0, 1, 2, 3}}},
                  {0, 1, 2, 3}},
        OrderCase{"FrameCutShortKeepsTheOrder",
                  {{0, 0, 2, 2, {1, 2, 3, 4}, true, {3, 2, 1, 0}}, {0, 0, 2, 2, {0, 0, 9, 0}, false, {3, 2, 1, 0}}},
                  {0, 1, 2, 3}},
        OrderCase{"UnfinishedTilesGoLast",
                  {{0, 0, 2, 2, {1, 2, 3, 4}, true, {3, 2, 1, 0}}, {0, 0, 2, 2, {0, 5, 0, 6}, true, {3, 1, 0, 2}}},
                  {0, 1, 2, 3}},
        // Times one float step apart order as the times do.
        OrderCase{"NeighbouringTimesInOrder",
                  {{0, 0, 2, 2, {1.0f, 1.00000012f, 0.75f, 1.00000024f}, true, {3, 1, 0, 2}}},
                  {0, 1, 2, 3}},
        // A time below zero or not a number counts as none, as -0 does.
        OrderCase{"NoTimeBelowZeroOrNotANumber",
                  {{0, 0, 3, 2, {-1.0f, std::nanf(""), 0.5f, -0.0f, 0.25f, 0.0f}, true, {2, 4, 0, 1, 3, 5}}},
                  {0, 1, 2, 3, 4, 5}},
        OrderCase{"OtherGridStartsRowByRow",
                  {{0, 0, 2, 2, {1, 2, 3, 4}, true, {3, 2, 1, 0}}, {0, 0, 2, 3, {}, false, {0, 1, 2, 3, 4, 5}},
                   {16, 0, 2, 3, {}, false, {0, 1, 2, 3, 4, 5}}},
                  {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quarvel::trace

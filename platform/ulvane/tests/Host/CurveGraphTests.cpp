// Curve graphs given as text: curves split by '|', points "x y" by ';'.

#include <gtest/gtest.h>

#include <cmath>

#include <ulvane/MpxCurveGraph.h>

TEST(CurveGraphTest, CurvesArePiecewiseLinearAndClampedAtTheirEnds) {
  const struct {
    const wchar_t* text;
    int curves;
    int curve;
    double x, y;
  } cases[] = {
      {L"0 0;1 1", 1, 0, 0.25, 0.25},
      {L"0 0;1 1", 1, 0, -1.0, 0.0},                  // left of the first point
      {L"0 0;1 1", 1, 0, 2.0, 1.0},                   // right of the last point
      {L"0 0;0.5 1;1 0|0 1;1 0", 2, 0, 0.25, 0.5},
      {L"0 0;0.5 1;1 0|0 1;1 0", 2, 0, 0.75, 0.5},
      {L"0 0;0.5 1;1 0|0 1;1 0", 2, 0, 0.5, 1.0},     // on a point
      {L"0 0;0.5 1;1 0|0 1;1 0", 2, 1, 0.25, 0.75},
      {L"1 1; 0 0", 1, 0, 0.5, 0.5},                  // points are sorted
      {L"0.5 0.2", 1, 0, 0.0, 0.2},                   // one point: a constant
      {L"0.5 0.2", 1, 0, 1.0, 0.2},
      {L"junk;0 0;1 2;3", 1, 0, 0.5, 1.0},            // points that are not two numbers are skipped
      {L"|0 0;1 1", 2, 0, 0.3, 0.3},                  // a curve without points answers x
      {L"0 0;1 1", 1, 1, 0.5, 0.0},                   // no such curve
      {L"0 0;1 1", 1, -1, 0.5, 0.0},
      {L"0 0.5;1 1", 1, 0, NAN, 0.5},                 // NaN takes the first point
      {L"", 0, 0, 0.3, 0.0},
  };
  for (const auto& c : cases) {
    const CUlMpxCurveGraphEvaluator graph(c.text);
    EXPECT_EQ(graph.CurveCount(), c.curves) << c.text;
    EXPECT_DOUBLE_EQ(graph.GetCurveY(c.curve, c.x), c.y) << c.text << " curve " << c.curve << " at " << c.x;
  }
}

TEST(CurveGraphTest, AGraphKeepsAtMostSixtyFourCurves) {
  std::wstring text = L"0 0";
  for (int i = 1; i < 70; ++i) text += L"|0 " + std::to_wstring(i);
  const CUlMpxCurveGraphEvaluator graph(text);
  EXPECT_EQ(graph.CurveCount(), 64);
  EXPECT_EQ(graph.GetCurveY(63, 0.5), 63.0);
}

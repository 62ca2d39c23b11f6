#pragma once
// Curve graphs of the render kit, as texts: curves separated by '|', each a
// list of points "x y" separated by ';'. A curve is piecewise linear between
// its points (sorted by x) and clamped to its end points' values outside
// them.

#include <string>
#include <utility>
#include <vector>

class CUlMpxCurveGraphEvaluator {
 public:
  // An empty text has no curves. Points that are not two numbers are
  // skipped; at most 64 curves of 65536 points are kept.
  explicit CUlMpxCurveGraphEvaluator(const std::wstring& text);
  int CurveCount() const { return static_cast<int>(m_curves.size()); }
  // y of curve `curve` at x; a curve without points answers x, an index
  // outside the graph 0.
  double GetCurveY(int curve, double x) const;

 private:
  std::vector<std::vector<std::pair<double, double>>> m_curves;
};

/*
 * Turns text into curves, each a list of points sorted by x, and evaluates them by linear
 * interpolation. Bars separate curves, semicolons separate points and white space separates the
 * two numbers of a point, as in "0 0;1 2|0 1".
 */
#include <ulvane/MpxCurveGraph.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

namespace {
constexpr size_t kMaxCurves = 64;
constexpr size_t kMaxPoints = 65536;

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    // Empty parts are kept, so "a||b" gives three and later curves keep their index.
    parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) return parts;
    start = end + 1;
  }
}

// Two finite numbers and nothing else.
bool ParsePoint(const std::wstring& text, std::pair<double, double>& point) {
  const wchar_t* p = text.c_str();
  wchar_t* end = nullptr;
  point.first = std::wcstod(p, &end);
  if (end == p) return false;
  p = end;
  point.second = std::wcstod(p, &end);
  if (end == p) return false;
  for (p = end; *p; ++p)
    if (!std::iswspace(static_cast<wint_t>(*p))) return false;
  // wcstod also accepts "inf" and "nan", which would upset the sorting and interpolation.
  return std::isfinite(point.first) && std::isfinite(point.second);
}
}  // namespace

CUlMpxCurveGraphEvaluator::CUlMpxCurveGraphEvaluator(const std::wstring& text) {
  // Split would return one empty part here and so make one curve instead of none.
  if (text.empty()) return;
  for (const std::wstring& curveText : Split(text, L'|')) {
    if (m_curves.size() >= kMaxCurves) break;
    std::vector<std::pair<double, double>> points;
    for (const std::wstring& pointText : Split(curveText, L';')) {
      std::pair<double, double> point;
      // Unreadable points are dropped one by one; a curve left with none is still added and
      // returns x unchanged.
      if (points.size() < kMaxPoints && ParsePoint(pointText, point)) points.push_back(point);
    }
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_curves.push_back(std::move(points));
  }
}

double CUlMpxCurveGraphEvaluator::GetCurveY(int curve, double x) const {
  if (curve < 0 || curve >= CurveCount()) return 0.0;
  const auto& points = m_curves[static_cast<size_t>(curve)];
  if (points.empty()) return x;
  if (!(x > points.front().first)) return points.front().second;  // also NaN
  if (x >= points.back().first) return points.back().second;
  // The first point right of x; its left neighbour is at or left of x.
  const auto right = std::upper_bound(points.begin(), points.end(), x, [](double v, const auto& p) { return v < p.first; });
  // The two clamps above leave x strictly inside the range, so `right` is neither the first point
  // nor the end, and its x exceeds that of `left`, which rules out a zero divisor. Between (0, 0)
  // and (1, 2), x = 0.25 gives t = 0.25 and y = 0.5.
  const auto left = right - 1;
  const double t = (x - left->first) / (right->first - left->first);
  return left->second + t * (right->second - left->second);
}

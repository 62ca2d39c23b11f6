// The resample texture: its "texture" child sampled at the centres of a grid
// of "u-division-count" x "v-division-count" cells, optionally blurred, and
// read back with bilinear interpolation. The blur is a gaussian whose
// "blur-radius" is counted in cells (the radius is two standard
// deviations); a tiled direction wraps around, the other stops at its
// edges.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "MpxTextureEvaluators.h"

namespace {

constexpr int kMaxDivisions = 1024;

int Divisions(const CUlMpxTexture& texture, const wchar_t* name) {
  const CUlMpxVariant value = texture.GetParameter(name);
  return std::clamp(value.IsNull() ? 1 : value.AsInteger(), 1, kMaxDivisions);
}

struct Rgba {
  float c[4] = {0, 0, 0, 0};
};

// Cell index i of n cells, wrapped or held at the edges.
int CellIndex(int i, int n, bool tiled) {
  if (tiled) return ((i % n) + n) % n;
  return std::clamp(i, 0, n - 1);
}

// One pass of the blur along one direction of the grid.
std::vector<Rgba> BlurPass(const std::vector<Rgba>& in, int width, int height, bool alongU, bool tiled,
                           const std::vector<float>& weights) {
  std::vector<Rgba> out(in.size());
  const int reach = static_cast<int>(weights.size()) - 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgba sum;
      float total = 0;
      for (int d = -reach; d <= reach; ++d) {
        const float w = weights[static_cast<size_t>(std::abs(d))];
        const int sx = alongU ? CellIndex(x + d, width, tiled) : x;
        const int sy = alongU ? y : CellIndex(y + d, height, tiled);
        const Rgba& s = in[static_cast<size_t>(sy) * width + sx];
        for (int k = 0; k < 4; ++k) sum.c[k] += w * s.c[k];
        total += w;
      }
      for (int k = 0; k < 4; ++k) sum.c[k] /= total;
      out[static_cast<size_t>(y) * width + x] = sum;
    }
  return out;
}

class ResampleEvaluator : public CUlMpxMappedEvaluator {
 public:
  explicit ResampleEvaluator(const CUlMpxTexture& t)
      : CUlMpxMappedEvaluator(t),
        m_width(Divisions(t, L"u-division-count")),
        m_height(Divisions(t, L"v-division-count")),
        m_uTiled(t.GetParameter(L"blur-u-tiled").AsSmartBool(true, true)),
        m_vTiled(t.GetParameter(L"blur-v-tiled").AsSmartBool(false, false)) {
    std::unique_ptr<CUlMpxTextureEvaluator> source = UlMpxChildEvaluator(t, L"texture");
    if (!source) return;
    m_cells.resize(static_cast<size_t>(m_width) * m_height);
    const KV_3dVector zero(0, 0, 0);
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) {
        CUlMpxColor c;
        if (!source->GetColor(KV_3dPoint((x + 0.5) / m_width, (y + 0.5) / m_height, 0), zero, zero, c)) {
          m_cells.clear();
          return;
        }
        m_cells[static_cast<size_t>(y) * m_width + x] = Rgba{{c.FRed(), c.FGreen(), c.FBlue(), c.FAlpha()}};
      }
    const double radius = t.GetParameter(L"blur-radius").AsDouble();
    if (t.GetParameter(L"blur-on").AsBool() && std::isfinite(radius) && radius > 0) {
      const std::vector<float> weights = GaussianWeights(std::min(radius, double(kMaxDivisions)));
      m_cells = BlurPass(m_cells, m_width, m_height, true, m_uTiled, weights);
      m_cells = BlurPass(m_cells, m_width, m_height, false, m_vTiled, weights);
    }
  }

  bool Sample(const KV_3dPoint& p, const KV_3dVector&, const KV_3dVector&, CUlMpxColor& out) const override {
    if (m_cells.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    // Cell centres sit at (i + 0.5) / n.
    const double fx = p.x * m_width - 0.5, fy = p.y * m_height - 0.5;
    const double x0 = std::floor(fx), y0 = std::floor(fy);
    const float tx = float(fx - x0), ty = float(fy - y0);
    const int xs[2] = {Cell(x0, m_width, m_uTiled), Cell(x0 + 1, m_width, m_uTiled)};
    const int ys[2] = {Cell(y0, m_height, m_vTiled), Cell(y0 + 1, m_height, m_vTiled)};
    float c[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const float w = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
        const Rgba& s = m_cells[static_cast<size_t>(ys[j]) * m_width + xs[i]];
        for (int k = 0; k < 4; ++k) c[k] += w * s.c[k];
      }
    out = CUlMpxColor(c[0], c[1], c[2], c[3]);
    return true;
  }

 private:
  // Weights at distances 0, 1, ... cells, as far as the radius reaches.
  static std::vector<float> GaussianWeights(double radius) {
    const double sigma = radius / 2.0;
    const int reach = std::max(1, static_cast<int>(std::ceil(radius)));
    std::vector<float> weights(static_cast<size_t>(reach) + 1);
    for (int d = 0; d <= reach; ++d) weights[static_cast<size_t>(d)] = float(std::exp(-d * d / (2.0 * sigma * sigma)));
    return weights;
  }
  // The cell of a (possibly far away) index; large values are first brought
  // near the grid so that the integer conversion stays in range.
  static int Cell(double i, int n, bool tiled) {
    if (tiled) i = i - n * std::floor(i / n);
    return CellIndex(static_cast<int>(std::clamp(i, -1.0, double(n))), n, tiled);
  }

  int m_width, m_height;
  bool m_uTiled, m_vTiled;
  std::vector<Rgba> m_cells;
};

}  // namespace

CUlMpxTextureEvaluator* UlMpxNewResampleEvaluator(const CUlMpxTexture& texture) { return new ResampleEvaluator(texture); }

/*
 * Draws directions on a sphere or hemisphere with a density that follows the brightness of an
 * image, and weights the colours to match. Init reduces the image to a lookup grid whose rows span
 * equal heights, hence equal solid angles, then builds one distribution over the rows and, for
 * each row, one over its columns. WarpSamples picks a row, then a column within it, and turns the
 * pair into a direction. It needs a successful Init first, and refuses once Shutdown has emptied
 * the buffers.
 */
#include "Orvex/Render/ImportanceSamplerSphere.h"

#include <cmath>

#include <Orvex/IAssertHandler.h>

namespace Orvex::Render {
namespace {

constexpr float kPi = 3.14159265358979f;

// The coordinate is the position along the whole axis from 0 to 1, not within the cell. The
// density is relative to a uniform draw, so 1 means as likely as uniform.
struct CdfSample {
  int index;
  float coordinate;
  float density;
};

// Draws from the cumulative distribution c of n entries with s in [0, 1].
CdfSample SampleCdf(const float* c, int n, float s) {
  // A black cell is never chosen, so no width below is zero: a black first
  // cell (c[0] = 0) is left to the search, and a sample at or past the end
  // (s = 1 over trailing black cells) takes the last cell with weight, the
  // first one that reaches the total.
  if (s <= c[0] && c[0] > 0.0f) return {0, s / c[0] / static_cast<float>(n), static_cast<float>(n) * c[0]};
  if (s >= c[n - 1]) {
    int last = n - 1;
    while (last > 0 && c[last - 1] >= c[n - 1]) --last;
    if (last == 0) return {0, 1.0f / static_cast<float>(n), static_cast<float>(n) * c[0]};
    const float width = c[last] - c[last - 1];
    return {last, static_cast<float>(last + 1) / static_cast<float>(n), static_cast<float>(n) * width};
  }
  // The search keeps c[lo] <= s < c[hi]; a tie moves lo up, which steps over flat stretches and
  // leaves a width above zero. With c = {0, 0.5, 1} and s = 0.75 it ends at hi = 2: coordinate
  // (0.25 / 0.5 + 2) / 3 = 0.833, density 3 * 0.5 = 1.5.
  int lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (s < c[mid])
      hi = mid;
    else
      lo = mid;
  }
  const float width = c[hi] - c[lo];
  return {hi, ((s - c[lo]) / width + static_cast<float>(hi)) / static_cast<float>(n), static_cast<float>(n) * width};
}

// Turns running sums into a distribution ending at 1 (uniform when the total
// is not positive), mixed with the uniform one by weight w.
void Normalise(float* c, int n, float total, float w) {
  // A weight of 0 gives the uniform distribution, 1 the image's own. With n = 4, w = 0.5 and half
  // the total in the first cell, c[0] becomes 0.5 * 0.25 + 0.5 * 0.5 = 0.375.
  for (int k = 0; k < n; ++k) {
    const float uniform = static_cast<float>(k + 1) / static_cast<float>(n);
    const float own = total > 0.0f ? c[k] / total : uniform;
    c[k] = (1.0f - w) * uniform + w * own;
  }
}

}  // namespace

bool ImportanceSamplerSphere::Shutdown() {
  m_lookup = {};
  m_rowCdf = {};
  m_columnCdfs = {};
  return true;
}

bool ImportanceSamplerSphere::Init(int width, int height, const Color3f* image, bool hemisphere, int lookupWidth,
                                   int lookupHeight, ImageVerticalAxis axis) {
  // Emptied before the checks, so a failed Init leaves no old tables for WarpSamples to use.
  Shutdown();
  if (width < lookupWidth || height < lookupHeight) {
    ORVEX_ASSERT_AT(false, "0", __FILE__, __LINE__,
                    "ImportanceSamplerSphere::Init() - lookup resolution can't be greater than the input image");
    return false;
  }
  if (!image || lookupWidth < 1 || lookupHeight < 1) return false;
  m_hemisphere = hemisphere;
  m_width = lookupWidth;
  m_height = lookupHeight;
  const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
  m_lookup.assign(cells, Color3f());

  if (width == m_width && height == m_height && axis == kEqualHeight) {
    m_lookup.assign(image, image + cells);
  } else {
    std::vector<int> counts(cells, 0);
    for (int i = 0; i < height; ++i) {
      int row;
      if (axis == kEqualHeight) {
        row = static_cast<int>(static_cast<long long>(i) * m_height / height);
      } else {
        // Here the image rows are evenly spaced in angle, so the cosine converts them to height.
        // For a sphere with 4 image rows and 4 lookup rows, they land in rows 0, 0, 2 and 3.
        const float t = static_cast<float>(i) / static_cast<float>(height);
        const float c = std::cos(t * (hemisphere ? kPi * 0.5f : kPi));
        const float h = hemisphere ? static_cast<float>(m_height) * (1.0f - c)
                                   : static_cast<float>(m_height) * (1.0f - c) * 0.5f;
        row = static_cast<int>(h);
        // Near the pole the cosine can round to its limit, which would give a row one past the
        // end.
        if (row > m_height - 1) row = m_height - 1;
      }
      for (int j = 0; j < width; ++j) {
        const size_t cell = static_cast<size_t>(row) * m_width + static_cast<size_t>(static_cast<long long>(j) * m_width / width);
        m_lookup[cell] += image[static_cast<size_t>(i) * width + j];
        ++counts[cell];
      }
    }
    // Rows near a pole can receive no image row, as row 1 in the example above. Such a cell copies
    // the one above it, which this ascending loop has already averaged.
    for (size_t cell = 0; cell < cells; ++cell) {
      if (counts[cell] > 0)
        m_lookup[cell] /= static_cast<float>(counts[cell]);
      else
        m_lookup[cell] = cell >= static_cast<size_t>(m_width) ? m_lookup[cell - m_width] : Color3f();
    }
  }

  m_rowCdf.assign(static_cast<size_t>(m_height), 0.0f);
  m_columnCdfs.assign(cells, 0.0f);
  float grandTotal = 0.0f;
  for (int r = 0; r < m_height; ++r) {
    float* column = &m_columnCdfs[static_cast<size_t>(r) * m_width];
    const Color3f* cellsOfRow = &m_lookup[static_cast<size_t>(r) * m_width];
    float rowTotal = 0.0f;
    for (int c = 0; c < m_width; ++c) column[c] = rowTotal += cellsOfRow[c].Intensity();
    // The raw row total is added to the grand total below, not the normalised one, or all rows
    // would weigh the same. The mix weight is baked in here, so a later change to it needs another
    // Init.
    Normalise(column, m_width, rowTotal, m_mixWeight);
    m_rowCdf[static_cast<size_t>(r)] = grandTotal += rowTotal;
  }
  Normalise(m_rowCdf.data(), m_height, grandTotal, m_mixWeight);
  return true;
}

bool ImportanceSamplerSphere::WarpSamples(int numSequences, int fillLength, const Vector2f* samples,
                                          Vector3f* directions, Color3f* colours) const {
  if (!samples || !directions || !colours) return false;
  if (m_lookup.empty() || m_rowCdf.empty() || m_columnCdfs.empty()) {
    ORVEX_ASSERT_FAIL("required buffers are missing");
    return false;
  }
  if (numSequences < 1 || fillLength < 1) return true;
  const long long total = static_cast<long long>(numSequences) * fillLength;
  const float g = m_hemisphere ? 2.0f : 4.0f;
  for (long long n = 0; n < total; ++n) {
    const float u = (samples[n].x + 1.0f) * 0.5f;
    const float v = (samples[n].y + 1.0f) * 0.5f;
    // The row comes first because its index selects which column distribution to search.
    const CdfSample row = SampleCdf(m_rowCdf.data(), m_height, v);
    const CdfSample column = SampleCdf(&m_columnCdfs[static_cast<size_t>(row.index) * m_width], m_width, u);
    const float p = row.density * column.density;

    // Height is linear in the row coordinate because equal heights on a sphere have equal areas.
    const float a = m_hemisphere ? 1.0f - row.coordinate : 1.0f - 2.0f * row.coordinate;
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - a * a));
    const float phi = 2.0f * kPi * (1.0f - column.coordinate);
    const Vector3f zUp(r * std::sin(phi), -r * std::cos(phi), a);
    directions[n] = m_coordinateSystem == kYUp ? Vector3f(zUp.x, zUp.z, -zUp.y) : zUp;
    // Dividing by the relative density undoes the uneven choice of cells. The factor g is the
    // solid angle over pi, and pi itself is not in the weight: on a sphere with p = 1 the colour
    // is multiplied by 4.
    colours[n] = m_lookup[static_cast<size_t>(row.index) * m_width + column.index] / (p / g);
  }
  return true;
}

}  // namespace Orvex::Render

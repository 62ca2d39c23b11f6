/*
 * Makes point sets in the unit square and finds their points nearest to a given position, with
 * opposite edges joined. Both kinds of pattern sort their points into square cells and share one
 * search, NearestOnGrid, which walks outwards ring by ring. An iterator remembers the indices it
 * has returned and runs a new search without them for each further point. The cache grows one
 * point sequence under its lock; grids copy a prefix of it on first use, and patterns of similar
 * size share a grid.
 */
#include "Utilities/QFTSamplePattern.h"

#include <algorithm>
#include <cmath>

namespace {

// A fixed seed makes caches with the same number of candidates grow the same sequence.
constexpr uint32_t kSequenceSeed = 87352457u;
constexpr int kMaxPatternPoints = 1 << 26;

double UnitRandom(CQFTMersenneTwister& generator) {
  // The conversion to float rounds: 0xFFFFFFFF becomes 2^32, so the result can be exactly 1.0 and
  // not just below it.
  const float value = static_cast<float>(generator.NextUInt32()) * 2.3283064e-10f;
  return static_cast<double>(value);
}

double Wrap(double v) {
  double f = v - std::floor(v);
  // For a tiny negative v such as -1e-20, v + 1 rounds to 1.0, which would lie outside the square.
  if (f >= 1.0) f = 0.0;
  return f;
}

int WrapCell(double coordinate, int g) {
  int c = static_cast<int>(std::floor(g * coordinate)) % g;
  // The remainder keeps the sign of the dividend: with g = 8 and coordinate -0.1, floor gives -1
  // and the cell becomes 7. Coordinate 1.0 gives 8 % 8 = 0.
  if (c < 0) c += g;
  return c;
}

int FloorDiv(int a, int b) {
  int q = a / b;
  // Integer division cuts towards zero, so -1 / 8 is 0; the correction makes it -1, the number of
  // whole squares to the left.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct SearchRules {
  bool skipFarCells;   // the best-candidate searches skip cells that cannot be closer
  bool laterTieWins;   // the stratified search takes a later point at an equal distance
};

// Nearest point on the torus through a grid of g x g cells of size cs.
// `visitCell(cell, f)` calls f(index) for every point listed in the cell;
// `point(index)` gives its position; `accept(index)` filters.
template <typename VisitCell, typename PointOf, typename Accept>
bool NearestOnGrid(int g, double cs, const QFT2dPoint& start, const SearchRules& rules, VisitCell visitCell,
                   PointOf point, Accept accept, int& bestIndex, double& best) {
  if (g <= 0) return false;
  const QFT2dPoint p{Wrap(start.x), Wrap(start.y)};
  const int cx = WrapCell(p.x, g);
  const int cy = WrapCell(p.y, g);
  // Distance from p to the nearest side of its own cell, used below to bound how close a whole
  // ring can come.
  const double d0 = std::min(std::min(p.x - cx * cs, (cx + 1) * cs - p.x), std::min(p.y - cy * cs, (cy + 1) * cs - p.y));
  bool found = false;
  auto consider = [&](int dx, int dy) {
    if (rules.skipFarCells && found) {
      // A cell dx columns away is at least (|dx| - 1) cells off: 3 columns at cs = 0.125 mean 0.25
      // or more. Both figures are squared, like best.
      const double ox = dx == 0 ? 0.0 : (std::abs(dx) - 1) * cs;
      const double oy = dy == 0 ? 0.0 : (std::abs(dy) - 1) * cs;
      if (best < ox * ox + oy * oy) return;
    }
    // Instead of moving the points of a cell beyond the edge, p is shifted the other way. With g =
    // 8 and p.x = 0.05, the column to the left wraps to 7 and px becomes 1.05, so a point at x =
    // 0.95 is 0.1 away and not 0.9.
    const int wrapsX = FloorDiv(cx + dx, g);
    const int wrapsY = FloorDiv(cy + dy, g);
    const int cell = (cy + dy - wrapsY * g) * g + (cx + dx - wrapsX * g);
    const double px = p.x - wrapsX;
    const double py = p.y - wrapsY;
    visitCell(cell, [&](int index) {
      if (!accept(index)) return;
      const QFT2dPoint q = point(index);
      const double d = (q.x - px) * (q.x - px) + (q.y - py) * (q.y - py);
      if (!found || d < best || (rules.laterTieWins && d == best)) {
        found = true;
        best = d;
        bestIndex = index;
      }
    });
  };
  for (int r = 0; r <= g; ++r) {
    if (found) {
      // No point in ring r or beyond is nearer than this. For r = 2, cs = 0.125 and d0 = 0.05 the
      // reach is 0.175, so the search ends once best is at most 0.030625.
      const double reach = r == 0 ? 0.0 : (r - 1) * cs + d0;
      if (reach * reach >= best) break;
    }
    // Visits only the border of the square of cells: the top and bottom rows in full, the other
    // rows at both ends. Ring 2 has 5 + 5 + 3 * 2 = 16 cells.
    for (int dy = -r; dy <= r; ++dy) {
      if (dy == -r || dy == r) {
        for (int dx = -r; dx <= r; ++dx) consider(dx, dy);
      } else {
        consider(-r, dy);
        consider(r, dy);
      }
    }
  }
  return found;
}

bool Returned(const std::vector<int>& returned, int index) {
  return std::binary_search(returned.begin(), returned.end(), index);
}

void MarkReturned(std::vector<int>& returned, int index) {
  // Inserting at the lower bound keeps the list sorted, which the binary search in Returned relies
  // on.
  returned.insert(std::lower_bound(returned.begin(), returned.end(), index), index);
}

bool InUnitSquare(const QFT2dPoint& q) { return q.x >= 0.0 && q.x < 1.0 && q.y >= 0.0 && q.y < 1.0; }

// Cells of sequence points while the sequence grows.
class CQFTUl2dPointGrid {
 public:
  explicit CQFTUl2dPointGrid(int g) : m_g(std::max(g, 1)), m_cellSize(1.0 / m_g), m_cells(static_cast<size_t>(m_g) * m_g) {}
  bool Insert(const QFT2dPoint& q) {
    if (!InUnitSquare(q)) return false;
    // The size before the push is the index the point is about to get, so this line must come
    // first.
    m_cells[static_cast<size_t>(WrapCell(q.y, m_g) * m_g + WrapCell(q.x, m_g))].push_back(static_cast<int>(m_points.size()));
    m_points.push_back(q);
    return true;
  }
  bool Nearest(const QFT2dPoint& p, double& best) const {
    int index = -1;
    return NearestOnGrid(
        m_g, m_cellSize, p, SearchRules{true, false},
        [&](int cell, auto f) {
          for (int i : m_cells[static_cast<size_t>(cell)]) f(i);
        },
        [&](int i) { return m_points[static_cast<size_t>(i)]; }, [](int) { return true; }, index, best);
  }

 private:
  int m_g;
  double m_cellSize;
  std::vector<std::vector<int>> m_cells;
  std::vector<QFT2dPoint> m_points;
};

// Holds the grid and not the pattern, so it depends on the cache that owns the grid. The count
// travels along because the grid usually covers more points than the pattern has.
class BestCandidateIterator : public IQFTUl2dSamplePatternIterator {
 public:
  BestCandidateIterator(const QFT2dPoint& start, int count, CQFTUl2dBestCandidateSamplePatternGrid* grid)
      : m_start(start), m_count(count), m_grid(grid) {}
  bool NextPoint(int& index, double& squaredDistance) override {
    if (!m_grid->Nearest(m_start, m_count, m_returned, index, squaredDistance)) return false;
    MarkReturned(m_returned, index);
    return true;
  }

 private:
  QFT2dPoint m_start;
  std::vector<int> m_returned;
  int m_count;
  CQFTUl2dBestCandidateSamplePatternGrid* m_grid;
};

// Searches through the pattern itself, which must therefore outlive the iterator.
class StratifiedIterator : public IQFTUl2dSamplePatternIterator {
 public:
  StratifiedIterator(const QFT2dPoint& start, CQFTUl2dStratifiedSamplePattern* pattern)
      : m_start(start), m_pattern(pattern) {}
  bool NextPoint(int& index, double& squaredDistance) override {
    if (!m_pattern->Nearest(m_start, m_returned, index, squaredDistance)) return false;
    MarkReturned(m_returned, index);
    return true;
  }

 private:
  QFT2dPoint m_start;
  std::vector<int> m_returned;
  CQFTUl2dStratifiedSamplePattern* m_pattern;
};

}  // namespace

// ---- grid of one pattern size ----

CQFTUl2dBestCandidateSamplePatternGrid::CQFTUl2dBestCandidateSamplePatternGrid(
    int size, int cellsPerSide, CQFTUl2dBestCandidateSamplePatternCache* cache)
    : m_built(false), m_size(size), m_cellsPerSide(cellsPerSide),
      m_cellSize(cellsPerSide > 0 ? 1.0 / cellsPerSide : 0.0), m_cache(cache) {}

bool CQFTUl2dBestCandidateSamplePatternGrid::Build() {
  // Locks are taken in the order grid, then cache, as CopyPoints locks the cache. Code holding the
  // cache's lock must not call Build, or two threads could wait for each other.
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_built) return true;
  if (m_cellsPerSide <= 0) return false;
  std::vector<QFT2dPoint> points;
  if (!m_cache->CopyPoints(m_size, points)) return false;
  // The cells are filled in local vectors and moved over only when complete, so a failed build
  // leaves the grid unbuilt and a later call tries again. Once built, they no longer change and
  // are searched without the lock.
  std::vector<std::vector<int>> cells(static_cast<size_t>(m_cellsPerSide) * m_cellsPerSide);
  for (int i = 0; i < m_size; ++i) {
    const QFT2dPoint& q = points[static_cast<size_t>(i)];
    if (!InUnitSquare(q)) return false;
    cells[static_cast<size_t>(WrapCell(q.y, m_cellsPerSide) * m_cellsPerSide + WrapCell(q.x, m_cellsPerSide))].push_back(i);
  }
  m_cells = std::move(cells);
  m_points = std::move(points);
  m_built = true;
  return true;
}

bool CQFTUl2dBestCandidateSamplePatternGrid::Nearest(const QFT2dPoint& p, int limit, const std::vector<int>& returned,
                                                     int& index, double& squaredDistance) {
  if (!Build()) return false;
  double best = 0.0;
  int bestIndex = -1;
  const bool found = NearestOnGrid(
      m_cellsPerSide, m_cellSize, p, SearchRules{true, false},
      [&](int cell, auto f) {
        for (int i : m_cells[static_cast<size_t>(cell)]) f(i);
      },
      [&](int i) { return m_points[static_cast<size_t>(i)]; },
      [&](int i) { return i < limit && !Returned(returned, i); }, bestIndex, best);
  if (!found) return false;
  index = bestIndex;
  squaredDistance = best;
  return true;
}

bool CQFTUl2dBestCandidateSamplePatternGrid::Point(int index, QFT2dPoint& out) {
  if (!Build() || index < 0 || index >= m_size) return false;
  out = m_points[static_cast<size_t>(index)];
  return true;
}

// ---- best-candidate pattern ----

IQFTUl2dSamplePatternIterator* CQFTUl2dBestCandidateSamplePattern::NewIterator(const QFT2dPoint& start) {
  return new BestCandidateIterator(start, m_count, m_grid);
}

bool CQFTUl2dBestCandidateSamplePattern::GetPoint(int index, QFT2dPoint& out) {
  if (index < 0 || index > m_count || index > m_grid->Size()) return false;
  return m_grid->Point(index, out);
}

// ---- cache ----

CQFTUl2dBestCandidateSamplePatternCache::CQFTUl2dBestCandidateSamplePatternCache(int candidates)
    : m_candidates(candidates), m_generator(kSequenceSeed) {}

CQFTUl2dBestCandidateSamplePatternCache::~CQFTUl2dBestCandidateSamplePatternCache() {
  // Patterns and best-candidate iterators keep plain pointers to these grids, so they are unusable
  // from here on.
  m_grids.ForEach([](uint32_t, CQFTUl2dBestCandidateSamplePatternGrid* grid) { delete grid; });
  m_grids.RemoveAll();
}

double CQFTUl2dBestCandidateSamplePatternCache::RandomCoordinate() {
  const double value = UnitRandom(m_generator);
  // UnitRandom can return 1.0, which Insert would refuse, and GrowTo would then fail.
  return value == 1.0 ? 0.9999999 : value;
}

bool CQFTUl2dBestCandidateSamplePatternCache::CopyPoints(int count, std::vector<QFT2dPoint>& out) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (count < 0 || static_cast<size_t>(count) > m_points.size()) return false;
  out.assign(m_points.begin(), m_points.begin() + count);
  return true;
}

size_t CQFTUl2dBestCandidateSamplePatternCache::SequenceLength() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_points.size();
}

// The caller must hold m_lock. Growth goes in stages that at most about double the sequence, each
// with a new grid whose cells suit the current length. Growing from nothing to 20 gives 11 points,
// then 21: the inner loop runs while the length is at most the target, so one point more than
// asked is made.
bool CQFTUl2dBestCandidateSamplePatternCache::GrowTo(size_t size) {
  while (m_points.size() < size) {
    const size_t count = m_points.size();
    // For 100 points this gives 10 / 0.65 = 15.4, rounded up to 16 cells a side; for none the grid
    // uses a single cell.
    CQFTUl2dPointGrid grid(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)) / 0.65)));
    for (const QFT2dPoint& q : m_points)
      if (!grid.Insert(q)) return false;
    const size_t doubled = std::max<size_t>(2 * count, 10);
    const size_t target = doubled < size ? doubled : size;
    while (m_points.size() <= target) {
      QFT2dPoint kept{0.0, 0.0};
      // Below any squared distance, so the first candidate is accepted even at distance 0.
      double keptDistance = -1.0;
      for (int c = 0; c < m_candidates; ++c) {
        const double r1 = RandomCoordinate();
        const double r2 = RandomCoordinate();
        // The first draw becomes y and the second x; exchanging them would change the whole
        // sequence.
        const QFT2dPoint candidate{r2, r1};
        if (m_points.empty()) {
          kept = candidate;
          // With no earlier point to compare, the last candidate wins; the others are still drawn,
          // so each point uses up the same number of random values.
          continue;
        }
        double nearest = 0.0;
        // The candidate whose nearest neighbour is farthest away is kept, which spreads the points
        // evenly.
        if (grid.Nearest(candidate, nearest) && nearest > keptDistance) {
          kept = candidate;
          keptDistance = nearest;
        }
      }
      m_points.push_back(kept);
      if (!grid.Insert(kept)) return false;
    }
  }
  return true;
}

CQFTUl2dBestCandidateSamplePattern* CQFTUl2dBestCandidateSamplePatternCache::NewPattern(int n) {
  if (n > kMaxPatternPoints) return nullptr;
  // Sizes are rounded up to a power of two, at least 4, so that few grids are needed: n = 100
  // gives k = 7, size 128 and 11.31 / 0.65, cut to 17 cells a side.
  uint32_t k = 2;
  if (n > 4) {
    k = 3;
    while ((1 << k) < n) ++k;
  }
  const int size = 1 << k;
  const int cellsPerSide = static_cast<int>(std::sqrt(static_cast<double>(size)) / 0.65);
  std::lock_guard<std::mutex> guard(m_lock);
  CQFTUl2dBestCandidateSamplePatternGrid* grid = nullptr;
  if (!m_grids.Lookup(k, grid)) {
    // The sequence must be long enough before the grid exists, since its Build copies the first
    // size points and fails when they are missing.
    if (!GrowTo(static_cast<size_t>(size))) return nullptr;
    grid = new CQFTUl2dBestCandidateSamplePatternGrid(size, cellsPerSide, this);
    m_grids.SetAt(k, grid);
  }
  return new CQFTUl2dBestCandidateSamplePattern(n, grid);
}

// ---- stratified pattern ----

CQFTUl2dStratifiedSamplePattern::CQFTUl2dStratifiedSamplePattern(int n, double jitter)
    : m_built(false), m_pointCount(n > 0 ? n * n : 0), m_cellsPerSide(n > 0 ? n : 0),
      m_cellSize(n > 0 ? 1.0 / n : 0.0), m_jitter(jitter), m_generator(static_cast<uint32_t>(n)) {}

bool CQFTUl2dStratifiedSamplePattern::Build() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_built) return true;
  const int n = m_cellsPerSide;
  m_points.resize(static_cast<size_t>(m_pointCount));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double r1 = UnitRandom(m_generator);
      const double r2 = UnitRandom(m_generator);
      // Point n * i + j belongs to column j and row i, the same numbering NearestOnGrid uses for
      // cells. With n = 4, j = 1 and no jitter, x is 1.5 * 0.25 = 0.375; a jitter of 1 moves it by
      // up to half a cell either way.
      m_points[static_cast<size_t>(n * i + j)] = {((j + 0.5) + (0.5 - r1) * m_jitter) * m_cellSize,
                                                  ((i + 0.5) + (0.5 - r2) * m_jitter) * m_cellSize};
    }
  }
  m_built = true;
  return true;
}

bool CQFTUl2dStratifiedSamplePattern::GetPoint(int index, QFT2dPoint& out) {
  if (!Build() || index < 0 || index >= m_pointCount) return false;
  out = m_points[static_cast<size_t>(index)];
  return true;
}

IQFTUl2dSamplePatternIterator* CQFTUl2dStratifiedSamplePattern::NewIterator(const QFT2dPoint& start) {
  return new StratifiedIterator(start, this);
}

bool CQFTUl2dStratifiedSamplePattern::Nearest(const QFT2dPoint& p, const std::vector<int>& returned, int& index,
                                              double& squaredDistance) {
  if (!Build() || m_pointCount == 0) return false;
  double best = 0.0;
  int bestIndex = -1;
  const bool found = NearestOnGrid(
      m_cellsPerSide, m_cellSize, p, SearchRules{false, true}, [](int cell, auto f) { f(cell); },
      [&](int i) { return m_points[static_cast<size_t>(i)]; }, [&](int i) { return !Returned(returned, i); },
      bestIndex, best);
  if (!found) return false;
  index = bestIndex;
  squaredDistance = best;
  return true;
}

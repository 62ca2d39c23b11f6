#pragma once
// Point sets in the unit square for procedural textures. A best-candidate
// pattern takes its points from one process-wide, ever-growing best-candidate
// sequence (every prefix of it is evenly spread); a stratified pattern has one
// jittered point in each of n x n cells. Iterators return a pattern's points
// in order of increasing distance from a start point on the torus (opposite
// edges of the square meet), each point once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Utilities/QFTMersenneTwister.h"
#include "Utilities/TolvekHashMap.h"

struct QFT2dPoint {
  double x;
  double y;
};

class IQFTUl2dSamplePatternIterator {
 public:
  virtual ~IQFTUl2dSamplePatternIterator() = default;
  // The nearest point not yet returned; false when none is left.
  virtual bool NextPoint(int& index, double& squaredDistance) = 0;
};

class IQFTUl2dSamplePattern {
 public:
  virtual ~IQFTUl2dSamplePattern() = default;
  // A new iterator owned by the caller.
  virtual IQFTUl2dSamplePatternIterator* NewIterator(const QFT2dPoint& start) = 0;
  virtual bool GetPoint(int index, QFT2dPoint& out) = 0;
  virtual int PointCount() = 0;
};

class CQFTUl2dBestCandidateSamplePatternCache;

// The cells of one pattern size: which sequence points lie in which cell.
class CQFTUl2dBestCandidateSamplePatternGrid {
 public:
  CQFTUl2dBestCandidateSamplePatternGrid(int size, int cellsPerSide, CQFTUl2dBestCandidateSamplePatternCache* cache);
  int Size() const { return m_size; }
  int CellsPerSide() const { return m_cellsPerSide; }
  // Builds the cells on first use; false when a point is missing or outside
  // the square.
  bool Build();
  // Nearest point with an index below `limit` that is not in `returned`
  // (sorted ascending).
  bool Nearest(const QFT2dPoint& p, int limit, const std::vector<int>& returned, int& index, double& squaredDistance);
  bool Point(int index, QFT2dPoint& out);

 private:
  bool m_built;
  int m_size;
  int m_cellsPerSide;
  double m_cellSize;
  std::vector<std::vector<int>> m_cells;
  // The points the grid covers, copied from the sequence when it is built, so
  // that searches never read the sequence while another thread grows it.
  std::vector<QFT2dPoint> m_points;
  CQFTUl2dBestCandidateSamplePatternCache* m_cache;
  std::mutex m_lock;
};

class CQFTUl2dBestCandidateSamplePattern : public IQFTUl2dSamplePattern {
 public:
  CQFTUl2dBestCandidateSamplePattern(int count, CQFTUl2dBestCandidateSamplePatternGrid* grid)
      : m_count(count), m_grid(grid) {}
  IQFTUl2dSamplePatternIterator* NewIterator(const QFT2dPoint& start) override;
  bool GetPoint(int index, QFT2dPoint& out) override;
  int PointCount() override { return m_count; }
  CQFTUl2dBestCandidateSamplePatternGrid* Grid() const { return m_grid; }

 private:
  int m_count;
  CQFTUl2dBestCandidateSamplePatternGrid* m_grid;
};

// One per process while the document scene is served; patterns must not
// outlive it.
class CQFTUl2dBestCandidateSamplePatternCache {
 public:
  explicit CQFTUl2dBestCandidateSamplePatternCache(int candidates);
  ~CQFTUl2dBestCandidateSamplePatternCache();
  CQFTUl2dBestCandidateSamplePatternCache(const CQFTUl2dBestCandidateSamplePatternCache&) = delete;
  CQFTUl2dBestCandidateSamplePatternCache& operator=(const CQFTUl2dBestCandidateSamplePatternCache&) = delete;

  // A new pattern of n points (owned by the caller), or null when the
  // sequence cannot grow.
  CQFTUl2dBestCandidateSamplePattern* NewPattern(int n);
  // Copies of sequence points; false when the sequence is shorter.
  bool CopyPoints(int count, std::vector<QFT2dPoint>& out);
  size_t SequenceLength();

 private:
  bool GrowTo(size_t size);
  double RandomCoordinate();

  int m_candidates;
  std::vector<QFT2dPoint> m_points;
  CTolvekHashMap<uint32_t, CQFTUl2dBestCandidateSamplePatternGrid*> m_grids;
  std::mutex m_lock;
  CQFTMersenneTwister m_generator;
};

class CQFTUl2dStratifiedSamplePattern : public IQFTUl2dSamplePattern {
 public:
  CQFTUl2dStratifiedSamplePattern(int n, double jitter);
  IQFTUl2dSamplePatternIterator* NewIterator(const QFT2dPoint& start) override;
  bool GetPoint(int index, QFT2dPoint& out) override;
  int PointCount() override { return m_pointCount; }
  bool Nearest(const QFT2dPoint& p, const std::vector<int>& returned, int& index, double& squaredDistance);

 private:
  bool Build();

  bool m_built;
  int m_pointCount;
  int m_cellsPerSide;
  double m_cellSize;
  double m_jitter;
  std::vector<QFT2dPoint> m_points;
  CQFTMersenneTwister m_generator;
  std::mutex m_lock;
};

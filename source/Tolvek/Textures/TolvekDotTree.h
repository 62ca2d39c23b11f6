#pragma once
// The advanced dot texture's dots in memory: a binary tree whose nodes hold
// two dots and the boxes of their two sides, built for one update and
// turned into shaders; and the bounds put on the document's pattern sizes
// before any pattern is made.

#include <memory>

struct TolvekDot {
  double x = 0.0;
  double y = 0.0;
  double radius = 0.0;
  double ringRadius = 0.0;
  double amplitude = 0.0;
  double hueAdjust = 0.0;
  double saturationFactor = 1.0;
  int index = 0;
};

struct TolvekDotBox {
  double minX, minY, maxX, maxY;
  // The square of side 2r around the dot's centre.
  static TolvekDotBox Around(const TolvekDot& dot);
  void Include(const TolvekDotBox& other);
};

struct TolvekDotNode {
  TolvekDotNode(const TolvekDot& leftDot, const TolvekDot& rightDot);

  TolvekDot left;
  TolvekDot right;
  std::unique_ptr<TolvekDotNode> leftChild;
  std::unique_ptr<TolvekDotNode> rightChild;
  TolvekDotBox leftBox;
  TolvekDotBox rightBox;
};

class CTolvekDotTree {
 public:
  // The first dot waits for the second; from then on a dot descends from
  // the root towards the nearer of each node's two dots (a tie goes right),
  // widening that side's box, and ends as a new node beside that dot.
  void Add(const TolvekDot& dot);
  int Count() const { return m_count; }
  // Only while one dot was added.
  const TolvekDot* FirstDot() const { return m_first.get(); }
  // From the second dot on.
  const TolvekDotNode* Root() const { return m_root.get(); }

 private:
  int m_count = 0;
  std::unique_ptr<TolvekDot> m_first;
  std::unique_ptr<TolvekDotNode> m_root;
};

// The document's pattern sizes made safe: sizes and counts below 1 count as
// 1; a stratified grid is cut to kMaxStratifiedCells cells a side and a
// best-candidate request to kMaxBestCandidatePoints points (only the first
// 90 dots are used either way).
struct TolvekDotPatternSize {
  static constexpr int kMaxStratifiedCells = 256;
  static constexpr int kMaxBestCandidatePoints = 65536;

  int sampleAreaSize = 1;   // a
  int gridSize = 1;         // g, also the seed of the cells' draws
  int stratifiedCells = 1;  // n = a x g, cells a side
  int bestCandidatePoints = 1;  // b x a x a
  bool stratifiedCut = false;
  bool bestCandidateCut = false;

  static TolvekDotPatternSize Bound(int sampleAreaSize, int gridSize, int bestCandidateDots);
};

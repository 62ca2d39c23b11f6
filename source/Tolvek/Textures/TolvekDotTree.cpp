/*
 * Builds the binary tree of dots and limits the pattern sizes. Add grows the tree one dot at a
 * time, widening boxes on the way down so that each side's box encloses the dots placed beneath
 * it. Bound works on plain numbers and does not touch the tree.
 */
#include "Textures/TolvekDotTree.h"

#include <algorithm>
#include <cstdint>

TolvekDotBox TolvekDotBox::Around(const TolvekDot& dot) {
  return {dot.x - dot.radius, dot.y - dot.radius, dot.x + dot.radius, dot.y + dot.radius};
}

void TolvekDotBox::Include(const TolvekDotBox& other) {
  minX = std::min(minX, other.minX);
  minY = std::min(minY, other.minY);
  maxX = std::max(maxX, other.maxX);
  maxY = std::max(maxY, other.maxY);
}

TolvekDotNode::TolvekDotNode(const TolvekDot& leftDot, const TolvekDot& rightDot)
    : left(leftDot), right(rightDot), leftBox(TolvekDotBox::Around(leftDot)), rightBox(TolvekDotBox::Around(rightDot)) {}

namespace {

double SquaredDistance(const TolvekDot& a, const TolvekDot& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

void CTolvekDotTree::Add(const TolvekDot& dot) {
  if (m_count == 0) {
    m_first = std::make_unique<TolvekDot>(dot);
  } else if (m_count == 1) {
    m_root = std::make_unique<TolvekDotNode>(*m_first, dot);
    // The root now holds its own copy, and FirstDot answers null from here on.
    m_first.reset();
  } else {
    TolvekDotNode* node = m_root.get();
    while (node != nullptr) {
      // Squared distances order the same as real ones and need no root. With dots at x = 0 and x =
      // 10 on one line, a dot at x = 3 compares 49 > 9 and goes left; one at x = 5 compares 25 >
      // 25 and goes right.
      const bool goesLeft = SquaredDistance(dot, node->right) > SquaredDistance(dot, node->left);
      TolvekDotBox& box = goesLeft ? node->leftBox : node->rightBox;
      std::unique_ptr<TolvekDotNode>& child = goesLeft ? node->leftChild : node->rightChild;
      // Widened before descending, since the dot ends up somewhere below this side whichever way
      // it turns next.
      box.Include(TolvekDotBox::Around(dot));
      if (child == nullptr) {
        // The nearer dot is copied into the new node as its left one, so the same dot can appear
        // at several levels.
        child = std::make_unique<TolvekDotNode>(goesLeft ? node->left : node->right, dot);
        break;
      }
      node = child.get();
    }
  }
  ++m_count;
}

TolvekDotPatternSize TolvekDotPatternSize::Bound(int sampleAreaSize, int gridSize, int bestCandidateDots) {
  TolvekDotPatternSize size;
  size.sampleAreaSize = std::max(sampleAreaSize, 1);
  size.gridSize = std::max(gridSize, 1);
  const int64_t cells = int64_t{size.sampleAreaSize} * size.gridSize;
  size.stratifiedCut = cells > kMaxStratifiedCells;
  size.stratifiedCells = static_cast<int>(std::min<int64_t>(cells, kMaxStratifiedCells));
  // Factors above the limit are held just above it, so that the product
  // cannot overflow and still counts as too many.
  const int64_t over = int64_t{kMaxBestCandidatePoints} + 1;
  const int64_t area = std::min<int64_t>(size.sampleAreaSize, over);
  // Ten dots with an area of 100 ask for 10 x 100 x 100 = 100000 points, which is cut to 65536. At
  // worst the product is 65537 cubed, about 2.8e14, well within 64 bits.
  const int64_t points = std::min<int64_t>(std::max(bestCandidateDots, 1), over) * area * area;
  size.bestCandidateCut = points > kMaxBestCandidatePoints;
  size.bestCandidatePoints = static_cast<int>(std::min<int64_t>(points, kMaxBestCandidatePoints));
  return size;
}

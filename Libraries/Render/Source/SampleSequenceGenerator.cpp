/*
 * Generates well-spread sample points in the square from -1 to 1, or on that interval, and
 * reorders existing sets. The generators throw random candidates and keep those at least d from
 * every point kept before, shrinking d when too many in a row fail. Distances there wrap around
 * with a period of 2, so that copies of the pattern tile without crowding at the seams. The two
 * sorts change only the order of their points, so that the leading ones are spread out by
 * themselves.
 */
#include "Orvex/Render/SampleSequenceGenerator.h"

#include <cmath>
#include <vector>

#include "Orvex/Render/MTRand.h"

namespace Orvex::Render {
namespace {

// After this many failures in a row the spacing is multiplied by kShrink: 1, 0.95, 0.9025 and so
// on. A higher count packs points more tightly at each spacing but costs more candidates.
constexpr int kMaxRejections = 128;
constexpr float kShrink = 0.95f;

// 2-D tree of the accepted points for the "anything closer than d" test.
class PointTree {
 public:
  // Walks down to a free child slot and hangs the new node there, splitting on the other axis than
  // its parent. Nodes refer to each other by index, since the vector may move them when it grows.
  void Insert(const Vector2f& p) {
    const int index = static_cast<int>(m_nodes.size());
    int axis = 0;
    if (!m_nodes.empty()) {
      int at = 0;
      for (;;) {
        Node& node = m_nodes[at];
        int& child = node.point[node.axis] > p[node.axis] ? node.first : node.second;
        if (child < 0) {
          child = index;
          axis = 1 - node.axis;
          break;
        }
        at = child;
      }
    }
    // Appended only after the link is set: growing the vector earlier would leave the child
    // reference dangling.
    m_nodes.push_back(Node{p, -1, -1, axis});
  }

  // Depth-first search that goes first to the side of each split where q lies. The comparison is
  // strict, so a point at exactly d does not count as closer. Points equal to the split value go
  // to the second child, here as in Insert.
  bool AnyCloser(const Vector2f& q, float d) const {
    if (m_nodes.empty()) return false;
    const float d2 = d * d;
    // The path grows with the tree's depth, so it lives in a vector rather
    // than in a fixed buffer; it is kept between queries to save allocations.
    std::vector<int>& path = m_path;
    path.clear();
    int at = 0;
    for (;;) {
      while (at >= 0) {
        const Node& node = m_nodes[at];
        const float dx = node.point.x - q.x, dy = node.point.y - q.y;
        if (dx * dx + dy * dy < d2) return true;
        path.push_back(at);
        at = node.point[node.axis] > q[node.axis] ? node.first : node.second;
      }
      // Back up: cross a split line that lies within d of q.
      while (at < 0 && !path.empty()) {
        const Node& node = m_nodes[path.back()];
        path.pop_back();
        const float toLine = node.point[node.axis] - q[node.axis];
        // Points beyond the split are at least toLine away, so the far side is searched only when
        // that is less than d. The node itself was tested on the way down.
        if (toLine * toLine < d2) at = node.point[node.axis] > q[node.axis] ? node.second : node.first;
      }
      if (at < 0) return false;
    }
  }

 private:
  struct Node {
    Vector2f point;
    int first;
    int second;
    int axis;
  };
  std::vector<Node> m_nodes;
  mutable std::vector<int> m_path;
};

// Range of periodic offsets to test for a coordinate near an edge of the square.
inline int LowImage(float c, float d) { return c + d > 1.0f ? -1 : 0; }
// With c = -0.8 and d = 0.5 the offsets run from 0 to 1, so the query is repeated at 1.2, where it
// meets points near the right edge.
inline int HighImage(float c, float d) { return c - d < -1.0f ? 1 : 0; }

// One step of 2 is enough, because a point and a shift that both lie in -1..1 add up to at most 2
// in size: 0.7 + 0.8 = 1.5 becomes -0.5.
inline float Wrap(float c) {
  if (c >= 1.0f) return c - 2.0f;
  if (c <= -1.0f) return c + 2.0f;
  return c;
}

float SquaredDistance(const Vector2f& a, const Vector2f& b, bool toroidal) {
  float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  if (toroidal) {
    // The shorter way round: 1.8 apart directly is 0.2 apart across the edge.
    if (dx > 1.0f) dx = 2.0f - dx;
    if (dy > 1.0f) dy = 2.0f - dy;
  }
  return dx * dx + dy * dy;
}

}  // namespace

// Only the sum of index and seed reaches the random generator, so equal sums repeat the same
// points. The first candidate always passes, as the tree is empty, and d never grows back, so
// early points are spaced at least as widely as later ones need to be.
bool SampleSequenceGenerator::GenerateSequence2D(Vector2f* out, int count, int sequenceIndex, int seed) const {
  MTRand rand;
  rand.Seed(static_cast<uint32_t>(sequenceIndex + seed));
  if (count < 1) return true;
  PointTree tree;
  float d = 1.0f;
  int accepted = 0, rejected = 0;
  while (accepted < count) {
    const float r1 = static_cast<float>(rand.Rand());
    const float r2 = static_cast<float>(rand.Rand());
    // The first draw becomes y and the second x; swapping them would change every generated set.
    const Vector2f candidate(2.0f * r2 - 1.0f, 2.0f * r1 - 1.0f);
    bool clear = true;
    for (int k = LowImage(candidate.x, d); clear && k <= HighImage(candidate.x, d); ++k)
      for (int l = LowImage(candidate.y, d); clear && l <= HighImage(candidate.y, d); ++l)
        clear = !tree.AnyCloser(Vector2f(candidate.x + 2.0f * k, candidate.y + 2.0f * l), d);
    if (clear) {
      out[accepted++] = candidate;
      tree.Insert(candidate);
      rejected = 0;
    } else if (++rejected >= kMaxRejections) {
      d *= kShrink;
      rejected = 0;
    }
  }
  return true;
}

// The same scheme on a circle of length 2, with a plain scan of the accepted values instead of a
// tree.
bool SampleSequenceGenerator::GenerateSequence1D(float* out, int count, int sequenceIndex, int seed) const {
  MTRand rand;
  rand.Seed(static_cast<uint32_t>(sequenceIndex + seed));
  if (count < 1) return true;
  float d = 1.0f;
  int accepted = 0, rejected = 0;
  while (accepted < count) {
    const float x = 2.0f * static_cast<float>(rand.Rand()) - 1.0f;
    bool clear = true;
    for (int i = 0; clear && i < accepted; ++i) {
      float dx = std::fabs(out[i] - x);
      if (dx > 1.0f) dx = 2.0f - dx;
      clear = dx >= d;
    }
    if (clear) {
      out[accepted++] = x;
      rejected = 0;
    } else if (++rejected >= kMaxRejections) {
      d *= kShrink;
      rejected = 0;
    }
  }
  return true;
}

// One shift serves all the points, so their wrapped distances to each other stay the same up to
// rounding.
bool SampleSequenceGenerator::RandomShift(MTRand& rand, Vector2f* points, int count) const {
  const float a = static_cast<float>(rand.Rand());
  const float b = static_cast<float>(rand.Rand());
  const float dx = 2.0f * b - 1.0f, dy = 2.0f * a - 1.0f;
  for (int i = 0; i < count; ++i) {
    points[i].x = Wrap(points[i].x + dx);
    points[i].y = Wrap(points[i].y + dy);
  }
  return true;
}

// Takes the first point in pool order that keeps r from all those already output, then starts
// again from the front. This costs less searching than SortSamples, which looks for the farthest
// point each time.
bool SampleSequenceGenerator::RelaxedSortSamples(Vector2f* points, int count, bool toroidal) const {
  if (count < 1) return true;
  std::vector<Vector2f> pool(points, points + count);
  std::vector<Vector2f> output;
  output.reserve(pool.size());
  float r = 0.5f;
  while (!pool.empty()) {
    const float r2 = r * r;
    bool taken = false;
    for (size_t i = 0; i < pool.size() && !taken; ++i) {
      bool fits = true;
      for (size_t o = 0; o < output.size() && fits; ++o) fits = SquaredDistance(pool[i], output[o], toroidal) >= r2;
      if (fits) {
        output.push_back(pool[i]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
        taken = true;
      }
    }
    // Halving also ends the loop for duplicates: r * r finally underflows to zero, and a distance
    // of zero then fits.
    if (!taken) r *= 0.5f;
  }
  for (int i = 0; i < count; ++i) points[i] = output[static_cast<size_t>(i)];
  return true;
}

// Starts at a random point and then repeatedly takes the one whose nearest output point is
// farthest away, without wrapping at the edges.
bool SampleSequenceGenerator::SortSamples(MTRand& rand, Vector2f* points, int count) const {
  if (count < 1) return true;
  std::vector<Vector2f> pool(points, points + count);
  std::vector<Vector2f> output;
  output.reserve(pool.size());
  const size_t start = rand.RandInt(static_cast<uint32_t>(count - 1));
  output.push_back(pool[start]);
  pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(start));
  while (!pool.empty()) {
    float best = 0.0f;
    size_t bestIndex = pool.size();
    for (size_t i = 0; i < pool.size(); ++i) {
      float score = 1e30f;
      for (const Vector2f& o : output) score = std::fmin(score, SquaredDistance(pool[i], o, false));
      if (score > best) {
        best = score;
        bestIndex = i;
      }
    }
    // Duplicates of output points score 0 and never beat best. When only such points remain the
    // sort gives up, and the caller's array keeps its old order, since it is written only at the
    // end.
    if (bestIndex == pool.size()) return false;
    output.push_back(pool[bestIndex]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(bestIndex));
  }
  for (int i = 0; i < count; ++i) points[i] = output[static_cast<size_t>(i)];
  return true;
}

bool SampleSequenceGenerator::BlockShuffleSamples1D(MTRand&, float*, int, int) const { return true; }
bool SampleSequenceGenerator::BlockShuffleSamples2D(MTRand&, Vector2f*, int, int) const { return true; }

}  // namespace Orvex::Render

#pragma once
// Makes and rearranges 2-D sample sequences: well-spaced points in the square
// [-1, 1]² such as the integrators' sequence file holds. A preparation tool,
// not meant for per-frame use (the sorts are quadratic and cubic).
#include <Orvex/Vector.h>

namespace Orvex::Render {

class MTRand;

class SampleSequenceGenerator {
 public:
  virtual ~SampleSequenceGenerator() {}

  // Dart throwing on the torus of side 2 with a shrinking minimum distance,
  // seeded with sequenceIndex + seed. Always true.
  bool GenerateSequence2D(Vector2f* out, int count, int sequenceIndex, int seed) const;
  // The same dart throwing on a circle of length 2.
  bool GenerateSequence1D(float* out, int count, int sequenceIndex, int seed) const;
  // Adds one random offset to every point and wraps into the square.
  bool RandomShift(MTRand& rand, Vector2f* points, int count) const;
  // Reorders so that every prefix is spread by a radius that halves when
  // nothing more fits; toroidal measures distances across the square's edges.
  bool RelaxedSortSamples(Vector2f* points, int count, bool toroidal) const;
  // Farthest-point order from a random start. False (array unchanged) when
  // remaining points coincide with chosen ones.
  bool SortSamples(MTRand& rand, Vector2f* points, int count) const;
  // Leave the points as they are.
  bool BlockShuffleSamples1D(MTRand& rand, float* points, int count, int blockSize) const;
  bool BlockShuffleSamples2D(MTRand& rand, Vector2f* points, int count, int blockSize) const;
};

}  // namespace Orvex::Render

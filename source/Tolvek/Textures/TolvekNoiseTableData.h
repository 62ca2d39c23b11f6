#pragma once
// The values of the lookup tables that the procedural noise shaders read:
// the improved-noise permutation (twice over) and the value table made from
// it, impulse positions and lattice values drawn from a Mersenne twister
// seeded 665, the Catmull-Rom kernel indexed by squared distance, and the
// cellular noise's permutation (twice over) with its sixteen squared radii.

#include <vector>

enum class TolvekNoiseTable {
  kPerlinPerm,       // 512 texels
  kValuePerm,        // 256
  kImpulseTab,       // 1024: four texels an impulse
  kVCNValueTab,      // 256
  kCatrom2,          // 401: squared distance x 100, from 0 to 4
  kANPerm,           // 512
  kANSquaredRadius,  // 16
};

// The table's texels in order; the same on every call.
std::vector<float> TolvekNoiseTableValues(TolvekNoiseTable table);

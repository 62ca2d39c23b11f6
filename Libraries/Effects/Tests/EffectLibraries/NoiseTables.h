/*
 * Gives the noise tests both sides of their comparison: float arrays to bind as shader inputs, and
 * a CPU function that computes the expected Perlin value. NoiseTables fills its arrays once, in
 * its constructor, from the two byte permutations, fixed-seed random draws and closed formulas, so
 * each instance holds the same numbers. ReferenceNoise reads kPermutation directly and needs no
 * NoiseTables. Since perlinPerm copies that same array, an edit to it moves the bound table and
 * the reference together.
 */
#pragma once
// The noise functions' lookup tables as the scene builds them: the
// improved-noise permutation (twice), the value table from it, impulses and
// lattice values from a Mersenne twister seeded 665, the Catmull-Rom kernel
// by squared distance, the cellular permutation and its sixteen squared
// radii.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Orvex {
namespace Effects {
namespace Testing {

inline const int kPermutation[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225,
    140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148,
    247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
    57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
    74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122,
    60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54,
    65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169,
    200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64,
    52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212,
    207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213,
    119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9,
    129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104,
    218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241,
    81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157,
    184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
    222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
};

inline const int kCellPermutation[256] = {
    21, 228, 191, 35, 248, 101, 162, 155, 232, 165, 223, 166, 120, 40, 110, 222,
    36, 148, 247, 226, 136, 249, 55, 43, 100, 221, 79, 207, 208, 189, 15, 179,
    244, 61, 167, 46, 89, 161, 174, 186, 17, 197, 178, 198, 12, 169, 246, 86,
    229, 64, 151, 66, 104, 49, 214, 238, 204, 88, 94, 54, 92, 164, 130, 158,
    212, 201, 62, 206, 33, 205, 235, 39, 133, 200, 83, 50, 44, 9, 11, 99,
    121, 160, 47, 10, 145, 0, 163, 118, 172, 117, 123, 199, 125, 216, 71, 243,
    233, 1, 170, 59, 85, 173, 19, 115, 37, 32, 38, 210, 24, 13, 171, 195,
    253, 209, 75, 30, 69, 196, 3, 22, 177, 124, 103, 111, 29, 168, 231, 95,
    140, 112, 34, 114, 181, 193, 98, 159, 45, 41, 6, 107, 56, 237, 67, 219,
    157, 109, 119, 135, 116, 185, 90, 183, 93, 176, 150, 143, 52, 217, 122, 51,
    53, 8, 2, 87, 153, 156, 215, 58, 129, 5, 102, 70, 149, 72, 127, 254,
    4, 81, 23, 147, 113, 152, 18, 42, 144, 76, 91, 182, 48, 184, 154, 194,
    84, 73, 126, 218, 57, 77, 14, 27, 220, 60, 106, 255, 180, 137, 139, 175,
    240, 96, 78, 138, 236, 128, 227, 202, 108, 245, 251, 190, 65, 132, 7, 230,
    192, 80, 31, 187, 252, 97, 211, 63, 188, 241, 74, 234, 224, 105, 142, 82,
    68, 141, 146, 203, 20, 16, 131, 250, 25, 213, 242, 239, 225, 28, 26, 134,
};

struct NoiseTables {
  // Entry counts in order: 512, 256, 1024 (256 groups of four), 256, 401, 512 and 16.
  std::vector<float> perlinPerm, valuePerm, impulses, latticeValues, catrom2, cellPerm, squaredRadii;

  NoiseTables() {
    // Stored twice so that a byte plus a cell index plus one, at most 255 + 255 + 1 = 511, can
    // index it without wrapping.
    for (int i = 0; i < 512; ++i) perlinPerm.push_back(static_cast<float>(kPermutation[i % 256]));
    // Maps bytes 0..255 onto [-1, 1]: 0 gives -1, 255 gives 1 and the first entry, 151, about
    // 0.184.
    for (int i = 0; i < 256; ++i) valuePerm.push_back(static_cast<float>(kPermutation[i]) / 255.0f * 2.0f - 1.0f);
    // Two engines with the same seed keep the streams apart, so the number of impulse draws does
    // not shift the lattice values.
    std::mt19937 impulseDraws(665), valueDraws(665);
    // Scales the raw 32-bit output by 2^-32. The conversion to float rounds, so the largest draws
    // give exactly 1.
    auto draw = [](std::mt19937& draws) { return static_cast<float>(draws()) * 0x1.0p-32f; };
    for (int k = 0; k < 256; ++k) {
      for (int i = 0; i < 3; ++i) impulses.push_back(draw(impulseDraws));
      // The fourth number of each group is signed, in [-1, 1], and must be drawn after the other
      // three to keep the sequence.
      impulses.push_back(1.0f - 2.0f * draw(impulseDraws));
    }
    for (int i = 0; i < 256; ++i) latticeValues.push_back(1.0f - 2.0f * draw(valueDraws));
    // Entry i holds the kernel at squared distance i / 100, from 0 to 4. Entry 25 has r = 0.5 and
    // gives ((1.5 - 5) * 0.25 + 2) / 2 = 0.5625; both branches reach 0 at r = 1, and the outer one
    // is 0 again at r = 2.
    for (int i = 0; i <= 400; ++i) {
      const double r = std::sqrt(i / 100.0);
      catrom2.push_back(static_cast<float>(r < 1.0 ? ((3.0 * r - 5.0) * r * r + 2.0) / 2.0
                                                   : (((5.0 - r) * r - 8.0) * r + 4.0) / 2.0));
    }
    for (int i = 0; i < 512; ++i) cellPerm.push_back(static_cast<float>(kCellPermutation[i % 256]));
    // The remainder keeps values in [1.5, 3.24): k = 5 gives 3.13125, then k = 6 wraps to 1.7175.
    for (int k = 0; k < 16; ++k) squaredRadii.push_back(static_cast<float>(1.5 + std::fmod(0.32625 * k, 1.74)));
  }
};

// The improved gradient noise (2002) over the permutation, in double
// precision: the reference the shading code is held to.
inline double ReferenceNoise(double x, double y, double z) {
  // The mask stands in for the doubled table, as hash sums reach 511.
  auto p = [](int i) { return kPermutation[i & 255]; };
  auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
  // The low four bits pick a signed sum of two offsets. Twelve such sums exist, so 12 to 15 repeat
  // earlier ones: 12 gives x + y, as 0 does.
  auto grad = [](int hash, double gx, double gy, double gz) {
    const int h = hash & 15;
    const double u = h < 8 ? gx : gy;
    const double v = h < 4 ? gy : (h == 12 || h == 14 ? gx : gz);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
  };
  // Flooring before the mask puts negatives in the right cell: -0.5 floors to -1 and becomes 255.
  // Coordinates must fit an int once floored, and the cells must be taken before the fractions
  // replace x, y and z.
  const int X = static_cast<int>(std::floor(x)) & 255, Y = static_cast<int>(std::floor(y)) & 255,
            Z = static_cast<int>(std::floor(z)) & 255;
  x -= std::floor(x);
  y -= std::floor(y);
  z -= std::floor(z);
  const double u = fade(x), v = fade(y), w = fade(z);
  // Hashes are chained x, then y, then z; A and AA belong to the lower x side, B and BA to the
  // upper. In cell (0, 0, 0), A is 151 and AA is p(151) = 17.
  const int A = p(X) + Y, AA = p(A) + Z, AB = p(A + 1) + Z, B = p(X + 1) + Y, BA = p(B) + Z, BB = p(B + 1) + Z;
  // Blends the eight corners along x, then y, then z. At a lattice point all weights are 0 and the
  // one remaining corner has zero offsets, so the result is 0.
  return lerp(w,
              lerp(v, lerp(u, grad(p(AA), x, y, z), grad(p(BA), x - 1, y, z)),
                   lerp(u, grad(p(AB), x, y - 1, z), grad(p(BB), x - 1, y - 1, z))),
              lerp(v, lerp(u, grad(p(AA + 1), x, y, z - 1), grad(p(BA + 1), x - 1, y, z - 1)),
                   lerp(u, grad(p(AB + 1), x, y - 1, z - 1), grad(p(BB + 1), x - 1, y - 1, z - 1))));
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex

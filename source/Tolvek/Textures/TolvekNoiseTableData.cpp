/*
 * Builds the float contents of a noise table from a byte permutation, a short list of radii, a
 * seeded generator or a closed formula. TolvekNoiseTableValues picks the builder by its enum value
 * and returns a fresh vector, so callers share no state and need no setup. Each random builder
 * starts a generator of its own, which keeps its output independent of the tables requested before
 * it.
 */
#include "Textures/TolvekNoiseTableData.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "Utilities/QFTMersenneTwister.h"

namespace {

// The reference permutation of the improved gradient noise (2002).
const uint8_t kPerlin[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The cellular noise's permutation.
const uint8_t kCellular[256] = {
    21,  228, 191, 35,  248, 101, 162, 155, 232, 165, 223, 166, 120, 40,  110, 222, 36,  148, 247, 226, 136, 249,
    55,  43,  100, 221, 79,  207, 208, 189, 15,  179, 244, 61,  167, 46,  89,  161, 174, 186, 17,  197, 178, 198,
    12,  169, 246, 86,  229, 64,  151, 66,  104, 49,  214, 238, 204, 88,  94,  54,  92,  164, 130, 158, 212, 201,
    62,  206, 33,  205, 235, 39,  133, 200, 83,  50,  44,  9,   11,  99,  121, 160, 47,  10,  145, 0,   163, 118,
    172, 117, 123, 199, 125, 216, 71,  243, 233, 1,   170, 59,  85,  173, 19,  115, 37,  32,  38,  210, 24,  13,
    171, 195, 253, 209, 75,  30,  69,  196, 3,   22,  177, 124, 103, 111, 29,  168, 231, 95,  140, 112, 34,  114,
    181, 193, 98,  159, 45,  41,  6,   107, 56,  237, 67,  219, 157, 109, 119, 135, 116, 185, 90,  183, 93,  176,
    150, 143, 52,  217, 122, 51,  53,  8,   2,   87,  153, 156, 215, 58,  129, 5,   102, 70,  149, 72,  127, 254,
    4,   81,  23,  147, 113, 152, 18,  42,  144, 76,  91,  182, 48,  184, 154, 194, 84,  73,  126, 218, 57,  77,
    14,  27,  220, 60,  106, 255, 180, 137, 139, 175, 240, 96,  78,  138, 236, 128, 227, 202, 108, 245, 251, 190,
    65,  132, 7,   230, 192, 80,  31,  187, 252, 97,  211, 63,  188, 241, 74,  234, 224, 105, 142, 82,  68,  141,
    146, 203, 20,  16,  131, 250, 25,  213, 242, 239, 225, 28,  26,  134};

// 1.5 + ((0.32625 k) mod 1.74), k = 0 to 15.
const float kSquaredRadii[16] = {1.5f,   1.82625f, 2.1525f, 2.47875f, 2.805f,  3.13125f, 1.7175f,  2.04375f,
                                 2.37f,  2.69625f, 3.0225f, 1.60875f, 1.935f,  2.26125f, 2.5875f,  2.91375f};

// Impulses and LatticeValues both start from this seed, so another value changes the pattern of
// both tables.
constexpr uint32_t kSeed = 665;

// One draw in [0, 1), in single precision.
float Draw(CQFTMersenneTwister& generator) { return static_cast<float>(generator.NextUInt32()) * 0x1.0p-32f; }

// Entry i + 256 repeats entry i, so the sum of two bytes, at most 255 + 255 = 510, is a valid
// index without wrapping. For kPerlin, index 300 reads permutation[44], which is 117. The bytes
// stay unscaled, 0 to 255.
std::vector<float> Twice(const uint8_t (&permutation)[256]) {
  std::vector<float> values(512);
  for (int i = 0; i < 512; ++i) values[i] = static_cast<float>(permutation[i % 256]);
  return values;
}

// Impulse k fills the floats 4k to 4k + 3: three plain draws, then one stretched to lie between -1
// and 1.
std::vector<float> Impulses() {
  CQFTMersenneTwister generator(kSeed);
  std::vector<float> values;
  values.reserve(1024);
  for (int k = 0; k < 256; ++k) {
    // Each draw advances the generator, so the order is part of the table: drawing the signed
    // value first would change every impulse.
    for (int axis = 0; axis < 3; ++axis) values.push_back(Draw(generator));
    values.push_back(1.0f - 2.0f * Draw(generator));
  }
  return values;
}

std::vector<float> LatticeValues() {
  CQFTMersenneTwister generator(kSeed);
  std::vector<float> values(256);
  // A draw of 0 gives 1, 0.25 gives 0.5 and 0.75 gives -0.5.
  for (float& value : values) value = 1.0f - 2.0f * Draw(generator);
  return values;
}

// The Catmull-Rom cubic (parameter -0.5) of r = sqrt(i / 100).
std::vector<float> CatmullRom() {
  // One more than 400 entries, because both ends, r = 0 and r = 2, are stored.
  std::vector<float> values(401);
  for (int i = 0; i <= 400; ++i) {
    // The index stands for a squared distance, so a lookup needs no square root of its own.
    // Dividing by 100.0 avoids integer division.
    const double r = std::sqrt(i / 100.0);
    // The two pieces meet at r = 1 (i = 100), where both give 0, so it does not matter which one
    // takes that point. The curve starts at 1 for i = 0, dips to -0.0625 at i = 225 (r = 1.5) and
    // is back at 0 for i = 400.
    values[i] = static_cast<float>(r < 1.0 ? ((3.0 * r - 5.0) * r * r + 2.0) / 2.0
                                           : (((5.0 - r) * r - 8.0) * r + 4.0) / 2.0);
  }
  return values;
}

}  // namespace

std::vector<float> TolvekNoiseTableValues(TolvekNoiseTable table) {
  switch (table) {
    case TolvekNoiseTable::kPerlinPerm: return Twice(kPerlin);
    case TolvekNoiseTable::kValuePerm: {
      std::vector<float> values(256);
      // Stretches 0 to 255 onto -1 to 1: the first byte, 151, becomes about 0.184.
      for (int i = 0; i < 256; ++i) values[i] = static_cast<float>(kPerlin[i]) / 255.0f * 2.0f - 1.0f;
      return values;
    }
    case TolvekNoiseTable::kImpulseTab: return Impulses();
    case TolvekNoiseTable::kVCNValueTab: return LatticeValues();
    case TolvekNoiseTable::kCatrom2: return CatmullRom();
    case TolvekNoiseTable::kANPerm: return Twice(kCellular);
    case TolvekNoiseTable::kANSquaredRadius: return std::vector<float>(std::begin(kSquaredRadii), std::end(kSquaredRadii));
  }
  // Reached only by a value outside the enum, which gets an empty table.
  return {};
}

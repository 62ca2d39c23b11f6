#pragma once
// The MT19937 generator of Matsumoto and Nishimura behind its own lock, so
// that several threads may draw from one generator.

#include <cstdint>
#include <mutex>

class CQFTMersenneTwister {
 public:
  // A generator made without a seed is seeded with 5489 on its first draw.
  CQFTMersenneTwister();
  explicit CQFTMersenneTwister(uint32_t seed);
  CQFTMersenneTwister(const CQFTMersenneTwister&) = delete;
  CQFTMersenneTwister& operator=(const CQFTMersenneTwister&) = delete;

  void Seed(uint32_t seed);
  uint32_t NextUInt32();

 private:
  static constexpr int kWords = 624;
  void SeedUnlocked(uint32_t seed);
  void Regenerate();

  uint32_t m_state[kWords];
  int m_index;
  std::mutex m_lock;
};
